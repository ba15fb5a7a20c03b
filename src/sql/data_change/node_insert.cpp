#include "sql/data_change/node_insert.h"

#include <optional>
#include <utility>
#include <vector>

#include "expressions/constants/enode_markers.h"
#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_data_provider.h"
#include "fields/field_default.h"
#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "indexes/building/alg_build_index.h"
#include "kernel/errors/exceptions.h"
#include "sql/data_change/additions_judged_at_end.h"
#include "sql/data_change/blob_assignment.h"
#include "sql/data_change/column_assignment.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/data_change/instead_of_target.h"
#include "sql/data_change/node_update.h"
#include "sql/i_cursor.h"
#include "sql/query/copy_node.h"
#include "sql/query/material_table.h"
#include "sql/query/subquery.h"
#include "tables/changes/cascaded_statement_triggers.h"
#include "tables/changes/change_log.h"
#include "tables/changes/statement_change.h"
#include "tables/changes/statement_pointers.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

bool IsBlobLike(std::uint32_t type) {
    return type == kTypeBLOB || type == kTypePicture || type == 26 || type == 27;
}

namespace {

std::uint32_t Count(FieldPlainList const* fields, I_TableEx& table) {
    return fields ? fields->get_Count() : table.get_FieldCount();
}

I_FieldEx* TargetField(FieldPlainList const* fields, I_TableEx& table, std::uint32_t k) {
    return fields ? fields->get_ItemAt(k).get() : table.get_FieldEx(static_cast<std::uint16_t>(k));
}

// A row must give one value per target column.
void CheckRowWidth(std::uint32_t have, std::uint32_t want) {
    if (have < want) throw xCardinalitySQLError(0x21501);
    if (have > want) throw xCardinalitySQLError(0x21502);
}

smart_ptr<InsertRows> CopyRows(InsertRows* rows) {
    if (!rows) return nullptr;
    smart_ptr<InsertRows> copy(new InsertRows(rows->get_Count() > 10 ? rows->get_Count() : 10, kOwnItems));
    for (std::uint32_t i = 1; i <= rows->get_Count(); ++i) copy->AddItem(CopyExprs(rows->get_ItemAt(i).get()));
    return copy;
}

void DumpRows(I_OStream& stream, InsertRows* rows) {
    if (!rows) return;
    for (std::uint32_t i = 1; i <= rows->get_Count(); ++i) {
        print(stream, "Row");
        stream.IndentRight();
        InsertRow* row = rows->get_ItemAt(i).get();
        for (std::uint32_t k = 1; row && k <= row->get_Count(); ++k)
            print(stream, Shown(row->get_ItemAt(k).get()));
        stream.IndentLeft();
    }
}

// Many rows coming from a query into a table whose indexes only order its
// own records (no link, no trigger, no calculated field, no upsert): while they
// are added its not-unique indexes are left out, and each is built once
// from the stored records after the last row (or on the way out of a
// failure, before the statement's undo takes the rows out of them), faster
// than placing each key; unique indexes take each record, as they check it.
// Nothing that runs between the rows may search the table: an upsert's SET
// and WHERE, or a trigger, would find an index missing the rows added since.
class StIndexesAfterRows {
public:
    StIndexesAfterRows(I_TableEx& table, I_Cursor& source, bool upsert) {
        if (upsert || !table.get_IndexChanges() || table.get_LinkCount() != 0 || table.get_TriggerCount() != 0)
            return;
        // A source that reads the table itself sees its indexes.
        for (std::uint32_t i = 1; i <= source.get_OriginalTablesCount(); ++i)
            if (source.get_OriginalTableName(i).caseCompare(table.get_Name()) == 0) return;
        bool any = false, small = true;
        for (std::uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
            I_FieldEx* f = table.get_FieldEx(i);
            if (!f) continue;
            if (f->get_IsMethod()) return;
            if (!f->get_Indexed() || f->get_Unique()) continue;
            small = small && HasSmallKeys(f->get_Type());
            any = true;
        }
        smart_ptr<I_TableEx> rows = source.get_Table();
        std::uint64_t const coming = rows ? rows->get_RecordCount() : 0;
        if (!any || coming == 0 || coming * (small ? kSmallKeysShare : 1) < table.get_RecordCount()) return;
        table.put_IndexChanges(false);
        mTable = &table;
    }
    ~StIndexesAfterRows() {
        try {
            Done();
        } catch (...) {
            // An index left out is built from the records on its next use.
        }
    }
    StIndexesAfterRows(StIndexesAfterRows const&) = delete;
    StIndexesAfterRows& operator=(StIndexesAfterRows const&) = delete;
    void Done() {
        if (I_TableEx* table = std::exchange(mTable, nullptr)) table->put_IndexChanges(true);
    }

private:
    // Rows coming at least one in this share of the records held, when
    // every index left out has keys of small numbers (its one-pass build
    // costs some tens of nanoseconds a record); at least as many as held
    // for other keys, whose build sorts.
    static constexpr std::uint64_t kSmallKeysShare = 16;
    I_TableEx* mTable = nullptr;
};

// Whether the cursor's rows are read from the table.
bool ReadsTable(I_Cursor& cursor, I_TableEx const& table) {
    for (std::uint32_t i = 1; i <= cursor.get_OriginalTablesCount(); ++i)
        if (cursor.get_OriginalTableName(i).caseCompare(table.get_Name()) == 0) return true;
    return false;
}

// Whether a trigger of the target may run while the rows go in: a row
// trigger of INSERT (and of UPDATE, for an upsert's clashes), or the
// statement's BEFORE trigger.
bool TriggersMayWrite(I_TableEx const& table, bool upsert) {
    for (std::uint32_t time : {kTriggerBefore, kTriggerAfter}) {
        if (table.HasTrigger(kTriggerInsert, time, true)) return true;
        if (upsert && table.HasTrigger(kTriggerUpdate, time, true)) return true;
    }
    return table.HasTrigger(kTriggerInsert, kTriggerBefore, false);
}

// The rows of a query, walked from the cursor's first row. Kept: every
// value of every row is copied before the first change, for an upsert whose
// query reads its own target, where the update of one clash would
// otherwise reach the rows still to come, and where the target's triggers
// may write what a row's values read (a subquery's table): standard SQL
// reads the whole source first. BLOB and picture columns are the
// exception: their values name chains, which are read from the cursor as
// it goes.
class SourceRows {
public:
    SourceRows(I_Cursor& cursor, std::uint32_t columns, bool keep) : mCursor(cursor), mColumns(columns) {
        if (!keep) return;
        mKept = true;
        do {
            mRecords.push_back(cursor.get_RecID());
            for (std::uint32_t k = 1; k <= columns; ++k) {
                I_FieldEx* source = cursor.get_FieldEx(static_cast<std::uint16_t>(k));
                bool const chain = source && (source->get_Type() == kTypeBLOB || source->get_Type() == kTypePicture);
                smart_ptr<I_Value> v = source && !chain ? source->get_Value() : nullptr;
                mValues.push_back(v ? v->Clone() : nullptr);
            }
        } while (cursor.NextRecord());
        // The cursor stands on each row again as it is used, for the chains.
        cursor.put_RecID(mRecords.empty() ? 0 : mRecords.front());
    }
    // Moves to the next row; false past the last.
    bool Next() {
        if (!mKept) return mCursor.NextRecord();
        if ((mRow + 1) * mColumns >= mValues.size()) return false;
        ++mRow;
        mCursor.put_RecID(mRecords[mRow]);
        return true;
    }
    // The copy of column k of the current row; null when not kept.
    smart_ptr<I_Value> ValueAt(std::uint32_t k) const {
        return mKept ? mValues[mRow * mColumns + k - 1] : nullptr;
    }

private:
    I_Cursor& mCursor;
    std::uint32_t mColumns;
    bool mKept = false;
    std::size_t mRow = 0;
    std::vector<smart_ptr<I_Value>> mValues;
    std::vector<RecID> mRecords;
};

}  // namespace

