// The process-wide change counter: user types take its values as change
// stamps, so every call must give a value no other call gave.
#pragma once

#include <cstdint>

namespace orx {

// Adds 1 to the counter (0 at load) and returns the value this call made.
std::uint32_t GetTimeStamp();

}  // namespace orx
