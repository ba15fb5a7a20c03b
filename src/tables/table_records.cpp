// Table: adding, updating and deleting one record. Each change exists in
// layers, so that a caller can enter below the statement triggers (a
// statement that changes many records fires those itself) or below all
// triggers; the layers call each other through the table's own virtual
// operations. The order of the steps is fixed: the head checks (database
// open, encryption key, storage writable), the statement triggers, the row
// triggers, the constraint and link checks, the link rules, the storage,
// the calculated fields, the record locks, the indexes, the key-value pairs
// and the last inserted RecID. Every check comes before the first change;
// what the rules and triggers write elsewhere comes later, so the host's
// own change (the public operations, the single-field update) runs in a
// scope of the change log: refused part way, it leaves every table as it was.
#include <algorithm>
#include <optional>
#include <vector>

#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_key_value_ex.h"
#include "kernel/objects/i_trigger.h"
#include "tables/changes/cascaded_statement_triggers.h"
#include "tables/changes/deletion_plan.h"
#include "tables/changes/going_records.h"
#include "tables/record_values.h"
#include "tables/index_upkeep/schema_storable_index.h"
#include "tables/changes/change_log.h"
#include "tables/table.h"
#include "tables/table_hooks.h"
#include "tables/trigger_row.h"

namespace orx {

// ---- the steps the layers share ------------------------------------------------------

void Table::CheckRecordChangeHead() const {
    mGone.Check();
    if (mDatabase && !mDatabase->get_IsOpen()) throw xOSFileError(0x59505, mDatabase->get_DatabaseName());
    if (!mStorage || !mRecord || !mStorage->get_IsOpen())
        throw xOSFileError(0x59505, mDatabase ? mDatabase->get_DatabaseName() : String());
    CheckEncryptionKey_();
    if (mStorage->get_IsReadOnly()) throw xDBError(0x51503);
    // A read-only transaction refuses before anything changes: a change
    // refused by the journal half-way would leave its first steps behind.
    if (mDatabase && !get_IsTemporary() && mStorage->get_StorageType() != kStorage_RAM)
        mDatabase->CheckChangeAllowed();
}

bool Table::HasTrigger(std::uint16_t eventBit, std::uint32_t time, bool forEachRow) const {
    int slot = TriggerSlot(eventBit, time, forEachRow);
    return slot >= 0 && mTriggers[static_cast<std::size_t>(slot)] != nullptr;
}

bool Table::HasTriggerOf(std::uint16_t eventBit) const {
    return HasTrigger(eventBit, kTriggerBefore, false) || HasTrigger(eventBit, kTriggerAfter, false) ||
           HasTrigger(eventBit, kTriggerBefore, true) || HasTrigger(eventBit, kTriggerAfter, true);
}

void Table::FireTrigger(std::uint16_t eventBit, std::uint32_t time, bool forEachRow, RecID id) {
    int slot = TriggerSlot(eventBit, time, forEachRow);
    if (slot < 0) return;
    I_Trigger* trigger = mTriggers[static_cast<std::size_t>(slot)];
    if (!trigger) return;
    // A row trigger that runs before the change shares the record buffer the
    // change then stores: a body that moves the buffer to another record of
    // this table (reading or changing it) would store that record's values.
    // The change is refused instead, whole.
    bool const guarded = forEachRow && time == kTriggerBefore && mRecord;
    RecID const current = guarded ? mRecord->get_RecID() : 0;
    String const name = guarded ? trigger->get_Name() : String();
    {
        // NEW of a row trigger fired after the change reads the row it
        // left and OLD the row as it was, whatever the body moves or
        // changes of the table.
        std::optional<StTriggerRow> row;
        if (forEachRow) row.emplace(*this, time == kTriggerAfter, eventBit != kTriggerInsert, trigger);
        trigger->Execute(id);
    }
    if (guarded && mRecord && mRecord->get_RecID() != current)
        throw xTableError(0x70508, get_Name(), String("trigger ") << name);
}

void Table::ReadOldRowForTriggers(RecID id) {
    // OLD in a row trigger reads the previous values: all of the record as
    // stored, also of the fields the change leaves alone.
    if (!HasTrigger(kTriggerUpdate, kTriggerBefore, true) && !HasTrigger(kTriggerUpdate, kTriggerAfter, true)) return;
    for (std::uint16_t i = 1, n = get_FieldCount(); i <= n; ++i)
        if (I_FieldEx* f = PublicField(i); f && !f->get_IsMethod()) f->ReadPrevValue(id);
}

void Table::ReEvaluateAllMethods(RecID id) {
    for (auto const& m : mMethods) m->ReadValue(id);
}

void Table::ReEvaluateMethods(RecID id, BitSet const* changed) {
    if (mMethods.empty() || !changed) return;
    if (changed->get_Count() >= mMethods.size()) {
        ReEvaluateAllMethods(id);
        return;
    }
    changed->ForEach([&](RecID i) {
        I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i));
        if (f && f->get_IsMethod()) f->ReadValue(id);
    });
}

