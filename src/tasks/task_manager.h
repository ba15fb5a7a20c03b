// Task_Manager: the process's pool of worker threads for multi-thread tasks.
// Workers start on demand, at most one per AddTask and never more than the
// optimal thread count, and live until the manager is destroyed; the
// destructor lets queued tasks run first, then joins the workers.
//
// Locks: the task lock guards the queue and every decision on a queued
// task's state; it is taken before a task's own state lock. AddTask takes
// only the task's own lock and, inside it, the incoming lock, so adding
// does not queue behind the workers; every look at the queue first appends
// the incoming tasks, which keeps the queue in the order of AddTask. The
// thread-list lock is only ever taken alone. No manager lock is held while
// a task runs or while a semaphore is waited on.
//
// A thread that waits for tasks it queued must never wait for a task that
// only a free worker could start: WaitForTasks runs such tasks on the
// waiting thread, and AddTask on a worker runs the task at once rather than
// block on a full queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tasks/task_ref_queue.h"
#include "tasks/task_semaphore.h"
#include "zshared/threads/i_task.h"
#include "zshared/threads/i_task_manager.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/threads/resource_monitor.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

// The process's task manager; start-up fills it, shutdown clears it.
extern smart_ptr<I_TaskManager> gTaskManager;

// The smallest number of items for which a sort is split into tasks, and the
// task level at which a sort task stops splitting. Set by the manager's
// constructor from its thread count.
extern std::atomic<std::uint64_t> gQSort_ItemsToUseThreads;
extern std::atomic<std::uint32_t> gQSort_MaxRecursionLevels;

// The sort settings for a pool of `threadCount` workers.
struct QSortSettings {
    std::uint64_t itemsToUseThreads;
    std::uint32_t maxRecursionLevels;
};
QSortSettings QSortSettingsFor(std::uint32_t threadCount);

// The task lock: a recursive lock that spins briefly before it sleeps. It
// is held for well under a microsecond at a time by every AddTask and every
// worker, and sleeping on it at once costs more than the wait. A waiter only
// reads the lock word while it spins, so spinning does not bounce the line.
class TaskQueueLock {
public:
    void lock() {
        std::thread::id self = std::this_thread::get_id();
        if (mOwner.load(std::memory_order_relaxed) == self) {
            ++mDepth;
            return;
        }
        if (!SpinAcquire()) SleepAcquire();
        mOwner.store(self, std::memory_order_relaxed);
        mDepth = 1;
    }
    void unlock() {
        if (--mDepth > 0) return;
        mOwner.store(std::thread::id(), std::memory_order_relaxed);
        if (mState.exchange(kFree, std::memory_order_release) == kContended) mState.notify_one();
    }

private:
    static constexpr std::uint32_t kFree = 0, kLocked = 1, kContended = 2;
    static constexpr int kSpins = 1000;

    bool SpinAcquire() {
        for (int i = 0; i < kSpins; ++i) {
            std::uint32_t expected = kFree;
            if (mState.load(std::memory_order_relaxed) == kFree &&
                mState.compare_exchange_weak(expected, kLocked, std::memory_order_acquire))
                return true;
            Pause();
        }
        return false;
    }
    void SleepAcquire() {
        while (mState.exchange(kContended, std::memory_order_acquire) != kFree)
            mState.wait(kContended, std::memory_order_relaxed);
    }
    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<std::uint32_t> mState{kFree};
    std::atomic<std::thread::id> mOwner{};
    std::uint32_t mDepth = 0;  // touched by the owner only
};

