// Table: deleting and updating sets of records, truncating, flushing and
// sorting. Each bulk change picks its way by the table's triggers (and, for
// an update, by the indexed calculated fields that read a changed field):
// without row triggers every record is checked before the first change and
// the change runs over the whole set; with them each record goes through
// the one-record machinery so that each trigger sees each record.
#include <algorithm>
#include <optional>

#include "database/i_database_ex.h"
#include "fields/formulas.h"
#include "fields/i_field_ex.h"
#include "indexes/building/alg_build_index.h"
#include "indexes/i_index.h"
#include "indexes/sorting/record_sorter.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_key_value_ex.h"
#include "kernel/objects/i_trigger.h"
#include "storage/i_database_storage.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/volume/i_volume.h"
#include "tables/changes/cascaded_statement_triggers.h"
#include "tables/changes/change_log.h"
#include "tables/changes/deletion_plan.h"
#include "tables/changes/going_records.h"
#include "tables/record_values.h"
#include "tables/table.h"
#include "tables/value_sort.h"
#include "values/sort_order.h"

namespace orx {

namespace {

// A subset this large beside the records left (one in kRebuildShare or
// more) goes faster with its indexes built again than with each record
// taken out of each index: a removal searches the index, the one-pass
// build of small integer keys costs some tens of nanoseconds a record.
constexpr std::uint64_t kRebuildShare = 16;

// Records from the highest RecID down.
template <class F>
void ForEachDescending(BitSet const& records, F&& f) {
    for (RecID r = records.FindLast(); r != 0; r = records.FindPrev(r)) f(r);
}

}  // namespace

// ---- deleting -------------------------------------------------------------------------

void Table::DeleteAllRecords(smart_ptr<Set> set) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    CheckRecordChangeHead();
    // The host's deletion, refused part way by what its rules or triggers
    // reached, leaves every table as it was; one that can reach nothing
    // beyond its records keeps no image of them.
    std::optional<StChangeScope> scope;
    if (!mLinks.empty() || HasTriggerOf(kTriggerDelete)) scope.emplace(mDatabase, StChangeScope::kHostSetChange);
    // The statement triggers of the tables the cascades reach fire once.
    StCascadedStatementTriggers cascades(*this, kTriggerDelete);
    if (HasTrigger(kTriggerDelete, kTriggerBefore, true) || HasTrigger(kTriggerDelete, kTriggerAfter, true))
        DeleteAllRecords_With_Any_Triggers(std::move(set));
    else if (HasTrigger(kTriggerDelete, kTriggerBefore, false) || HasTrigger(kTriggerDelete, kTriggerAfter, false))
        DeleteAllRecords_With_OnEachStatement_Triggers(std::move(set));
    else
        DeleteAllRecords_NoTriggers(std::move(set));
    cascades.FireAfter();
    if (scope) scope->Keep();
}

void Table::DeleteAllRecords_With_OnEachStatement_Triggers(smart_ptr<Set> set) {
    FireTrigger(kTriggerDelete, kTriggerBefore, false, 0);
    DeleteAllRecords_NoTriggers(std::move(set));
    StCascadedStatementTriggers::FireAfterBefore(*this);
    FireTrigger(kTriggerDelete, kTriggerAfter, false, 0);
}

void Table::DeleteAllRecords_With_Any_Triggers(smart_ptr<Set> set) {
    FireTrigger(kTriggerDelete, kTriggerBefore, false, 0);
    if (smart_ptr<BitSet> records = AdoptSet(std::move(set))) {
        // Each record is checked again just before it goes; what the whole
        // set reaches is checked before the first one goes.
        StDeletion deletion;
        DefaultsToJudge defaults;
        if (deletion.get_IsOutermost() && !mLinks.empty()) defaults = DeletionPlan::Check(*this, *records, false);
        ForEachDescending(*records, [&](RecID r) {
            // A record of the set that a cascade of an earlier one took
            // (the table refers to itself) has gone already; one whose
            // rules run now (a trigger's body its cascades fired names it)
            // goes there, its row triggers fired once.
            if (!get_RecordExists(r) || get_IsGoing(r)) return;
            // The row triggers read the old values of the record that goes.
            put_RecID(r);
            mRecord->ReadRecord_Into_PrevValues(nullptr);
            DeleteRecord_(r);
        });
        // What the row triggers wrote or deleted counts.
        defaults.Judge();
    }
    put_RecID(0);
    StCascadedStatementTriggers::FireAfterBefore(*this);
    FireTrigger(kTriggerDelete, kTriggerAfter, false, 0);
}

