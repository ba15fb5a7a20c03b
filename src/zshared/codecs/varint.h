// Variable-length unsigned integers, as stored in segment references and in
// the length prefix of binary index keys. A value below 0x80 is the one byte
// holding it; a longer form is a run of 7-bit groups, most significant first,
// each byte but the last with its high bit set, and a ninth byte, when
// reached, carrying a full 8 bits. So the first byte of every multi-byte form
// has its high bit set, and no form is longer than kMaxVarIntBytes.
#pragma once

#include <cstdint>

namespace orx {

inline constexpr int kMaxVarIntBytes = 9;

// Writes v at p (room for kMaxVarIntBytes) and answers the bytes written.
int PutVarInt64(std::uint8_t* p, std::uint64_t v);

// The number of bytes PutVarInt64 writes for v.
int VarIntLength(std::uint64_t v);

// Reads a value at p and answers the bytes read. The 32-bit form gives
// 0xFFFFFFFF for a value that does not fit in 32 bits.
int GetVarInt64(std::uint8_t const* p, std::uint64_t& v);
int GetVarInt32_(std::uint8_t const* p, std::uint32_t& v);

// The same over at most n bytes: answers 0 (and v = 0) when the form does not
// end within them, so a damaged run is never read past its end.
int GetVarInt64(std::uint8_t const* p, std::uint32_t n, std::uint64_t& v);

}  // namespace orx
