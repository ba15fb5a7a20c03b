// The number of worker threads the machine serves best, with an override
// for tests and hosts that want a fixed pool size.
#pragma once

#include <cstdint>

namespace orx {

// The optimal number of worker threads: the override when one is set,
// otherwise the hardware's concurrency. Never below 1.
std::uint32_t GetOptimalThreadCount();

// Fixes the answer of GetOptimalThreadCount; 0 removes the override.
// Takes effect for task managers made afterwards.
void SetOptimalThreadCountOverride(std::uint32_t count);

}  // namespace orx
