// The extra side of a multi-thread task (interface id 2008): its state lock,
// its child list and the hand-over of a failure up the chain of parents.
// Every holder of a multi-thread task reaches this side by QueryInterface.
#pragma once

#include <mutex>
#include <vector>

#include "zshared/errors/exception.h"
#include "zshared/threads/i_task.h"
#include "zshared/threads/resource_monitor.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

inline constexpr unsigned int IID_I_Task_MT_Ex = 2008;

// The monitors that have already received a failure on its way up.
using ResourceMonitorList = std::vector<smart_ptr<ResourceMonitor>>;

class I_Task_MT_Ex {
public:
    virtual ~I_Task_MT_Ex() = default;

    // The task's state lock; callers lock and unlock it themselves.
    virtual std::recursive_mutex& GetTaskMutex() = 0;
    virtual void AddChildTask(smart_ptr<I_Task_MT> const& child) = 0;
    // Removes the first child that is the same object; nothing if not listed.
    virtual void RemoveChildTask(I_Task_MT const* child) = 0;
    // Registers `error` with the monitors on the way up (once per monitor)
    // and cancels the children that have not started. `monitors` is null
    // when the failure starts here.
    virtual void OnException(xException const& error, ResourceMonitorList* monitors) = 0;
};

// The extra side of `task`, or null when it has none.
inline I_Task_MT_Ex* TaskEx(I_Task_MT const* task) {
    return task ? static_cast<I_Task_MT_Ex*>(task->QueryInterface(IID_I_Task_MT_Ex)) : nullptr;
}

}  // namespace orx