void Table::DeleteKeyValuePairsOf(RecID id) {
    // The keys of a table's store begin with the RecID of a record.
    for (auto const& store : mKeyValues) {
        if (store->get_Kind() != kKeyValue_ForTable) continue;
        if (auto* pairs = static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)))
            pairs->DeleteLike(String() << static_cast<unsigned int>(id));
    }
}

void Table::NoteBeforeChange(RecID id, BitSet const* fields) {
    if (ChangeLog* log = OpenChangeLogOf(*this)) log->NoteBefore(*this, id, fields);
}

// ---- adding ------------------------------------------------------------------------------

RecID Table::AddRecord() {
    StDatabaseSerial serial(mSerial);
    CheckRecordChangeHead();
    // Only a trigger writes beyond the record an add checks first; the
    // adds of a query's own tables, which have none, open no scope.
    std::optional<StChangeScope> scope;
    if (HasTriggerOf(kTriggerInsert)) scope.emplace(mDatabase, StChangeScope::kHostChange);
    FireTrigger(kTriggerInsert, kTriggerBefore, false, 0);
    RecID r = AddRecord_WithOut_OnEachStatement_Triggers_ex();
    FireTrigger(kTriggerInsert, kTriggerAfter, false, 0);
    if (scope) scope->Keep();
    Count(0);
    return r;
}

RecID Table::AddRecord_WithOut_OnEachStatement_Triggers_ex() {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (!mStorage || !mRecord) throw xOSFileError(0x59505, mDatabase ? mDatabase->get_DatabaseName() : get_Name());
    if (mStorage->get_IsReadOnly()) throw xDBError(0x51503);
    FireTrigger(kTriggerInsert, kTriggerBefore, true, 0);
    RecID r = AddRecord_WithOut_Triggers_ex();
    FireTrigger(kTriggerInsert, kTriggerAfter, true, r);
    return r;
}

RecID Table::AddRecord_WithOut_Triggers_ex() {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    // A refusal comes before anything is allocated.
    Check_OnAddRecord();
    RecID r = 0;
    {
        StHeldCounts counts(*mStorage);
        r = mStorage->AllocateFreeRecord();
        // The storage counts the record before its cells are written, so
        // that the fields' files take it.
        mStorage->OnAddRecord(r);
        // Told before its cells are written, so that their writes keep no
        // image of a record that was not there (a failed write leaves a
        // RecID free, which its undo skips).
        if (ChangeLog* log = OpenChangeLogOf(*this)) log->NoteAdded(*this, r);
        mRecord->put_RecID(r);
        mCursorMoved = true;
        try {
            StTableWritesCells own;
            StRecordCounted counted(this, r);
            mRecord->WriteRecord();
        } catch (...) {
            mStorage->OnDeleteRecord(r);
            mRecord->put_RecID(0);
            throw;
        }
    }
    if (!mMethods.empty() && mIndexChanges) ReEvaluateAllMethods(r);
    if (HasCurrentLockFile()) mLocker.OnAddRecord(r);
    AddRecordToIndex(r, nullptr);
    RebuildDamagedCompoundIndexes();
    KeepWaitingAddition(r);
    SetCurrentClientData();
    mCurrentClient->mRecID = r;
    if (mDatabase) mDatabase->put_LastInserted_RecID(r);
    return r;
}

