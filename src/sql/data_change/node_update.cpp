#include "sql/data_change/node_update.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "expressions/constants/enode_markers.h"
#include "expressions/dump_helpers.h"
#include "expressions/functions/enode_func_case.h"
#include "fields/field_default.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_array.h"
#include "indexes/i_index.h"
#include "links/i_link.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/i_trigger.h"
#include "kernel/objects/assign_to_value.h"
#include "planner/planning/query.h"
#include "sql/data_change/blob_assignment.h"
#include "sql/data_change/column_assignment.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/data_change/instead_of_target.h"
#include "sql/data_change/update_by_formula.h"
#include "sql/data_change/update_by_key.h"
#include "sql/data_change/node_insert.h"
#include "sql/query/copy_node.h"
#include "sql/query/subquery.h"
#include "storage/tables/i_table_storage.h"
#include "tables/changes/cascaded_statement_triggers.h"
#include "tables/changes/statement_change.h"
#include "tables/changes/statement_pointers.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_record.h"
#include "tables/table.h"
#include "tables/changes/change_log.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_array.h"

namespace orx::zsql {

smart_ptr<BitSet> SelectRecords(I_TableEx& table, I_ENode* where, Node_Explain* explain, bool mayHoldSubquery) {
    if (!where) {
        smart_ptr<BitSet> all = table.SelectAllRecords();
        return all ? all : smart_ptr<BitSet>(new BitSet(0));
    }
    // Each run reads the tables as they are now (a trigger's body runs again
    // for each record).
    if (mayHoldSubquery) ForgetSubqueryResults(where);
    smart_ptr<Query> query(new Query(smart_ptr<I_TableEx>(&table), smart_ptr<I_ENode>(where), false));
    smart_ptr<BitSet> found = query->Execute(explain);
    // No set is no matching record.
    return found ? found : smart_ptr<BitSet>(new BitSet(0));
}

namespace {

// A unique key and a primary key that another record holds.
constexpr std::uint32_t kUniqueRefused = 0x23503;
constexpr std::uint32_t kPrimaryKeyRefused = 0x23508;
constexpr std::uint32_t kLinkRefused = 0x81521;

// The positions of the fields among the table's.
BitSet SetPositions(I_TableEx& table, std::vector<I_FieldEx*> const& fields) {
    std::uint16_t const count = table.get_FieldCount();
    BitSet positions(count);
    for (std::uint16_t i = 1; i <= count; ++i)
        if (std::find(fields.begin(), fields.end(), table.get_FieldEx(i)) != fields.end()) positions.Include(i);
    return positions;
}

// Records of a table that refers to itself: a pointer the UPDATE writes
// may name a key a later record takes, and a key RESTRICT holds may be
// named only by records whose pointers it writes (a record naming itself
// too), so those are judged where the statement ends, against the rows it
// leaves (as SQL's immediate foreign keys are), with row triggers too: their
// bodies see the rows written so far, as SQLite's do, and a pointer an
// UPDATE of the table in a body writes waits for the same end, one a row
// it adds names must name a key at once. Not through an INSTEAD OF
// trigger, whose body makes the changes.
class StPointersJudgedAtEnd {
public:
    StPointersJudgedAtEnd(I_TableEx& table, BitSet const& records, std::vector<I_FieldEx*> const& fields,
                          bool insteadOf) {
        if (insteadOf || records.get_IsEmpty() || table.get_LinkCount() == 0) return;
        // The fields' positions only for a table with links: a change by
        // key of a table without any would spend them for nothing.
        BitSet const positions = SetPositions(table, fields);
        if (table.LeaveUpdatesForEnd(&records, &positions)) mTable = &table;
    }
    ~StPointersJudgedAtEnd() {
        if (mTable) mTable->LeaveUpdatesForEnd(nullptr, nullptr);
    }
    StPointersJudgedAtEnd(StPointersJudgedAtEnd const&) = delete;
    StPointersJudgedAtEnd& operator=(StPointersJudgedAtEnd const&) = delete;
    // After the last record: a pointer naming no key refuses the statement.
    // The statement's own end: a statement trigger run after it judges its
    // own changes.
    void Judge() {
        if (!mTable) return;
        mTable->JudgeLeftUpdates();
        std::exchange(mTable, nullptr)->LeaveUpdatesForEnd(nullptr, nullptr);
    }

private:
    I_TableEx* mTable = nullptr;
};

// Whether the statement reads what it writes while it writes: a subquery
// of the values, or the body of a row trigger of the table or of one its
// links' rules write, reads one of those tables or a view (a stored routine
// called there may read any). Each record's values then depend on the
// records written before it, so the records are written in their order,
// one by one; a record put off for a later pass, or one read while keys
// that trade places are out of the indexes, would show a state no such
// order leaves.
bool ReadsWhatItWrites(I_TableEx& table, ExprList const& values) {
    std::vector<I_TableEx*> written{&table};
    for (std::uint16_t i = 1; i <= table.get_LinkCount(); ++i)
        if (smart_ptr<I_Link> const link = table.get_Link(i))
            for (std::uint32_t b = 1; b <= link->get_BranchCount(); ++b)
                if (I_TableEx* t = link->get_Table(b); t && std::find(written.begin(), written.end(), t) == written.end())
                    written.push_back(t);
    std::vector<I_TableEx const*> const read(written.begin(), written.end());
    for (std::uint32_t k = 1; k <= values.get_Count(); ++k)
        if (SubqueryReads(values.get_ItemAt(k).get(), read)) return true;
    for (I_TableEx* t : written)
        for (ETriggerActionTime time : {kTriggerBefore, kTriggerAfter})
            if (I_Trigger* trigger = t->get_Trigger(kTriggerUpdate, time, true))
                if (trigger->ReadsAnyOf(read)) return true;
    return false;
}

// The field's current array with item K (the index's value, from 1) set
// to the value: 0x62510 for an item past the array's items.
smart_ptr<I_Value> ArrayWithItem(I_FieldEx& field, I_ENode& index, I_ENode* value) {
    long long const k = index.llong_val(0);
    auto* items = static_cast<I_FldArray*>(field.QueryInterface(I_FldArray::kIID));
    std::uint32_t const count = items ? items->get_DimSize() : 0;
    if (index.is_null() || k < 1 || static_cast<unsigned long long>(k) > count)
        throw xValueError(0x62510, index.is_null() ? String("NULL") : String(std::to_string(k).c_str()),
                          String(std::to_string(count).c_str()));
    smart_ptr<I_Value> current = field.get_Value();
    smart_ptr<I_Value> whole = current ? current->Clone(true) : nullptr;
    auto* array = whole ? static_cast<I_ValueArray*>(whole->QueryInterface(IID_I_ValueArray)) : nullptr;
    if (!array) throw xFeatureError(0xA000, String("UPDATE of an item of ") << field.get_Name());
    smart_ptr<I_Value> item = array->get_ItemValue(static_cast<std::uint32_t>(k));
    if (!item) throw xValueError(0x62510, String(std::to_string(k).c_str()), String(std::to_string(count).c_str()));
    // A text item grows to take the text; a number must fit the item's type.
    if (item->get_Category() == vcStringType)
        AssignToValue(item.get(), value, 0, true);
    else
        AssignToColumn(*item, *value, field);
    array->put_ItemValue(static_cast<std::uint32_t>(k), *item);
    whole->put_IsNull(false);
    return whole;
}

// The fields a change of one record by the statement reads, when the rest
// of the record can stay unread: the fields set, the fields their values
// read, every field a constraint of the table reads and the fields of its
// compound indexes. Empty when the
// whole record is read: few records, a row trigger (its OLD and NEW show
// every column), a calculated field (worked out again from any), a link
// (its rules read the record their own way), a value found by key or
// reading the record other than through its fields.
FieldArray FieldsInAction(I_TableEx& table, FieldList const& fields, ExprList const& values, RecID records) {
    // Reading a few whole records costs less than sorting out which fields.
    constexpr RecID kFewest = 36;
    if (records <= kFewest || table.get_MethodCount() != 0 || table.get_LinkCount() != 0) return {};
    FieldArray read;
    auto add = [&read](I_FieldEx* f) {
        if (f && std::none_of(read.begin(), read.end(), [f](smart_ptr<I_FieldEx> const& g) { return g.get() == f; }))
            read.emplace_back(f);
    };
    for (std::uint16_t i = 1; i <= table.get_FieldCount(); ++i)
        if (I_FieldEx* f = table.get_FieldEx(i); f && f->get_IsMethod()) return {};
    for (std::uint32_t k = 1; k <= fields.get_Count(); ++k) {
        ENode_Field* node = fields.get_ItemAt(k).get();
        if (!node || !node->get_Field()) return {};
        add(node->get_Field());
        std::optional<std::vector<I_FieldEx*>> const reads =
            FieldsValueReads(table, k <= values.get_Count() ? values.get_ItemAt(k).get() : nullptr);
        if (!reads) return {};
        for (I_FieldEx* f : *reads) add(f);
    }
    auto* constrainable = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID));
    if (!constrainable) return {};
    for (std::uint16_t c = 1; c <= constrainable->get_ConstraintCount(); ++c) {
        smart_ptr<I_Constraint> constraint = constrainable->get_Constraint(c);
        if (!constraint) continue;
        for (std::uint16_t j = 1; j <= constraint->get_FieldCount(); ++j) add(constraint->get_FieldEx(j));
        for (std::uint16_t i = 1; i <= table.get_FieldCount(); ++i)
            if (I_FieldEx* f = table.get_FieldEx(i); f && constraint->get_DependOn(f)) add(f);
    }
    // A compound index takes its new key from the buffer's values.
    for (std::uint32_t i = 1; i <= table.get_CompoundIndexCount(); ++i)
        if (I_Index* index = table.get_CompoundIndex(i))
            for (std::uint32_t j = 1; j <= index->get_FieldCount(); ++j) add(index->get_FieldEx(j));
    return read;
}

}  // namespace