void Table::EmptyCompoundIndexes() {
    for (auto& entry : mCompound) {
        // Built from the records there are once its key comes.
        if (entry.awaitingKey) continue;
        entry.index->Close();
        entry.index->ThrowOut();
        entry.index->Create();
        entry.damaged = false;
    }
}

void Table::DeleteAllRecords_NoTriggers(smart_ptr<Set> set) {
    // Only records that still exist count: a set made earlier may name
    // deleted ones, and must not pass for the whole table.
    // A set given empty deletes nothing, also of an empty table; only no
    // set at all stands for every record.
    bool const given = set != nullptr;
    smart_ptr<BitSet> records = AdoptSet(std::move(set));
    if (!records || (given && records->get_Count() == 0)) return;
    if (records->get_Count() == get_RecordCount()) {
        DeleteAllRecordsFast(*records);
        if (get_RecordCount() == 0) {
            EmptyCompoundIndexes();
            return;
        }
        // Rows the cascades' triggers added meanwhile stay: the compound
        // indexes are built again over them.
        for (auto& entry : mCompound)
            if (!entry.awaitingKey) entry.damaged = true;
        RebuildDamagedCompoundIndexes();
        return;
    }
    StDeletion deletion;
    DefaultsToJudge const defaults = CheckDeletion(*records, false, deletion.get_IsOutermost());
    if (RebuildsIndexesOnDelete(*records))
        DeleteRecordsThenRebuildIndexes(*records);
    else if (DeletesFieldByField())
        DeleteRecordsFieldByField(*records);
    else
        ForEachDescending(*records, [&](RecID r) { DoDeleteRecord(r); });
    defaults.Judge();
    put_RecID(0);
}

bool Table::DeletesFieldByField() const {
    if (!mLinks.empty() || !mCompound.empty() || !mApart.empty()) return false;
    std::uint16_t const count = get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i)
        if (I_FieldEx* f = PublicField(i); f && f->get_Indexed() && f->get_IsMethod()) return false;
    return true;
}

void Table::DeleteRecordsFieldByField(BitSet const& records) {
    BitSet going(records);
    mStorage->KeepExisting(going);
    DeleteRecordsFromFieldIndexes(going);
    // One record (a DELETE by a unique key) goes by itself: each field
    // frees its cell, where the set's way walks the field's pages.
    if (going.get_Count() == 1)
        DropOneRecord(going.FindFirst());
    else
        DropRecordsFieldByField(going);
    // A RecID that holds no record still drops its pairs: they are stale.
    if (!mKeyValues.empty()) ForEachDescending(records, [&](RecID r) { DeleteKeyValuePairsOf(r); });
}

bool Table::RebuildsIndexesOnDelete(BitSet const& records) const {
    // Links and compound indexes keep their upkeep per record.
    if (!mLinks.empty() || !mCompound.empty() || !mIndexChanges) return false;
    RecID count = get_RecordCount();
    RecID going = records.get_Count();
    if (going >= count || static_cast<std::uint64_t>(going) * kRebuildShare < count - going) return false;
    // An index that takes the set's deletes sorted is no reason to build
    // again while the set is no larger than the records left.
    bool const sortedDeletes = going <= count - going && DeletesFieldByField();
    bool any = false;
    for (std::uint16_t i = 1; i <= get_FieldCount(); ++i) {
        I_FieldEx* f = PublicField(i);
        if (!f || !f->get_Indexed()) continue;
        if (f->get_IsMethod() || !HasSmallKeys(f->get_Type())) return false;
        if (sortedDeletes)
            if (smart_ptr<I_Index> index = IndexTakingSortedDeletes(*f); index && !index->get_HoldsBigGroups()) continue;
        any = true;
    }
    return any;
}

void Table::DeleteRecordsThenRebuildIndexes(BitSet const& records) {
    std::vector<smart_ptr<I_FldStorage>> indexed;
    for (std::uint16_t i = 1; i <= get_FieldCount(); ++i) {
        I_FieldEx* f = PublicField(i);
        smart_ptr<I_FldStorage> s = f && f->get_Indexed() ? f->get_Storage() : nullptr;
        if (!s || !s->get_IndexFile(false)) continue;
        s->ThrowOutIndexFile();
        indexed.push_back(s);
    }
    // Should a deletion fail part way, an index left out is built on its
    // next use from the records that remain.
    DropRecordsFieldByField(records);
    if (!mKeyValues.empty()) ForEachDescending(records, [&](RecID r) { DeleteKeyValuePairsOf(r); });
    for (auto const& s : indexed) s->get_IndexFile(true);
}

