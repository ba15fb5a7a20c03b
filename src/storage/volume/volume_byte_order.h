// Byte-order helpers for the on-disk structures of a volume. Every field is
// read and written one by one in the volume's byte order, never by copying
// a struct, so the layout is exact on every machine.
#pragma once

#include <cstdint>

namespace orx::volume_bytes {

inline std::uint16_t Load16(unsigned char const* p, bool big) noexcept {
    return big ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
               : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

// The loads assemble the value from its bytes in the named order: a
// compiler turns the little-endian form into one load, so a volume in the
// machine's order reads its tens of thousands of records at memory speed.
inline std::uint32_t Load32(unsigned char const* p, bool big) noexcept {
    if (big) return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

inline std::uint64_t Load64(unsigned char const* p, bool big) noexcept {
    std::uint64_t hi = Load32(p + (big ? 0 : 4), big), lo = Load32(p + (big ? 4 : 0), big);
    return hi << 32 | lo;
}

inline void Store16(unsigned char* p, std::uint16_t v, bool big) noexcept {
    p[big ? 1 : 0] = static_cast<unsigned char>(v);
    p[big ? 0 : 1] = static_cast<unsigned char>(v >> 8);
}

inline void Store32(unsigned char* p, std::uint32_t v, bool big) noexcept {
    for (int i = 0; i < 4; ++i) p[big ? 3 - i : i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void Store64(unsigned char* p, std::uint64_t v, bool big) noexcept {
    for (int i = 0; i < 8; ++i) p[big ? 7 - i : i] = static_cast<unsigned char>(v >> (8 * i));
}

// True on a big-endian machine: a volume needs swapping when its order
// differs from this.
inline bool MachineIsBigEndian() noexcept {
    std::uint16_t probe = 1;
    return *reinterpret_cast<unsigned char const*>(&probe) == 0;
}

}  // namespace orx::volume_bytes
