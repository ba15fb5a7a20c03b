// Export and import of a table's records by format number, and the tasks
// that drive an exporter or an importer over a table on the calling thread.
#pragma once

#include <cstdint>

#include "tasks/task.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Exporter;
class I_Importer;
class I_Location;
class I_PropertyContainer;
class I_TableEx;

// The number of records written; no table: internal error 0x99513; a format
// without an exporter: xFeatureError 0xA501 with the format's number.
std::uint32_t Export(std::uint32_t format, smart_ptr<I_TableEx> table, smart_ptr<I_Location> location,
                     smart_ptr<I_PropertyContainer const> properties);
// The number of records added; the same errors.
std::uint32_t Import(std::uint32_t format, smart_ptr<I_TableEx> table, smart_ptr<I_Location> location,
                     smart_ptr<I_PropertyContainer const> properties);
// The number of columns of the file's first line, stored through `columns`.
void ImportAnalyse(std::uint32_t format, smart_ptr<I_Location> location,
                   smart_ptr<I_PropertyContainer const> properties, std::uint32_t* columns);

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
