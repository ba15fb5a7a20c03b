// The shared steps of the kill-point and power-cut sweeps: their stride,
// the plan that only counts, the plan that ends a run at its n-th changing call, the exit
// such a run may leave with, and the commits its reopen may come back to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/file_system_faults.h"

namespace orx::test {

// Forking is slow under the sanitizers: there the sweeps take every few n.
#ifdef ZK_SANITIZED
inline constexpr std::uint64_t kCrashStride = 4;
#else
inline constexpr std::uint64_t kCrashStride = 1;
#endif

// Counts the changing calls; syncs are counted but not passed to the disk:
// a killed process loses nothing the OS holds, and the power-loss model
// decides what a sync made durable.
inline FaultPlan CountOnlyFaults() {
    FaultPlan p;
    p.fakeSync = true;
    return p;
}

// Ends the run at changing call n, after a power cut when asked; the seed
// picks the writes the cut keeps.
inline FaultPlan CrashAtCall(std::uint64_t n, bool powerLoss, std::uint64_t seed) {
    FaultPlan p = CountOnlyFaults();
    p.failAt = n;
    p.powerLoss = powerLoss;
    p.seed = seed;
    return p;
}

// Whether a child stopped at call n left as it should: ended by the fault,
// or done when the run had no call n.
inline bool IsCrashExit(int code, std::uint64_t n, std::uint64_t totalCalls) {
    return code == FaultPlan{}.exitCode || (code == 0 && n > totalCalls);
}

// The commits a crash at call n may leave, as indexes into states taken
// before the run (0) and after each commit: the last commit whose invalid
// header was written (the header's write and its sync are each commit's
// last two calls: the journals of these workloads stay shorter than the
// length a commit cuts back to), and with power loss also the one before
// while that header's sync had not happened.
inline std::vector<std::size_t> AcceptableCommits(std::vector<std::uint64_t> const& commitEnds, std::uint64_t n,
                                                  bool powerLoss) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < commitEnds.size(); ++i)
        if (commitEnds[i] - 1 < n) last = i + 1;
    std::vector<std::size_t> ok{last};
    if (powerLoss && last > 0 && n <= commitEnds[last - 1]) ok.push_back(last - 1);
    return ok;
}

}  // namespace orx::test
