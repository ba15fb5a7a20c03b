// Export and import entry points and their tasks.
#include "features/transfer.h"
#include "features/transfer_tasks.h"

#include <string>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "features/exporter_factory.h"
#include "features/i_exporter.h"
#include "features/i_importer.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "sql/feature_hooks.h"
#include "storage/tables/i_table_storage.h"
#include "storage/volume/make_file_iterator.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"
#include "zshared/streams/file_disk.h"

namespace orx {

namespace {

[[noreturn]] void NoFormat(std::uint32_t format) {
    throw xFeatureError(0xA501, std::to_string(format).c_str());
}

}  // namespace

std::uint32_t Export(std::uint32_t format, smart_ptr<I_TableEx> table, smart_ptr<I_Location> location,
                     smart_ptr<I_PropertyContainer const> properties) {
    if (!table) throw xInternalError(0x99513, "Export");
    // A format without an exporter is refused before the file is made.
    if (gExporterFactory.find(format) == gExporterFactory.end()) NoFormat(format);
    smart_ptr<I_File> file = CreateFile(location);
    file->Create();
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(file, 1);
    smart_ptr<Set> done;
    try {
        smart_ptr<I_Exporter> exporter = CreateExporter(format, table, iterator, properties);
        if (!exporter) NoFormat(format);
        smart_ptr<Task_Exporter> task(new Task_Exporter(exporter, table, String("Export")));
        task->Run();
        // The count comes from the table's selection of all records, asked for after the run, and
        // not from counting the calls to the exporter.
        done = task->get_AffectedRecords();
    } catch (...) {
        // The first failure is the one to report; the file is closed anyway.
        try {
            iterator->Flush();
            file->Close();
        } catch (...) {
        }
        throw;
    }
    // Here, unlike in the handler above, a failing flush or close reaches the caller, since the
    // export would otherwise pass for finished. The flush comes first because the iterator writes
    // through the file.
    iterator->Flush();
    file->Close();
    return done ? static_cast<std::uint32_t>(done->get_Count()) : 0;
}

std::uint32_t Import(std::uint32_t format, smart_ptr<I_TableEx> table, smart_ptr<I_Location> location,
                     smart_ptr<I_PropertyContainer const> properties) {
    if (!table) throw xInternalError(0x99513, "Import");
    smart_ptr<I_Importer> importer = CreateImporter(format, table, location, properties);
    if (!importer) NoFormat(format);
    smart_ptr<Task_Importer> task(new Task_Importer(importer, table, String("Import")));
    // Run swallows whatever stops the import, so the count returned below may cover only part of
    // the file. A caller learns of a shortfall from that number, not from an exception.
    task->Run();
    smart_ptr<ArraySet> added = importer->get_AffectedRecords();
    return added ? added->get_Count() : 0;
}

void ImportAnalyse(std::uint32_t format, smart_ptr<I_Location> location,
                   smart_ptr<I_PropertyContainer const> properties, std::uint32_t* columns) {
    // Analysis looks at the file alone, so the importer is made without a table.
    smart_ptr<I_Importer> importer = CreateImporter(format, nullptr, location, properties);
    if (!importer) NoFormat(format);
    importer->MakeAnalyze();
    if (columns) *columns = importer->get_ColumnCount();
}

// ---- the tasks ------------------------------------------------------------------

Task_Exporter::Task_Exporter(smart_ptr<I_Exporter> exporter, smart_ptr<I_TableEx> table, String name)
    : Task(std::move(name)), mExporter(std::move(exporter)), mTable(std::move(table)) {
    // The members are tested, not the parameters, which have already been moved from.
    if (!mExporter || !mTable) throw xInternalError(0x99513, "Task_Exporter");
}

void Task_Exporter::Run() {
    // Runs before the first record is looked for, so an empty table still gets the exporter's
    // preparation.
    mExporter->PrepareToExport();
    if (!mTable->FirstRecord()) return;
    // Worked out only after FirstRecord has succeeded, so an empty table never leads to a division
    // by zero. With 4 records each one adds 0.25 to the completion.
    float const step = 1.0f / static_cast<float>(mTable->get_RecordCount());
    do {
        mExporter->ExportSingleRecord();
        mCompletion += step;
    } while (mTable->NextRecord());
}

smart_ptr<Set> Task_Exporter::get_AffectedRecords() const { return mTable->SelectAllRecords(); }

Task_Importer::Task_Importer(smart_ptr<I_Importer> importer, smart_ptr<I_TableEx> table, String name)
    : Task(std::move(name)), mImporter(std::move(importer)), mTable(std::move(table)) {}

smart_ptr<Set> Task_Importer::get_AffectedRecords() const { return mImporter->get_AffectedRecords(); }

void Task_Importer::ImportAll() {
    if (!mImporter->FirstRecord()) return;
    std::uint32_t const limit = mImporter->get_MaxRecordsToImport();
    smart_ptr<I_TableStorage> storage = mTable->get_Storage();
    double const tableSize = storage ? static_cast<double>(storage->get_Size()) : 0.0;
    // Index upkeep is switched off when the file is larger than a twentieth of the table's
    // storage: for a table of 100 MB a file of 6 MB does it, one of 4 MB does not. A table without
    // storage counts as size 0, so there a file of any length is large.
    bool const large = static_cast<double>(mImporter->get_FileSize()) > 0.05 * tableSize;
    if (large) mTable->put_IndexChanges(false);
    // The destructor turns index changes on again however ImportAll is left, by the end of the
    // loop or by an exception. It does nothing when they were not switched off here.
    struct StIndexes {
        I_TableEx& table;
        bool on;
        ~StIndexes() {
            if (on) table.put_IndexChanges(true);
        }
    } indexes{*mTable, large};
    // The limit counts records added, so a header line or a line that could
    // not be added takes none of it.
    auto added = [&] {
        smart_ptr<ArraySet> a = mImporter->get_AffectedRecords();
        return a ? a->get_Count() : 0u;
    };
    // 0xFFFFFFFF stands for no limit and is tested first, so the added records are then not
    // counted on each turn. A limit of 0 imports nothing.
    while (limit == 0xFFFFFFFF || added() < limit) {
        // Stays true when ImportOneRecord throws an xException, so the loop goes on to the next
        // record. An exception of another type leaves the loop and ends the import in Run.
        bool more = true;
        try {
            more = mImporter->ImportOneRecord();
        } catch (xException const&) {
        }
        if (!more) break;
    }
}

void Task_Importer::Run() {
    unsigned short const mode = gWarningsMode.get_value();
    // The bit is added to the mode in force, so its other bits keep working during the import. The
    // mode belongs to the whole program, hence the restore at the end, which failures reach too
    // because the handler swallows them.
    gWarningsMode.set_value(static_cast<unsigned short>(mode | kLogModeToFile));
    try {
        ImportAll();
        // Flushed only when ImportAll came to its end without an exception; a database that does
        // not offer I_Database is left alone.
        if (auto* db = dynamic_cast<I_Database*>(mTable->get_DatabaseEx())) db->Flush();
    } catch (...) {
        // An import reports its failures as warnings and skipped rows.
    }
    gWarningsMode.set_value(mode);
}

namespace {

// A cursor's export and import, which the SQL layer reaches through its hooks.
struct TransferHookInstaller {
    // Runs during the program's static initialisation, so nobody has to call anything to connect
    // the hooks, but this unit must be linked in.
    TransferHookInstaller() {
        zsql::pExportTable = Export;
        zsql::pImportTable = Import;
    }
} const sTransferHookInstaller;

}  // namespace

}  // namespace orx
