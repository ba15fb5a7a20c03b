/*
 * Reduces a run of bytes to 32 bits without keeping state between calls. hash_any picks the start
 * value, then HashRounds folds whole 12-byte blocks into three running words, adds the remainder
 * and scrambles once more.
 */
#include "indexes/hash_any.h"

namespace orx {

namespace {

// k must stay within 1 to 31, since a shift by 32 is undefined.
constexpr std::uint32_t Rot(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

// Each step reads what the one before wrote, so the order is part of the result.
void Mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    a -= c, a ^= Rot(c, 4), c += b;
    b -= a, b ^= Rot(a, 6), a += c;
    c -= b, c ^= Rot(b, 8), b += a;
    a -= c, a ^= Rot(c, 16), c += b;
    b -= a, b ^= Rot(a, 19), a += c;
    c -= b, c ^= Rot(b, 4), b += a;
}

void Final(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    c ^= b, c -= Rot(b, 14);
    a ^= c, a -= Rot(c, 11);
    b ^= a, b -= Rot(a, 25);
    c ^= b, c -= Rot(b, 16);
    a ^= c, a -= Rot(c, 4);
    b ^= a, b -= Rot(a, 14);
    c ^= b, c -= Rot(b, 24);
}

// Byte by byte, so that the alignment of the data never changes the result.
std::uint32_t Word(unsigned char const* k) {
    // Bytes 01 02 03 04 give 0x04030201 on any host.
    return std::uint32_t(k[0]) | std::uint32_t(k[1]) << 8 | std::uint32_t(k[2]) << 16 | std::uint32_t(k[3]) << 24;
}

}  // namespace

std::uint32_t internal::HashRounds(unsigned char const* k, int length, std::uint32_t initial) {
    std::uint32_t a = initial, b = initial, c = initial;
    // A negative length reads no bytes, though hash_any still counts it into the start value.
    int len = length < 0 ? 0 : length;
    for (; len >= 12; len -= 12, k += 12) {
        a += Word(k);
        b += Word(k + 4);
        c += Word(k + 8);
        Mix(a, b, c);
    }
    // The tail, little-endian; c's low byte stays free.
    switch (len) {
        // For 17 bytes one round leaves len 5: k[4] goes to b, then the fall through adds k[3] to
        // k[0] to a.
        case 11: c += std::uint32_t(k[10]) << 24; [[fallthrough]];
        case 10: c += std::uint32_t(k[9]) << 16; [[fallthrough]];
        case 9: c += std::uint32_t(k[8]) << 8; [[fallthrough]];
        case 8: b += std::uint32_t(k[7]) << 24; [[fallthrough]];
        case 7: b += std::uint32_t(k[6]) << 16; [[fallthrough]];
        case 6: b += std::uint32_t(k[5]) << 8; [[fallthrough]];
        case 5: b += k[4]; [[fallthrough]];
        case 4: a += std::uint32_t(k[3]) << 24; [[fallthrough]];
        case 3: a += std::uint32_t(k[2]) << 16; [[fallthrough]];
        case 2: a += std::uint32_t(k[1]) << 8; [[fallthrough]];
        case 1: a += k[0]; break;
        default: break;
    }
    Final(a, b, c);
    return c;
}

std::uint32_t hash_any(void const* bytes, int length) {
    auto const* k = static_cast<unsigned char const*>(bytes);
    // Without the length here, runs differing only by a trailing zero byte in the tail would
    // collide.
    return internal::HashRounds(k, length, 0x9E735650u + static_cast<std::uint32_t>(length));
}

}  // namespace orx
