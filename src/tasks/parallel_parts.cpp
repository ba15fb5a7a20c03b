/*
 * Splits a piece of work into numbered parts and runs them on the calling thread and the task
 * manager's workers. The part count follows from the number of items, capped by the workers and
 * the idle cores. Each part becomes a task that puts a failure into a slot shared by all parts,
 * and the calling thread rethrows it once the wait is over. With no manager, or on a worker
 * thread, the parts run one after another in the caller.
 */
#include "tasks/parallel_parts.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <vector>

#include "tasks/task_manager.h"
#include "tasks/task_mt.h"
#include "zshared/threads/idle_cores.h"
#include "zshared/threads/resource_monitor.h"

namespace orx {

std::atomic<std::size_t> gParallelParts_IdleCores{0};

namespace {

class PartTask final : public Task_MT {
public:
    PartTask(smart_ptr<ResourceMonitor> const& monitor, std::function<void(std::size_t)> const& work,
             std::size_t part, std::exception_ptr& failure, std::mutex& failureLock)
        : Task_MT(u"Part", monitor), mWork(work), mPart(part), mFailure(failure), mFailureLock(failureLock) {}
    void Run() override {
        try {
            mWork(mPart);
        } catch (...) {
            // Parts can fail at the same time: the first to get the lock fills the slot, whatever
            // its part number, and later failures are dropped.
            std::lock_guard<std::mutex> lock(mFailureLock);
            if (!mFailure) mFailure = std::current_exception();
        }
    }

private:
    // The work, the slot and the lock are references to objects of the caller, so they must
    // outlive the run of the task.
    std::function<void(std::size_t)> const& mWork;
    std::size_t mPart;
    std::exception_ptr& mFailure;
    std::mutex& mFailureLock;
};

}  // namespace

std::size_t ParallelWorkers() {
    smart_ptr<I_TaskManager> manager = gTaskManager;
    if (!manager || Task_Manager::IsWorkerThread()) return 0;
    return manager->get_MaxThreadCount();
}

std::size_t ParallelPartsOf(std::size_t items, std::size_t itemsPerPart, std::size_t workers,
                            std::size_t idleCores) {
    if (workers == 0 || itemsPerPart == 0) return 1;
    // Rounds down, so that no part falls below itemsPerPart: 100 items at 30 give 3 parts. With 8
    // workers and 2 idle cores the limit is min(9, 2), which leaves 2; with 0 idle cores it is 1.
    std::size_t parts = items / itemsPerPart;
    // The calling thread takes a part of its own; it holds a core of the
    // idle ones.
    std::size_t const threads = std::min(workers + 1, std::max<std::size_t>(idleCores, 1));
    if (parts > threads) parts = threads;
    return parts < 2 ? 1 : parts;
}

std::size_t ParallelPartsFor(std::size_t items, std::size_t itemsPerPart) {
    std::size_t const workers = ParallelWorkers();
    // The zero test has to stand before the division.
    if (workers == 0 || itemsPerPart == 0 || items / itemsPerPart < 2) return 1;
    std::size_t idle = gParallelParts_IdleCores.load();
    if (idle == 0) idle = IdleCores();
    return ParallelPartsOf(items, itemsPerPart, workers, idle);
}

void RunParallelParts(std::size_t parts, std::function<void(std::size_t)> const& work) {
    RunParallelParts(parts, work, nullptr);
}

void RunParallelParts(std::size_t parts, std::function<void(std::size_t)> const& work,
                      std::function<void()> const& meanwhile) {
    smart_ptr<I_TaskManager> manager = gTaskManager;
    // With 0 parts no work runs, but `meanwhile` still does.
    if (parts <= 1 || !manager || Task_Manager::IsWorkerThread()) {
        for (std::size_t i = 0; i < parts; ++i) work(i);
        if (meanwhile) meanwhile();
        return;
    }
    std::exception_ptr failure;
    std::mutex failureLock;
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    std::vector<smart_ptr<I_Task_MT>> tasks;
    tasks.reserve(parts);
    for (std::size_t i = 0; i < parts; ++i)
        tasks.push_back(smart_ptr<I_Task_MT>(new PartTask(monitor, work, i, failure, failureLock)));
    // Part 0 stays for the calling thread; the rest go to the workers while
    // they have room, and WaitForTasks runs whatever none of them took.
    for (std::size_t i = 1; i < parts; ++i) {
        try {
            manager->AddTask(tasks[i]);
        } catch (...) {
            break;
        }
    }
    std::vector<smart_ptr<I_Task_MT>> waiting = tasks;
    tasks.clear();
    // The parts refer to the caller's state: they all end before a failure
    // of `meanwhile` leaves here.
    std::exception_ptr ownFailure;
    if (meanwhile) {
        try {
            meanwhile();
        } catch (...) {
            ownFailure = std::current_exception();
        }
    }
    WaitForTasks(*monitor, std::move(waiting), manager.get());
    // A part's failure goes first; one from `meanwhile` is then lost.
    if (failure) std::rethrow_exception(failure);
    if (ownFailure) std::rethrow_exception(ownFailure);
}

}  // namespace orx
