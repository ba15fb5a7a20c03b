/*
 * Holds the state rules of tasks: a cancel takes effect only on a task that is neither running nor
 * completed, and the scope guard completes only one that is still running.
 */
#include "tasks/task.h"


namespace orx {

Task_Imp::Task_Imp(String name) : mName(std::move(name)) {}

Task_Imp::~Task_Imp() = default;

smart_ptr<Set> Task_Imp::get_AffectedRecords() const { return mAffectedRecords; }

void Task_Imp::put_AffectedRecords(smart_ptr<Set> const& records) { mAffectedRecords = records; }

void Task_Imp::Cancel() {
    // Goes through the virtual accessors, so a subclass's overrides apply here too.
    EState state = get_State();
    if (state == kTaskRunning || state == kTaskCompleted) return;
    put_State(kTaskCancelled);
}

void* Task::QueryInterface(unsigned int iid) const {
    static InterfaceEntry const table[] = {
        {IID_I_Task, InterfaceOffset<Task, I_Task>()},
        {0, 0},
    };
    return InterfaceTableQueryInterface(this, table, iid);
}

StTaskLock::~StTaskLock() {
    // A guard made with null does nothing.
    if (!mTask) return;
    try {
        if (mTask->get_State() == I_Task::kTaskRunning) mTask->put_State(I_Task::kTaskCompleted);
    } catch (...) {
        // A destructor runs while another exception may pass; the state
        // change is best effort.
    }
}

}  // namespace orx
