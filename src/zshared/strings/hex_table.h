// sHex: the two hexadecimal characters of every byte value, upper case.
// Stored check texts are compared character by character, so the case is
// fixed for good.
#pragma once

#include <array>

namespace orx {

namespace internal {

constexpr std::array<std::array<char, 2>, 256> MakeHexTable() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> t{};
    for (int b = 0; b < 256; ++b) {
        t[b][0] = digits[b >> 4];
        t[b][1] = digits[b & 0xF];
    }
    return t;
}

}  // namespace internal

// sHex[b] is the two digits of byte b, most significant first (no NUL).
inline constexpr std::array<std::array<char, 2>, 256> sHex = internal::MakeHexTable();

}  // namespace orx
