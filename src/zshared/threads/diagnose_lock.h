// The diagnose-MT switch and its lock. While a multi-threaded diagnose runs,
// the page caches and cached iterators serialise on one recursive mutex;
// otherwise the engine is used by one thread at a time and takes no locks.
#pragma once

#include <atomic>
#include <mutex>

namespace orx {

extern std::atomic<bool> gKernelInDiagnoseMTMode;

std::recursive_mutex& GetDiagnoseMTLock();

// Turns diagnose-MT mode on for a scope; the flag is as it was after it,
// on every way out.
class StDiagnoseMTMode {
public:
    StDiagnoseMTMode() : mBefore(gKernelInDiagnoseMTMode.exchange(true)) {}
    ~StDiagnoseMTMode() { gKernelInDiagnoseMTMode.store(mBefore); }
    StDiagnoseMTMode(StDiagnoseMTMode const&) = delete;
    StDiagnoseMTMode& operator=(StDiagnoseMTMode const&) = delete;

private:
    bool mBefore;
};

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