// ---- updating ------------------------------------------------------------------------------

void Table::UpdateRecord(RecID id) {
    StDatabaseSerial serial(mSerial);
    CheckRecordChangeHead();
    StChangeScope scope(mDatabase, StChangeScope::kHostChange);
    // The statement triggers of the tables the rules rewrite fire once.
    StCascadedStatementTriggers rules(*this, kTriggerUpdate);
    FireTrigger(kTriggerUpdate, kTriggerBefore, false, 0);
    UpdateRecord_WithOut_OnEachStatement_Triggers_ex(id);
    rules.FireAfter();
    FireTrigger(kTriggerUpdate, kTriggerAfter, false, 0);
    scope.Keep();
    Count(12);
}

void Table::CheckConstraintsAndUpdateLinkedRecords_RowByRow_(BitSet const* changed, BitSet const* deps, RecID id,
                                                              BitSet const* written) {
    if (deps) Check_OnUpdateRecord(id, deps, changed);
    // Every rule is asked before the first of them changes a record.
    CheckUpdateRules(id);
    ApplyUpdateRules(id, deps, written);
}

void Table::RestoreIndexesAfterFailedWrite(RecID id, BitSet const& changed) {
    // The indexes follow what was stored after all.
    changed.ForEach([&](RecID i) {
        I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i));
        if (!f) return;
        f->ReadValue(id);
        f->put_IsDirty(false);
    });
    AddRecordToIndex(id, &changed);
    RebuildDamagedCompoundIndexes();
}

void Table::UpdateRecord_WithOut_OnEachStatement_Triggers_ex(RecID id) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (!mStorage || !mRecord) return;
    if (id == 0) id = get_RecID();
    CheckRecordToChange(id);
    ReadOldRowForTriggers(id);
    FireTrigger(kTriggerUpdate, kTriggerBefore, true, id);
    // The buffer's values belong to the current record: for another record
    // every dirty field counts as changed; for the current one a field is
    // changed when its value differs from the stored one.
    bool current = id == get_RecID();
    smart_ptr<BitSet> changed = GetDirtyFields(*this, !current, current ? id : 0);
    if (!changed) {
        // A record out of some indexes goes back into them with its update.
        if (LeavesApart(id)) {
            AddRecordToIndex(id, mApartFields.get());
            RebuildDamagedCompoundIndexes();
        }
        // An update that changes no value is still an update of the record.
        FireTrigger(kTriggerUpdate, kTriggerAfter, true, id);
        return;
    }
    // Only the fields written here are kept for an undo; what the rules
    // below change elsewhere is kept where they change it.
    NoteBeforeChange(id, changed.get());
    smart_ptr<BitSet> deps = get_DependentConstraints(changed.get());
    CheckConstraintsAndUpdateLinkedRecords_RowByRow_(changed.get(), deps.get(), id, changed.get());
    // An upsert's clash writes a pointer that may name a later row's key.
    KeepWaitingAddition(id);
    // The index entries under the stored values go first. For the current
    // record, the fields opened for update had their stored values read
    // just now to tell what changed; only a constraint or a link rule run
    // since could have changed the record under them.
    bool storedRead = current && !deps && mLinks.empty();
    changed->ForEach([&](RecID i) {
        I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i));
        if (!f || f->get_IsMethod()) return;
        if (storedRead && f->get_ValueMode() == kValueAccessUpdate) return;
        f->ReadPrevValue(id);
    });
    // A record out of some indexes goes back into them with this update:
    // it is in none of them under its old values. (Refused before here, it
    // stays out, for PutBackIntoIndexes.)
    bool const apart = LeavesApart(id);
    smart_ptr<BitSet> indexed = changed;
    if (apart) {
        smart_ptr<BitSet> rest(new BitSet(*changed));
        rest->Difference(*mApartFields);
        DeleteRecordFromIndex(id, rest.get(), true);
        indexed = smart_ptr<BitSet>(new BitSet(*changed));
        indexed->Union(*mApartFields);
    } else {
        DeleteRecordFromIndex(id, changed.get(), true);
    }
    try {
        StTableWritesCells own;
        WriteValues(id, *this, *changed);
    } catch (...) {
        RestoreIndexesAfterFailedWrite(id, *indexed);
        throw;
    }
    ReEvaluateMethods(id, changed.get());
    AddRecordToIndex(id, indexed.get());
    ForgetKeysMadeWay();
    RebuildDamagedCompoundIndexes();
    FireTrigger(kTriggerUpdate, kTriggerAfter, true, id);
}

