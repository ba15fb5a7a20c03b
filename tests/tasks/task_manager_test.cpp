// The task manager: worker threads on demand, the queue and its admission,
// cancelled tasks, failures on workers, the sort settings and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "tasks/task_fixtures.h"
#include "zshared/threads/kernel_thread.h"

namespace orx {
namespace {

using test::Gate;
using test::MakeTask;
using test::ManagerScope;

TEST(TaskManagerSettings, SortSettingsFollowTheThreadCount) {
    struct Case {
        std::uint32_t threads;
        std::uint64_t items;
        std::uint32_t levels;
    };
    // The items are 1024 for each whole pair of threads, and the levels are the base-2 logarithm
    // of the pairs, rounded up. Twelve threads make 6 pairs, so 6144 items and 3 levels; a single
    // thread has no pair and gets 0 for both.
    Case const cases[] = {
        {1, 0, 0},    {2, 1024, 0}, {3, 1024, 0},  {4, 2048, 1},  {5, 2048, 1},
        {6, 3072, 2}, {7, 3072, 2}, {8, 4096, 2},  {12, 6144, 3}, {16, 8192, 3},
        {32, 16384, 4},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.threads);
        QSortSettings s = QSortSettingsFor(c.threads);
        EXPECT_EQ(s.itemsToUseThreads, c.items);
        EXPECT_EQ(s.maxRecursionLevels, c.levels);
    }
    // Two, four and eight threads: making a manager must publish the same settings in the global
    // variables that the sort reads. ManagerScope puts the globals back after each pass, so the
    // cases do not affect one another.
    for (Case const& c : {cases[1], cases[3], cases[7]}) {
        ManagerScope manager(c.threads);
        EXPECT_EQ(manager->get_MaxThreadCount(), c.threads);
        EXPECT_EQ(gQSort_ItemsToUseThreads.load(), c.items);
        EXPECT_EQ(gQSort_MaxRecursionLevels.load(), c.levels);
    }
}

TEST(TaskManagerSettings, ThreadCountIsAtLeastOne) {
    SetOptimalThreadCountOverride(0);
    EXPECT_GE(GetOptimalThreadCount(), 1u);
    SetOptimalThreadCountOverride(3);
    EXPECT_EQ(GetOptimalThreadCount(), 3u);
    // Zero lifts the override, so later tests do not inherit the three threads.
    SetOptimalThreadCountOverride(0);
}

TEST(TaskManagerLock, IsExclusiveAndRecursive) {
    TaskQueueLock lock;
    // A plain long on purpose: if two threads were ever inside the lock together, increments could
    // be lost and the total would fall short of 4 * 20000.
    long counter = 0;  // guarded by the lock only
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                std::lock_guard<TaskQueueLock> outer(lock);
                // Taken again by the thread that already holds it; a lock that is not recursive
                // would hang here.
                std::lock_guard<TaskQueueLock> inner(lock);
                ++counter;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(TaskManager, OneWorkerRunsTasksOneAfterAnother) {
    ManagerScope manager(1);
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    std::mutex lock;
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    for (int i = 1; i <= 4; ++i) {
        manager->AddTask(MakeTask(monitor, [&, i] {
            // Counts the tasks inside their bodies at this moment; with one worker it must never
            // pass 1.
            int now = ++inside;
            if (now > mostInside) mostInside = now;
            {
                std::lock_guard<std::mutex> g(lock);
                order.push_back(i);
            }
            --inside;
        }));
    }
    // The bodies refer to locals of this test, so they must all have finished before it looks at
    // the results or returns.
    monitor->Wait();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(mostInside.load(), 1);
    EXPECT_EQ(manager->get_ThreadCount(), 1u);
}

TEST(TaskManager, WorkersStartOnDemandUpToTheMaximum) {
    ManagerScope manager(3);
    EXPECT_EQ(manager->get_ThreadCount(), 0u);
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    Gate gate;
    manager->AddTask(MakeTask(monitor, [&] { gate.Pass(); }));
    EXPECT_EQ(manager->get_ThreadCount(), 1u);
    // Three held in the gate and three pending fill the queue; one more would block.
    for (int i = 0; i < 5; ++i) manager->AddTask(MakeTask(monitor, [&] { gate.Pass(); }));
    EXPECT_LE(manager->get_ThreadCount(), 3u);
    // The gate stays open once opened, so tasks that start later pass straight through. Without
    // this the wait below would never end.
    gate.Open();
    monitor->Wait();
    EXPECT_LE(manager->get_ThreadCount(), 3u);
    EXPECT_EQ(manager->get_IncompleteTaskCount(), 0);
}

TEST(TaskManager, CancelledTaskIsNotQueued) {
    ManagerScope manager(1);
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    std::atomic<int> runs{0};
    // Several in a row, so that slots which were not given back would add up before the real task
    // is added.
    for (int i = 0; i < 3; ++i) {
        smart_ptr<I_Task_MT> cancelled = MakeTask(monitor, [&] { ++runs; });
        cancelled->Cancel();
        manager->AddTask(cancelled);
        EXPECT_EQ(manager->get_IncompleteTaskCount(), 0);
        EXPECT_EQ(manager->get_TaskCount(), 0u);
    }
    // The slots the cancelled tasks used were given back: this does not block.
    manager->AddTask(MakeTask(monitor, [&] { runs += 10; }));
    monitor->Wait();
    EXPECT_EQ(runs.load(), 10);
}

TEST(TaskManager, TaskCancelledInTheQueueNeverRuns) {
    ManagerScope manager(1);
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    Gate gate;
    std::atomic<bool> secondRan{false};
    manager->AddTask(MakeTask(monitor, [&] { gate.Pass(); }, u"First"));
    // The only worker is now held inside the first task, so the second is sure to be still waiting
    // in the checks that follow.
    gate.WaitEntered();
    smart_ptr<I_Task_MT> second = MakeTask(monitor, [&] { secondRan = true; }, u"Second");
    manager->AddTask(second);
    EXPECT_EQ(manager->get_IncompleteTaskCount(), 2);
    EXPECT_EQ(manager->get_TaskCount(), 2u);
    EXPECT_EQ(second->get_State(), I_Task::kTaskWaiting);

    // Lookups by position and by name while both are queued.
    EXPECT_EQ(manager->get_Task(0u), nullptr);
    // Positions start at 1 and the running task still counts, so the second task is at 2, while 0
    // and 3 are out of range and give null.
    EXPECT_EQ(manager->get_Task(2u), second);
    EXPECT_EQ(manager->get_Task(3u), nullptr);
    // Names are matched without regard to case.
    EXPECT_EQ(manager->get_Task(u"sECOND"), second);
    EXPECT_EQ(manager->get_Task(u"Third"), nullptr);

    second->Cancel();
    // The counts are read after Compact, which must leave no trace of the cancelled task: only the
    // one held in the gate remains.
    manager->Compact();
    EXPECT_EQ(manager->get_IncompleteTaskCount(), 1);
    EXPECT_EQ(manager->get_TaskCount(), 1u);
    // Dropped before the wait, so that the test itself does not keep the cancelled task alive
    // while it waits on the monitor.
    second = nullptr;
    gate.Open();
    monitor->Wait();
    EXPECT_FALSE(secondRan.load());
}

TEST(TaskManager, FailureOnAWorkerReachesTheWaitingOwner) {
    struct Case {
        char const* name;
        std::function<void()> body;
        std::uint32_t code;
    };
    // A kernel exception keeps its own code, while anything else thrown, even a plain int, is
    // reported as 0x54000.
    Case const cases[] = {
        {"kernel exception", [] { throw xException(0x23503); }, 0x23503},
        {"foreign exception", [] { throw std::runtime_error("foreign"); }, 0x54000},
        {"foreign non-exception", [] { throw 42; }, 0x54000},
    };
    // Fewer workers than failing cases: if each failure ended a worker for good, none would be
    // left for the last task.
    ManagerScope manager(2);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new monitor for each case, so the error count of 1 cannot include an earlier failure.
        smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
        smart_ptr<I_Task_MT> task = MakeTask(monitor, c.body);
        manager->AddTask(task);
        // The owner's reference keeps the task; wait until the worker is done.
        while (task->get_State() != I_Task::kTaskCompleted) std::this_thread::yield();
        task = nullptr;
        monitor->Wait();
        ASSERT_EQ(monitor->get_ErrorCount(), 1u);
        // Errors are numbered from 1.
        EXPECT_EQ(monitor->get_Error(1).get_ErrorCode(), c.code);
    }
    // The workers survived: a later task still runs.
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    std::atomic<bool> ran{false};
    manager->AddTask(MakeTask(monitor, [&] { ran = true; }));
    monitor->Wait();
    EXPECT_TRUE(ran.load());
}

// The child reports to a monitor that only its parent knows, and the test waits on another. The
// code must therefore travel from the child through the parent's WaitForTasks to the owner's
// monitor, and arrive there once.
TEST(TaskManager, FailureInAChildReachesTheParentsOwner) {
    ManagerScope manager(2);
    smart_ptr<ResourceMonitor> owner(new ResourceMonitor);
    manager->AddTask(MakeTask(owner, [&] {
        smart_ptr<ResourceMonitor> children(new ResourceMonitor);
        // The running parent finds itself by name, since a task stays listed while it runs.
        smart_ptr<I_Task_MT> self = gTaskManager->get_Task(u"Parent");
        std::vector<smart_ptr<I_Task_MT>> failing{
            MakeTask(children, [] { throw xException(0x23503); })};
        // Set before the task is added, because a worker may start it at once.
        failing.front()->put_Parent(self);
        // The parent gives up its reference to itself before it waits.
        self = nullptr;
        gTaskManager->AddTask(failing.front());
        WaitForTasks(*children, std::move(failing), gTaskManager.get());
    }, u"Parent"));
    owner->Wait();
    ASSERT_EQ(owner->get_ErrorCount(), 1u);
    EXPECT_EQ(owner->get_Error(1).get_ErrorCode(), 0x23503u);
}

TEST(TaskManager, DestroyingTheManagerRunsQueuedTasksFirst) {
    ManagerScope manager(1);
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    std::atomic<int> runs{0};
    Gate gate;
    manager->AddTask(MakeTask(monitor, [&] {
        gate.Pass();
        ++runs;
    }));
    gate.WaitEntered();
    // The worker is held inside the first task, so this one stays queued.
    manager->AddTask(MakeTask(monitor, [&] { ++runs; }));
    EXPECT_EQ(manager->get_IncompleteTaskCount(), 2);
    // Destroy does not return until the held task ends, so the gate has to be opened from another
    // thread. The delay lets Destroy begin while both tasks are unfinished; the expected count of
    // 2 does not depend on it.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.Open();
    });
    manager.Destroy();
    // Read before the opener is joined: both bodies must have run by the time Destroy returned.
    EXPECT_EQ(runs.load(), 2);
    opener.join();
    monitor->Wait();
}