// ---- the data part

Node_Insert_Action::Node_Insert_Action(Node_Insert_Action const& other) : SqlNode(other) {}

void Node_Insert_Action::put_UpsertData(smart_ptr<FieldList> fields, smart_ptr<ExprList> values) {
    mUpsertFields = std::move(fields);
    mUpsertValues = std::move(values);
    mUpsertRunsAnew.Note(mUpsertValues.get());
}

void Node_Insert_Action::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (!mTable) throw xTableError(0x70503, String());
    StExplainStep step(explain);
    CheckRight(env, kPrivilegeInsert, "INSERT");
    // A clash's assignments read their subqueries' tables as each run finds them.
    mUpsertRunsAnew.Forget(mUpsertValues.get());
    std::uint32_t const n = AddRecords(env, step.get());
    env.mAffectedCount += n;
    step.End(ActionText(), env.mAffectedCount);
}

void Node_Insert_Action::FindRequired(FieldPlainList const* fields) {
    mRequired.clear();
    if (!mTable) return;
    for (std::uint16_t i = 1; i <= mTable->get_FieldCount(); ++i) {
        I_FieldEx* f = mTable->get_FieldEx(i);
        if (!f || f->get_Nullable() || f->get_IsMethod() || HasDefault(*f)) continue;
        bool listed = !fields;
        for (std::uint32_t k = 1; fields && k <= fields->get_Count() && !listed; ++k)
            listed = fields->get_ItemAt(k).get() == f;
        if (!listed || !fields) mRequired.push_back(f);
    }
}

