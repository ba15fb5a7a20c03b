// The bound on the texts that string functions make. A function whose whole
// result would be longer than kMaxTextLength UTF-16 units refuses it with
// xInsufficientError 0x53504 instead of trying to allocate it; a limited
// read (a buffer, or the String form with a limit) is cut and never refused.
// Maximum lengths that functions compute from their arguments (a sum, a
// product) saturate at the same bound, so no length wraps and no caller
// sizes a buffer past it.
#pragma once

#include <cstdint>

namespace orx {

inline constexpr std::uint32_t kMaxTextLength = 1u << 29;

// The room of a read without a limit, in 64-bit counts of units: sums of two
// such rooms (or of a room and a 32-bit position) never overflow.
inline constexpr std::int64_t kUnbounded = 0x7FFFFFFF;

// n, or kMaxTextLength when n is larger.
constexpr std::uint32_t SaturatedLength(std::uint64_t n) {
    return n > kMaxTextLength ? kMaxTextLength : static_cast<std::uint32_t>(n);
}

// Throws 0x53504 (function name, length, bound) when a result of `length`
// units would pass the bound.
void CheckTextLength(std::uint64_t length, char const* functionName);

}  // namespace orx
