// The program's operator new with one armed failure.
#include "support/failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace orx::test {
namespace {
// Allocations to go before the failing one; negative while disarmed.
std::atomic<long> gCountdown{-1};
std::atomic<bool> gFailed{false};
// The largest size asked while watched.
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};
}  // namespace

void FailAllocationAfter(long n) {
    gFailed = false;
    gCountdown = n;
}

bool StopFailingAllocations() {
    gCountdown = -1;
    return gFailed;
}

void WatchLargestAllocation() {
    gLargest = 0;
    gWatching = true;
}

std::size_t StopWatchingLargestAllocation() {
    gWatching = false;
    return gLargest;
}

}  // namespace orx::test

#ifndef ZK_SANITIZED
#if defined(__GNUC__) && !defined(__clang__)
// The pairs below are this file's own: malloc'd room freed with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
    using orx::test::gCountdown;
    if (gCountdown.load(std::memory_order_relaxed) >= 0 && gCountdown.fetch_sub(1) == 0) {
        orx::test::gFailed = true;
        throw std::bad_alloc();
    }
    if (orx::test::gWatching.load(std::memory_order_relaxed)) {
        std::size_t seen = orx::test::gLargest.load(std::memory_order_relaxed);
        while (n > seen && !orx::test::gLargest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
        }
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