TEST(TaskManager, TaskThatIsNotWaitingIsNotQueued) {
    ManagerScope manager(1);
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    for (I_Task::EState state : {I_Task::kTaskRunning, I_Task::kTaskCompleted}) {
        smart_ptr<I_Task_MT> task = MakeTask(monitor);
        task->put_State(state);
        // AddTask must turn away a task that is already running or completed, and leave neither a
        // queue entry nor an incomplete count behind.
        manager->AddTask(task);
        EXPECT_EQ(manager->get_TaskCount(), 0u);
        EXPECT_EQ(manager->get_IncompleteTaskCount(), 0);
    }
    monitor->Wait();
}

TEST(TaskManager, WorkersWaitingForTheirOwnTasksFinish) {
    // As many waiting parents as workers: only the waiting threads
    // themselves are left to run the children.
    for (std::uint32_t threads : {1u, 2u, 3u}) {
        SCOPED_TRACE(threads);
        ManagerScope manager(threads);
        smart_ptr<ResourceMonitor> owner(new ResourceMonitor);
        std::atomic<int> runs{0};
        for (std::uint32_t p = 0; p < threads; ++p) {
            manager->AddTask(MakeTask(owner, [&] {
                smart_ptr<ResourceMonitor> children(new ResourceMonitor);
                std::vector<smart_ptr<I_Task_MT>> tasks;
                // With three workers, three parents want 24 children queued, far more than the six
                // tasks that fill such a queue. AddTask called on a worker must therefore not wait
                // for a slot that only the waiting parents could free.
                for (int i = 0; i < 8; ++i) {
                    tasks.push_back(MakeTask(children, [&] { ++runs; }));
                    gTaskManager->AddTask(tasks.back());
                }
                WaitForTasks(*children, std::move(tasks));
            }));
        }
        owner->Wait();
        EXPECT_EQ(runs.load(), static_cast<int>(8 * threads));
    }
}

