// Process-wide switches that the host sets and the kernel reads.
#pragma once

#include <atomic>

namespace orx {

// True while the kernel runs inside the database server. Start-up clears
// it; a server sets it after the start.
extern std::atomic<bool> gKernelInServerMode;

// The host's yield function, called every 50 ms while a long database
// operation runs on a thread of its own; null: no yield, run in place.
using YieldFunction = void (*)();
extern YieldFunction pYieldFunction;

}  // namespace orx