void Table::DropRecordsFieldByField(BitSet const& records) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    // The undo keeps the set's images a field at a time, before any goes.
    if (ChangeLog* log = OpenChangeLogOf(*this)) log->NoteBefore(*this, records);
    mStorage->OnDeleteRecords(records);
    if (HasCurrentLockFile()) mLocker.OnDeleteRecord(get_PhysicalRecordCount());
    mCursorMoved = true;
}

void Table::DropOneRecord(RecID id) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    NoteBeforeChange(id);
    mStorage->OnDeleteRecord(id);
    if (HasCurrentLockFile()) mLocker.OnDeleteRecord(get_PhysicalRecordCount());
    mCursorMoved = true;
}

void Table::Check_OnDeleteAllRecords(BitSet const& records) {
    records.ForEach([&](RecID r) { Check_OnDeleteRecord(r); });
}

void Table::DeleteAllRecordsFast(BitSet const& records) {
    StDeletion deletion;
    DefaultsToJudge const defaults = CheckDeletion(records, true, deletion.get_IsOutermost());
    {
        // The rules of every record run before any record goes: a row their
        // triggers write may take the key of one of them, and no pointer
        // they write may name one.
        StGoingRecords going(*this, records);
        for (std::uint16_t i = 1; i <= get_LinkCount(); ++i)
            if (smart_ptr<I_Link> link = get_Link(i)) link->DeleteAllLinkedRecords(this, false, kFromParentToChild);
    }
    for (auto const& store : mKeyValues)
        if (auto* pairs = static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID))) pairs->DeleteAll();
    std::uint16_t count = get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i) {
        smart_ptr<I_FldStorage> s = PublicField(i) ? PublicField(i)->get_Storage() : nullptr;
        if (s && s->get_IndexFile(false)) s->ThrowOutIndexFile();
    }
    // The fields' files shrink once, at the end.
    DropRecordsFieldByField(records);
    // An indexed field gets a fresh, empty index.
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* f = PublicField(i);
        smart_ptr<I_FldStorage> s = f ? f->get_Storage() : nullptr;
        if (s && f->get_Indexed()) s->get_IndexFile(true);
    }
    defaults.Judge();
    put_RecID(0);
}

// ---- updating ---------------------------------------------------------------------------

void Table::UpdateAllRecords(smart_ptr<Set> set) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    CheckRecordChangeHead();
    // The host's update, refused part way, leaves every table as it was
    // (as its deletion, above).
    std::optional<StChangeScope> scope;
    if (!mLinks.empty() || HasTriggerOf(kTriggerUpdate)) scope.emplace(mDatabase, StChangeScope::kHostSetChange);
    smart_ptr<BitSet> changed = GetDirtyFields(*this, true);
    smart_ptr<BitSet> records = AdoptSet(std::move(set));
    if (!records) records = new BitSet(get_PhysicalRecordCount());
    // Several records change at once: a default a rule writes may name the
    // new key of a record written after it (as one record after another
    // the change would wait for it), or one a later record changes away;
    // it is judged against the keys the change leaves.
    StDefaultsJudgedAtEnd const defaults(this, changed && records->get_Count() > 1);
    // The statement triggers of the tables the rules rewrite fire once.
    StCascadedStatementTriggers rules(*this, kTriggerUpdate);
    CheckConstraints_FieldByField_(changed.get(), *records);
    // Only the fields set are kept for an undo, unless a row trigger before
    // the first record may set more.
    if (ChangeLog* log = changed ? OpenChangeLogOf(*this) : nullptr)
        log->NoteBefore(*this, *records, HasTrigger(kTriggerUpdate, kTriggerBefore, true) ? nullptr : changed.get());
    // The update rules of the links are asked for every record before the
    // first of them changes one.
    if (changed && !mLinks.empty()) records->ForEach([&](RecID r) { CheckUpdateRules(r); });
    if (HasDependIndexedMethod(changed.get()) || HasTrigger(kTriggerUpdate, kTriggerBefore, true) ||
        HasTrigger(kTriggerUpdate, kTriggerAfter, true))
        UpdateAllRecords_With_Any_Triggers(*records, changed.get());
    else if (HasTrigger(kTriggerUpdate, kTriggerBefore, false) || HasTrigger(kTriggerUpdate, kTriggerAfter, false))
        UpdateAllRecords_With_OnEachStatement_Triggers(*records, changed.get());
    else
        UpdateAllRecords_NoTriggers(*records, changed.get());
    // The records whose pointers a link let in while another table's INSERT
    // adds keys (this is a trigger's body) are judged where that INSERT ends.
    for (auto const& link : mLinks) link->KeepPointersLeftForKeys(*records);
    defaults.Judge();
    // A statement that opened the scope for this update fires it here too.
    StCascadedStatementTriggers::FireAfterBefore(*this);
    if (scope) scope->Keep();
}

