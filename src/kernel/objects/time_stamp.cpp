/*
 * Draws change stamps from one atomic counter.
 */
#include "kernel/objects/time_stamp.h"

#include <atomic>

namespace orx {

namespace {
std::atomic<std::uint32_t> gChangeCounter{0};
}  // namespace

// fetch_add returns the value before the addition, hence the + 1.
std::uint32_t GetTimeStamp() { return gChangeCounter.fetch_add(1, std::memory_order_relaxed) + 1; }

}  // namespace orx
