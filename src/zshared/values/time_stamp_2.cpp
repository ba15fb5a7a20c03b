/*
 * Counts whole ticks since the system clock's epoch, dropping any remainder; a clock set before it
 * reads as 0.
 */
#include "zshared/values/time_stamp_2.h"

#include <chrono>

namespace orx {

std::uint64_t GetTimeStamp_2() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000>>;
    auto const since = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    return since.count() < 0 ? 0 : static_cast<std::uint64_t>(since.count());
}

}  // namespace orx
