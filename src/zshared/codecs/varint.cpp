/*
 * Encodes and decodes unsigned integers of one to nine bytes. PutVarInt64 fills the bytes from
 * last to first, taking the length from VarIntLength for values below 2^56, and the other readers
 * all end in the bounded GetVarInt64.
 */
#include "zshared/codecs/varint.h"

namespace orx {

int VarIntLength(std::uint64_t v) {
    // Eight groups hold 56 bits, so a larger value takes the nine-byte form.
    if (v >> 56) return 9;
    int n = 1;
    while (v >>= 7) ++n;
    return n;
}

int PutVarInt64(std::uint8_t* p, std::uint64_t v) {
    if (v < 0x80) {
        p[0] = static_cast<std::uint8_t>(v);
        return 1;
    }
    if (v >> 56) {
        // Eight 7-bit groups for the high 56 bits, then the low 8 bits whole.
        p[8] = static_cast<std::uint8_t>(v);
        v >>= 8;
        for (int i = 7; i >= 0; --i) {
            p[i] = static_cast<std::uint8_t>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        return 9;
    }
    int n = VarIntLength(v);
    // For example, 300 takes two bytes: 0x2C last, then 0x82 before it.
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(v & 0x7F) | (i == n - 1 ? 0x00 : 0x80);
        v >>= 7;
    }
    return n;
}

int GetVarInt64(std::uint8_t const* p, std::uint32_t n, std::uint64_t& v) {
    v = 0;
    std::uint64_t r = 0;
    for (std::uint32_t i = 0; i < n && i < 8; ++i) {
        r = (r << 7) | (p[i] & 0x7F);
        if ((p[i] & 0x80) == 0) {
            v = r;
            return static_cast<int>(i + 1);
        }
    }
    // Eight continued bytes left 56 bits in r, and the ninth fills the remaining 8.
    if (n < 9) return 0;
    v = (r << 8) | p[8];
    return 9;
}

int GetVarInt64(std::uint8_t const* p, std::uint64_t& v) {
    return GetVarInt64(p, kMaxVarIntBytes, v);
}

int GetVarInt32_(std::uint8_t const* p, std::uint32_t& v) {
    std::uint64_t wide = 0;
    int n = GetVarInt64(p, wide);
    v = wide > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(wide);
    return n;
}

}  // namespace orx