void Node_Insert_Action::CheckRequired(FieldPlainList const* fields, InsertRow const* row) const {
    for (I_FieldEx* f : mRequired) {
        // A field the row gives is checked with its value.
        bool given = false;
        std::uint32_t const n = row ? Count(fields, *mTable) : 0;
        for (std::uint32_t k = 1; k <= n && !given; ++k)
            given = TargetField(fields, *mTable, k) == f && !IsDefaultMarker(row->get_ItemAt(k).get());
        if (!given) RefuseNull(*mTable, *f);
    }
}

void Node_Insert_Action::AddOrUpsert() {
    if (!mUpsertFields || mUpsertFields->get_Count() == 0) {
        mTable->AddRecord_WithOut_OnEachStatement_Triggers_ex();
        return;
    }
    RecID clash = mTable->Check_OnUpsertRecord();
    if (clash == 0) {
        mTable->AddRecord_WithOut_OnEachStatement_Triggers_ex();
        return;
    }
    // VALUES (column) takes what the row was about to write, before the
    // clashing record's values replace the row's in the buffer.
    for (std::uint32_t k = 1; k <= mUpsertValues->get_Count(); ++k)
        if (auto* provider = dynamic_cast<ENode_DataProvider_Field_ForUpsert*>(mUpsertValues->get_ItemAt(k).get()))
            provider->LoadFieldData();
    mTable->put_RecID(clash);
    // The update stands for the row: a pointer it writes may name a key a
    // later row adds, where the statement's pointers are judged at its end.
    struct StRowUpdate {
        I_TableEx& table;
        RecID before;
        ~StRowUpdate() { table.LeaveRowUpdateForEnd(before); }
    } row{*mTable, mTable->LeaveRowUpdateForEnd(clash)};
    UpdateCurrentRecordAlgorithm(*mTable, *mUpsertFields, *mUpsertValues);
}

void Node_Insert_Action::FindTargets(FieldPlainList const* fields) {
    mTargets.clear();
    if (!mTable) return;
    std::uint32_t const n = Count(fields, *mTable);
    mTargets.reserve(n);
    for (std::uint32_t k = 1; k <= n; ++k) mTargets.push_back(dynamic_cast<Field_Imp*>(TargetField(fields, *mTable, k)));
}

I_Value* Node_Insert_Action::TargetBuffer(I_FieldEx& field, std::uint32_t k) {
    // The field the statement was prepared with, still the k-th target.
    if (k <= mTargets.size())
        if (Field_Imp* target = mTargets[k - 1]; target && static_cast<I_FieldEx*>(target) == &field)
            return target->get_ValuePtr(kValueAccessNew);
    // The field holds its buffer: the pointer outlives the reference.
    return field.get_Value(kValueAccessNew).get();
}

