// Worker tasks for the split-scan tests: while one lives, a task manager of
// four workers (or the count given) runs, a scan's part size is made
// small and every core is taken as idle, so that test tables split on a
// busy machine too; all are put back as they were when it goes.
#pragma once

#include <atomic>
#include <cstddef>

#include "tasks/idle_cores_scope.h"
#include "tasks/task_manager.h"
#include "zshared/threads/thread_count.h"

namespace orx::test {

class ScanWorkers {
public:
    ScanWorkers(std::atomic<std::size_t>& partSize, std::size_t smallSize, unsigned threads = 4)
        : mPartSize(partSize), mWas(partSize.load()) {
        SetOptimalThreadCountOverride(threads);
        gTaskManager = new Task_Manager;
        mPartSize = smallSize;
    }
    ~ScanWorkers() {
        gTaskManager = nullptr;
        SetOptimalThreadCountOverride(0);
        mPartSize = mWas;
    }
    ScanWorkers(ScanWorkers const&) = delete;
    ScanWorkers& operator=(ScanWorkers const&) = delete;

private:
    std::atomic<std::size_t>& mPartSize;
    std::size_t mWas;
    IdleCoresScope mIdle;
};

}  // namespace orx::test