void Table::CheckConstraints_FieldByField_(BitSet const* changed, BitSet const& records) {
    if (!changed || records.get_IsEmpty()) return;
    smart_ptr<BitSet> deps = get_DependentConstraints(changed);
    if (deps) Check_OnUpdateRecords(records, deps.get(), changed);
}

bool Table::HasDependIndexedMethod(BitSet const* changed) const {
    if (!changed) return false;
    bool found = false;
    for (RecID i = changed->FindFirst(); i != 0 && !found; i = changed->FindNext(i))
        if (I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i))) found = get_HasDependedMethods(f, true);
    return found;
}

void Table::UpdateAllRecords_With_OnEachStatement_Triggers(BitSet const& records, BitSet const* changed) {
    FireTrigger(kTriggerUpdate, kTriggerBefore, false, 0);
    UpdateAllRecords_NoTriggers(records, changed);
    StCascadedStatementTriggers::FireAfterBefore(*this);
    FireTrigger(kTriggerUpdate, kTriggerAfter, false, 0);
}

void Table::UpdateAllRecords_With_Any_Triggers(BitSet const& records, BitSet const* changed) {
    FireTrigger(kTriggerUpdate, kTriggerBefore, false, 0);
    UpdateAllRecords_RowByRow(records, changed);
    StCascadedStatementTriggers::FireAfterBefore(*this);
    FireTrigger(kTriggerUpdate, kTriggerAfter, false, 0);
}

void Table::UpdateLinkedRecords_FieldByField_(BitSet const* changed, BitSet const& records) {
    if (records.get_IsEmpty()) return;
    smart_ptr<BitSet> deps = get_DependentConstraints(changed);
    if (!deps) {
        if (!mLinks.empty()) records.ForEach([&](RecID r) { ApplyUpdateRules(r, nullptr, changed); });
        return;
    }
    smart_ptr<BitSet> toRead = get_FieldsInConstraints(deps.get());
    if (toRead && changed) toRead->Difference(*changed);
    if (toRead && toRead->get_IsEmpty()) toRead = nullptr;
    // Only key constraints update the records that refer to them; the link
    // rules run for every record all the same, as on every other way.
    ToLeaveForUpdate(*deps, mConstraints);
    bool keys = !deps->get_IsEmpty();
    if (!keys && mLinks.empty()) return;
    records.ForEach([&](RecID r) {
        if (keys && toRead) ReadValues(r, *toRead, *this);
        ApplyUpdateRules(r, keys ? deps.get() : nullptr, changed);
    });
}

bool Table::UpdatesByFormula(I_FieldEx const& field) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (!mLinks.empty() || !mApart.empty() || mApartAwaitsUndo || field.get_IsMethod() || field.get_Unique() ||
        HasTrigger(kTriggerUpdate, kTriggerBefore, true) || HasTrigger(kTriggerUpdate, kTriggerAfter, true))
        return false;
    std::uint16_t position = 0;
    for (std::uint16_t i = 1; i <= get_FieldCount() && position == 0; ++i)
        if (PublicField(i) == &field) position = i;
    if (position == 0) return false;
    BitSet changed(get_FieldCount());
    changed.Include(position);
    if (get_DependentConstraints(&changed) || HasDependIndexedMethod(&changed)) return false;
    return std::none_of(mCompound.begin(), mCompound.end(),
                        [&](CompoundEntry const& entry) { return entry.index->get_DependOn(&field); });
}

