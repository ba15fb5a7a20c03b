// The loops are cloned for processors with and without popcnt; the loader
// binds the best clone once (GNU indirect functions).
#include "zshared/bit_words.h"

#include <bit>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// GCC builds each marked function twice, and in the popcnt clone std::popcount can become a single
// instruction. Where the condition fails the macro is empty and one ordinary build remains.
#define ZK_POPCNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define ZK_POPCNT_CLONES
#endif

namespace orx::bitwords {

// Sums the set bits of n words; n of 0 gives 0. Whole words are counted, so stray bits past a
// bitmap's logical end count too.
ZK_POPCNT_CLONES std::uint64_t Count(std::uint64_t const* w, std::size_t n) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < n; ++i) c += std::popcount(w[i]);
    return c;
}

ZK_POPCNT_CLONES std::uint64_t And(std::uint64_t* a, std::uint64_t const* b, std::size_t n) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The result is worked out before a[i] is stored, so b may be the same array as a. In
        // binary, a 1100 and b 1010 give v 1000, which adds 1 to the count.
        std::uint64_t v = a[i] & b[i];
        a[i] = v;
        c += std::popcount(v);
    }
    return c;
}

ZK_POPCNT_CLONES std::uint64_t Or(std::uint64_t* a, std::uint64_t const* b, std::size_t n) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t v = a[i] | b[i];
        a[i] = v;
        c += std::popcount(v);
    }
    return c;
}

ZK_POPCNT_CLONES std::uint64_t AndNot(std::uint64_t* a, std::uint64_t const* b, std::size_t n) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Keeps the bits of a that b lacks: binary 1100 and 1010 give 0100.
        std::uint64_t v = a[i] & ~b[i];
        a[i] = v;
        c += std::popcount(v);
    }
    return c;
}

// Flips all 64 bits of each word: one zero word returns 64. A caller with only 10 valid bits must
// clear the other 54 itself.
ZK_POPCNT_CLONES std::uint64_t Not(std::uint64_t* a, std::size_t n) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t v = ~a[i];
        a[i] = v;
        c += std::popcount(v);
    }
    return c;
}

ZK_POPCNT_CLONES std::uint64_t AndInto(std::uint64_t* out, std::uint64_t const* a, std::uint64_t const* b,
                                       std::size_t n) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Both words at an index are read before that index of out is written, so out may be a or
        // b itself.
        std::uint64_t v = a[i] & b[i];
        out[i] = v;
        c += std::popcount(v);
    }
    return c;
}

ZK_POPCNT_CLONES std::uint64_t OrInto(std::uint64_t* out, std::uint64_t const* a, std::uint64_t const* b,
                                      std::size_t n) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t v = a[i] | b[i];
        out[i] = v;
        c += std::popcount(v);
    }
    return c;
}

ZK_POPCNT_CLONES std::uint64_t AndNotInto(std::uint64_t* out, std::uint64_t const* a, std::uint64_t const* b,
                                          std::size_t n) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t v = a[i] & ~b[i];
        out[i] = v;
        c += std::popcount(v);
    }
    return c;
}

}  // namespace orx::bitwords
