// Each form turns 64 cells into a 64-bit word of equal bits; the loop
// around it masks, merges and counts. The AVX2 form is compiled for that
// instruction set alone and only called after the processor said it has it,
// so the library still loads and answers the same on any x86-64 machine.
#include "zshared/values/cell_match.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZK_CELLMATCH_X86 1
#define ZK_AVX2 __attribute__((target("avx2,popcnt")))
#endif

namespace orx::cellmatch {

namespace {

template <class T>
T Load(char const* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// ---- plain ----------------------------------------------------------------

template <class T>
std::uint64_t HitsPlain(char const* cells, T key) {
    std::uint64_t hits = 0;
    for (unsigned j = 0; j < 64; ++j) hits |= std::uint64_t(Load<T>(cells + j * sizeof(T)) == key) << j;
    return hits;
}

template <class T>
std::uint64_t LoopPlain(char const* cells, std::uint64_t key64, std::size_t words, std::uint64_t const* sel,
                        std::uint64_t const* nulls, std::size_t nullWords, std::uint64_t* out) {
    T key = static_cast<T>(key64);
    std::uint64_t found = 0;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t mask = sel[w];
        if (w < nullWords) mask &= ~nulls[w];
        if (mask == 0) continue;
        std::uint64_t hits = HitsPlain<T>(cells + w * 64 * sizeof(T), key) & mask;
        out[w] |= hits;
        found += static_cast<std::uint64_t>(std::popcount(hits));
    }
    return found;
}

#ifdef ZK_CELLMATCH_X86

// ---- SSE2 -----------------------------------------------------------------

inline __m128i L128(char const* p) { return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p)); }

std::uint64_t HitsSse2_1(char const* c, __m128i k) {
    std::uint64_t hits = 0;
    for (unsigned i = 0; i < 4; ++i)
        hits |= std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(L128(c + 16 * i), k))))
                << (16 * i);
    return hits;
}

std::uint64_t HitsSse2_2(char const* c, __m128i k) {
    std::uint64_t hits = 0;
    for (unsigned i = 0; i < 4; ++i) {
        __m128i a = _mm_cmpeq_epi16(L128(c + 32 * i), k);
        __m128i b = _mm_cmpeq_epi16(L128(c + 32 * i + 16), k);
        hits |= std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)))) << (16 * i);
    }
    return hits;
}

std::uint64_t HitsSse2_4(char const* c, __m128i k) {
    std::uint64_t hits = 0;
    for (unsigned i = 0; i < 4; ++i) {
        char const* p = c + 64 * i;
        __m128i a = _mm_packs_epi32(_mm_cmpeq_epi32(L128(p), k), _mm_cmpeq_epi32(L128(p + 16), k));
        __m128i b = _mm_packs_epi32(_mm_cmpeq_epi32(L128(p + 32), k), _mm_cmpeq_epi32(L128(p + 48), k));
        hits |= std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)))) << (16 * i);
    }
    return hits;
}

template <unsigned W>
std::uint64_t LoopSse2(char const* cells, std::uint64_t key64, std::size_t words, std::uint64_t const* sel,
                       std::uint64_t const* nulls, std::size_t nullWords, std::uint64_t* out) {
    __m128i k;
    if constexpr (W == 1) k = _mm_set1_epi8(static_cast<char>(key64));
    if constexpr (W == 2) k = _mm_set1_epi16(static_cast<short>(key64));
    if constexpr (W == 4) k = _mm_set1_epi32(static_cast<int>(key64));
    std::uint64_t found = 0;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t mask = sel[w];
        if (w < nullWords) mask &= ~nulls[w];
        if (mask == 0) continue;
        char const* c = cells + w * 64 * W;
        std::uint64_t hits;
        if constexpr (W == 1) hits = HitsSse2_1(c, k);
        if constexpr (W == 2) hits = HitsSse2_2(c, k);
        if constexpr (W == 4) hits = HitsSse2_4(c, k);
        hits &= mask;
        out[w] |= hits;
        found += static_cast<std::uint64_t>(std::popcount(hits));
    }
    return found;
}

// ---- AVX2 -----------------------------------------------------------------

ZK_AVX2 inline __m256i L256(char const* p) { return _mm256_loadu_si256(reinterpret_cast<__m256i const*>(p)); }

ZK_AVX2 inline std::uint64_t Mask8(__m256i eq) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(eq));
}

// Two compares of 16-bit lanes packed to bytes, in cell order.
ZK_AVX2 inline std::uint64_t Mask16x2(__m256i a, __m256i b) {
    return Mask8(_mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xD8));
}

ZK_AVX2 std::uint64_t HitsAvx2_1(char const* c, __m256i k) {
    return Mask8(_mm256_cmpeq_epi8(L256(c), k)) | (Mask8(_mm256_cmpeq_epi8(L256(c + 32), k)) << 32);
}

ZK_AVX2 std::uint64_t HitsAvx2_2(char const* c, __m256i k) {
    std::uint64_t lo = Mask16x2(_mm256_cmpeq_epi16(L256(c), k), _mm256_cmpeq_epi16(L256(c + 32), k));
    std::uint64_t hi = Mask16x2(_mm256_cmpeq_epi16(L256(c + 64), k), _mm256_cmpeq_epi16(L256(c + 96), k));
    return lo | (hi << 32);
}

