/*
 * Counts tasks in progress and collects their errors, both under one mutex. Register and
 * UnRegister move the count, Wait sleeps until it is zero, and the errors can be read by position.
 */
#include "zshared/resource_monitor.h"

namespace orx {

void ResourceMonitor::Register(ResourceMonitor* monitor) {
    if (!monitor) return;
    std::lock_guard<std::mutex> lock(monitor->mLock);
    ++monitor->mTasks;
}

void ResourceMonitor::UnRegister(ResourceMonitor* monitor) {
    if (!monitor) return;
    std::lock_guard<std::mutex> lock(monitor->mLock);
    // An unbalanced call must not wrap the count and block Wait forever.
    if (monitor->mTasks > 0) --monitor->mTasks;
    if (monitor->mTasks == 0) monitor->mAllGone.notify_all();
}

void ResourceMonitor::Wait() const {
    std::unique_lock<std::mutex> lock(mLock);
    // The condition is tested before sleeping, so a count already at zero returns at once, and a
    // spurious wake-up goes back to sleep.
    mAllGone.wait(lock, [this] { return mTasks == 0; });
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
    // Positions start at 1; one out of range gives a default-constructed exception.
    if (i == 0 || i > mErrors.size()) return xException();
    return mErrors[i - 1];
}

std::uint32_t ResourceMonitor::get_TaskCount() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mTasks;
}

}  // namespace orx
