// Database_imp: the diagnose of the whole database: the storage, the
// system tables, the user tables, the links, the key-value stores; framed as the "Database:" section of the
// report. With the host's yield function it runs on a thread of its own;
// without a report the user tables' fields may be checked on worker tasks.
#include "database/database_imp.h"
#include "database/diagnose/diagnose_tasks.h"
#include "database/diagnose/table_diagnose.h"
#include "fields/explain_steps.h"
#include "fields/i_field_ex.h"
#include "indexes/building/pending_key_adds.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "tables/i_table_ex.h"
#include "tasks/task_manager.h"
#include "tasks/threaded_db_operation.h"
#include "zshared/threads/diagnose_lock.h"
#include "zshared/system/kernel_mode.h"
#include "zshared/streams/text_file_stream.h"

namespace orx {

bool Database_imp::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    return DiagnoseWithExplain(stream, level, nullptr);
}

bool Database_imp::Diagnose(I_Location const& report, EVerboseLevel level) {
    smart_ptr<TextFile_Stream> file(new TextFile_Stream(report.get_String().toUtf8()));
    bool ok = DiagnoseWithExplain(smart_ptr<I_OStream>(file.get()), level, nullptr);
    file->Close();
    return ok;
}

bool Database_imp::DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) {
    // Worker tasks only read: the pairs held back are placed here first. A
    // pair an index refuses (a unique key the records hold twice) is a
    // problem found.
    bool placed = true;
    {
        std::lock_guard lock(mMutex);
        if (mStorage->get_IsOpen())
            placed = DiagnoseAnswering(stream, [] {
                ApplyAllPendingIndexAdds();
                return true;
            });
    }
    bool ok = false;
    if (!pYieldFunction)
        ok = DiagnoseWithExplain_imp(stream, level, node);
    else
        RunForCaller([&] { ok = DiagnoseWithExplain_imp(stream, level, node); });
    return ok && placed;
}

bool Database_imp::Diagnose_plain_imp(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) {
    bool ok = true;
    for (auto const& t : mTables) {
        if (t->get_IsTemporary()) continue;
        if (!DiagnoseTable(*t, stream, level, node)) ok = false;
        if (!ok && !stream) return false;
    }
    return ok;
}

bool Database_imp::Diagnose_MT_imp() {
    StDiagnoseMTMode mode;
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    std::vector<smart_ptr<I_Task_MT>> task{
        smart_ptr<I_Task_MT>(new Task_Diagnose_Database(monitor, smart_ptr<I_DatabaseEx>(this)))};
    try {
        gTaskManager->AddTask(task.front());
    } catch (...) {
        // Left for this thread: it runs the task as it waits.
    }
    WaitForTasks(*monitor, std::move(task));
    return monitor->get_ErrorCount() == 0;
}

bool Database_imp::DiagnoseWithExplain_imp(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) {
    std::lock_guard lock(mMutex);
    ReadAllDeferredTables();
    if (!mStorage->get_IsOpen()) {
        smart_ptr<I_Location> location = mStorage->get_Location();
        throw xOSFileError(0x59505, location ? location->get_String() : String());
    }
    Node_Explain* child = StartExplainChild(node, "Database", get_Name());
    bool ok = true;
    {
        DiagnoseReporter reporter(stream, level, kObject_Database, String("Database:"));
        ok = mStorage->Diagnose(stream, level);
        // The open found a damaged journal and restored nothing: the files
        // may hold part of an unfinished flush, whatever else checks out.
        if (mJournalDamaged) {
            ok = false;
            if (stream) stream->put("Rollback journal is damaged (restore is unavailable).\n", -1);
        }
        // What cannot be checked (an error on the way) is a problem found;
        // the diagnose answers, it does not throw.
        if (!DiagnoseAnswering(stream, [&] { return DiagnoseDatabaseObjects_(stream, level, child, ok); })) ok = false;
        reporter.put_Result(ok);
    }
    EndExplainChild(child, "Diagnose");
    return ok;
}

bool Database_imp::DiagnoseDatabaseObjects_(smart_ptr<I_OStream> const& stream, EVerboseLevel level,
                                            Node_Explain* child, bool sound) {
    bool ok = sound;
    auto done = [&] { return !ok && !stream; };
    for (auto const& t : mSysTables) {
        if (done()) break;
        if (!t->get_IsTemporary() && !DiagnoseTable(*t, stream, level, child)) ok = false;
    }
    if (!done() && !DiagnoseSchema_(stream)) ok = false;
    // Without a report the fields may be checked on the worker threads;
    // the fuller levels read every value, on this thread.
    if (!done()) {
        bool tables = !stream && mDiagnoseMT && gTaskManager && level < kVerbose_Normal ? Diagnose_MT_imp()
                                                             : Diagnose_plain_imp(stream, level, child);
        if (!tables) ok = false;
    }
    // Each link checks what it keeps against the tables it joins, and each
    // store of a link or of the database its own files.
    for (auto const& link : mLinks) {
        if (done()) break;
        if (link && !DiagnoseAnswering(stream, [&] { return link->Diagnose(stream, level); })) ok = false;
        for (std::uint32_t i = 1, n = link ? link->get_KeyValueCount() : 0; i <= n && !done(); ++i)
            if (!DiagnoseKeyValue(link->get_KeyValue(i), stream, level, child)) ok = false;
    }
    for (auto const& store : mKeyValues.Items()) {
        if (done()) break;
        if (!DiagnoseKeyValue(store.get(), stream, level, child)) ok = false;
    }
    return ok;
}

}  // namespace orx