bool Table::LeavesApart(RecID id) {
    auto at = std::find(mApart.begin(), mApart.end(), id);
    if (at == mApart.end()) return false;
    mApart.erase(at);
    return true;
}

bool Table::TakeOutOfIndexes(std::vector<RecID> const& ids, BitSet const& fields) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    // The log's undo is what puts such records back when the statement is
    // refused: without a scope there is none.
    if (!mStorage || !mRecord || !OpenChangeLogOf(*this) || !mApart.empty() || mApartAwaitsUndo) return false;
    // A link's update rule reaches the records linked to each under the
    // key it holds now: each key taken meanwhile names another's.
    for (std::size_t i = 0; i < mLinks.size(); ++i)
        if (!mLinks[i]->PinLinkedForUpdate(this, ids, fields)) {
            for (std::size_t j = 0; j <= i; ++j) mLinks[j]->UnpinLinkedForUpdate();
            return false;
        }
    mApartFields = smart_ptr<BitSet>(new BitSet(fields));
    for (RecID id : ids) {
        if (!put_RecID(id)) continue;
        NoteBeforeChange(id, &fields);
        DeleteRecordFromIndex(id, &fields, false);
        mApart.push_back(id);
    }
    RebuildDamagedCompoundIndexes();
    return true;
}

void Table::PutBackIntoIndexes(bool judge) {
    StDatabaseSerial serial(mSerial);
    if (judge) {
        std::vector<RecID> left;
        left.swap(mApart);
        for (RecID id : left) {
            if (!put_RecID(id)) continue;
            AddRecordToIndex(id, mApartFields.get());
        }
        RebuildDamagedCompoundIndexes();
        mApartFields = nullptr;
    } else {
        // A record left out may hold the key of one updated since: back in
        // the index, the key would stand there twice. The statement's undo,
        // which comes next, writes both back and indexes them so.
        mApartAwaitsUndo = true;
    }
    // The links let their pins go whatever the judgement finds.
    struct StUnpin {
        std::vector<smart_ptr<I_Link>> const& links;
        ~StUnpin() {
            for (auto const& link : links) link->UnpinLinkedForUpdate();
        }
    } unpin{mLinks};
    // Every key is back: the pointers left for the end name keys or not.
    RecID const current = get_RecID();
    if (judge) {
        for (auto const& link : mLinks) link->JudgeLeftPointers();
        if (current != 0 && current != get_RecID()) put_RecID(current);
    }
}

