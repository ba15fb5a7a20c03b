/*
 * Queues multi-thread tasks and runs them on worker threads that AddTask starts as needed. AddTask
 * counts the task, takes a slot from mFreeSlots, puts the task in mIncoming and signals mReady; a
 * worker in Execute then loops through FetchTask, RunGuarded and FinishTask. The change from
 * waiting to running, made under the task's own lock, decides which thread runs a task, so
 * WaitForTasks can compete with the workers for it. mIncompleteCount stays raised until the entry
 * leaves the queue, and the destructor waits for it to reach zero before it stops the workers.
 */
#include "tasks/task_manager.h"

#include <algorithm>
#include <chrono>

#include "kernel/errors/exceptions.h"
#include "kernel/locale/localizable_sys.h"
#include "kernel/process/thread_hooks.h"
#include "tasks/i_task_mt_ex.h"
#include "zshared/errors/exception.h"
#include "zshared/strings/string.h"
#include "zshared/threads/thread_count.h"

namespace orx {

smart_ptr<I_TaskManager> gTaskManager;
std::atomic<std::uint64_t> gQSort_ItemsToUseThreads{65536};
std::atomic<std::uint32_t> gQSort_MaxRecursionLevels{4};

namespace {

using TaskGuard = std::lock_guard<std::recursive_mutex>;
using QueueGuard = std::lock_guard<TaskQueueLock>;

// The manager whose worker the calling thread is, if any.
thread_local Task_Manager* tWorkerOf = nullptr;

constexpr std::uint32_t kForeignFailureCode = 0x54000;

bool IsFinal(I_Task::EState state) {
    return state == I_Task::kTaskCompleted || state == I_Task::kTaskCancelled;
}

void HandOverFailure(I_Task_MT* task, xException const& error) {
    try {
        if (I_Task_MT_Ex* ex = TaskEx(task)) ex->OnException(error, nullptr);
    } catch (...) {
        // Nothing may leave the worker; the task still ends completed.
    }
}

// Runs the task; a failure goes to its hand-over, never to the caller.
void RunGuarded(I_Task_MT* task) {
    // An exception that left a worker's thread function would end the process, so both kinds are
    // caught here.
    try {
        task->Run();
    } catch (xException const& e) {
        HandOverFailure(task, e);
    } catch (...) {
        HandOverFailure(task, xExternalError(kForeignFailureCode));
    }
}

// Runs a task that no manager holds, when it is still waiting.
bool RunUnqueued(smart_ptr<I_Task_MT> const& task) {
    {
        // The test and the change to running share one hold of the lock, so only one thread can
        // claim the task; the lock is given up before Run.
        TaskGuard lock(Task_Manager::GetTaskMutex(task.get()));
        if (task->get_State() != I_Task::kTaskWaiting) return false;
        task->put_State(I_Task::kTaskRunning);
    }
    RunGuarded(task.get());
    TaskGuard lock(Task_Manager::GetTaskMutex(task.get()));
    // A state that was set during the run is kept.
    if (task->get_State() == I_Task::kTaskRunning) task->put_State(I_Task::kTaskCompleted);
    return true;
}

}  // namespace

// The levels are the smallest n, at least 1, for which 2^n reaches half the thread count. Twelve
// threads give half = 6, so 6144 items and 3 levels, since 4 < 6 <= 8; two or three threads give
// 1024 items and 0 levels.
QSortSettings QSortSettingsFor(std::uint32_t threadCount) {
    std::uint32_t half = threadCount / 2;
    QSortSettings s{static_cast<std::uint64_t>(half) * 1024, 0};
    if (threadCount >= 4) {
        s.maxRecursionLevels = 1;
        while ((std::uint64_t{1} << s.maxRecursionLevels) < half) ++s.maxRecursionLevels;
    }
    return s;
}

// mFreeSlots is built from mMaxThreadCount, which works because the class declares mMaxThreadCount
// first.
Task_Manager::Task_Manager()
    : mMaxThreadCount(std::max<std::uint32_t>(1, GetOptimalThreadCount())),
      mFreeSlots(mMaxThreadCount) {
    mQueue.reserve(mMaxThreadCount);
    mIncoming.reserve(mMaxThreadCount);
    mThreads.reserve(mMaxThreadCount);
    QSortSettings s = QSortSettingsFor(mMaxThreadCount);
    gQSort_ItemsToUseThreads = s.itemsToUseThreads;
    gQSort_MaxRecursionLevels = s.maxRecursionLevels;
}

Task_Manager::~Task_Manager() {
    try {
        CompactEx();
    } catch (...) {
    }
    {
        // mDrainLock is held from the look at the count until wait_for sleeps, so the notification
        // in TaskLeftQueue cannot fall between the two.
        std::unique_lock<std::mutex> lock(mDrainLock);
        mDraining.store(true);
        while (mIncompleteCount.load() > 0) mDrained.wait_for(lock, std::chrono::seconds(2));
    }
    // Stopping comes after the drain, because a woken worker no longer looks at the queue once
    // mRunning is 0. The tokens released below wake every worker, and each must find the 0 already
    // set.
    mRunning.exchange(0);
    std::lock_guard<std::mutex> lock(mThreadLock);
    mReady.release(static_cast<std::ptrdiff_t>(mThreads.size()));
    for (auto& thread : mThreads) thread->join();
    mThreads.clear();
}

void* Task_Manager::QueryInterface(unsigned int iid) const {
    static InterfaceEntry const table[] = {
        {IID_I_TaskManager, InterfaceOffset<Task_Manager, I_TaskManager>()},
        {0, 0},
    };
    return InterfaceTableQueryInterface(this, table, iid);
}

std::int32_t Task_Manager::get_IncompleteTaskCount() const {
    QueueGuard lock(mTaskLock);
    return mIncompleteCount.load();
}

// Positions start at 1; 0 or a position past the end gives null. Running tasks are counted too,
// and a position shifts when an earlier entry leaves.
smart_ptr<I_Task_MT> Task_Manager::get_Task(std::uint32_t position) const {
    QueueGuard lock(mTaskLock);
    AbsorbIncoming();
    if (position == 0 || position > mQueue.size()) return nullptr;
    return smart_ptr<I_Task_MT>(mQueue[position - 1]);
}

smart_ptr<I_Task_MT> Task_Manager::get_Task(char16_t const* name) const {
    if (!name) return nullptr;
    String wanted(name);
    QueueGuard lock(mTaskLock);
    AbsorbIncoming();
    for (std::size_t i = 0; i < mQueue.size(); ++i)
        if (wanted.caseCompare(mQueue[i]->get_Name()) == 0) return smart_ptr<I_Task_MT>(mQueue[i]);
    return nullptr;
}

std::uint32_t Task_Manager::get_TaskCount() const {
    QueueGuard lock(mTaskLock);
    AbsorbIncoming();
    return static_cast<std::uint32_t>(mQueue.size());
}

std::uint32_t Task_Manager::get_ThreadCount() const {
    std::lock_guard<std::mutex> lock(mThreadLock);
    return static_cast<std::uint32_t>(mThreads.size());
}

// Needs a task for which TaskEx is not null. AddTask checks this, so it holds for each queue
// entry.
std::recursive_mutex& Task_Manager::GetTaskMutex(I_Task_MT* task) {
    return TaskEx(task)->GetTaskMutex();
}

void Task_Manager::AddTask(smart_ptr<I_Task_MT> const& task) {
    if (!task || !TaskEx(task.get())) return;
    if (mRunning.load() != 1) return;
    // Counted before the thread check, which starts a worker only while there are fewer workers
    // than incomplete tasks: for the first task 0 < 1 holds.
    ++mIncompleteCount;
    try {
        CreateNewThreadIfNeeded();
    } catch (...) {
        // Without this the destructor would wait forever for a task that was never queued.
        TaskLeftQueue();
        throw;
    }
    if (tWorkerOf) {
        // A worker that blocked here could wait for itself: every worker may
        // be busy with tasks that wait for the ones being added.
        if (!mFreeSlots.try_acquire()) {
            TaskLeftQueue();
            RunUnqueued(task);
            return;
        }
    } else {
        mFreeSlots.acquire();
    }
    // The adding thread takes only the incoming lock, not the task lock the
    // workers share; the next look at the queue appends what came in.
    TaskGuard taskLock(GetTaskMutex(task.get()));
    // The task may have been cancelled or started while this thread waited for a slot; then the
    // count and the slot are given back.
    if (task->get_State() == I_Task::kTaskWaiting) {
        {
            QueueGuard incoming(mIncomingLock);
            mIncoming.push_back(task.get());
        }
        mReady.release();
    } else {
        TaskLeftQueue();
        mFreeSlots.release();
    }
}

void Task_Manager::CreateNewThreadIfNeeded() {
    // Once the pool is full nothing can change here; skip the lock.
    if (mThreadCount.load() >= mMaxThreadCount) return;
    std::lock_guard<std::mutex> lock(mThreadLock);
    std::size_t started = mThreads.size();
    if (started >= mMaxThreadCount) return;
    if (static_cast<std::int64_t>(started) >= mIncompleteCount.load()) return;
    // Space is made first so that push_back cannot throw once the thread runs; destroying a
    // joinable std::thread ends the process.
    mThreads.reserve(started + 1);
    mThreads.push_back(std::make_unique<std::thread>([this] { Execute(); }));
    mThreadCount.store(static_cast<std::uint32_t>(mThreads.size()));
}

// Each wake uses one mReady token and returns one slot, even when no waiting task is found because
// the entry was cancelled, dropped or run by a waiting thread. The caller then gets true with a
// null task.
bool Task_Manager::FetchTask(smart_ptr<I_Task_MT>& task) {
    task = nullptr;
    ++mIdleWorkers;
    mReady.acquire();
    --mIdleWorkers;
    if (mRunning.load() == 0) return false;
    {
        QueueGuard lock(mTaskLock);
        AbsorbIncoming();
        std::size_t limit = mQueue.size();
        // The leading entries that were running at the last scan can only have
        // completed since, and the worker that ran each removes it.
        for (std::size_t i = std::min(mRunningPrefix, limit); i < limit;) {
            // With entries running, running, waiting and a prefix of 2, the scan starts at index
            // 2, claims that task and leaves the prefix at 3.
            I_Task_MT* queued = mQueue[i];
            // Outlives the task's lock when the entry goes.
            smart_ptr<I_Task_MT> dropped;
            TaskGuard taskLock(GetTaskMutex(queued));
            I_Task::EState state = queued->get_State();
            if (IsFinal(state)) {
                dropped = queued;
                EraseAt(i);
                --limit;
                continue;
            }
            if (i == mRunningPrefix) ++mRunningPrefix;
            if (state == I_Task::kTaskWaiting) {
                queued->put_State(I_Task::kTaskRunning);
                task = queued;
                break;
            }
            ++i;
        }
    }
    // The adding thread waits on this; give it outside the task lock.
    mFreeSlots.release();
    return true;
}

void Task_Manager::Execute() {
    ZephrineThreadInitInternal();
    tWorkerOf = this;
    smart_ptr<I_Task_MT> task;
    while (FetchTask(task)) {
        if (!task) continue;
        ZephrineThread_Synch_GTLS_Vars();
        RunGuarded(task.get());
        FinishTask(task.get(), false);
        task = nullptr;
    }
    tWorkerOf = nullptr;
    tlsSysLocalizable.SafeRelease();
    ZephrineThreadShutDownInternal();
}

// A worker passes false: if its entry has already gone, the state is left alone. RunIfWaiting
// passes true, because its task may never have been queued. AbsorbIncoming is not needed, since a
// queued task was absorbed before it was marked running.
void Task_Manager::FinishTask(I_Task_MT const* task, bool mustComplete) {
    I_Task_MT* t = const_cast<I_Task_MT*>(task);
    QueueGuard lock(mTaskLock);
    TaskGuard taskLock(GetTaskMutex(t));
    std::size_t at = mQueue.find(task);
    bool queued = at != TaskRefQueue::npos;
    if ((queued || mustComplete) && t->get_State() == I_Task::kTaskRunning)
        t->put_State(I_Task::kTaskCompleted);
    if (!queued) return;
    // The caller holds a reference, so the task outlives its queue entry.
    EraseAt(at);
}

// Running and waiting entries stay. The mReady tokens of removed entries stay too, and the workers
// they wake return the slots.
void Task_Manager::CompactEx() {
    QueueGuard lock(mTaskLock);
    AbsorbIncoming();
    for (std::size_t i = 0; i < mQueue.size();) {
        I_Task_MT* queued = mQueue[i];
        smart_ptr<I_Task_MT> dropped;
        TaskGuard taskLock(GetTaskMutex(queued));
        if (IsFinal(queued->get_State())) {
            dropped = queued;
            EraseAt(i);
            continue;
        }
        ++i;
    }
}

void Task_Manager::AbsorbIncoming() const {
    QueueGuard incoming(mIncomingLock);
    if (!mIncoming.empty()) mQueue.splice(mIncoming);
}

// A removal inside the prefix moves later entries down: with a prefix of 3, erasing index 1 must
// give 2, or FetchTask would skip the entry that moves to index 2.
void Task_Manager::EraseAt(std::size_t i) {
    mQueue.erase(i);
    if (i < mRunningPrefix) --mRunningPrefix;
    TaskLeftQueue();
}

void Task_Manager::TaskLeftQueue() {
    // Only the destructor waits for the count to drain; it raises the flag
    // before its first look at the count.
    if (mIncompleteCount.fetch_sub(1) == 1 && mDraining.load()) {
        std::lock_guard<std::mutex> lock(mDrainLock);
        mDrained.notify_all();
    }
}

bool Task_Manager::HasFreeWorker() const {
    return mIdleWorkers.load() > 0 || mThreadCount.load() < mMaxThreadCount;
}

bool Task_Manager::IsWorkerThread() { return tWorkerOf != nullptr; }

bool Task_Manager::RunIfWaiting(smart_ptr<I_Task_MT> const& task, bool evenIfQueued) {
    if (!task || !TaskEx(task.get())) return false;
    {
        QueueGuard lock(mTaskLock);
        AbsorbIncoming();
        TaskGuard taskLock(GetTaskMutex(task.get()));
        if (task->get_State() != I_Task::kTaskWaiting) return false;
        // AbsorbIncoming ran first, so a task that was just added is found as queued too.
        bool queued = mQueue.find(task.get()) != TaskRefQueue::npos;
        if (queued && !evenIfQueued) return false;
        task->put_State(I_Task::kTaskRunning);
    }
    RunGuarded(task.get());
    FinishTask(task.get(), true);
    return true;
}

void Task_Manager::DropIfFinal(I_Task_MT const* task) {
    QueueGuard lock(mTaskLock);
    AbsorbIncoming();
    std::size_t at = mQueue.find(task);
    if (at == TaskRefQueue::npos) return;
    // Declared before the task's lock, so this reference is dropped only after that lock is
    // released.
    smart_ptr<I_Task_MT> queued(mQueue[at]);
    TaskGuard taskLock(GetTaskMutex(queued.get()));
    if (!IsFinal(queued->get_State())) return;
    EraseAt(at);
}

void WaitForTasks(ResourceMonitor& monitor, std::vector<smart_ptr<I_Task_MT>> tasks,
                  I_TaskManager* manager) {
    // Null for a null manager or one of another type; then each task that is still waiting runs
    // here.
    auto* pool = dynamic_cast<Task_Manager*>(manager);
    bool onWorker = Task_Manager::IsWorkerThread();
    // Later tasks are the least likely to have been taken by a worker.
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it) {
        if (!*it) continue;
        if (pool) {
            pool->RunIfWaiting(*it, onWorker);
            pool->DropIfFinal(it->get());
        } else {
            RunUnqueued(*it);
        }
    }
    // A Task_MT stays registered with its monitor until it is destroyed, so these references must
    // go before the wait.
    tasks.clear();
    monitor.Wait();
}

void WaitForTasks(ResourceMonitor& monitor, std::vector<smart_ptr<I_Task_MT>> tasks) {
    // This copy keeps the manager alive during the wait even if gTaskManager is cleared meanwhile.
    smart_ptr<I_TaskManager> manager = gTaskManager;
    WaitForTasks(monitor, std::move(tasks), manager.get());
}

}  // namespace orx
