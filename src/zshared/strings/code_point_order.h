// Comparison of UTF-16 runs in code point order, shared by the string body
// and the String facade's fast path.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace orx {

// Whether unit i of s (n units) belongs to a surrogate pair.
inline bool InSurrogatePair(char16_t const* s, int i, int n) noexcept {
    char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) return i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
    if (c >= 0xDC00 && c <= 0xDFFF) return i > 0 && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF;
    return false;
}

// The order of the first differing units a[i] and b[i]: units of a pair
// (supplementary characters) rank above every BMP unit, and unpaired
// surrogates count as the BMP code points they are.
inline int CodePointDifference(char16_t const* a, int aLength, char16_t const* b, int bLength,
                               int i) noexcept {
    int ca = a[i], cb = b[i];
    if (ca >= 0xD800 && cb >= 0xD800) {
        if (!InSurrogatePair(a, i, aLength)) ca -= 0x2800;
        if (!InSurrogatePair(b, i, bLength)) cb -= 0x2800;
    }
    return ca - cb;
}

// Code point order of two UTF-16 runs: the order of u_strCompare(..., true),
// without its set-up cost.
inline int CompareCodePointOrder(char16_t const* a, int aLength, char16_t const* b,
                                 int bLength) noexcept {
    int n = aLength < bLength ? aLength : bLength;
    int i = 0;
    // Skip the equal prefix four units at a time; the lowest differing bit
    // of the words tells the first differing unit.
    for (; i + 4 <= n; i += 4) {
        std::uint64_t wa, wb;
        std::memcpy(&wa, a + i, sizeof wa);
        std::memcpy(&wb, b + i, sizeof wb);
        if (wa != wb) {
            if constexpr (std::endian::native == std::endian::little)
                return CodePointDifference(a, aLength, b, bLength, i + std::countr_zero(wa ^ wb) / 16);
            break;
        }
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return CodePointDifference(a, aLength, b, bLength, i);
    return aLength - bLength;
}

}  // namespace orx