void Node_Insert_Action::AddRow(FieldPlainList const* fields, InsertRow const* row, GivenValue const* given) {
    I_TableEx& table = *mTable;
    std::uint32_t const n = Count(fields, table);
    // Fields the row leaves out take their defaults; a row that gives every
    // field once needs no blanking.
    bool blanked = true;
    if (mAnyBlob)
        table.SetBlank(kValueAccessUpdate);
    else if (!row || n != table.get_FieldCount())
        table.SetBlank(kValueAccessNew);
    else
        blanked = false;
    for (std::uint32_t k = 1; row && k <= n; ++k) {
        I_FieldEx* field = TargetField(fields, table, k);
        I_ENode* value = row->get_ItemAt(k).get();
        if (!field || !value) continue;
        if (I_Value const* v = given ? given[k - 1].value.get() : nullptr) {
            if (given[k - 1].null) {
                if (!field->get_Nullable()) RefuseNull(table, *field);
                field->put_IsNull(true, kValueAccessNew);
            } else if (mAnyBlob && TakesBytes(*field)) {
                WriteBytes(*field, *v);
            } else if (I_Value* target = TargetBuffer(*field, k)) {
                target->Assign(*v);
            }
            continue;
        }
        if (IsDefaultMarker(value)) {
            // A listed field that takes no NULL needs a default of its own.
            if (!field->get_Nullable() && !field->get_IsMethod() && !HasDefault(*field)) RefuseNull(table, *field);
            if (!blanked) field->SetBlank(kValueAccessNew);
            continue;
        }
        // No field takes bytes unless a target is BLOB-like (found at preparation).
        if (mAnyBlob && TakesBytes(*field))
            WriteBytes(*field, *BytesOf(value));
        else if (I_Value* target = TargetBuffer(*field, k))
            AssignToColumn(*target, *value, *field);
        if (value->is_null() && !field->get_Nullable()) RefuseNull(table, *field);
    }
    CheckRequired(fields, row);
    AddOrUpsert();
}

std::uint32_t Node_Insert_Action::AddQueryRows(SqlEnvironment& env, Node_QueryExpr& query,
                                               FieldPlainList const* fields, Node_Explain* explain) {
    I_TableEx& table = *mTable;
    query.ExecuteSql(env, explain);
    smart_ptr<I_Cursor> cursor = query.get_Cursor();
    // The query's cursor is the INSERT's own, not the statement's result.
    env.mCursor = nullptr;
    std::uint32_t const n = Count(fields, table);
    bool const rows = cursor && cursor->FirstRecord();
    if (rows) table.CheckRecordChangeHead();
    bool const upsert = mUpsertFields && mUpsertFields->get_Count() > 0;
    // Read before the statement's BEFORE trigger, which may write them too.
    std::optional<SourceRows> kept;
    if (rows) kept.emplace(*cursor, n, (upsert && ReadsTable(*cursor, table)) || TriggersMayWrite(table, upsert));
    FireStatementTrigger(table, kTriggerInsert, kTriggerBefore);
    std::uint32_t count = 0;
    if (rows) {
        CheckRowWidth(cursor->get_FieldCount(), n);
        // Every row gives the listed fields: the others must not need a value.
        for (I_FieldEx* f : mRequired) {
            bool listed = !fields;
            for (std::uint32_t k = 1; fields && k <= n && !listed; ++k) listed = fields->get_ItemAt(k).get() == f;
            if (!listed) RefuseNull(table, *f);
        }
        StIndexesAfterRows indexes(table, *cursor, upsert);
        StAdditionsJudgedAtEnd pointers(table);
        // What each column copies, asked once: a row asks its fields only
        // for their values.
        struct Column {
            I_FieldEx* field;
            I_FieldEx* source;
            bool blob;      // the source keeps a chain whose bytes are copied
            bool bytes;     // the target takes bytes
            bool nullable;
        };
        std::vector<Column> columns;
        columns.reserve(n);
        for (std::uint32_t k = 1; k <= n; ++k) {
            Column c{TargetField(fields, table, k), cursor->get_FieldEx(static_cast<std::uint16_t>(k)), false, false, false};
            if (c.field && c.source) {
                c.blob = IsBlobLike(c.source->get_Type());
                c.bytes = TakesBytes(*c.field);
                c.nullable = c.field->get_Nullable();
            }
            columns.push_back(c);
        }
        // A row that gives every field needs no blanking first (as VALUES);
        // a column that then gives nothing takes its default itself.
        bool const blank = mAnyBlob || n != table.get_FieldCount();
        for (bool on = true; on; on = kept->Next()) {
            if (blank) table.SetBlank(mAnyBlob ? kValueAccessUpdate : kValueAccessNew);
            for (std::uint32_t k = 1; k <= n; ++k) {
                Column const& c = columns[k - 1];
                if (!c.field || !c.source) {
                    if (!blank && c.field) c.field->SetBlank(kValueAccessNew);
                    continue;
                }
                smart_ptr<I_Value> v = kept->ValueAt(k);
                // A NULL is stored as NULL, as VALUES stores it.
                if (v ? v->get_IsNull() : c.source->get_IsNull()) {
                    if (!c.nullable) RefuseNull(table, *c.field);
                    c.field->put_IsNull(true, kValueAccessNew);
                    continue;
                }
                if (!v && c.blob && CopyBlobBytes(*c.source, *c.field)) continue;
                if (!v) v = c.source->get_Value();
                if (!v) {
                    if (!blank) c.field->SetBlank(kValueAccessNew);
                    continue;
                }
                if (c.bytes)
                    WriteBytes(*c.field, *BytesOf(*v));
                else if (smart_ptr<I_Value> target = c.field->get_Value(kValueAccessNew))
                    AssignToColumn(*target, *v, *c.field);
            }
            AddOrUpsert();
            ++count;
        }
        pointers.Judge();
        indexes.Done();
    }
    FireStatementTrigger(table, kTriggerInsert, kTriggerAfter);
    return count;
}