void PutNewValue(I_FieldEx& field, I_ENode* value, I_Value& v, bool& null) {
    if (IsDefaultMarker(value)) {
        smart_ptr<I_Value> d = DefaultOf(field);
        if (d)
            v.Assign(*d);
        else
            v.put_IsNull(true);
        null = !d;
        return;
    }
    AssignToColumn(v, *value, field);
    null = value->is_null();
    if (null) v.put_IsNull(true);
}

smart_ptr<I_Value> NewValueOf(I_FieldEx& field, I_ENode* value, bool& null) {
    smart_ptr<I_Value> current = field.get_Value();
    smart_ptr<I_Value> v = current ? current->Clone(false) : nullptr;
    null = false;
    if (!v) return nullptr;
    if (TakesBytes(field)) {
        // No default: a BLOB's DEFAULT is NULL.
        v = BytesOf(IsDefaultMarker(value) ? nullptr : value);
        null = v->get_IsNull();
        return v;
    }
    PutNewValue(field, value, *v, null);
    return v;
}

void UpdateCurrentRecordAlgorithm(I_TableEx& table, FieldList const& fields, ExprList const& values) {
    if (smart_ptr<I_TableStorage> storage = table.get_Storage(); storage && storage->get_IsReadOnly())
        throw xDBError(0x51503);
    std::uint32_t const n = fields.get_Count();
    if (values.get_Count() < n) throw xCardinalitySQLError(0x55000);
    // Every value from the record as it was: SET a = b, b = a swaps.
    std::vector<smart_ptr<I_Value>> computed(n + 1);
    for (std::uint32_t k = 1; k <= n; ++k) {
        I_FieldEx* field = fields.get_ItemAt(k) ? fields.get_ItemAt(k)->get_Field() : nullptr;
        if (!field) continue;
        if (smart_ptr<I_ENode> index = fields.get_ItemAt(k)->get_ArrayIndex()) {
            computed[k] = ArrayWithItem(*field, *index, values.get_ItemAt(k).get());
            continue;
        }
        bool null = false;
        computed[k] = NewValueOf(*field, values.get_ItemAt(k).get(), null);
        if (null && !field->get_Nullable()) RefuseNull(table, *field);
    }
    for (std::uint32_t k = 1; k <= n; ++k) {
        I_FieldEx* field = fields.get_ItemAt(k) ? fields.get_ItemAt(k)->get_Field() : nullptr;
        if (!field || !computed[k]) continue;
        if (TakesBytes(*field))
            WriteBytes(*field, *computed[k]);
        else
            field->put_Value(*computed[k]);
    }
    table.UpdateRecord_WithOut_OnEachStatement_Triggers_ex(0);
}

