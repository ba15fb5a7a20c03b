/*
 * Answers from an atomic override first, then the hardware's count, and falls back to 1 because
 * hardware_concurrency may return 0 when unknown.
 */
#include "zshared/threads/thread_count.h"

#include <atomic>
#include <thread>

namespace orx {

namespace {
std::atomic<std::uint32_t> gThreadCountOverride{0};
}

std::uint32_t GetOptimalThreadCount() {
    std::uint32_t n = gThreadCountOverride.load();
    if (n == 0) n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

void SetOptimalThreadCountOverride(std::uint32_t count) { gThreadCountOverride.store(count); }

}  // namespace orx
