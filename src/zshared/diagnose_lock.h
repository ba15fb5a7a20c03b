// The diagnose-MT switch and its lock. While a multi-threaded diagnose runs,
// the page caches and cached iterators serialise on one recursive mutex;
// otherwise the engine is used by one thread at a time and takes no locks.
#pragma once

#include <atomic>
#include <mutex>

namespace orx {

extern std::atomic<bool> gKernelInDiagnoseMTMode;

std::recursive_mutex& GetDiagnoseMTLock();

// Holds the diagnose lock for a scope when diagnose-MT mode is on.
class StDiagnoseMTLock {
public:
    StDiagnoseMTLock() : mLocked(gKernelInDiagnoseMTMode.load(std::memory_order_relaxed)) {
        if (mLocked) GetDiagnoseMTLock().lock();
    }
    ~StDiagnoseMTLock() {
        if (mLocked) GetDiagnoseMTLock().unlock();
    }
    StDiagnoseMTLock(StDiagnoseMTLock const&) = delete;
    StDiagnoseMTLock& operator=(StDiagnoseMTLock const&) = delete;

private:
    bool mLocked;
};

}  // namespace orx