// ---- DEFAULT VALUES

smart_ptr<I_Node> Node_Insert_Default::Clone() { return smart_ptr<I_Node>(new Node_Insert_Default(*this)); }

void Node_Insert_Default::Dump(I_OStream& stream) { print(stream, "Default"); }

bool Node_Insert_Default::get_IsAnyBLOB() {
    FindRequired(nullptr);
    return Node_Insert_Action::get_IsAnyBLOB();
}

void Node_Insert_Default::AddSingleRow() {
    mTable->SetBlank(kValueAccessUpdate);
    CheckRequired(nullptr, nullptr);
    AddOrUpsert();
}

std::uint32_t Node_Insert_Default::AddRecords(SqlEnvironment&, Node_Explain*) {
    mTable->CheckRecordChangeHead();
    FireStatementTrigger(*mTable, kTriggerInsert, kTriggerBefore);
    mTable->SetBlank(kValueAccessUpdate);
    CheckRequired(nullptr, nullptr);
    AddOrUpsert();
    FireStatementTrigger(*mTable, kTriggerInsert, kTriggerAfter);
    return 1;
}

// ---- columns and a source

Node_Insert_Columns_Source::Node_Insert_Columns_Source(smart_ptr<FieldList> columns, smart_ptr<Node_QueryExpr> query)
    : mColumns(std::move(columns)), mQuery(std::move(query)) {}

Node_Insert_Columns_Source::Node_Insert_Columns_Source(smart_ptr<FieldList> columns, smart_ptr<InsertRows> rows)
    : mColumns(std::move(columns)), mRows(std::move(rows)) {}

Node_Insert_Columns_Source::Node_Insert_Columns_Source(Node_Insert_Columns_Source const& other)
    : Node_Insert_Action(other),
      mColumns(CopyNodeList(other.mColumns.get())),
      mQuery(other.mQuery ? CopyNode(other.mQuery.get()) : nullptr),
      mRows(CopyRows(other.mRows.get())),
      mRowsRunAnew(other.mRowsRunAnew) {}

smart_ptr<I_Node> Node_Insert_Columns_Source::Clone() {
    return smart_ptr<I_Node>(new Node_Insert_Columns_Source(*this));
}

void Node_Insert_Columns_Source::Dump(I_OStream& stream) {
    print(stream, "Columns_Query");
    stream.IndentRight();
    for (std::uint32_t i = 1; mColumns && i <= mColumns->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mColumns->get_ItemAt(i).get()));
    if (mQuery) print(stream, smart_ptr<I_Node>(mQuery.get()));
    DumpRows(stream, mRows.get());
    stream.IndentLeft();
}

void Node_Insert_Columns_Source::PreprocessSql(SqlEnvironment& env) {
    if (!mTable) throw xTableError(0x70503, String());
    if (mQuery) mQuery->PreprocessSql(env);
    bool const listed = mColumns && mColumns->get_Count() > 0;
    // A column named twice is refused here (0x57502).
    mFields = listed ? Preprocess_ArrayOfFieldDesc(&env, mColumns, mTable) : nullptr;
    for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i)
        if (I_FieldEx* f = mFields->get_ItemAt(i).get(); f && f->get_IsMethod())
            throw xFieldError(0x80504, f->get_Name());
    if (!mRows) return;
    if (mRows->get_Count() == 0) throw xCardinalitySQLError(0x21501);
    std::uint32_t const n = Count(mFields.get(), *mTable);
    for (std::uint32_t i = 1; i <= mRows->get_Count(); ++i) {
        InsertRow& row = *mRows->get_ItemAt(i);
        CheckRowWidth(row.get_Count(), n);
        for (std::uint32_t k = 1; k <= row.get_Count(); ++k) row.get_ItemAt(k) = PreparedNode(row.get_ItemAt(k), env);
    }
    mRowsRunAnew.Note(mRows.get());
}

