// Long database operations (open, reindex, diagnose) on a thread of their
// own while the caller keeps the host responsive: the caller polls for the
// end and calls the host's yield function every 50 ms meanwhile.
//
// ThreadedDbOperation owns the thread. The thread stores the operation's
// failure and then raises the finished flag, so a caller that sees the flag
// reads a complete record; the caller rethrows the failure with CheckErrors.
// The thread sets up no per-thread kernel state: the operation runs with the
// process-wide values.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "zshared/errors/exception.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

// The code that stands for a failure that is not a kernel exception.
inline constexpr std::uint32_t kUnknownThreadFailure = 0x8250D;

class ThreadedDbOperation : private noncopyable {
public:
    // Starts the thread on `operation` at once.
    explicit ThreadedDbOperation(std::function<void()> operation);
    // Joins the thread.
    virtual ~ThreadedDbOperation();

    bool get_isFinished() const { return mFinished.load() != 0; }

    // Throws a copy of the stored failure, as the base xException with the
    // same code and arguments; nothing when the operation succeeded. Read
    // only after get_isFinished has answered true.
    void CheckErrors() const;

private:
    static void ThreadBody(ThreadedDbOperation* self);

    std::function<void()> mOperation;
    std::atomic<std::uint32_t> mFinished{0};
    // A failure thrown with code 0 is still a failure.
    bool mFailed = false;
    xException mError{0};
    std::thread mThread;  // last: starts once everything above exists
};

// Runs `operation` on the calling thread when the host has no yield
// function; otherwise on a thread of its own, calling the yield function
// and sleeping 50 ms until it ends, and rethrows its failure.
void RunDbOperationWithYield(std::function<void()> const& operation);

}  // namespace orx
