// Task_MT: a task that the task manager runs on a worker thread. It may sit
// under a parent and have children; a failure in it goes up the parent
// chain to the resource monitors its owners wait on.
//
// Ownership: a child holds its parent and the parent holds the child; the
// cycle breaks when the child reaches a final state. Locks: the state lock
// (name, state, error, affected records; also held by the task manager
// around its queue decisions) and the child-list lock. Order: a task's
// state lock before its children's state locks and before its parent's
// child-list lock. A task never holds its own state lock while it takes
// its parent's, so siblings failing together cannot deadlock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tasks/i_task_mt_ex.h"
#include "tasks/task_block_pool.h"
#include "tasks/task.h"
#include "zshared/threads/i_task.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/threads/resource_monitor.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class Task_MT : public Task_Imp, public I_Task_MT, public I_Task_MT_Ex, private noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    // Registers the new task with `monitor` (which may be null).
    Task_MT(String name, smart_ptr<ResourceMonitor> const& monitor);
    // `literalName` must live as long as the task (see Task_Imp).
    Task_MT(char16_t const* literalName, smart_ptr<ResourceMonitor> const& monitor);
    // Unregisters from the monitor; a failure there ends the process.
    ~Task_MT() override;

    // Tasks come and go in bursts across threads; their memory is pooled.
    static void* operator new(std::size_t size) { return TaskBlockPool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        TaskBlockPool::Free(block, size);
    }

    // Answers 2007 and 2008 only.
    void* QueryInterface(unsigned int iid) const override;

    // I_Task, under the state lock.
    smart_ptr<Set> get_AffectedRecords() const override;
    void put_AffectedRecords(smart_ptr<Set> const& records) override;
    double get_Completion() const override { return 0.0; }
    std::int32_t get_Error() const override;
    void put_Error(std::int32_t code) override;
    String get_Name() const override;
    void put_Name(String const& name) override;
    EState get_State() const override;
    // A final state detaches the task from its parent.
    void put_State(EState state) override;
    void Run() override = 0;
    // Cancels the children first, then the task itself unless it runs or ran.
    void Cancel() override;

    // I_Task_MT
    smart_ptr<I_Task_MT> get_Child(std::uint32_t i) const override;
    std::uint32_t get_ChildCount() const override;
    void put_Parent(smart_ptr<I_Task_MT> const& parent) override;

    // I_Task_MT_Ex
    std::recursive_mutex& GetTaskMutex() override { return mStateLock; }
    void AddChildTask(smart_ptr<I_Task_MT> const& child) override;
    void RemoveChildTask(I_Task_MT const* child) override;
    void OnException(xException const& error, ResourceMonitorList* monitors) override;

    smart_ptr<I_Task_MT> get_Parent() const;
    smart_ptr<ResourceMonitor> get_Monitor() const { return mMonitor; }

private:
    std::vector<smart_ptr<I_Task_MT>> ChildrenSnapshot() const;

    mutable std::recursive_mutex mStateLock;
    mutable std::recursive_mutex mChildLock;
    smart_ptr<I_Task_MT> mParent;
    std::vector<smart_ptr<I_Task_MT>> mChildren;
    smart_ptr<ResourceMonitor> mMonitor;
};

}  // namespace orx
