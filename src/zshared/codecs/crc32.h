// CRC-32 (the IEEE polynomial, reflected, as zlib computes it). The journal
// format stores these sums, so the function is fixed for good.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orx {

// The CRC-32 of the bytes, continuing from `crc` (0 to start).
std::uint32_t CRC32(void const* bytes, std::size_t length, std::uint32_t crc = 0);

}  // namespace orx
