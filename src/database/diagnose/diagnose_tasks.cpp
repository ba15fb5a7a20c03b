#include "database/diagnose/diagnose_tasks.h"

#include <vector>

#include "database/i_database_ex.h"
#include "database/diagnose/table_diagnose.h"
#include "kernel/objects/database_serial.h"
#include "kernel/errors/internal_error.h"
#include "tasks/task_manager.h"
#include "zshared/threads/thread_count.h"

namespace orx {

namespace {

// Hands a task to the workers; one they cannot take is left for the waiting
// thread, which runs what no worker started.
void AddOrLeave(smart_ptr<I_Task_MT> const& task) {
    smart_ptr<I_TaskManager> manager = gTaskManager;
    if (!manager) return;
    try {
        manager->AddTask(task);
    } catch (...) {
    }
}

}  // namespace

Task_Diagnose_Database::Task_Diagnose_Database(smart_ptr<ResourceMonitor> const& monitor,
                                               smart_ptr<I_DatabaseEx> const& database)
    : Task_MT(String(u"Task_Diagnose_Database"), monitor),
      mDatabase(database),
      mSerial(database ? database->get_Mutex() : nullptr) {}

void Task_Diagnose_Database::Run() {
    StSerialLentToThisThread lent(mSerial);
    std::uint32_t tables = mDatabase ? mDatabase->get_TableCount() : 0;
    if (tables == 0) return;
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    std::uint32_t batch = GetOptimalThreadCount();
    if (batch < 1) batch = 2;
    smart_ptr<I_Task_MT> self(static_cast<I_Task_MT*>(this));
    std::vector<smart_ptr<I_Task_MT>> queued;
    auto wait = [&] { WaitForTasks(*monitor, std::move(queued)); queued.clear(); };
    auto failed = [&] { return monitor->get_ErrorCount() != 0; };
    for (std::uint32_t i = 1; i <= tables && !failed(); ++i) {
        smart_ptr<I_TableEx> table = mDatabase->get_TableEx(i);
        if (!table || !IsDiagnosed(*table)) continue;
        for (std::uint16_t f = 1, n = table->get_FieldCount(); f <= n && !failed(); ++f) {
            {
                smart_ptr<I_FieldEx> field(table->get_FieldEx(f));
                if (!field) continue;
                // Held only in `queued`: the wait below lasts until every task
                // of the monitor is gone, so no other reference may outlive it.
                smart_ptr<I_Task_MT> task(new Task_Diagnose_Field(monitor, field, mSerial));
                {
                    std::lock_guard lock(GetTaskMutex());
                    task->put_Parent(self);
                }
                queued.push_back(task);
                AddOrLeave(task);
            }
            if (f % batch == 0) wait();
        }
        wait();
        if (failed()) break;
        if (!DiagnoseTableAfterFields(*table, true, nullptr, kVerbose_None, nullptr, nullptr))
            ORX_THROW_INTERNAL("Run", "Task_Diagnose_Database::Run");
    }
    wait();
}

Task_Diagnose_Field::Task_Diagnose_Field(smart_ptr<ResourceMonitor> const& monitor,
                                         smart_ptr<I_FieldEx> const& field, DatabaseSerial* serial)
    : Task_MT(String(u"Task_Diagnose_Field"), monitor), mField(field), mSerial(serial) {}

void Task_Diagnose_Field::Run() {
    StSerialLentToThisThread lent(mSerial);
    // The field goes from the task here, under the loan: the task itself
    // may go later, on a worker that holds the task manager's locks.
    smart_ptr<I_FieldEx> field = mField;
    mField = nullptr;
    if (field && !field->DiagnoseWithExplain(nullptr, kVerbose_None, nullptr))
        ORX_THROW_INTERNAL("Run", "Task_Diagnose_Field::Run");
}

}  // namespace orx
