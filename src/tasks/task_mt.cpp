/*
 * Keeps the state of a multi-thread task behind a recursive lock and links tasks as parents and
 * children. put_Parent adds the task to the parent's child list, and reaching a final state takes
 * it out again. Cancel goes down to the children before the task itself, while OnException reports
 * a failure to the task's monitor, cancels its children and passes the failure on to the parent.
 * The child list has its own lock, which may be taken while a state lock is held but not the other
 * way round.
 */
#include "tasks/task_mt.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace orx {

namespace {
using StateGuard = std::lock_guard<std::recursive_mutex>;

bool IsFinal(I_Task::EState state) {
    return state == I_Task::kTaskCompleted || state == I_Task::kTaskCancelled;
}
}  // namespace

Task_MT::Task_MT(String name, smart_ptr<ResourceMonitor> const& monitor)
    : Task_Imp(std::move(name)), mMonitor(monitor) {
    // Registered on construction, so the monitor knows of the task while it still waits in a
    // queue.
    ResourceMonitor::Register(mMonitor.get());
}

Task_MT::Task_MT(char16_t const* literalName, smart_ptr<ResourceMonitor> const& monitor)
    : Task_Imp(literalName), mMonitor(monitor) {
    ResourceMonitor::Register(mMonitor.get());
}

Task_MT::~Task_MT() {
    try {
        ResourceMonitor::UnRegister(mMonitor.get());
    } catch (...) {
        std::terminate();
    }
}

void* Task_MT::QueryInterface(unsigned int iid) const {
    static InterfaceEntry const table[] = {
        {IID_I_Task_MT, InterfaceOffset<Task_MT, I_Task_MT>()},
        {IID_I_Task_MT_Ex, InterfaceOffset<Task_MT, I_Task_MT_Ex>()},
        {0, 0},
    };
    return InterfaceTableQueryInterface(this, table, iid);
}

// The lock covers the pointer, not later use of the Set it leads to.
smart_ptr<Set> Task_MT::get_AffectedRecords() const {
    StateGuard lock(mStateLock);
    return Task_Imp::get_AffectedRecords();
}

void Task_MT::put_AffectedRecords(smart_ptr<Set> const& records) {
    StateGuard lock(mStateLock);
    Task_Imp::put_AffectedRecords(records);
}

std::int32_t Task_MT::get_Error() const {
    StateGuard lock(mStateLock);
    return Task_Imp::get_Error();
}

void Task_MT::put_Error(std::int32_t code) {
    StateGuard lock(mStateLock);
    Task_Imp::put_Error(code);
}

String Task_MT::get_Name() const {
    StateGuard lock(mStateLock);
    return Task_Imp::get_Name();
}

void Task_MT::put_Name(String const& name) {
    StateGuard lock(mStateLock);
    Task_Imp::put_Name(name);
}

I_Task::EState Task_MT::get_State() const {
    StateGuard lock(mStateLock);
    return Task_Imp::get_State();
}

void Task_MT::put_State(EState state) {
    // The parent's list may hold the last reference to this task; `self`
    // keeps it alive until the lock is given up.
    smart_ptr<I_Task_MT> self;
    StateGuard lock(mStateLock);
    Task_Imp::put_State(state);
    // A second final state finds mParent empty and changes only the state.
    if (!IsFinal(state) || !mParent) return;
    self = static_cast<I_Task_MT*>(this);
    if (I_Task_MT_Ex* parent = TaskEx(mParent.get())) parent->RemoveChildTask(this);
    // Parent and child have held references to each other since put_Parent; this and the removal
    // above break that cycle.
    mParent = nullptr;
}

std::vector<smart_ptr<I_Task_MT>> Task_MT::ChildrenSnapshot() const {
    StateGuard lock(mChildLock);
    return mChildren;
}

void Task_MT::Cancel() {
    StateGuard lock(mStateLock);
    // The child-list lock is not held while children cancel: each of them
    // takes it again to leave the list.
    for (smart_ptr<I_Task_MT> const& child : ChildrenSnapshot()) child->Cancel();
    EState state = Task_Imp::get_State();
    // A running task is not stopped, although its children have already been told to cancel: with
    // a running parent and two waiting children, both children end cancelled and the parent goes
    // on.
    if (state != kTaskRunning && state != kTaskCompleted) put_State(kTaskCancelled);
}

smart_ptr<I_Task_MT> Task_MT::get_Child(std::uint32_t i) const {
    StateGuard lock(mChildLock);
    if (i == 0 || i > mChildren.size()) return nullptr;
    return mChildren[i - 1];
}

std::uint32_t Task_MT::get_ChildCount() const {
    StateGuard lock(mChildLock);
    return static_cast<std::uint32_t>(mChildren.size());
}

void Task_MT::put_Parent(smart_ptr<I_Task_MT> const& parent) {
    // The first parent stays: a later call, or a null parent, changes nothing.
    if (!parent || mParent) return;
    I_Task_MT_Ex* ex = TaskEx(parent.get());
    if (!ex) return;
    mParent = parent;
    ex->AddChildTask(smart_ptr<I_Task_MT>(static_cast<I_Task_MT*>(this)));
}

smart_ptr<I_Task_MT> Task_MT::get_Parent() const {
    StateGuard lock(mStateLock);
    return mParent;
}

void Task_MT::AddChildTask(smart_ptr<I_Task_MT> const& child) {
    if (!child) return;
    StateGuard lock(mChildLock);
    if (mChildren.capacity() == 0) mChildren.reserve(10);
    mChildren.push_back(child);
}

void Task_MT::RemoveChildTask(I_Task_MT const* child) {
    smart_ptr<I_Task_MT> removed;  // released after the lock is given up
    StateGuard lock(mChildLock);
    auto it = std::find_if(mChildren.begin(), mChildren.end(),
                           [child](smart_ptr<I_Task_MT> const& c) { return c.get() == child; });
    if (it == mChildren.end()) return;
    removed = *it;
    mChildren.erase(it);
}

void Task_MT::OnException(xException const& error, ResourceMonitorList* monitors) {
    ResourceMonitorList ownList;
    smart_ptr<I_Task_MT> parent;
    {
        StateGuard lock(mStateLock);
        // The list holds the monitors already told on the way up. If child and parent share one
        // monitor, the child reports the error and lists the monitor, and the parent then skips
        // it, so the error is registered there once.
        bool seen = monitors && std::find(monitors->begin(), monitors->end(), mMonitor) !=
                                    monitors->end();
        if (!seen) {
            if (mMonitor) mMonitor->RegisterError(error);
            if (mParent) {
                // ownList belongs to the call that started without a list and lives until the
                // hand-overs to the ancestors return.
                if (!monitors) monitors = &ownList;
                monitors->push_back(mMonitor);
            }
        }
        if (get_ChildCount() > 0) Cancel();
        parent = mParent;
    }
    // The parent's hand-over takes the parent's state lock and cancels this
    // task's siblings; doing it without this task's lock keeps simultaneous
    // sibling failures from deadlocking.
    if (I_Task_MT_Ex* ex = TaskEx(parent.get())) ex->OnException(error, monitors);
}

}  // namespace orx
