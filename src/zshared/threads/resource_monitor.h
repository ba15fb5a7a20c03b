// ResourceMonitor: counts the tasks made with it, lets an owner wait until
// all of them are gone, and keeps the failures those tasks report.
//
// Thread-safe. The task count is atomic, so tasks made and destroyed on
// many threads do not queue on one lock; the lock guards the errors and the
// wake-up of waiters. A task
// registers on construction and unregisters on destruction, so Wait
// returns once every task made with the monitor has been destroyed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "zshared/errors/exception.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class ResourceMonitor final : public I_Unknown, private noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    ResourceMonitor() = default;
    ~ResourceMonitor() override = default;

    void* QueryInterface(unsigned int) const override { return nullptr; }

    // Count one more (or one fewer) task made with `monitor`; a null
    // monitor is accepted and does nothing.
    static void Register(ResourceMonitor* monitor);
    static void UnRegister(ResourceMonitor* monitor);

    // Blocks until the count of registered tasks is 0.
    void Wait() const;

    // Keeps a copy of a failure reported by one of the tasks.
    void RegisterError(xException const& error);

    std::uint32_t get_ErrorCount() const;
    // The i-th kept failure, 1-based; an exception with code 0 when out of range.
    xException get_Error(std::uint32_t i) const;
    // The number of tasks currently registered.
    std::uint32_t get_TaskCount() const;

private:
    mutable std::mutex mLock;
    mutable std::condition_variable mAllGone;
    std::atomic<std::uint32_t> mTasks{0};
    // Threads inside Wait; the last UnRegister takes the lock only for them.
    mutable std::atomic<std::uint32_t> mWaiters{0};
    std::vector<xException> mErrors;
};

}  // namespace orx
