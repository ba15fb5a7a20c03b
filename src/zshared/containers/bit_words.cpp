// The loops are cloned for processors with and without popcnt; the loader
// binds the best clone once (GNU indirect functions). Not under
// ThreadSanitizer: the clones' resolvers run while the loader relocates
// the library, before the sanitizer's runtime is set up, and instrumented
// they fault there (a host linked against that tree's library would die
// before main).
#include "zshared/containers/bit_words.h"

#include <bit>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ZK_POPCNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define ZK_POPCNT_CLONES
#endif

namespace orx::bitwords {

namespace {

// out[i] = op(a[i], b[i]) over n words; answers the set bits written. Always
// inlined, so that each clone of its caller counts with that clone's
// instructions.
template <class Op>
[[gnu::always_inline]] inline std::uint64_t Combine(std::uint64_t* out, std::uint64_t const* a,
                                                    std::uint64_t const* b, std::size_t n, Op op) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t v = op(a[i], b[i]);
        out[i] = v;
        c += std::popcount(v);
    }
    return c;
}

constexpr auto AndOf = [](std::uint64_t x, std::uint64_t y) { return x & y; };
constexpr auto OrOf = [](std::uint64_t x, std::uint64_t y) { return x | y; };
constexpr auto AndNotOf = [](std::uint64_t x, std::uint64_t y) { return x & ~y; };
constexpr auto NotOf = [](std::uint64_t x, std::uint64_t) { return ~x; };

}  // namespace

ZK_POPCNT_CLONES std::uint64_t Count(std::uint64_t const* w, std::size_t n) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < n; ++i) c += std::popcount(w[i]);
    return c;
}

ZK_POPCNT_CLONES std::uint64_t And(std::uint64_t* a, std::uint64_t const* b, std::size_t n) {
    return Combine(a, a, b, n, AndOf);
}

ZK_POPCNT_CLONES std::uint64_t Or(std::uint64_t* a, std::uint64_t const* b, std::size_t n) {
    return Combine(a, a, b, n, OrOf);
}

ZK_POPCNT_CLONES std::uint64_t AndNot(std::uint64_t* a, std::uint64_t const* b, std::size_t n) {
    return Combine(a, a, b, n, AndNotOf);
}

ZK_POPCNT_CLONES std::uint64_t Not(std::uint64_t* a, std::size_t n) { return Combine(a, a, a, n, NotOf); }

ZK_POPCNT_CLONES std::uint64_t AndInto(std::uint64_t* out, std::uint64_t const* a, std::uint64_t const* b,
                                       std::size_t n) {
    return Combine(out, a, b, n, AndOf);
}

ZK_POPCNT_CLONES std::uint64_t OrInto(std::uint64_t* out, std::uint64_t const* a, std::uint64_t const* b,
                                      std::size_t n) {
    return Combine(out, a, b, n, OrOf);
}

ZK_POPCNT_CLONES std::uint64_t AndNotInto(std::uint64_t* out, std::uint64_t const* a, std::uint64_t const* b,
                                          std::size_t n) {
    return Combine(out, a, b, n, AndNotOf);
}

}  // namespace orx::bitwords
