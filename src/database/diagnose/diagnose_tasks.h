// The tasks of a diagnose on worker threads: one for the user tables of a
// database, which hands out one task per field and checks each table's
// compound indexes and stores once its fields are done; and that task per
// field. A problem is thrown out of Run, so the monitors count it and the
// loops stop handing out work.
//
// The thread that makes the database task holds the database's
// serialisation for the whole pass and waits; each task's Run works under
// it as lent (DatabaseSerial), so the tasks take turns where a reader would
// take the database's lock and never wait for that thread.
#pragma once

#include "fields/i_field_ex.h"
#include "tasks/task_mt.h"

namespace orx {

class DatabaseSerial;
class I_DatabaseEx;

class Task_Diagnose_Database final : public Task_MT {
public:
    Task_Diagnose_Database(smart_ptr<ResourceMonitor> const& monitor, smart_ptr<I_DatabaseEx> const& database);
    void Run() override;

private:
    smart_ptr<I_DatabaseEx> mDatabase;
    DatabaseSerial* mSerial;
};

class Task_Diagnose_Field final : public Task_MT {
public:
    Task_Diagnose_Field(smart_ptr<ResourceMonitor> const& monitor, smart_ptr<I_FieldEx> const& field,
                        DatabaseSerial* serial);
    void Run() override;

private:
    smart_ptr<I_FieldEx> mField;
    DatabaseSerial* mSerial;
};

}  // namespace orx
