// The tasks that drive an exporter or an importer over a table on the
// calling thread, as Export and Import run them.
#pragma once

#include "tasks/task.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Exporter;
class I_Importer;
class I_TableEx;

class Task_Exporter : public Task {
public:
    Task_Exporter(smart_ptr<I_Exporter> exporter, smart_ptr<I_TableEx> table, String name);
    void Run() override;
    smart_ptr<Set> get_AffectedRecords() const override;
    double get_Completion() const override { return mCompletion; }

private:
    smart_ptr<I_Exporter> mExporter;
    smart_ptr<I_TableEx> mTable;
    double mCompletion = 0;
};

// Never fails: a record that cannot be imported is skipped and the import
// goes on; a failure of the file ends it.
class Task_Importer : public Task {
public:
    Task_Importer(smart_ptr<I_Importer> importer, smart_ptr<I_TableEx> table, String name);
    void Run() override;
    smart_ptr<Set> get_AffectedRecords() const override;
    double get_Completion() const override { return 0; }

private:
    void ImportAll();

    smart_ptr<I_Importer> mImporter;
    smart_ptr<I_TableEx> mTable;
};

}  // namespace orx
