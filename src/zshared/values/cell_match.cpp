// Each form turns 64 cells into a 64-bit word of test bits; the loop around
// it masks, merges and counts. A test is a lane compare: equality with a key,
// or "outside a range", the cell moved into the range's unsigned order and
// then compared with its width; the packing of lane masks into bits is one
// template a form, shared by both tests. The AVX2 form is compiled for that
// instruction set alone and only called after the processor said it has it,
// so the library still loads and answers the same on any x86-64 machine.
#include "zshared/values/cell_match.h"

#include <bit>
#include <cstring>
#include <type_traits>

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

// The range test in unsigned terms: a cell c passes when ((c ^ flip) - low),
// in the cell's width, is at most span; `outside` turns the answer round.
struct RangeTest {
    std::uint64_t flip;
    std::uint64_t low;
    std::uint64_t span;
    bool outside;
};

// ---- plain ----------------------------------------------------------------

template <class T>
struct EqPlain {
    T key;
    bool operator()(T v) const { return v == key; }
};

template <class T>
struct InPlain {
    T flip, low, span;
    bool operator()(T v) const { return static_cast<T>((v ^ flip) - low) <= span; }
};

template <class T, class Test>
std::uint64_t HitsPlain(char const* cells, Test const& test) {
    std::uint64_t hits = 0;
    for (unsigned j = 0; j < 64; ++j) hits |= std::uint64_t(test(Load<T>(cells + j * sizeof(T)))) << j;
    return hits;
}

// The loop of every form: `hits(cells of a word)` answers the word's bits,
// turned round by `invert`.
template <unsigned W, class Hits>
std::uint64_t LoopWords(char const* cells, std::size_t words, std::uint64_t const* sel, std::uint64_t const* nulls,
                        std::size_t nullWords, std::uint64_t invert, std::uint64_t* out, Hits const& hitsOf) {
    std::uint64_t found = 0;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t mask = sel[w];
        if (w < nullWords) mask &= ~nulls[w];
        if (mask == 0) continue;
        std::uint64_t hits = (hitsOf(cells + w * 64 * W) ^ invert) & mask;
        out[w] |= hits;
        found += static_cast<std::uint64_t>(std::popcount(hits));
    }
    return found;
}

template <class T>
std::uint64_t EqualPlain(char const* cells, std::uint64_t key, std::size_t words, std::uint64_t const* sel,
                         std::uint64_t const* nulls, std::size_t nullWords, std::uint64_t* out) {
    EqPlain<T> test{static_cast<T>(key)};
    return LoopWords<sizeof(T)>(cells, words, sel, nulls, nullWords, 0, out,
                                [&](char const* c) { return HitsPlain<T>(c, test); });
}

template <class T>
std::uint64_t RangePlain(char const* cells, RangeTest const& r, std::size_t words, std::uint64_t const* sel,
                         std::uint64_t const* nulls, std::size_t nullWords, std::uint64_t* out) {
    InPlain<T> test{static_cast<T>(r.flip), static_cast<T>(r.low), static_cast<T>(r.span)};
    return LoopWords<sizeof(T)>(cells, words, sel, nulls, nullWords, r.outside ? ~std::uint64_t(0) : 0, out,
                                [&](char const* c) { return HitsPlain<T>(c, test); });
}

#ifdef ZK_CELLMATCH_X86

// ---- SSE2 -----------------------------------------------------------------

inline __m128i L128(char const* p) { return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p)); }

template <unsigned W>
__m128i Set128(std::uint64_t v) {
    if constexpr (W == 1) return _mm_set1_epi8(static_cast<char>(v));
    if constexpr (W == 2) return _mm_set1_epi16(static_cast<short>(v));
    if constexpr (W == 4) return _mm_set1_epi32(static_cast<int>(v));
}

template <unsigned W>
struct EqSse2 {
    __m128i k;
    explicit EqSse2(std::uint64_t key) : k(Set128<W>(key)) {}
    __m128i operator()(__m128i v) const {
        if constexpr (W == 1) return _mm_cmpeq_epi8(v, k);
        if constexpr (W == 2) return _mm_cmpeq_epi16(v, k);
        if constexpr (W == 4) return _mm_cmpeq_epi32(v, k);
    }
};