bool Node_Insert_Columns_Source::get_IsAnyBLOB() {
    mAnyBlob = false;
    if (!mTable) return mAnyBlob;
    FindRequired(mFields.get());
    FindTargets(mFields.get());
    std::uint32_t const n = Count(mFields.get(), *mTable);
    for (std::uint32_t k = 1; k <= n && !mAnyBlob; ++k)
        if (I_FieldEx* f = TargetField(mFields.get(), *mTable, k)) mAnyBlob = IsBlobLike(f->get_Type());
    return mAnyBlob;
}

void Node_Insert_Columns_Source::AddSingleRow() {
    InsertRow const* row = mRows && mRows->get_Count() ? mRows->get_ItemAt(1).get() : nullptr;
    if (mAheadRecords.empty()) return AddRow(mFields.get(), row);
    // The records come as StartSingleRows was told.
    if (mAheadAt >= mAheadRecords.size() || mAheadSource->get_RecID() != mAheadRecords[mAheadAt])
        throw xInternalError(0x99000, "MERGE's inserted rows out of order");
    std::size_t const at = mAheadAt++;
    std::size_t const n = Count(mFields.get(), *mTable);
    AddRow(mFields.get(), row, &mAheadValues[at * n]);
    if (mAheadAt == mAheadRecords.size()) {
        mAheadRecords.clear();
        mAheadValues.clear();
    }
}

void Node_Insert_Columns_Source::StartSingleRows(I_TableEx& source, std::vector<RecID> const& records) {
    mAheadRecords.clear();
    mAheadValues.clear();
    mAheadAt = 0;
    mRowsRunAnew.Forget(mRows.get());
    InsertRow const* row = mRows && mRows->get_Count() ? mRows->get_ItemAt(1).get() : nullptr;
    if (!row || records.empty()) return;
    std::vector<I_TableEx const*> const target{mTable};
    std::size_t const n = Count(mFields.get(), *mTable);
    std::vector<bool> ahead(n, false);
    bool any = false;
    for (std::uint32_t k = 1; k <= n && k <= row->get_Count(); ++k)
        any |= ahead[k - 1] = SubqueryReads(row->get_ItemAt(k).get(), target);
    if (!any) return;
    mAheadValues.reserve(records.size() * n);
    for (RecID r : records) {
        source.put_RecID(r);
        for (std::uint32_t k = 1; k <= n; ++k) {
            I_FieldEx* field = TargetField(mFields.get(), *mTable, k);
            GivenValue given;
            if (ahead[k - 1] && field) given.value = NewValueOf(*field, row->get_ItemAt(k).get(), given.null);
            mAheadValues.push_back(std::move(given));
        }
    }
    mAheadSource = &source;
    mAheadRecords = records;
}

std::vector<GivenValue> Node_Insert_Columns_Source::ValuesAhead() const {
    std::vector<GivenValue> given;
    if (!mRowsRunAnew.get_May() || !mRows || mRows->get_Count() < 2) return given;
    std::size_t const n = Count(mFields.get(), *mTable);
    given.reserve(mRows->get_Count() * n);
    for (std::uint32_t i = 1; i <= mRows->get_Count(); ++i) {
        InsertRow const* row = mRows->get_ItemAt(i).get();
        for (std::uint32_t k = 1; k <= n; ++k) {
            GivenValue value;
            I_ENode* node = row && k <= row->get_Count() ? row->get_ItemAt(k).get() : nullptr;
            I_FieldEx* field = TargetField(mFields.get(), *mTable, k);
            if (field && node && !IsDefaultMarker(node) && MayHoldSubquery(node))
                value.value = NewValueOf(*field, node, value.null);
            given.push_back(std::move(value));
        }
    }
    return given;
}

