// hash_any: the 32-bit hash the hash index keys its values by. Bob Jenkins'
// lookup3 mixing, started from length + 0x9E735650, the tail added
// little-endian with bytes 8-10 above c's low byte, and the final mix run
// for every length, 0 included. Stored hashes depend on it: never change it.
#pragma once

#include <cstdint>

namespace orx {

std::uint32_t hash_any(void const* bytes, int length);

namespace internal {
// The same rounds from a caller's start value (a = b = c = initial).
std::uint32_t HashRounds(unsigned char const* k, int length, std::uint32_t initial);
}  // namespace internal

}  // namespace orx