Node_Update::Node_Update(String tableName, smart_ptr<FieldList> fields, smart_ptr<ExprList> values,
                         smart_ptr<I_ENode> where)
    : mTableName(std::move(tableName)), mFields(std::move(fields)), mValues(std::move(values)), mWhere(std::move(where)) {}

Node_Update::Node_Update(Node_Update const& other)
    : SqlNode(other),
      mTableName(other.mTableName),
      mFields(CopyNodeList(other.mFields.get())),
      mValues(CopyExprs(other.mValues.get())),
      mWhere(CopyChild(other.mWhere.get())) {}

Node_Update::~Node_Update() = default;

smart_ptr<I_Node> Node_Update::Clone() { return smart_ptr<I_Node>(new Node_Update(*this)); }

void Node_Update::Dump(I_OStream& stream) {
    print(stream, "Update");
    stream.IndentRight();
    print(stream, mTableName);
    for (std::uint32_t k = 1; mFields && k <= mFields->get_Count(); ++k) {
        print(stream, "=");
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mFields->get_ItemAt(k).get()));
        print(stream, Shown(mValues && k <= mValues->get_Count() ? mValues->get_ItemAt(k).get() : nullptr));
        stream.IndentLeft();
    }
    stream.IndentRight();
    print(stream, Shown(mWhere.get()));
    stream.IndentLeft();
    stream.IndentLeft();
}

