// Helpers for the task tests: a task whose work is a function, a gate that
// holds a task inside Run until the test opens it, and a fixture that puts
// a task manager with a fixed thread count into gTaskManager.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "tasks/task_manager.h"
#include "tasks/task_mt.h"
#include "zshared/threads/resource_monitor.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/threads/thread_count.h"

namespace orx::test {

class FnTask : public Task_MT {
public:
    FnTask(smart_ptr<ResourceMonitor> const& monitor, std::function<void()> body = {},
           char16_t const* name = u"FnTask")
        : Task_MT(String(name), monitor), mBody(std::move(body)) {}
    void Run() override {
        if (mBody) mBody();
    }

private:
    std::function<void()> mBody;
};

inline smart_ptr<I_Task_MT> MakeTask(smart_ptr<ResourceMonitor> const& monitor,
                                     std::function<void()> body = {},
                                     char16_t const* name = u"FnTask") {
    return smart_ptr<I_Task_MT>(new FnTask(monitor, std::move(body), name));
}

using ::orx::TaskEx;

inline Task_MT* AsTaskMT(smart_ptr<I_Task_MT> const& t) { return static_cast<Task_MT*>(t.get()); }

// Blocks callers of Pass until Open; Entered tells whether one has arrived.
class Gate {
public:
    void Pass() {
        std::unique_lock<std::mutex> lock(mLock);
        mEntered = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mOpen; });
    }
    void WaitEntered() {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [this] { return mEntered; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mLock);
        mOpen = true;
        mChanged.notify_all();
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mEntered = false;
    bool mOpen = false;
};

// A manager with `threads` workers in gTaskManager for the test's length;
// the sort settings and the thread count are restored afterwards.
class ManagerScope {
public:
    explicit ManagerScope(std::uint32_t threads) {
        SetOptimalThreadCountOverride(threads);
        mManager = new Task_Manager;
        gTaskManager = mManager;
    }
    ~ManagerScope() {
        gTaskManager = nullptr;
        mManager = nullptr;
        SetOptimalThreadCountOverride(0);
        gQSort_ItemsToUseThreads = 65536;
        gQSort_MaxRecursionLevels = 4;
    }
    Task_Manager* get() const { return mManager.get(); }
    Task_Manager* operator->() const { return mManager.get(); }
    // Destroys the manager now (its destructor runs the queued tasks).
    void Destroy() {
        gTaskManager = nullptr;
        mManager = nullptr;
    }

private:
    smart_ptr<Task_Manager> mManager;
};

}  // namespace orx::test