// Lanes all ones where the cell lies outside the range: the signed compare
// of (c ^ flip) - low against span, both with the sign bit turned round.
template <unsigned W>
struct OutSse2 {
    __m128i flip, low, span, sign;
    explicit OutSse2(RangeTest const& r)
        : flip(Set128<W>(r.flip)), low(Set128<W>(r.low)), sign(Set128<W>(std::uint64_t(1) << (8 * W - 1))) {
        span = _mm_xor_si128(Set128<W>(r.span), sign);
    }
    __m128i operator()(__m128i v) const {
        v = _mm_xor_si128(v, flip);
        if constexpr (W == 1) return _mm_cmpgt_epi8(_mm_xor_si128(_mm_sub_epi8(v, low), sign), span);
        if constexpr (W == 2) return _mm_cmpgt_epi16(_mm_xor_si128(_mm_sub_epi16(v, low), sign), span);
        if constexpr (W == 4) return _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(v, low), sign), span);
    }
};

template <unsigned W, class Test>
std::uint64_t HitsSse2(char const* c, Test const& test) {
    std::uint64_t hits = 0;
    for (unsigned i = 0; i < 4; ++i) {
        char const* p = c + 16 * W * i;
        __m128i bytes;
        if constexpr (W == 1) bytes = test(L128(p));
        if constexpr (W == 2) bytes = _mm_packs_epi16(test(L128(p)), test(L128(p + 16)));
        if constexpr (W == 4) {
            __m128i a = _mm_packs_epi32(test(L128(p)), test(L128(p + 16)));
            __m128i b = _mm_packs_epi32(test(L128(p + 32)), test(L128(p + 48)));
            bytes = _mm_packs_epi16(a, b);
        }
        hits |= std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(bytes))) << (16 * i);
    }
    return hits;
}

template <unsigned W>
std::uint64_t EqualSse2(char const* cells, std::uint64_t key, std::size_t words, std::uint64_t const* sel,
                        std::uint64_t const* nulls, std::size_t nullWords, std::uint64_t* out) {
    EqSse2<W> test(key);
    return LoopWords<W>(cells, words, sel, nulls, nullWords, 0, out,
                        [&](char const* c) { return HitsSse2<W>(c, test); });
}