std::uint32_t Node_Insert_Columns_Source::AddRecords(SqlEnvironment& env, Node_Explain* explain) {
    if (mQuery) return AddQueryRows(env, *mQuery, mFields.get(), explain);
    mTable->CheckRecordChangeHead();
    FireStatementTrigger(*mTable, kTriggerInsert, kTriggerBefore);
    // Each run reads the tables as they are now (a trigger's body runs again
    // for each record).
    mRowsRunAnew.Forget(mRows.get());
    std::uint32_t count = 0;
    // One row is judged as it is added, unless a row trigger's body may add
    // rows meanwhile that name it (from BEFORE) or a key the body adds later.
    // Ended before the AFTER statement trigger: a row its body adds would be
    // left for a judgement already made.
    {
        std::optional<StAdditionsJudgedAtEnd> pointers;
        if (mRows && (mRows->get_Count() > 1 || mTable->HasTrigger(kTriggerInsert, kTriggerBefore, true) ||
                      mTable->HasTrigger(kTriggerInsert, kTriggerAfter, true)))
            pointers.emplace(*mTable);
        // The rows' subqueries read the tables as the statement found them,
        // every row's before the first goes in: a row's triggers, or the row
        // itself, change nothing another row's values read.
        std::vector<GivenValue> const given = ValuesAhead();
        std::size_t const n = Count(mFields.get(), *mTable);
        for (std::uint32_t i = 1; mRows && i <= mRows->get_Count(); ++i) {
            AddRow(mFields.get(), mRows->get_ItemAt(i).get(), given.empty() ? nullptr : &given[(i - 1) * n]);
            ++count;
        }
        if (pointers) pointers->Judge();
    }
    FireStatementTrigger(*mTable, kTriggerInsert, kTriggerAfter);
    return count;
}

// ---- every field in order

smart_ptr<I_Node> Node_Insert_Source::Clone() { return smart_ptr<I_Node>(new Node_Insert_Source(*this)); }

void Node_Insert_Source::Dump(I_OStream& stream) {
    print(stream, "Query");
    stream.IndentRight();
    if (mQuery) print(stream, smart_ptr<I_Node>(mQuery.get()));
    DumpRows(stream, mRows.get());
    stream.IndentLeft();
}

// ---- the statement

Node_Insert::Node_Insert(String tableName, smart_ptr<Node_Insert_Action> action)
    : mTableName(std::move(tableName)), mAction(std::move(action)) {}

Node_Insert::Node_Insert(Node_Insert const& other)
    : SqlNode(other), mTableName(other.mTableName), mAction(CopyNode(other.mAction.get())) {}

smart_ptr<I_Node> Node_Insert::Clone() { return smart_ptr<I_Node>(new Node_Insert(*this)); }

void Node_Insert::Dump(I_OStream& stream) {
    print(stream, "Insert_Into_Table");
    stream.IndentRight();
    print(stream, mTableName);
    if (mAction) print(stream, smart_ptr<I_Node>(mAction.get()));
    stream.IndentLeft();
}

void Node_Insert::put_UpsertData(smart_ptr<FieldList> fields, smart_ptr<ExprList> values) {
    if (mAction) mAction->put_UpsertData(std::move(fields), std::move(values));
}

void Node_Insert::PreprocessSql(SqlEnvironment& env) {
    mTable = ResolveTargetOrView(env, mTableName, kTriggerInsert, &mInsteadOf);
    if (!mAction) return;
    mAction->put_Table(mTable);
    mAction->PreprocessSql(env);
    mAction->get_IsAnyBLOB();
}

void Node_Insert::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (!mAction || !mTable) throw xTableError(0x70503, mTableName);
    std::uint32_t const before = env.mAffectedCount;
    StChangeScope scope(mTable->get_DatabaseEx());
    try {
        InsteadOfTarget::StRun run(mInsteadOf.get(), env);
        StStatementChange change(mTable, nullptr, !mAction->get_Upserts());
        // An upsert's update may rewrite other tables by their rules: their
        // statement triggers fire once.
        StCascadedStatementTriggers rules(*mTable, kTriggerInsert);
        // An upsert's update of a clash changes keys as an UPDATE does: the
        // rows naming one under NO ACTION are judged where it ends, when its
        // triggers may have pointed them elsewhere or its insert added the
        // key again.
        std::optional<StStatementKeysWait> keys;
        if (mAction->get_Upserts()) keys.emplace(true);
        mAction->ExecuteSql(env, explain);
        rules.FireAfter();
        // Judges what the triggers' bodies left for the statement's end.
        scope.Keep();
    } catch (...) {
        env.mAffectedCount = before;
        throw;
    }
}

}  // namespace orx::zsql
