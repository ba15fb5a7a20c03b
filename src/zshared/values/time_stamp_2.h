// The wall-clock time stamp of the foundation library: time since
// 1970-01-01 00:00 UTC in units of 1/10000 second (100 microseconds).
#pragma once

#include <cstdint>

namespace orx {

std::uint64_t GetTimeStamp_2();

}  // namespace orx
