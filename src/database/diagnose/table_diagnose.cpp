/*
 * Checks one table in a fixed order: its fields, the storage's own counts, the compound indexes,
 * then the key-value stores. DiagnoseTable runs the whole sequence on the calling thread, while
 * the worker tasks check the fields themselves and enter at DiagnoseTableAfterFields. A null
 * stream means only the verdict matters, so the field and store loops stop at the first problem;
 * with a stream they go on, to report further ones.
 */
#include "database/diagnose/table_diagnose.h"

#include "database/database_imp.h"
#include "fields/explain_steps.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "schema/i_key_value_ex.h"
#include "storage/tables/i_table_storage.h"

namespace orx {

namespace {

// Dereferences the stream unchecked, so callers test it first.
void Write(smart_ptr<I_OStream> const& stream, String const& text) {
    stream->put(text.c_str(), static_cast<int>(text.length()));
}

}  // namespace

// Only an xException becomes a failed check; anything else thrown passes through to the caller.
bool DiagnoseAnswering(smart_ptr<I_OStream> const& stream, std::function<bool()> const& check) {
    try {
        return check();
    } catch (xException const& e) {
        if (stream) {
            String line("(!) The check stopped at error ");
            line << e.get_ErrorCode() << ": " << e.get_ErrorString() << "\n";
            Write(stream, line);
        }
        return false;
    }
}

// A null store, or one that does not offer I_KeyValueEx, counts as sound.
bool DiagnoseKeyValue(I_KeyValue* store, smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* node) {
    auto* kv = store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
    return !kv || kv->DiagnoseWithExplain(stream, level, node);
}

namespace {

// The compound indexes' counts against the table's.
bool DiagnoseTableIndexes(I_TableEx& table, smart_ptr<I_OStream> const& stream, EVerboseLevel level,
                          DiagnoseReporter* reporter, Node_Explain* node) {
    bool ok = true;
    RecID records = table.get_RecordCount();
    for (std::uint32_t i = 1, n = table.get_CompoundIndexCount(); i <= n; ++i) {
        I_Index* index = table.get_CompoundIndex(i);
        if (!index) continue;
        Node_Explain* child = StartExplainChild(node, "Table.CompoundIndex", index->get_Name());
        // A mismatch fails the table at every level; only the text depends on the stream, the
        // reporter and the level. With 100 records and an index of 99, a call without a report
        // still returns false.
        if (index->get_RecordCount() != records) {
            ok = false;
            if (stream && reporter && reporter->IsWriteAllowed() && level >= kVerbose_Normal) {
                String line("Compound Index: ");
                line << index->get_Name() << ". Index record count (" << index->get_RecordCount()
                     << ") differ from table one (" << records << ").\n";
                Write(stream, line);
            }
        }
        EndExplainChild(child, "Diagnose");
    }
    return ok;
}

}  // namespace

bool DiagnoseTableAfterFields(I_TableEx& table, bool fieldsOk, smart_ptr<I_OStream> const& stream,
                              EVerboseLevel level, DiagnoseReporter* reporter, Node_Explain* node) {
    bool ok = fieldsOk;
    if (smart_ptr<I_TableStorage> storage = table.get_Storage()) {
        String const damage = storage->CountsDamage();
        if (!damage.isEmpty()) {
            ok = false;
            if (stream && level >= kVerbose_Low) Write(stream, damage);
        }
    }
    // Index counts are compared only while all before them is sound, even when a report is
    // written; the stores below are still checked then.
    ok = ok && DiagnoseTableIndexes(table, stream, level, reporter, node);
    for (std::uint32_t i = 1, n = table.get_KeyValueCount(); i <= n && (ok || stream); ++i)
        if (!DiagnoseKeyValue(table.get_KeyValue(i), stream, level, node)) ok = false;
    return ok;
}

// A table without storage is still diagnosed unless it is temporary.
bool IsDiagnosed(I_TableEx const& table) {
    if (table.get_IsTemporary()) return false;
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    return !storage || static_cast<std::uint32_t>(storage->get_TableKind()) != kTableKindInternalTemporary;
}

bool DiagnoseTable(I_TableEx& table, smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* node) {
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    if (storage && static_cast<std::uint32_t>(storage->get_TableKind()) == kTableKindInternalTemporary) return true;
    Node_Explain* child = StartExplainChild(node, "Table", table.get_Name());
    String title("Table: ");
    title << table.get_Name();
    bool ok = true;
    {
        DiagnoseReporter reporter(stream, level, kObject_Table, title);
        for (std::uint16_t i = 1, n = table.get_FieldCount(); i <= n; ++i) {
            I_FieldEx* f = table.get_FieldEx(i);
            // Guarded field by field, so an error in field 2 of 3 still lets field 3 be checked
            // when there is a report.
            if (f && !DiagnoseAnswering(stream, [&] { return f->DiagnoseWithExplain(stream, level, child); })) {
                ok = false;
                if (!stream) break;
            }
        }
        // Passed on as the starting verdict, because the assignment to ok below would otherwise
        // lose a field's failure.
        bool fieldsOk = ok;
        ok = DiagnoseAnswering(stream, [&] {
            return DiagnoseTableAfterFields(table, fieldsOk, stream, level, &reporter, child);
        });
        reporter.put_Result(ok);
    }
    EndExplainChild(child, "Diagnose");
    return ok;
}

}  // namespace orx