ZK_AVX2 std::uint64_t HitsAvx2_4(char const* c, __m256i k) {
    std::uint64_t hits = 0;
    for (unsigned i = 0; i < 2; ++i) {
        char const* p = c + 128 * i;
        // 32-bit compares packed twice: 32 cells to 32 bytes, in cell order.
        __m256i a = _mm256_packs_epi32(_mm256_cmpeq_epi32(L256(p), k), _mm256_cmpeq_epi32(L256(p + 32), k));
        __m256i b = _mm256_packs_epi32(_mm256_cmpeq_epi32(L256(p + 64), k), _mm256_cmpeq_epi32(L256(p + 96), k));
        __m256i bytes = _mm256_packs_epi16(a, b);
        // Lanes now hold cells 0-3 8-11 16-19 24-27 | 4-7 12-15 20-23 28-31.
        bytes = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        hits |= Mask8(bytes) << (32 * i);
    }
    return hits;
}

ZK_AVX2 std::uint64_t HitsAvx2_8(char const* c, __m256i k) {
    std::uint64_t hits = 0;
    for (unsigned i = 0; i < 16; ++i)
        hits |= std::uint64_t(static_cast<std::uint32_t>(
                    _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(L256(c + 32 * i), k)))))
                << (4 * i);
    return hits;
}

template <unsigned W>
ZK_AVX2 std::uint64_t LoopAvx2(char const* cells, std::uint64_t key64, std::size_t words, std::uint64_t const* sel,
                               std::uint64_t const* nulls, std::size_t nullWords, std::uint64_t* out) {
    __m256i k;
    if constexpr (W == 1) k = _mm256_set1_epi8(static_cast<char>(key64));
    if constexpr (W == 2) k = _mm256_set1_epi16(static_cast<short>(key64));
    if constexpr (W == 4) k = _mm256_set1_epi32(static_cast<int>(key64));
    if constexpr (W == 8) k = _mm256_set1_epi64x(static_cast<long long>(key64));
    std::uint64_t found = 0;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t mask = sel[w];
        if (w < nullWords) mask &= ~nulls[w];
        if (mask == 0) continue;
        char const* c = cells + w * 64 * W;
        std::uint64_t hits;
        if constexpr (W == 1) hits = HitsAvx2_1(c, k);
        if constexpr (W == 2) hits = HitsAvx2_2(c, k);
        if constexpr (W == 4) hits = HitsAvx2_4(c, k);
        if constexpr (W == 8) hits = HitsAvx2_8(c, k);
        hits &= mask;
        out[w] |= hits;
        found += static_cast<std::uint64_t>(__builtin_popcountll(hits));
    }
    return found;
}

#endif  // ZK_CELLMATCH_X86

using LoopFn = std::uint64_t (*)(char const*, std::uint64_t, std::size_t, std::uint64_t const*,
                                 std::uint64_t const*, std::size_t, std::uint64_t*);

LoopFn PickLoop(Form form, unsigned width) {
#ifdef ZK_CELLMATCH_X86
    if (form == Form::kAvx2) {
        switch (width) {
            case 1: return LoopAvx2<1>;
            case 2: return LoopAvx2<2>;
            case 4: return LoopAvx2<4>;
            case 8: return LoopAvx2<8>;
            default: return nullptr;
        }
    }
    if (form == Form::kSse2) {
        switch (width) {
            case 1: return LoopSse2<1>;
            case 2: return LoopSse2<2>;
            case 4: return LoopSse2<4>;
            case 8: return LoopPlain<std::uint64_t>;  // SSE2 has no 64-bit compare
            default: return nullptr;
        }
    }
#endif
    switch (width) {
        case 1: return LoopPlain<std::uint8_t>;
        case 2: return LoopPlain<std::uint16_t>;
        case 4: return LoopPlain<std::uint32_t>;
        case 8: return LoopPlain<std::uint64_t>;
        default: return nullptr;
    }
}

Form DetectBestForm() {
#ifdef ZK_CELLMATCH_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return Form::kAvx2;
    return Form::kSse2;
#else
    return Form::kPlain;
#endif
}

}  // namespace

Form BestForm() {
    static Form const best = DetectBestForm();
    return best;
}

bool HasForm(Form form) {
    Form best = BestForm();
    if (form == Form::kPlain) return true;
    if (form == Form::kSse2) return best != Form::kPlain;
    return best == Form::kAvx2;
}

std::uint64_t MatchEqualAs(Form form, char const* cells, unsigned width, std::uint64_t key, std::size_t words,
                           std::uint64_t const* sel, std::uint64_t const* nulls, std::size_t nullWords,
                           std::uint64_t* out) {
    LoopFn loop = HasForm(form) ? PickLoop(form, width) : nullptr;
    if (!loop || words == 0) return 0;
    return loop(cells, key, words, sel, nulls, nulls ? nullWords : 0, out);
}

std::uint64_t MatchEqual(char const* cells, unsigned width, std::uint64_t key, std::size_t words,
                         std::uint64_t const* sel, std::uint64_t const* nulls, std::size_t nullWords,
                         std::uint64_t* out) {
    return MatchEqualAs(BestForm(), cells, width, key, words, sel, nulls, nullWords, out);
}

}  // namespace orx::cellmatch
