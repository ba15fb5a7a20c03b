/*
 * Keeps a watcher thread asleep until the current case's deadline and aborts the process once it
 * passes; Start moves the deadline under the mutex and wakes the thread, and the destructor stops
 * and joins it.
 */
#include "support/case_time_limit.h"

#include <cstdio>
#include <cstdlib>

namespace orx::test {

// mWatcher is the last member declared, so the mutex, deadline and stop flag exist before the
// thread reads them.
CaseTimeLimit::CaseTimeLimit(int seconds) : mLimit(seconds), mWatcher([this] { Watch(); }) {}

CaseTimeLimit::~CaseTimeLimit() {
    {
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    mWatcher.join();
}

void CaseTimeLimit::Start(std::string what) {
    {
        std::lock_guard lock(mMutex);
        mCase = std::move(what);
        mDeadline = std::chrono::steady_clock::now() + mLimit;
    }
    mWake.notify_all();
}

void CaseTimeLimit::Watch() {
    std::unique_lock lock(mMutex);
    while (!mStop) {
        if (std::chrono::steady_clock::now() >= mDeadline) {
            std::fprintf(stderr, "case ran past its time limit of %lld s: %s\n",
                         static_cast<long long>(mLimit.count()), mCase.c_str());
            std::fflush(stderr);
            std::abort();
        }
        // Before the first Start there is no deadline, so the wait has no timeout.
        if (mDeadline == std::chrono::steady_clock::time_point::max())
            mWake.wait(lock);
        else
            mWake.wait_until(lock, mDeadline);
    }
}

}  // namespace orx::test
