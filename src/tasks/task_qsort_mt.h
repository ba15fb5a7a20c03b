// The parallel sort: task_qsort_mt sorts a range by splitting it at the
// middle into two subtasks on the task manager and merging their sorted
// halves in place; qsort_threaded_mt is how a caller starts one.
//
// Splitting stops at gQSort_MaxRecursionLevels. Each task touches only its
// own range; a parent merges only after both halves' tasks are gone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tasks/task_manager.h"
#include "tasks/task_mt.h"
#include "zshared/threads/resource_monitor.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

template <class T, class C>
class task_qsort_mt : public Task_MT {
public:
    task_qsort_mt(smart_ptr<ResourceMonitor> const& monitor, std::uint32_t level, T* begin, T* end,
                  C comparator)
        : Task_MT(u"QSortMT", monitor),
          mLevel(level),
          mBegin(begin),
          mEnd(end),
          mComparator(comparator) {}

    double get_Completion() const override { return 0.0; }

    void Run() override {
        if (!(mBegin < mEnd)) return;
        if (mLevel >= gQSort_MaxRecursionLevels.load()) {
            std::sort(mBegin, mEnd, mComparator);
            return;
        }
        smart_ptr<ResourceMonitor> halves(new ResourceMonitor);
        T* mid = mBegin + (mEnd - mBegin) / 2;
        smart_ptr<I_Task_MT> self(static_cast<I_Task_MT*>(this));
        smart_ptr<I_Task_MT> left(new task_qsort_mt(halves, mLevel + 1, mBegin, mid, mComparator));
        left->put_Parent(self);
        smart_ptr<I_Task_MT> right(new task_qsort_mt(halves, mLevel + 1, mid, mEnd, mComparator));
        right->put_Parent(self);
        smart_ptr<I_TaskManager> manager = gTaskManager;
        std::vector<smart_ptr<I_Task_MT>> pending{left, right};
        left = nullptr;
        right = nullptr;
        for (smart_ptr<I_Task_MT> const& half : pending) Queue(manager.get(), half);
        // The halves' tasks must be gone before the merge, so no local
        // reference may outlive this call.
        WaitForTasks(*halves, std::move(pending), manager.get());
        std::inplace_merge(mBegin, mid, mEnd, mComparator);
    }

    // Hands `task` to `manager`; a task that could not be queued is run by
    // the waiting thread instead.
    static void Queue(I_TaskManager* manager, smart_ptr<I_Task_MT> const& task) {
        if (!manager) return;
        try {
            manager->AddTask(task);
        } catch (...) {
        }
    }

private:
    std::uint32_t mLevel;
    T* mBegin;
    T* mEnd;
    C mComparator;
};

// Sorts [begin, end) with `comparator`: below gQSort_ItemsToUseThreads items
// on the calling thread, otherwise by one task_qsort_mt of level 1 on
// gTaskManager. The calling thread sorts by itself, too, when the setting
// is 0 (no threads), when there is no manager, when it is a worker thread
// itself (it would wait for a worker that may never come free) or when no
// worker is free.
template <class T, class C>
void qsort_threaded_mt(T* begin, T* end, C comparator) {
    if (!(begin < end)) return;
    std::uint64_t n = static_cast<std::uint64_t>(end - begin);
    std::uint64_t threshold = gQSort_ItemsToUseThreads.load();
    smart_ptr<I_TaskManager> manager = gTaskManager;
    auto* pool = dynamic_cast<Task_Manager*>(manager.get());
    if (threshold == 0 || n < threshold || !manager || Task_Manager::IsWorkerThread() ||
        (pool && !pool->HasFreeWorker())) {
        std::sort(begin, end, comparator);
        return;
    }
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    std::vector<smart_ptr<I_Task_MT>> pending{
        smart_ptr<I_Task_MT>(new task_qsort_mt<T, C>(monitor, 1, begin, end, comparator))};
    task_qsort_mt<T, C>::Queue(manager.get(), pending.front());
    WaitForTasks(*monitor, std::move(pending), manager.get());
}

}  // namespace orx
