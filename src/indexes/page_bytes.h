// Unaligned native-order access to the numbers inside index pages. Pages of
// a foreign-order file are converted whole when the cache loads them, so
// counts and record ids are native here; keys keep the file's order.
#pragma once

#include <cstdint>
#include <cstring>

namespace orx::index_bytes {

inline std::uint16_t Load16(char const* p) noexcept {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline std::uint32_t Load32(char const* p) noexcept {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store16(char* p, std::uint16_t v) noexcept { std::memcpy(p, &v, 2); }
inline void Store32(char* p, std::uint32_t v) noexcept { std::memcpy(p, &v, 4); }
inline void Reverse16(char* p) noexcept { Store16(p, __builtin_bswap16(Load16(p))); }
inline void Reverse32(char* p) noexcept { Store32(p, __builtin_bswap32(Load32(p))); }

}  // namespace orx::index_bytes