class Task_Manager final : public I_TaskManager, private noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    Task_Manager();
    ~Task_Manager() override;

    void* QueryInterface(unsigned int iid) const override;

    std::int32_t get_IncompleteTaskCount() const override;
    std::uint32_t get_MaxThreadCount() const override { return mMaxThreadCount; }
    smart_ptr<I_Task_MT> get_Task(std::uint32_t position) const override;
    smart_ptr<I_Task_MT> get_Task(char16_t const* name) const override;
    std::uint32_t get_TaskCount() const override;
    std::uint32_t get_ThreadCount() const override;
    void AddTask(smart_ptr<I_Task_MT> const& task) override;
    void Compact() override { CompactEx(); }

    void CompactEx();
    // Starts one more worker when there are fewer than the maximum and
    // fewer than the incomplete tasks.
    void CreateNewThreadIfNeeded();
    // Waits for a queued task and hands out one to run (or null when none
    // was waiting); false once the manager stops.
    bool FetchTask(smart_ptr<I_Task_MT>& task);
    static std::recursive_mutex& GetTaskMutex(I_Task_MT* task);
    // The body of every worker thread.
    void Execute();

    // True while a worker is idle or another one may still be started.
    bool HasFreeWorker() const;
    // True on a worker thread of any task manager.
    static bool IsWorkerThread();
    // Runs `task` on the calling thread when it is still waiting: when it is
    // queued here only if `evenIfQueued`. True when it ran.
    bool RunIfWaiting(smart_ptr<I_Task_MT> const& task, bool evenIfQueued);
    // Takes `task` out of the queue when it has reached a final state.
    void DropIfFinal(I_Task_MT const* task);

private:
    void RunInline(smart_ptr<I_Task_MT> const& task);
    // Appends the tasks added since the last call to the queue (under the
    // task lock).
    void AbsorbIncoming() const;
    void FinishTask(I_Task_MT const* task, bool mustComplete);
    bool RemoveFromQueue(I_Task_MT const* task);
    // Removes queue entry i (under the task lock) and counts it out.
    void EraseAt(std::size_t i);
    void TaskLeftQueue();

    // What the adding thread and the workers write for every task sits on
    // lines of its own (kLine apart), so a write on one side does not take
    // away the line the other side is reading or spinning on.
    static constexpr std::size_t kLine = 64;

    // Read by every AddTask and FetchTask, written rarely.
    std::atomic<std::uint32_t> mRunning{1};
    std::uint32_t mMaxThreadCount;
    // The size of mThreads, readable without the thread-list lock.
    std::atomic<std::uint32_t> mThreadCount{0};
    mutable std::mutex mThreadLock;
    std::vector<std::unique_ptr<std::thread>> mThreads;
    // Tasks in the order of AddTask: the queue, then those added since the
    // last look at it (under the incoming lock, taken after the task lock
    // and a task's own lock and never with anything taken inside it).
    alignas(kLine) mutable TaskQueueLock mTaskLock;
    mutable TaskRefQueue mQueue;
    // How many leading queue entries were running when FetchTask last looked.
    std::size_t mRunningPrefix = 0;
    alignas(kLine) mutable TaskQueueLock mIncomingLock;
    mutable TaskRefQueue mIncoming;
    alignas(kLine) std::atomic<std::int32_t> mIncompleteCount{0};
    alignas(kLine) TaskSemaphore mFreeSlots;
    alignas(kLine) TaskSemaphore mReady{0, true};
    alignas(kLine) std::atomic<std::uint32_t> mIdleWorkers{0};
    // Wakes the destructor as soon as the last incomplete task leaves.
    std::mutex mDrainLock;
    std::atomic<bool> mDraining{false};
    std::condition_variable mDrained;
};

// Runs each of `tasks` that no worker has started on the calling thread
// (on a worker thread always, elsewhere only when `manager` never queued
// it), gives the references back, then waits on `monitor`. Use it, not a
// bare Wait, wherever a task waits for tasks it queued on `manager`.
void WaitForTasks(ResourceMonitor& monitor, std::vector<smart_ptr<I_Task_MT>> tasks,
                  I_TaskManager* manager);
// The same for tasks queued on gTaskManager.
void WaitForTasks(ResourceMonitor& monitor, std::vector<smart_ptr<I_Task_MT>> tasks);

}  // namespace orx