RecID Table::UpdateAllRecordsByFormula(BitSet const& records, I_FieldEx& field, ModifyFormula& formula) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    // No record to change is no change, as record by record: a read-only
    // transaction refuses none.
    smart_ptr<BitSet> set = AdoptSet(smart_ptr<Set>(new BitSet(records)));
    if (!set || set->get_IsEmpty()) return 0;
    CheckRecordChangeHead();
    BitSet changed(get_FieldCount());
    for (std::uint16_t i = 1; i <= get_FieldCount(); ++i)
        if (PublicField(i) == &field) changed.Include(i);
    if (ChangeLog* log = OpenChangeLogOf(*this)) log->NoteBefore(*this, *set, &changed);
    UpdateAllRecords_NoTriggers(*set, &changed, &formula);
    put_RecID(set->FindLast());
    return set->get_Count();
}

bool Table::WritesOneRecordWhole(BitSet const& records) const {
    return records.get_Count() == 1 && mCompound.empty() && mMethods.empty() && mApart.empty() && !mApartAwaitsUndo;
}

void Table::UpdateAllRecords_NoTriggers(BitSet const& records, BitSet const* changed, ModifyFormula* given) {
    if (!changed || records.get_IsEmpty()) return;
    UpdateLinkedRecords_FieldByField_(changed, records);
    // A row the rules' triggers added took a key a record gives up: the
    // records are written one at a time, each taking out of the indexes
    // only the entries still its own.
    if ((mKeysMadeWay || WritesOneRecordWhole(records)) && !given) {
        records.ForEach([&](RecID r) {
            ReadPrevValuesOf(r, *changed);
            WriteUpdateOfRecord(r, *changed);
        });
        changed->ForEach([&](RecID i) {
            if (I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i))) f->put_IsDirty(false);
        });
        return;
    }
    bool compound = !mCompound.empty();
    if (compound) {
        ClearCompoundIndexMarks();
        changed->ForEach([&](RecID i) { GetDependedCompoundIndexes(PublicField(static_cast<std::uint16_t>(i))); });
        DeleteRecordsFromDependedCompoundIndexes(&records);
    }
    smart_ptr<Set> set(new BitSet(records));
    try {
        // Each value goes into every record before the next field is written;
        // the compound indexes are moved here, the fields' own by the task.
        StTableWritesCells own;
        changed->ForEach([&](RecID i) {
            I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i));
            if (!f) return;
            smart_ptr<ModifyFormula> formula(given ? given : new ReplaceFormula(f->get_Value()->Clone(true)));
            ApplyFormula task(f, formula.get(), set, String());
            task.Run();
            f->put_IsDirty(false);
        });
    } catch (...) {
        // The compound indexes take the records back under what was stored.
        if (compound) AddRecordsToDependedCompoundIndexes(&records);
        RebuildDamagedCompoundIndexes();
        throw;
    }
    if (compound) AddRecordsToDependedCompoundIndexes(&records);
    RebuildDamagedCompoundIndexes();
}

void Table::Do_NoIndex_UpdateRecord_RowByRow(BitSet const& changed, RecID id) {
    StTableWritesCells own;
    changed.ForEach([&](RecID i) {
        if (I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i)); f && !f->get_IsMethod())
            f->WriteValue(id, f->get_Value().get());
    });
}

void Table::ReadPrevValuesOf(RecID id, BitSet const& fields) {
    fields.ForEach([&](RecID i) {
        if (I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i)); f && !f->get_IsMethod()) f->ReadPrevValue(id);
    });
}

void Table::WriteUpdateOfRecord(RecID id, BitSet const& changed) {
    DeleteRecordFromIndex(id, &changed, true);
    try {
        Do_NoIndex_UpdateRecord_RowByRow(changed, id);
    } catch (...) {
        RestoreIndexesAfterFailedWrite(id, changed);
        throw;
    }
    ReEvaluateMethods(id, &changed);
    AddRecordToIndex(id, &changed);
    ForgetKeysMadeWay();
    RebuildDamagedCompoundIndexes();
}

