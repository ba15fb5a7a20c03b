// A counting semaphore for the task queue that puts a sleeper to work only
// when the threads already awake in acquire cannot take the new count.
//
// Handing trivial tasks to a pool through a plain semaphore costs one wake
// system call per task: idle workers sleep, and every release wakes one
// although a worker just back from its last task would take the count a
// moment later. Here acquire first looks for a while as a "looker"; a
// release of one count wakes a sleeper only when nobody looks. A taker
// that leaves counts behind which the remaining lookers cannot take wakes
// the next sleeper, so in a burst the wake calls fall on the takers, not on
// the releasing thread. A looker that gives up counts itself out before it
// looks a last time, and a release counts in before it reads the lookers,
// so one of them always sees the other (both in one total order) and no
// count is left with every thread asleep.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <climits>
#include <cstdint>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "zshared/containers/noncopyable.h"

namespace orx {

class TaskSemaphore : private noncopyable {
public:
    // With `keepALooker`, the last looker that takes a count wakes a sleeper
    // to look in its place, so a burst of releases finds an awake taker and
    // the releasing thread makes no wake call of its own.
    explicit TaskSemaphore(unsigned int initial, bool keepALooker = false)
        : mCount(static_cast<std::int64_t>(initial)), mKeepALooker(keepALooker) {}

    void acquire() {
        if (TryTake()) {
            PassOn(mLookers.load(), false);
            return;
        }
        for (;;) {
            // Only a few threads look at once; more would only take processor
            // time from the threads that make the counts.
            if (mLookers.fetch_add(1) < kMostLookers && Look()) {
                PassOn(mLookers.fetch_sub(1) - 1, mKeepALooker);
                return;
            }
            mSleepers.fetch_add(1);
            mLookers.fetch_sub(1);
            std::uint32_t epoch = mEpoch.load();
            if (TryTake()) {
                mSleepers.fetch_sub(1);
                PassOn(mLookers.load(), false);
                return;
            }
            Sleep(epoch);
            mSleepers.fetch_sub(1);
            if (TryTake()) {
                PassOn(mLookers.load(), false);
                return;
            }
        }
    }
    bool try_acquire() {
        if (!TryTake()) return false;
        PassOn(mLookers.load(), false);
        return true;
    }
    void release(std::ptrdiff_t count = 1) {
        std::int64_t now = mCount.fetch_add(count) + count;
        if (mSleepers.load() == 0) return;
        std::int32_t lookers = mLookers.load();
        // One count: a looker takes it, or passes on what it cannot take.
        if (count == 1 ? lookers > 0 : now <= lookers) return;
        mEpoch.fetch_add(1);
        Wake(count == 1 ? 1 : INT32_MAX);
    }

private:
    static constexpr std::int32_t kMostLookers = 2;
    static constexpr std::chrono::microseconds kLookTime{20};

    // After a take: wakes one sleeper when counts are left that the
    // `lookers` still awake cannot take, or, with `keepLooking`, when the
    // last looker has just taken one.
    void PassOn(std::int32_t lookers, bool keepLooking) {
        if (mSleepers.load() == 0) return;
        if (!(keepLooking && lookers == 0) && mCount.load() <= lookers) return;
        mEpoch.fetch_add(1);
        Wake(1);
    }
    // Tries to take a count for a short while; false when none came.
    bool Look() {
        auto until = std::chrono::steady_clock::now() + kLookTime;
        do {
            for (int i = 0; i < 32; ++i) {
                if (TryTake()) return true;
                Pause();
            }
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

    bool TryTake() {
        std::int64_t c = mCount.load();
        while (c > 0)
            if (mCount.compare_exchange_weak(c, c - 1)) return true;
        return false;
    }
    // Sleeps while the epoch is still `seen`; may return early.
    void Sleep(std::uint32_t seen) {
#if defined(__linux__)
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&mEpoch), FUTEX_WAIT_PRIVATE, seen,
                nullptr, nullptr, 0);
#else
        mEpoch.wait(seen);
#endif
    }
    void Wake(std::int32_t sleepers) {
#if defined(__linux__)
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&mEpoch), FUTEX_WAKE_PRIVATE, sleepers,
                nullptr, nullptr, 0);
#else
        if (sleepers == 1)
            mEpoch.notify_one();
        else
            mEpoch.notify_all();
#endif
    }
    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<std::int64_t> mCount;
    std::atomic<std::int32_t> mLookers{0};
    std::atomic<std::int32_t> mSleepers{0};
    std::atomic<std::uint32_t> mEpoch{0};
    bool const mKeepALooker;
};

}  // namespace orx