void Node_Update::PreprocessSql(SqlEnvironment& env) {
    mTable = ResolveTargetOrView(env, mTableName, kTriggerUpdate, &mInsteadOf);
    // A view's material table is in the environment's tables already.
    if (!mInsteadOf) AddTargetReference(env, mTable);
    mHasNonConstant = mHasBlob = mHasArrayElement = false;
    if (!mFields || !mValues) throw xCardinalitySQLError(0x55000);
    smart_ptr<FieldPlainList> bound = Preprocess_ArrayOfFieldDesc(&env, mFields, mTable);
    for (std::uint32_t k = 1; bound && k <= bound->get_Count(); ++k) {
        I_FieldEx* f = bound->get_ItemAt(k).get();
        if (!f) continue;
        if (f->get_IsMethod()) throw xFieldError(0x80504, f->get_Name());
        if (f->get_Type() >= kTypeBLOB && f->get_Type() <= 27) mHasBlob = true;
    }
    // f[i] = v sets one item of an array field.
    for (std::uint32_t k = 1; k <= mFields->get_Count(); ++k) {
        ENode_Field* target = mFields->get_ItemAt(k).get();
        if (!target || !target->get_ArrayIndex()) continue;
        I_FieldEx* f = target->get_Field();
        if (!f || f->get_Type() != kTypeArray)
            throw xFeatureError(0xA000, String("An item of ") << (f ? f->get_Name() : target->get_Name()) << ", no array");
        mHasArrayElement = true;
    }
    if (mWhere) {
        if (mWhere->get_IsAggregative()) throw xSyntaxOrAccessSQLError(0x42510);
        mWhere = PreparedNode(mWhere, env);
    }
    mWhereMayHoldSubquery = MayHoldSubquery(mWhere.get());
    if (mValues->get_Count() < mFields->get_Count()) throw xCardinalitySQLError(0x55000);
    mByKey.clear();
    // A row trigger could change the subquery's table between records.
    bool const rowTriggers = mTable->get_Trigger(kTriggerUpdate, kTriggerBefore, true) ||
                             mTable->get_Trigger(kTriggerUpdate, kTriggerAfter, true);
    for (std::uint32_t k = 1; k <= mFields->get_Count(); ++k) {
        if (!mInsteadOf && !rowTriggers)
            if (std::unique_ptr<UpdateByKey> byKey = UpdateByKey::Recognise(env, *mTable, mValues->get_ItemAt(k).get())) {
                mByKey.emplace_back(k, std::move(byKey));
                mHasNonConstant = true;
                continue;
            }
        smart_ptr<I_ENode> v = PreparedNode(mValues->get_ItemAt(k), env);
        mValues->get_ItemAt(k) = v;
        if (v && !v->is_const() && !IsDefaultMarker(v.get())) mHasNonConstant = true;
    }
    mCallsRoutine = env.get_CallsRoutine();
    mValuesRunAnew.Note(mValues.get());
    mFormula.reset();
    if (mFields->get_Count() == 1 && !mInsteadOf && mByKey.empty() && !mHasBlob && !mHasArrayElement &&
        mFields->get_ItemAt(1) && mFields->get_ItemAt(1)->get_Field() && mValues->get_ItemAt(1))
        mFormula = FormulaReadsOf(*mTable, *mValues->get_ItemAt(1));
}

