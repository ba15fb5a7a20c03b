#include "kernel/objects/database_serial.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "zshared/threads/diagnose_lock.h"

namespace orx {
namespace {

// Never destroyed: a thread may still let go of it while the process ends.
std::mutex& ProcessMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// The thread that holds the process's lock and how often it took it: a
// recursive lock by owner, so taking and letting go read no thread-local.
// (The library's thread-locals go through TLS descriptors, so that a host
// can load it at run time: an initial-exec variable marks the whole
// thread-local block static, which a loader asked for after the start
// refuses; a descriptor call on every lock would cost a fifth of a walk.)
// Only the holder writes the depth, under the lock. Both keep a cache line
// of their own, away from what other threads write.
struct alignas(64) ProcessHolder {
    std::atomic<std::uintptr_t> owner{0};
    unsigned depth = 0;
    // Written by the holder only; read by anyone.
    std::atomic<std::uint64_t> takings{0};
};
ProcessHolder gHolder;

// The calling thread, as a number no other live thread has (never 0): its
// thread pointer, read in one instruction where the compiler offers it.
std::uintptr_t ThisThread() {
#if defined(__has_builtin) && __has_builtin(__builtin_thread_pointer)
    return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
#else
    return static_cast<std::uintptr_t>(pthread_self());
#endif
}

// The serialisation lent to the thread (null when none), and how many
// loans are out in the process: while none is, nobody reads a loan.
thread_local DatabaseSerial const* tlsLent = nullptr;
alignas(64) std::atomic<unsigned> gLoans{0};

DatabaseSerial const* LentHere() {
    return gLoans.load(std::memory_order_relaxed) == 0 ? nullptr : tlsLent;
}

bool OwnedHere() { return gHolder.owner.load(std::memory_order_relaxed) == ThisThread(); }

void LockProcess() {
    if (OwnedHere()) {
        ++gHolder.depth;
        return;
    }
    ProcessMutex().lock();
    gHolder.owner.store(ThisThread(), std::memory_order_relaxed);
    gHolder.depth = 1;
    gHolder.takings.store(gHolder.takings.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

bool TryLockProcess() {
    if (OwnedHere()) {
        ++gHolder.depth;
        return true;
    }
    if (!ProcessMutex().try_lock()) return false;
    gHolder.owner.store(ThisThread(), std::memory_order_relaxed);
    gHolder.depth = 1;
    gHolder.takings.store(gHolder.takings.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
}

void UnlockProcess() {
    if (--gHolder.depth != 0) return;
    gHolder.owner.store(0, std::memory_order_relaxed);
    ProcessMutex().unlock();
}

}  // namespace

void DatabaseSerial::lock() {
    if (LentHere())
        GetDiagnoseMTLock().lock();
    else
        LockProcess();
}

bool DatabaseSerial::try_lock() {
    if (LentHere()) return GetDiagnoseMTLock().try_lock();
    return TryLockProcess();
}

void DatabaseSerial::unlock() {
    if (LentHere())
        GetDiagnoseMTLock().unlock();
    else
        UnlockProcess();
}

bool DatabaseSerial::HeldByThisThread() { return OwnedHere(); }

bool DatabaseSerial::HeldOnceByThisThread() { return LentHere() == nullptr && OwnedHere() && gHolder.depth == 1; }

bool DatabaseSerial::LentToThisThread() { return LentHere() != nullptr; }

std::uint64_t DatabaseSerial::Takings() { return gHolder.takings.load(std::memory_order_relaxed); }

DatabaseSerial& DatabaseSerial::Any() {
    static DatabaseSerial any;
    return any;
}

bool DatabaseSerial::LockUnlessLent() {
    if (LentHere()) return false;
    LockProcess();
    return true;
}

void DatabaseSerial::UnlockTaken() { UnlockProcess(); }

StSerialLentToThisThread::StSerialLentToThisThread(DatabaseSerial const* serial)
    : mPrevious(tlsLent), mLends(serial != nullptr) {
    if (!mLends) return;
    gLoans.fetch_add(1, std::memory_order_relaxed);
    tlsLent = serial;
}

StSerialLentToThisThread::~StSerialLentToThisThread() {
    tlsLent = mPrevious;
    if (mLends) gLoans.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace orx