void Table::UpdateAllRecords_RowByRow(BitSet const& records, BitSet const* changedIn) {
    smart_ptr<BitSet> changed(changedIn ? new BitSet(*changedIn) : nullptr);
    auto readPrev = [&](RecID r) {
        if (changed) ReadPrevValuesOf(r, *changed);
    };
    RecID first = records.FindFirst();
    readPrev(first);
    smart_ptr<BitSet> deps, toRead;
    for (RecID r = first; r != 0; r = records.FindNext(r)) {
        ReadOldRowForTriggers(r);
        if (HasTrigger(kTriggerUpdate, kTriggerBefore, true)) FireTrigger(kTriggerUpdate, kTriggerBefore, true, r);
        if (r == first) {
            // The trigger before the first record may have set more fields.
            changed = GetDirtyFields(*this, true);
            readPrev(r);
            deps = get_DependentConstraints(changed.get());
            // The constraints and compound indexes over a changed field also
            // read the record's other fields: the buffer holds some other
            // record's values for them.
            toRead = get_FieldsInConstraints(deps.get());
            if (toRead && changed) toRead->Difference(*changed);
            if (toRead && toRead->get_IsEmpty()) toRead = nullptr;
        }
        if (changed) {
            if (toRead) ReadValues(r, *toRead, *this);
            ApplyUpdateRules(r, deps.get(), changed.get());
            WriteUpdateOfRecord(r, *changed);
        }
        if (HasTrigger(kTriggerUpdate, kTriggerAfter, true)) FireTrigger(kTriggerUpdate, kTriggerAfter, true, r);
        if (RecID next = records.FindNext(r)) readPrev(next);
    }
    if (changed)
        changed->ForEach([&](RecID i) {
            if (I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i))) f->put_IsDirty(false);
        });
}

// ---- truncate, flush, sort ----------------------------------------------------------------

void Table::Truncate() {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    CheckRecordChangeHead();
    for (auto const& link : mLinks)
        if (link && link->get_Count() != 0)
            throw xFeatureError(0xA000, String("Truncate with not-empty links"));
    for (std::uint16_t event : {kTriggerDelete})
        for (std::uint32_t time : {kTriggerBefore, kTriggerAfter})
            for (bool row : {false, true})
                if (HasTrigger(event, time, row)) throw xFeatureError(0xA000, String("Truncate with OnDelete triggers"));
    if (ChangeLog* log = OpenChangeLogOf(*this))
        if (smart_ptr<BitSet> all = SelectAllRecords()) log->NoteBefore(*this, *all);
    for (auto const& store : mKeyValues) {
        store->ThrowOut();
        store->Create();
    }
    mStorage->ThrowOut();
    mStorage->Create();
    // The compound indexes and the lock words are the table's, not the
    // storage's: no key and no lock may outlive the records.
    EmptyCompoundIndexes();
    if (HasCurrentLockFile()) mLocker.get_LockFile()->put_Length(0, true);
    mCursorMoved = true;
    put_RecID(0);
}

void Table::Flush() {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (mStorage) mStorage->Flush();
    if (I_DatabaseStorage* storage = mDatabase ? mDatabase->get_Storage() : nullptr)
        for (std::uint32_t slot = kSlotDescription; slot <= kSlotTemporary; ++slot)
            if (smart_ptr<I_Volume> volume = storage->get_Volume(slot)) volume->Flush();
    Count(6);
}

smart_ptr<ArraySet> Table::Sort(smart_ptr<Set> set, I_FieldEx* field, bool ascending) {
    mGone.Check();
    smart_ptr<SortOrder> order(new SortOrder);
    order->AddKey(field, ascending ? kOrderAscending : kOrderDescending);
    return Sort(std::move(set), order);
}

smart_ptr<ArraySet> Table::Sort(smart_ptr<Set> set, smart_ptr<SortOrder> order) {
    mGone.Check();
    return SortTop(std::move(set), std::move(order), kSortAll);
}

smart_ptr<ArraySet> Table::SortTop(smart_ptr<Set> set, smart_ptr<SortOrder> order, std::uint64_t keep) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (!set) set = smart_ptr<Set>(SelectAllRecords().get());
    Count(9);
    // Numeric keys are read into words and ordered in memory, stopping at
    // the rows kept; the sort maps would order every record of each key
    // field through its values.
    if (order && set)
        if (smart_ptr<ArraySet> sorted = SortByValues(*set, *order, keep)) return sorted;
    smart_ptr<I_TableSorter> sorter = CreateSorter_OnTable(smart_ptr<I_TableEx>(this), set, std::move(order), false);
    sorter->Sort();
    return KeepFirst(sorter->MakeResult(), keep);
}

}  // namespace orx
