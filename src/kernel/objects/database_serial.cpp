#include "kernel/objects/database_serial.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <ctime>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#else
#include <thread>
#endif

#include "zshared/threads/diagnose_lock.h"

namespace orx {
namespace {

// The process's lock. A host reads a result a cell at a time, and every
// call takes the lock and lets it go: two takings a cell. Letting go is a
// plain store here, not a locked exchange, so an uncontended taking costs
// one atomic instruction. The price: a thread that goes to sleep as the
// holder lets go may miss its wake (the holder's read of the sleepers can
// pass its store), so a sleeper never sleeps longer than kLongestSleep and
// then looks again; a miss costs that much wait, never a hang.
class ProcessLock {
public:
    void lock() {
        if (TryTake()) return;
        LockSlow();
    }
    bool try_lock() { return TryTake(); }
    void unlock() {
        mHeld.store(0, std::memory_order_release);
        if (mSleepers.load(std::memory_order_relaxed) != 0) Wake();
    }

private:
    static constexpr long kLongestSleepNs = 200'000;
    static constexpr int kSpins = 200;

    bool TryTake() {
        std::uint32_t expected = 0;
        return mHeld.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }
    // Out of line, so the uncontended taking saves no registers.
    [[gnu::noinline]] void LockSlow() {
        for (int i = 0; i < kSpins; ++i) {
            if (mHeld.load(std::memory_order_relaxed) == 0 && TryTake()) return;
            Pause();
        }
        for (;;) {
            // Counted in before the last look, so a holder that lets go after
            // it sees a sleeper (a look missed by the race above is bounded).
            mSleepers.fetch_add(1, std::memory_order_seq_cst);
            if (mHeld.load(std::memory_order_seq_cst) != 0) Sleep();
            mSleepers.fetch_sub(1, std::memory_order_relaxed);
            if (TryTake()) return;
        }
    }
    void Sleep() {
#if defined(__linux__)
        timespec const most{0, kLongestSleepNs};
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&mHeld), FUTEX_WAIT_PRIVATE, 1u, &most, nullptr, 0);
#else
        std::this_thread::yield();
#endif
    }
    void Wake() {
#if defined(__linux__)
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&mHeld), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#endif
    }
    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    // 1 while a thread holds it. Apart from the sleepers' count, which the
    // sleepers write, so a taking does not share its line.
    alignas(64) std::atomic<std::uint32_t> mHeld{0};
    alignas(64) std::atomic<std::uint32_t> mSleepers{0};
};

// Made before any code runs and never destroyed (nothing to destroy), so a
// thread may still let go of it while the process ends, and a taking reads
// no guard of a first use.
constinit ProcessLock gProcessLock;

ProcessLock& ProcessMutex() { return gProcessLock; }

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