void Table::UpdateRecord_SingleField_WithOut_OnEachStatement_Triggers_ex(I_FieldEx* field, bool skipConstraints,
                                                                         bool skipMethods, bool skipIndexes) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (!field || !mStorage || !mRecord) return;
    RecID id = get_RecID();
    CheckRecordToChange(id);
    // The host's way to write one field: a change of its own (see above).
    StChangeScope scope(mDatabase, StChangeScope::kHostChange);
    {
        // This way writes the one field.
        BitSet written(get_FieldCount());
        for (std::uint16_t i = 1; i <= get_FieldCount(); ++i)
            if (get_FieldEx(i) == field) written.Include(i);
        NoteBeforeChange(id, &written);
    }
    ReadOldRowForTriggers(id);
    FireTrigger(kTriggerUpdate, kTriggerBefore, true, id);
    // Only the one field is written: another the buffer holds a new value
    // of is no change here, for the checks, the rules and the indexes
    // alike (its index would else move to a value its cell never took),
    // and keeps its mark for a later write.
    struct StOthersAside {
        std::vector<I_FieldEx*> fields;
        ~StOthersAside() {
            for (I_FieldEx* f : fields) f->put_IsDirty(true);
        }
    } aside;
    for (std::uint16_t i = 1; i <= get_FieldCount(); ++i)
        if (I_FieldEx* f = get_FieldEx(i); f && f != field && f->get_IsDirty()) {
            f->put_IsDirty(false);
            aside.fields.push_back(f);
        }
    smart_ptr<BitSet> changed;
    if (!skipConstraints || !skipMethods || !skipIndexes) changed = GetDirtyFields(*this, false, id);
    bool indexes = !skipIndexes && changed;
    // Each link's rule runs once, while the record gives up the keys whose
    // index entries move once they end.
    BitSet const* written = indexes ? changed.get() : nullptr;
    if (!skipConstraints && changed) {
        smart_ptr<BitSet> deps = get_DependentConstraints(changed.get());
        CheckConstraintsAndUpdateLinkedRecords_RowByRow_(changed.get(), deps.get(), id, written);
    } else {
        CheckUpdateRules(id);
        ApplyUpdateRules(id, nullptr, written);
    }
    if (indexes) {
        changed->ForEach([&](RecID i) {
            I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i));
            if (f && !f->get_IsMethod()) f->ReadPrevValue(id);
        });
        DeleteRecordFromIndex(id, changed.get(), true);
    }
    try {
        StTableWritesCells own;
        field->WriteValue(id);
    } catch (...) {
        if (indexes) RestoreIndexesAfterFailedWrite(id, *changed);
        throw;
    }
    field->put_IsDirty(false);
    if (!skipMethods && changed) ReEvaluateMethods(id, changed.get());
    if (indexes) {
        AddRecordToIndex(id, changed.get());
        RebuildDamagedCompoundIndexes();
    }
    FireTrigger(kTriggerUpdate, kTriggerAfter, true, id);
    scope.Keep();
}

// ---- deleting ------------------------------------------------------------------------------

void Table::DeleteRecord(RecID id) { DeleteRecordFiring(id, false); }

void Table::DeleteCascadedRecord(RecID id) { DeleteRecordFiring(id, true); }

void Table::DeleteRecordFiring(RecID id, bool cascaded) {
    StDatabaseSerial serial(mSerial);
    CheckRecordChangeHead();
    // The row triggers read the old values of the record that goes; 0 is
    // the current record, found before the values are read.
    RecID target = id ? id : get_RecID();
    // Rows that name each other under CASCADE: the record that began the
    // chain is going already.
    if (target && get_IsGoing(target)) return;
    if ((HasTrigger(kTriggerDelete, kTriggerBefore, true) || HasTrigger(kTriggerDelete, kTriggerAfter, true)) &&
        target && get_RecordExists(target)) {
        put_RecID(target);
        mRecord->ReadRecord_Into_PrevValues(nullptr);
    }
    // A cascade's record: the deletion that began the cascade fires this
    // table's statement triggers, once.
    if (cascaded && StCascadedStatementTriggers::TakesStatementTriggersOf(*this, kTriggerDelete)) {
        DeleteRecord_(id);
    } else {
        // A cascade's record is the change of the deletion that began it.
        std::optional<StChangeScope> scope;
        if (!cascaded) scope.emplace(mDatabase, StChangeScope::kHostChange);
        StCascadedStatementTriggers cascades(*this, kTriggerDelete);
        FireTrigger(kTriggerDelete, kTriggerBefore, false, 0);
        DeleteRecord_(id);
        cascades.FireAfter();
        FireTrigger(kTriggerDelete, kTriggerAfter, false, 0);
        if (scope) scope->Keep();
    }
    Count(3);
}

bool Table::get_IsGoing(RecID id) const { return StGoingRecord::get_IsGoing(*this, id); }

void Table::CheckRecordToChange(RecID id) const {
    if (id == 0 || !get_RecordExists(id)) throw xTableError(0x70504, String() << static_cast<unsigned int>(id), mName);
}

