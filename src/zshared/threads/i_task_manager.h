// The interface of the task manager: the pool of worker threads that runs
// multi-thread tasks. Owners learn of a task's end through the resource
// monitor the task was made with; the manager reports nothing back.
#pragma once

#include <cstdint>

#include "zshared/threads/i_task.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

inline constexpr unsigned int IID_I_TaskManager = 2003;

class I_TaskManager : public I_Unknown {
public:
    // Tasks admitted by AddTask and not yet taken out of the queue.
    virtual std::int32_t get_IncompleteTaskCount() const = 0;
    virtual std::uint32_t get_MaxThreadCount() const = 0;
    // The queued task at a 1-based position, null when out of range.
    virtual smart_ptr<I_Task_MT> get_Task(std::uint32_t position) const = 0;
    // The first queued task with this name, compared without regard to case.
    virtual smart_ptr<I_Task_MT> get_Task(char16_t const* name) const = 0;
    // Queued tasks, waiting and running.
    virtual std::uint32_t get_TaskCount() const = 0;
    virtual std::uint32_t get_ThreadCount() const = 0;
    // Admits a waiting task; may block while the queue is full.
    virtual void AddTask(smart_ptr<I_Task_MT> const& task) = 0;
    // Takes finished and cancelled tasks out of the queue.
    virtual void Compact() = 0;
};

}  // namespace orx
