// Byte-order helpers for the rollback journal: every number in the journal
// is stored in the byte order of the database's volumes, which is the
// machine's order reversed when the description volume needs swapping.
#pragma once

#include <cstdint>
#include <cstring>

namespace orx::rbj {

template <class T>
inline T SwapIf(T v, bool swap) {
    if (!swap) return v;
    if constexpr (sizeof(T) == 8) return static_cast<T>(__builtin_bswap64(v));
    else if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(v));
    else if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(v));
    else return v;
}

template <class T>
inline void Put(char* at, T v, bool swap) {
    v = SwapIf(v, swap);
    std::memcpy(at, &v, sizeof v);
}

template <class T>
inline T Get(char const* at, bool swap) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return SwapIf(v, swap);
}

}  // namespace orx::rbj