DefaultsToJudge Table::CheckDeletion(BitSet const& records, bool whole, bool outermost) {
    if (outermost && !mLinks.empty()) return DeletionPlan::Check(*this, records, whole);
    Check_OnDeleteAllRecords(records);
    return {};
}

RecID Table::DeleteRecord_(RecID id) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (!mStorage || !mRecord) return 0;
    if (id == 0) id = get_RecID();
    CheckRecordToChange(id);
    FireTrigger(kTriggerDelete, kTriggerBefore, true, id);
    RecID next = 0;
    DefaultsToJudge defaults;
    {
        StDeletion deletion;
        // A refusal comes before anything is deleted, also in the records
        // the cascades would reach.
        if (deletion.get_IsOutermost() && !mLinks.empty())
            defaults = DeletionPlan::Check(*this, id);
        else
            Check_OnDeleteRecord(id);
        next = DoDeleteRecord(id);
    }
    FireTrigger(kTriggerDelete, kTriggerAfter, true, next);
    defaults.Judge();
    mCursorMoved = true;
    mRecord->put_RecID(next);
    if (next) ReadRecord(nullptr);
    return next;
}

RecID Table::DoDeleteRecord(RecID id) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    put_RecID(id);
    NoteBeforeChange(id);
    // A RecID that holds no record reaches no rule: its cells are stale.
    if (!get_RecordExists(id)) {
        DeleteKeyValuePairsOf(id);
        return 0;
    }
    // The record stays going until it has left its indexes: a unique one
    // may hold its key for a row a cascade's trigger added meanwhile.
    std::optional<StGoingRecord> going;
    if (!mLinks.empty()) {
        going.emplace(*this, id);
        DeleteLinkedRecords(id);
        // What the rules ran may have deleted the record whole meanwhile (a
        // trigger's body): nothing of it is left to go.
        if (!get_RecordExists(id)) return 0;
        // A rule may have changed the record itself (a record that points
        // to itself): its index entries go under the values it holds now.
        put_RecID(id);
        // A cascade through this table read the records it took into the
        // old values: the row triggers of this one read its own again.
        if (HasTrigger(kTriggerDelete, kTriggerBefore, true) || HasTrigger(kTriggerDelete, kTriggerAfter, true))
            mRecord->ReadRecord_Into_PrevValues(nullptr);
    }
    DeleteRecordFromIndex(id, nullptr, false);
    going.reset();
    ForgetKeysMadeWay();
    RecID next = mStorage->OnDeleteRecord(id);
    if (HasCurrentLockFile()) mLocker.OnDeleteRecord(get_PhysicalRecordCount());
    RebuildDamagedCompoundIndexes();
    mCursorMoved = true;
    DeleteKeyValuePairsOf(id);
    return next;
}

RecID Table::DoDeleteRecordFast(RecID id) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    // No rule reads the record that goes this way: it is not read into the
    // buffer (its fields' own delete steps read what they free).
    static FieldArray const kNoField;
    put_RecID_ex(id, &kNoField);
    NoteBeforeChange(id);
    RecID next = get_RecordExists(id) ? mStorage->OnDeleteRecord(id) : 0;
    if (HasCurrentLockFile()) mLocker.OnDeleteRecord(get_PhysicalRecordCount());
    mCursorMoved = true;
    return next;
}

// ---- the last RecID each client added ------------------------------------------------------

void Table::SetCurrentClientData() {
    std::uintptr_t key = GetClientContext()->mClientKey;
    if (key == 0 || key == mLastClientKey) return;
    mLastClientKey = key;
    auto it = mClients.find(key);
    if (it != mClients.end()) {
        mCurrentClient = it->second;
        return;
    }
    mCurrentClient = new REC_ID_Value;
    mClients.emplace(key, mCurrentClient);
}

RecID Table::get_LastInserted_RecID() {
    StDatabaseSerial serial(mSerial);
    SetCurrentClientData();
    return mCurrentClient->mRecID;
}

void Table::OnClientDestroy(std::uintptr_t clientKey) {
    StDatabaseSerial serial(mSerial);
    mClients.erase(clientKey);
    mLastClientKey = 0;
}

}  // namespace orx
