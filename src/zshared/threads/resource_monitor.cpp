#include "zshared/threads/resource_monitor.h"

namespace orx {

void ResourceMonitor::Register(ResourceMonitor* monitor) {
    if (monitor) monitor->mTasks.fetch_add(1);
}

void ResourceMonitor::UnRegister(ResourceMonitor* monitor) {
    if (!monitor) return;
    // An unbalanced call must not wrap the count and block Wait forever.
    std::uint32_t count = monitor->mTasks.load();
    while (count > 0 && !monitor->mTasks.compare_exchange_weak(count, count - 1)) {
    }
    if (count > 1) return;
    // A waiter counts itself before its first look at the task count, so one
    // that is not counted yet will see the count at 0. Taking the lock orders
    // the wake-up after a counted waiter's last look, so it cannot be lost.
    if (monitor->mWaiters.load() == 0) return;
    std::lock_guard<std::mutex> lock(monitor->mLock);
    monitor->mAllGone.notify_all();
}

void ResourceMonitor::Wait() const {
    std::unique_lock<std::mutex> lock(mLock);
    mWaiters.fetch_add(1);
    mAllGone.wait(lock, [this] { return mTasks.load() == 0; });
    mWaiters.fetch_sub(1);
}

void ResourceMonitor::RegisterError(xException const& error) {
    std::lock_guard<std::mutex> lock(mLock);
    mErrors.push_back(error);
}

std::uint32_t ResourceMonitor::get_ErrorCount() const {
    std::lock_guard<std::mutex> lock(mLock);
    return static_cast<std::uint32_t>(mErrors.size());
}

xException ResourceMonitor::get_Error(std::uint32_t i) const {
    std::lock_guard<std::mutex> lock(mLock);
    if (i == 0 || i > mErrors.size()) return xException();
    return mErrors[i - 1];
}

std::uint32_t ResourceMonitor::get_TaskCount() const {
    return mTasks.load();
}

}  // namespace orx