std::uint32_t Node_Update::ExecuteTable(Node_Explain* explain) {
    I_TableEx& table = *mTable;
    smart_ptr<BitSet> records = mSearch.Select(table, mWhere.get(), explain, mWhereMayHoldSubquery);
    std::uint32_t const n = mFields->get_Count();
    std::vector<I_FieldEx*> set;
    for (std::uint32_t k = 1; k <= n; ++k) set.push_back(mFields->get_ItemAt(k) ? mFields->get_ItemAt(k)->get_Field() : nullptr);
    StStatementChange change(&table, &set);
    // The statement triggers of the tables the rules rewrite fire once,
    // before this table's AFTER statement trigger.
    StCascadedStatementTriggers rules(table, kTriggerUpdate);
    // A row trigger reads the whole new row of each record: the bulk way
    // keeps only the values set.
    bool const rowTriggers = table.get_Trigger(kTriggerUpdate, kTriggerBefore, true) ||
                             table.get_Trigger(kTriggerUpdate, kTriggerAfter, true);
    if (get_IsBulk() && !rowTriggers) {
        // Each value once; the table checks every record before it writes.
        for (std::uint16_t i = 1, count = table.get_FieldCount(); i <= count; ++i)
            if (I_FieldEx* f = table.get_FieldEx(i)) f->put_IsDirty(false);
        // No record changed, no value is refused.
        bool const any = records->get_Count() != 0;
        for (std::uint32_t k = 1; k <= n; ++k) {
            I_FieldEx* field = mFields->get_ItemAt(k)->get_Field();
            if (!field) continue;
            bool null = false;
            smart_ptr<I_Value> v = any ? NewValueOf(*field, mValues->get_ItemAt(k).get(), null) : nullptr;
            if (null && !field->get_Nullable()) RefuseNull(table, *field);
            if (v) field->put_Value(*v);
            field->put_IsDirty(true);
        }
        RecID const count = records->get_Count();
        StPointersJudgedAtEnd pointers(table, *records, set, false);
        table.UpdateAllRecords(smart_ptr<Set>(records.get()));
        pointers.Judge();
        return count;
    }
    FireStatementTrigger(table, kTriggerUpdate, kTriggerBefore);
    mValuesRunAnew.Forget(mValues.get());
    // One field computed from plain fields of the record goes a field at a
    // time: only the fields the value reads are read, only the field set
    // is written.
    if (n == 1 && mFormula && !mCallsRoutine && !rowTriggers && set.front() && mValues->get_ItemAt(1))
        if (std::optional<RecID> const done =
                UpdateByFormula(table, *records, *set.front(), *mValues->get_ItemAt(1), *mFormula)) {
            FireStatementTrigger(table, kTriggerUpdate, kTriggerAfter);
            return *done;
        }
    // The values found by key stand in a list of this run's own.
    smart_ptr<ExprList> values = mValues;
    if (!mByKey.empty()) {
        values = smart_ptr<ExprList>(new ExprList(mValues->get_Count(), kOwnItems));
        for (std::uint32_t k = 1; k <= mValues->get_Count(); ++k) values->AddItem(mValues->get_ItemAt(k));
        for (auto const& entry : mByKey) entry.second->Load();
    }
    std::uint32_t count = 0;
    // The statement's keys are judged by where it ends: a record whose new
    // key is still another's, held by a record the statement has not
    // updated yet, waits for a later pass. A pass that updates none of the
    // waiting records leaves a repeat, and the statement is refused whole.
    // A row trigger has run when the key refuses the record: each try of
    // such a table's record is a scope of its own, whose undo takes back
    // what the trigger did, so that it runs once for the record's update.
    // A statement that reads what it writes waits for nothing: its records
    // go in their order, and the first key another holds refuses it.
    std::vector<RecID> waiting;
    auto* const own = dynamic_cast<Table*>(&table);
    FieldArray const read = !own || rowTriggers || !mByKey.empty()
                                ? FieldArray()
                                : FieldsInAction(table, *mFields, *mValues, records->get_Count());
    if (!read.empty())
        // A field left unread keeps its buffer: no mark of an earlier change
        // may make it look changed.
        for (std::uint16_t i = 1, count = table.get_FieldCount(); i <= count; ++i)
            if (I_FieldEx* f = table.get_FieldEx(i)) f->put_IsDirty(false);
    RecID last = 0;
    // Known at the first record a key refuses.
    std::optional<bool> readsWritten;
    auto waits = [&] {
        if (!readsWritten) readsWritten = mCallsRoutine || ReadsWhatItWrites(table, *values);
        return !*readsWritten;
    };
    auto update = [&](RecID r, bool mayWait) {
        if (!(read.empty() ? table.put_RecID(r) : own->put_RecID_ex(r, &read))) return;
        last = r;
        for (auto const& entry : mByKey) values->get_ItemAt(entry.first) = entry.second->ValueForCurrentRecord();
        try {
            StChangeScope attempt(mayWait && rowTriggers ? table.get_DatabaseEx() : nullptr);
            UpdateCurrentRecordAlgorithm(table, *mFields, *values);
            attempt.Keep();
        } catch (xConstraintError const& e) {
            if (!mayWait || (e.get_ErrorCode() != kUniqueRefused && e.get_ErrorCode() != kPrimaryKeyRefused)) throw;
            if (!waits()) throw;
            waiting.push_back(r);
            return;
        } catch (xLinkError const& e) {
            // A key the record names may be one a later record of the
            // statement takes.
            if (!mayWait || e.get_ErrorCode() != kLinkRefused || !waits()) throw;
            waiting.push_back(r);
            return;
        }
        ++count;
    };
    StPointersJudgedAtEnd pointers(table, *records, set, mInsteadOf != nullptr);
    // A default an ON UPDATE SET DEFAULT writes may name a key a later
    // record takes, or one a row trigger adds, before the statement ends.
    StDefaultsJudgedAtEnd const defaults(own, true);
    records->ForEach([&](RecID r) { update(r, true); });
    // Each pass walks the waiting records the other way: a chain of keys
    // that each move onto the next (SET a = a + 1) goes in one pass back.
    while (!waiting.empty()) {
        std::vector<RecID> pass;
        pass.swap(waiting);
        std::uint32_t const before = count;
        for (auto r = pass.rbegin(); r != pass.rend(); ++r) update(*r, true);
        if (count != before) continue;
        // No order of single writes takes what is left: each new key is held
        // by another waiting record, keys that trade places (a cycle), or by
        // a record the statement leaves with it (a repeat). The waiting
        // records leave the indexes of the fields set and are updated
        // together, each new key judged against the others' new keys: the
        // statement's end. A link's update rule then moves the records
        // linked to each record with it (those its key named when the
        // statement began), not those of the key it takes.
        if (!table.TakeOutOfIndexes(waiting, SetPositions(table, set))) {
            update(waiting.front(), false);
            continue;
        }
        pass.clear();
        pass.swap(waiting);
        try {
            for (RecID r : pass) update(r, false);
        } catch (...) {
            table.PutBackIntoIndexes(false);
            throw;
        }
        table.PutBackIntoIndexes(true);
    }
    pointers.Judge();
    defaults.Judge();
    // The buffer shows the last record whole again, as a whole read leaves it.
    if (!read.empty() && last != 0) table.put_RecID(last);
    FireStatementTrigger(table, kTriggerUpdate, kTriggerAfter);
    return count;
}

void Node_Update::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (!mTable) throw xTableError(0x70503, mTableName);
    StExplainStep step(explain);
    CheckRight(env, kPrivilegeUpdate, "UPDATE");
    std::uint32_t count = 0;
    {
        StChangeScope scope(mTable->get_DatabaseEx());
        InsteadOfTarget::StRun run(mInsteadOf.get(), env);
        // The rows naming a key it changes under NO ACTION are judged where
        // it ends: its triggers and cascades may point them elsewhere.
        StStatementKeysWait keys;
        count = ExecuteTable(explain);
        scope.Keep();
    }
    env.mAffectedCount = count;
    step.End("Update", env.mAffectedCount);
}

}  // namespace orx::zsql