template <unsigned W>
std::uint64_t RangeSse2(char const* cells, RangeTest const& r, std::size_t words, std::uint64_t const* sel,
                        std::uint64_t const* nulls, std::size_t nullWords, std::uint64_t* out) {
    OutSse2<W> test(r);
    // The lanes say "outside": inside is their complement.
    return LoopWords<W>(cells, words, sel, nulls, nullWords, r.outside ? 0 : ~std::uint64_t(0), out,
                        [&](char const* c) { return HitsSse2<W>(c, test); });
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

template <unsigned W>
ZK_AVX2 __m256i Set256(std::uint64_t v) {
    if constexpr (W == 1) return _mm256_set1_epi8(static_cast<char>(v));
    if constexpr (W == 2) return _mm256_set1_epi16(static_cast<short>(v));
    if constexpr (W == 4) return _mm256_set1_epi32(static_cast<int>(v));
    if constexpr (W == 8) return _mm256_set1_epi64x(static_cast<long long>(v));
}

template <unsigned W>
struct EqAvx2 {
    __m256i k;
    ZK_AVX2 explicit EqAvx2(std::uint64_t key) : k(Set256<W>(key)) {}
    ZK_AVX2 __m256i operator()(__m256i v) const {
        if constexpr (W == 1) return _mm256_cmpeq_epi8(v, k);
        if constexpr (W == 2) return _mm256_cmpeq_epi16(v, k);
        if constexpr (W == 4) return _mm256_cmpeq_epi32(v, k);
        if constexpr (W == 8) return _mm256_cmpeq_epi64(v, k);
    }
};

template <unsigned W>
struct OutAvx2 {
    __m256i flip, low, span, sign;
    ZK_AVX2 explicit OutAvx2(RangeTest const& r)
        : flip(Set256<W>(r.flip)), low(Set256<W>(r.low)), sign(Set256<W>(std::uint64_t(1) << (8 * W - 1))) {
        span = _mm256_xor_si256(Set256<W>(r.span), sign);
    }
    ZK_AVX2 __m256i operator()(__m256i v) const {
        v = _mm256_xor_si256(v, flip);
        if constexpr (W == 1) return _mm256_cmpgt_epi8(_mm256_xor_si256(_mm256_sub_epi8(v, low), sign), span);
        if constexpr (W == 2) return _mm256_cmpgt_epi16(_mm256_xor_si256(_mm256_sub_epi16(v, low), sign), span);
        if constexpr (W == 4) return _mm256_cmpgt_epi32(_mm256_xor_si256(_mm256_sub_epi32(v, low), sign), span);
        if constexpr (W == 8) return _mm256_cmpgt_epi64(_mm256_xor_si256(_mm256_sub_epi64(v, low), sign), span);
    }
};

template <unsigned W, class Test>
ZK_AVX2 std::uint64_t HitsAvx2(char const* c, Test const& test) {
    if constexpr (W == 1) return Mask8(test(L256(c))) | (Mask8(test(L256(c + 32))) << 32);
    if constexpr (W == 2) {
        std::uint64_t lo = Mask16x2(test(L256(c)), test(L256(c + 32)));
        std::uint64_t hi = Mask16x2(test(L256(c + 64)), test(L256(c + 96)));
        return lo | (hi << 32);
    }
    if constexpr (W == 4) {
        std::uint64_t hits = 0;
        for (unsigned i = 0; i < 2; ++i) {
            char const* p = c + 128 * i;
            // 32-bit compares packed twice: 32 cells to 32 bytes, in cell order.
            __m256i a = _mm256_packs_epi32(test(L256(p)), test(L256(p + 32)));
            __m256i b = _mm256_packs_epi32(test(L256(p + 64)), test(L256(p + 96)));
            __m256i bytes = _mm256_packs_epi16(a, b);
            // Lanes now hold cells 0-3 8-11 16-19 24-27 | 4-7 12-15 20-23 28-31.
            bytes = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
            hits |= Mask8(bytes) << (32 * i);
        }
        return hits;
    }
    if constexpr (W == 8) {
        std::uint64_t hits = 0;
        for (unsigned i = 0; i < 16; ++i)
            hits |= std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(test(L256(c + 32 * i))))))
                    << (4 * i);
        return hits;
    }
}

// The AVX2 loop, its own copy of LoopWords so that the test is inlined in
// code compiled for AVX2.
template <unsigned W, class Test>
ZK_AVX2 std::uint64_t LoopAvx2(char const* cells, std::size_t words, std::uint64_t const* sel,
                               std::uint64_t const* nulls, std::size_t nullWords, std::uint64_t invert,
                               std::uint64_t* out, Test const& test) {
    std::uint64_t found = 0;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t mask = sel[w];
        if (w < nullWords) mask &= ~nulls[w];
        if (mask == 0) continue;
        std::uint64_t hits = (HitsAvx2<W>(cells + w * 64 * W, test) ^ invert) & mask;
        out[w] |= hits;
        found += static_cast<std::uint64_t>(__builtin_popcountll(hits));
    }
    return found;
}

template <unsigned W>
ZK_AVX2 std::uint64_t EqualAvx2(char const* cells, std::uint64_t key, std::size_t words, std::uint64_t const* sel,
                                std::uint64_t const* nulls, std::size_t nullWords, std::uint64_t* out) {
    return LoopAvx2<W>(cells, words, sel, nulls, nullWords, 0, out, EqAvx2<W>(key));
}

template <unsigned W>
ZK_AVX2 std::uint64_t RangeAvx2(char const* cells, RangeTest const& r, std::size_t words, std::uint64_t const* sel,
                                std::uint64_t const* nulls, std::size_t nullWords, std::uint64_t* out) {
    return LoopAvx2<W>(cells, words, sel, nulls, nullWords, r.outside ? 0 : ~std::uint64_t(0), out, OutAvx2<W>(r));
}

#endif  // ZK_CELLMATCH_X86

// A loop of each form and width for a test of type Arg (the key, or the range).
template <class Arg>
using LoopFn = std::uint64_t (*)(char const*, Arg, std::size_t, std::uint64_t const*, std::uint64_t const*,
                                 std::size_t, std::uint64_t*);

using EqualFn = LoopFn<std::uint64_t>;
using RangeFn = LoopFn<RangeTest const&>;

