// A watchdog for loops over damaged inputs: each case must end within the
// limit, else the program stops at once naming the case, so a damaged file
// that sends the engine into a near-endless loop fails fast instead of
// stalling the suite. The limit is generous: it catches hangs, it measures
// nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace orx::test {

class CaseTimeLimit {
public:
#ifdef ZK_SANITIZED
    static constexpr int kDefaultSeconds = 120;
#else
    static constexpr int kDefaultSeconds = 20;
#endif

    explicit CaseTimeLimit(int seconds = kDefaultSeconds);
    ~CaseTimeLimit();
    CaseTimeLimit(CaseTimeLimit const&) = delete;
    CaseTimeLimit& operator=(CaseTimeLimit const&) = delete;

    // Starts the clock of the next case.
    void Start(std::string what);

private:
    void Watch();

    std::chrono::seconds mLimit;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::chrono::steady_clock::time_point mDeadline = std::chrono::steady_clock::time_point::max();
    std::string mCase;
    bool mStop = false;
    std::thread mWatcher;
};

}  // namespace orx::test