TEST(TaskManager, WorkersAreKernelThreads) {
    ManagerScope manager(1);
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    std::atomic<bool> marked{false};
    std::atomic<bool> worker{false};
    manager->AddTask(MakeTask(monitor, [&] {
        marked = IsThisZKernelThread();
        worker = Task_Manager::IsWorkerThread();
    }));
    monitor->Wait();
    EXPECT_TRUE(marked.load());
    EXPECT_TRUE(worker.load());
    // The answer belongs to the calling thread: the test's own thread is no worker even while a
    // manager exists.
    EXPECT_FALSE(Task_Manager::IsWorkerThread());
}

TEST(TaskManager, ManyThreadsAddingTasksAtOnce) {
    ManagerScope manager(4);
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    std::atomic<int> runs{0};
    std::vector<std::thread> adders;
    for (int t = 0; t < 4; ++t)
        adders.emplace_back([&] {
            for (int i = 0; i < 200; ++i) gTaskManager->AddTask(MakeTask(monitor, [&] { ++runs; }));
        });
    // Joined before the wait, since the monitor can only wait for tasks that have been made;
    // otherwise it might return between two additions with fewer than 4 * 200 runs.
    for (std::thread& t : adders) t.join();
    monitor->Wait();
    EXPECT_EQ(runs.load(), 800);
}

}  // namespace
}  // namespace orx