// The unsigned integer of a cell width.
template <unsigned W>
using CellOf = std::conditional_t<W == 1, std::uint8_t,
                                  std::conditional_t<W == 2, std::uint16_t,
                                                     std::conditional_t<W == 4, std::uint32_t, std::uint64_t>>>;

// The loop of each form for one width; SSE2 has no 64-bit compare.
template <unsigned W>
struct EqualLoops {
    static EqualFn Of([[maybe_unused]] Form form) {
#ifdef ZK_CELLMATCH_X86
        if (form == Form::kAvx2) return EqualAvx2<W>;
        if constexpr (W != 8)
            if (form == Form::kSse2) return EqualSse2<W>;
#endif
        return EqualPlain<CellOf<W>>;
    }
};

template <unsigned W>
struct RangeLoops {
    static RangeFn Of([[maybe_unused]] Form form) {
#ifdef ZK_CELLMATCH_X86
        if (form == Form::kAvx2) return RangeAvx2<W>;
        if constexpr (W != 8)
            if (form == Form::kSse2) return RangeSse2<W>;
#endif
        return RangePlain<CellOf<W>>;
    }
};

template <template <unsigned> class Loops>
auto PickLoop(Form form, unsigned width) -> decltype(Loops<1>::Of(form)) {
    switch (width) {
        case 1: return Loops<1>::Of(form);
        case 2: return Loops<2>::Of(form);
        case 4: return Loops<4>::Of(form);
        case 8: return Loops<8>::Of(form);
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

// The width's mask, the highest bit of the width (the sign of a signed cell).
std::uint64_t WidthMask(unsigned width) { return width >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * width)) - 1; }
std::uint64_t SignBit(unsigned width) { return std::uint64_t(1) << (8 * width - 1); }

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
    EqualFn loop = HasForm(form) ? PickLoop<EqualLoops>(form, width) : nullptr;
    if (!loop || words == 0) return 0;
    return loop(cells, key, words, sel, nulls, nulls ? nullWords : 0, out);
}

std::uint64_t MatchEqual(char const* cells, unsigned width, std::uint64_t key, std::size_t words,
                         std::uint64_t const* sel, std::uint64_t const* nulls, std::size_t nullWords,
                         std::uint64_t* out) {
    return MatchEqualAs(BestForm(), cells, width, key, words, sel, nulls, nullWords, out);
}

bool RangePasses(CellRange const& range, unsigned width, std::uint64_t cell) {
    std::uint64_t m = WidthMask(width);
    std::uint64_t flip = range.isSigned ? SignBit(width) : 0;
    std::uint64_t c = (cell ^ flip) & m;
    bool inside = ((range.low ^ flip) & m) <= c && c <= ((range.high ^ flip) & m);
    return inside != range.outside;
}

std::uint64_t MatchRangeAs(Form form, char const* cells, unsigned width, CellRange const& range, std::size_t words,
                           std::uint64_t const* sel, std::uint64_t const* nulls, std::size_t nullWords,
                           std::uint64_t* out) {
    RangeFn loop = HasForm(form) ? PickLoop<RangeLoops>(form, width) : nullptr;
    if (!loop || words == 0) return 0;
    std::uint64_t m = WidthMask(width);
    std::uint64_t flip = range.isSigned ? SignBit(width) : 0;
    // In the unsigned order: a signed cell with its sign bit turned round.
    std::uint64_t low = (range.low ^ flip) & m, high = (range.high ^ flip) & m;
    if (low > high) {
        // Nothing inside: "inside" passes no cell, "outside" every one.
        if (!range.outside) return 0;
        RangeTest all{0, 0, m, false};
        return loop(cells, all, words, sel, nulls, nulls ? nullWords : 0, out);
    }
    RangeTest test{flip, low, (high - low) & m, range.outside};
    return loop(cells, test, words, sel, nulls, nulls ? nullWords : 0, out);
}

std::uint64_t MatchRange(char const* cells, unsigned width, CellRange const& range, std::size_t words,
                         std::uint64_t const* sel, std::uint64_t const* nulls, std::size_t nullWords,
                         std::uint64_t* out) {
    return MatchRangeAs(BestForm(), cells, width, range, words, sel, nulls, nullWords, out);
}

}  // namespace orx::cellmatch
