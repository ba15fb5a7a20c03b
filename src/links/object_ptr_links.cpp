// ZObjectPtr as a link: linking and unlinking a pair, the deletion rule
// when records of either table go, the checks before a record of its
// tables is deleted or changed, and the counts and searches of linked
// records. A pair is [t, o]: record t of the target, record o of the owner,
// linked when o exists and its cell holds t (0 and NULL link nothing).
#include "database/i_database_ex.h"
#include "fields/formulas.h"
#include "fields/straight_cell_write.h"
#include "indexes/i_index.h"
#include "indexes/i_index_iterator.h"
#include "kernel/errors/exceptions.h"
#include "kernel/errors/internal_error.h"
#include "links/cascade_deletion.h"
#include "links/object_ptr_field.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/tables/i_table_storage.h"
#include "tables/changes/deletion_plan.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/range.h"
#include "tables/changes/change_log.h"

namespace orx {

namespace {

String Text(RecID id) { return String() << static_cast<unsigned int>(id); }

}  // namespace

// ---- cells ------------------------------------------------------------------------------------

smart_ptr<I_Value> ZObjectPtr::ValueOf(RecID target) const {
    // The RecID goes into a clone made from the field's own value, so the result has the field's
    // type and the value being edited in the field is not overwritten by a search or a link.
    smart_ptr<I_Value> v = Field_Imp::get_Value()->Clone(false);
    v->put_ULong(target);
    return v;
}

smart_ptr<I_Value> ZObjectPtr::ClearedValue() const {
    smart_ptr<I_Value> v = Field_Imp::get_Value()->Clone(false);
    // NULL for a nullable field; a plain value stays a non-NULL 0.
    v->put_IsNull(true);
    return v;
}

// NULL and 0 both come back as 0, so callers have one test for a pointer that links nothing.
// Whether the owner record exists is not checked here, and neither is the record the cell names.
RecID ZObjectPtr::ReadTarget(RecID owner) const {
    smart_ptr<I_Value> v = Field_Imp::get_Value()->Clone(false);
    ReadValue(owner, v.get());
    return v->get_IsNull() ? 0 : v->get_ULong();
}

// Moves one cell and its index pair together. With owner record 12 going from 5 to 7, the pair (5,
// 12) is deleted, the cell is written, then (7, 12) is added.
void ZObjectPtr::WriteCell(RecID owner, I_Value const& value) {
    smart_ptr<I_FldStorage> storage = get_Storage();
    smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    if (index) {
        // The old value has to be read before the write, since afterwards nothing here could tell
        // which pair to delete.
        smart_ptr<I_Value> old = Field_Imp::get_Value()->Clone(false);
        ReadValue(owner, old.get());
        index->DeletePair(old.get(), owner);
    }
    NoteFieldRewrite(*static_cast<I_FieldEx*>(this), owner);
    {
        // The guard covers the write alone. The index pairs are maintained by hand on both sides
        // of it.
        StFieldIndexKept kept;
        WriteValue(owner, &value);
    }
    // The pair of the value the cell holds now (a non-nullable field's 0 is
    // a key like any other).
    if (index) {
        smart_ptr<I_Value> now = Field_Imp::get_Value()->Clone(false);
        ReadValue(owner, now.get());
        index->AddPair(now.get(), owner);
    }
}

// The set form of WriteCell: each record of the set gets the same value. A null or empty set is
// accepted and does nothing, so search results can be passed in unchecked.
void ZObjectPtr::UpdateValue(smart_ptr<Set> records, smart_ptr<I_Value const> value) {
    if (!records || records->get_IsEmpty()) return;
    NoteFieldRewrite(*static_cast<I_FieldEx*>(this), *records);
    smart_ptr<ApplyFormula> task(
        new ApplyFormula(static_cast<I_FieldEx*>(this), new ReplaceFormula(std::move(value)), records, String()));
    task->Run();
}

// Precondition for linking and unlinking a pair: a target must be set, and its database, if it has
// one, must not be read-only.
void ZObjectPtr::CheckLinkable() const {
    if (!mTarget) throw xLinkError(0x81506, "NULL", Link_Imp::mName);
    I_DatabaseEx* db = mTarget->get_DatabaseEx();
    if (db && db->get_IsReadOnly()) throw xDBError(0x51503);
}

// ---- pairs ------------------------------------------------------------------------------------

bool ZObjectPtr::get_IsLinked(RecID const* pair) const {
    CheckUsable_();
    I_TableEx* owner = OwnerTable();
    // The owner record is checked first because ReadTarget reads the cell without asking.
    if (!owner || !owner->get_RecordExists(pair[1])) return false;
    // The test for 0 matters: an empty cell reads as 0, so the pair [0, 5] would otherwise count
    // as linked whenever record 5 points nowhere.
    return pair[0] != 0 && ReadTarget(pair[1]) == pair[0];
}

// An owner record that already points elsewhere is not refused. If its cell holds 3 and the pair
// asks for 7, the 3 is overwritten and that earlier link is gone.
void ZObjectPtr::LinkRecords(RecID const* pair) {
    CheckUsable_();
    RecID t = pair[0], o = pair[1];
    // Every check before the first change.
    CheckLinkable();
    I_TableEx* owner = OwnerTable();
    if (!mTarget->get_RecordExists(t)) throw xTableError(0x70504, Text(t), mTarget->get_Name());
    if (!owner || !owner->get_RecordExists(o))
        throw xTableError(0x70504, Text(o), owner ? owner->get_Name() : String());
    // This comes before the uniqueness test, which would otherwise find the record's own cell and
    // report a constraint error instead of an existing link.
    if (get_IsLinked(pair)) throw xLinkError(0x81518, Link_Imp::mName, Text(t), Text(o));
    // In a unique field a target may be pointed at once, so any cell that already holds t blocks
    // the link. The index is fetched only to name it in the error.
    if (get_Unique() && ValueExists(smart_ptr<I_Value const>(ValueOf(t)), nullptr, nullptr)) {
        smart_ptr<I_FldStorage> storage = get_Storage();
        smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
        throw xConstraintError(0x23503, String(owner->get_Name()) << "." << get_Name(),
                               index ? index->get_Name() : get_IndexName());
    }
    WriteCell(o, *ValueOf(t));
    Count(kLinkCount_Link);
}

void ZObjectPtr::UnlinkRecords(RecID const* pair) {
    CheckUsable_();
    CheckLinkable();
    // Once this passes, the cell is known to hold exactly pair[0], so clearing it cannot drop a
    // link to some other target.
    if (!get_IsLinked(pair)) throw xLinkError(0x81517, Link_Imp::mName, Text(pair[0]), Text(pair[1]));
    WriteCell(pair[1], *ClearedValue());
    Count(kLinkCount_Unlink);
}

// Clears the pointers to one target record in bulk. Unlike the pair form, it is silent when there
// is nothing to unlink, and a call for a table other than the target does nothing.
void ZObjectPtr::UnlinkRecords(RecID id, I_TableEx const* table, ERecursionDirection) {
    CheckUsable_();
    if (!table) ORX_THROW_INTERNAL("UnlinkRecords", "ZObjectPtr::UnlinkRecords");
    I_TableEx* owner = OwnerTable();
    if (table != mTarget || !owner || owner->get_RecordCount() == 0) return;
    UpdateValue(FindValueAsArraySet(smart_ptr<I_Value const>(ValueOf(id)), nullptr, 0xFFFFFFFF), ClearedValue());
}

// ---- the rules ----------------------------------------------------------------------------------

bool ZObjectPtr::IsDeletionAllowedFor(I_TableEx const* table, RecID id, ERecursionDirection) const {
    CheckUsable_();
    if (!table) ORX_THROW_INTERNAL("IsDeletionAllowedFor", "ZObjectPtr::IsDeletionAllowedFor");
    // A field that points nowhere links nothing: no deletion is its concern.
    if (!mTarget) return true;
    if (id == 0) return false;
    bool restricted = mOnDelete == kOnDelete_Restrict;
    I_TableEx* owner = OwnerTable();
    // Owner records may go freely unless the table points to itself, where the record may be a
    // target too. Under restrict, a record 4 whose cell holds 4 counts as its own pointer and is
    // refused.
    if (table == owner) return !(owner == mTarget && restricted && CountLinkedFrom1ToMany(id) > 0);
    // Reached only when the two tables differ, since a table linked to itself was answered by the
    // line above.
    if (table == mTarget) return !(restricted && CountLinkedFrom1ToMany(id) > 0);
    return false;
}

bool ZObjectPtr::IsUpdateAllowedFor(I_TableEx const* table, RecID, ERecursionDirection) const {
    CheckUsable_();
    if (!table) ORX_THROW_INTERNAL("IsUpdateAllowedFor", "ZObjectPtr::IsUpdateAllowedFor");
    // Only a changed pointer in the owner is checked. Changes to a target record, or to other
    // fields of the owner, pass without a lookup.
    if (table != OwnerTable() || !Field_Imp::get_IsDirty() || !mTarget) return true;
    // The value tested is the one now in the field, not the stored cell, so a pointer to a missing
    // record is caught before it is saved.
    RecID v = get_TargetValue();
    return v == 0 || mTarget->get_RecordExists(v);
}

void ZObjectPtr::CheckDeletionRule() const {
    switch (mOnDelete) {
        case kOnDelete_SetNull:
        case kOnDelete_Cascade:
        case kOnDelete_SetDefault: return;
        case kOnDelete_Restrict: throw xLinkError(0x81521, Link_Imp::mName);
        default: throw xLinkError(0x81522, Link_Imp::mName);
    }
}

// Used by both the plan and the deletion itself, so both meet the same refusal. Null means that
// there is nothing for the rule to act on.
smart_ptr<BitSet> ZObjectPtr::DeletionRuleTargets(RecID target) const {
    I_TableEx* owner = OwnerTable();
    if (!owner || owner->get_RecordCount() == 0) return nullptr;
    // A RecID that holds no record is pointed at by nothing a rule may touch.
    if (!mTarget || !mTarget->get_RecordExists(target)) return nullptr;
    smart_ptr<BitSet> linked = FindValue(smart_ptr<I_Value const>(ValueOf(target)), nullptr);
    if (!linked || linked->get_IsEmpty()) return nullptr;
    // The rule is judged only after pointers were found: under restrict, a target record that
    // nobody points to raises no error.
    CheckDeletionRule();
    return linked;
}

smart_ptr<BitSet> ZObjectPtr::AllDeletionRuleTargets() const {
    I_TableEx* owner = OwnerTable();
    if (!owner || owner->get_RecordCount() == 0) return nullptr;
    smart_ptr<BitSet> linked = FindAllLinkedInManyTable();
    if (!linked || linked->get_IsEmpty()) return nullptr;
    CheckDeletionRule();
    return linked;
}

void ZObjectPtr::DeleteLinkedRecords(RecID id, I_TableEx const* table, bool flag, ERecursionDirection) {
    CheckUsable_();
    if (!table) ORX_THROW_INTERNAL("DeleteLinkedRecords", "ZObjectPtr::DeleteLinkedRecords");
    I_TableEx* owner = OwnerTable();
    // A table linked to itself equals mTarget and goes on to the rule below, so this branch serves
    // an owner that is a separate table.
    if (table != mTarget) {
        // Through the set assignment, so the index follows.
        if (table == owner && !flag) UpdateValue(smart_ptr<Set>(new ArraySet(&id, 1)), ValueOf(0));
        return;
    }
    smart_ptr<BitSet> linked = DeletionRuleTargets(id);
    if (!linked) return;
    switch (mOnDelete) {
        case kOnDelete_SetNull: UpdateValue(linked, ClearedValue()); return;
        case kOnDelete_Cascade:
            if (owner == mTarget) {
                // The pointers are zeroed before the records are deleted. If records 4 and 9 both
                // point to 4 and 4 is being deleted, both cells become 0, then 4 is excluded and
                // only 9 is passed to DeleteRecords.
                UpdateValue(linked, ValueOf(0));
                // The record itself is going already.
                linked->Exclude(id);
            }
            DeleteRecords(linked, owner);
            return;
        default: return;
    }
}

// Foretells which records DeleteLinkedRecords would delete, without changing a cell.
void ZObjectPtr::PlanDeletion(RecID id, I_TableEx const* table, DeletionPlan& plan) const {
    if (!table) ORX_THROW_INTERNAL("PlanDeletion", "ZObjectPtr::PlanDeletion");
    // The table passes flag true: an owner record's deletion meets no rule.
    if (table != mTarget) return;
    smart_ptr<BitSet> linked = DeletionRuleTargets(id);
    // The set is computed before the rule is compared with cascade, so a restrict refusal is
    // thrown during planning as well. Rules that delete no owner records add nothing to the plan.
    if (!linked || mOnDelete != kOnDelete_Cascade) return;
    if (OwnerTable() == mTarget) linked->Exclude(id);
    plan.Reach(OwnerTable(), *linked);
}

void ZObjectPtr::DeleteAllLinkedRecords(I_TableEx const* table, bool flag, ERecursionDirection) {
    CheckUsable_();
    if (!table) ORX_THROW_INTERNAL("DeleteAllLinkedRecords", "ZObjectPtr::DeleteAllLinkedRecords");
    I_TableEx* owner = OwnerTable();
    if (table != mTarget) {
        if (table == owner && !flag) UpdateValue(FindAllLinkedInManyTable(), ValueOf(0));
        return;
    }
    smart_ptr<BitSet> linked = AllDeletionRuleTargets();
    if (!linked) return;
    switch (mOnDelete) {
        case kOnDelete_SetNull: UpdateValue(linked, ValueOf(0)); return;
        case kOnDelete_Cascade:
            // No record is excluded here, unlike in the deletion of a single record, because no
            // one id is the record already going.
            if (owner == mTarget) UpdateValue(linked, ValueOf(0));
            DeleteRecords(linked, owner);
            return;
        default: return;
    }
}

// Follows DeleteAllLinkedRecords as PlanDeletion follows DeleteLinkedRecords: the same refusal,
// and only cascade reaches further records.
void ZObjectPtr::PlanDeletionOfAll(I_TableEx const* table, DeletionPlan& plan) const {
    if (!table) ORX_THROW_INTERNAL("PlanDeletionOfAll", "ZObjectPtr::PlanDeletionOfAll");
    if (table != mTarget) return;
    smart_ptr<BitSet> linked = AllDeletionRuleTargets();
    if (linked && mOnDelete == kOnDelete_Cascade) plan.Reach(OwnerTable(), *linked);
}

// ---- counts and searches ----------------------------------------------------------------------------

std::uint32_t ZObjectPtr::get_Count() const {
    CheckUsable_();
    smart_ptr<I_FldStorage> storage = get_Storage();
    if (!storage) return 0;
    if (smart_ptr<I_Index> index = storage->get_IndexFile(true)) {
        // The index also has pairs for cells that link nothing, so these are subtracted: 10 pairs
        // with 3 zeros and 2 NULLs give 5 links.
        std::int64_t count = index->get_RecordCount();
        std::uint32_t zeros = 0;
        ValueExists(smart_ptr<I_Value const>(ValueOf(0)), nullptr, &zeros);
        count -= zeros;
        if (get_Nullable())
            if (smart_ptr<BitSet> nulls = FindNulls(nullptr)) count -= nulls->get_Count();
        // The difference is kept from going below zero, which would turn into a huge unsigned
        // count.
        return count > 0 ? static_cast<std::uint32_t>(count) : 0;
    }
    // Without an index the links are counted by searching the field instead.
    smart_ptr<BitSet> linked = FindAllLinkedInManyTable();
    smart_ptr<BitSet> nonZero = linked ? FindNotValue(smart_ptr<I_Value const>(ValueOf(0)), linked) : nullptr;
    return nonZero ? nonZero->get_Count() : 0;
}

std::uint32_t ZObjectPtr::CountLinkedFrom1ToMany(RecID target) const {
    CheckUsable_();
    // Searching for 0 would count the records that point nowhere.
    if (target == 0) return 0;
    smart_ptr<BitSet> found = FindValue(smart_ptr<I_Value const>(ValueOf(target)), nullptr);
    return found ? found->get_Count() : 0;
}

// An owner record has one cell, so the answer is 0 or 1.
std::uint32_t ZObjectPtr::CountLinkedFromManyTo1(RecID owner) const {
    CheckUsable_();
    return ReadTarget(owner) != 0 ? 1 : 0;
}

smart_ptr<ArraySet> ZObjectPtr::FindLinkedFrom1ToMany(RecID target) const {
    CheckUsable_();
    if (!mTarget || !mTarget->get_RecordExists(target)) return nullptr;
    return FindValueAsArraySet(smart_ptr<I_Value const>(ValueOf(target)), nullptr, 0xFFFFFFFF);
}

// Gives a set of one RecID, or null when the owner record does not exist or points nowhere. The
// target record itself is not looked up.
smart_ptr<ArraySet> ZObjectPtr::FindLinkedFromManyTo1(RecID owner) const {
    CheckUsable_();
    I_TableEx* table = OwnerTable();
    if (!table || !table->get_RecordExists(owner)) return nullptr;
    RecID t = ReadTarget(owner);
    if (t == 0) return nullptr;
    smart_ptr<ArraySet> result(new ArraySet(1));
    result->Append(t);
    return result;
}

smart_ptr<BitSet> ZObjectPtr::FindAllLinkedInManyTable() const {
    CheckUsable_();
    // The range starts at 1, the lowest RecID that can link anything, and has no upper value,
    // which leaves out cells holding 0.
    smart_ptr<Range const> fromOne(new Range(true, smart_ptr<I_Value const>(ValueOf(1)), nullptr, false));
    return FindRange(fromOne, nullptr);
}

// Collects the targets from the index keys rather than from the owner's records, so it returns
// null when there is no index, as it does when nothing is linked.
smart_ptr<BitSet> ZObjectPtr::FindAllLinkedIn1Table() const {
    CheckUsable_();
    if (!mTarget) return nullptr;
    smart_ptr<BitSet> result = mTarget->SelectNoneRecords();
    smart_ptr<I_FldStorage> storage = get_Storage();
    smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    smart_ptr<I_IndexIterator> it = index ? index->MakeNewIndexIterator() : nullptr;
    if (!result || !it) return nullptr;
    smart_ptr<I_Value> value = Field_Imp::get_Value()->Clone(false);
    // Stepping by distinct value visits a target once however many records point to it. With cells
    // 0, 5, 5, 8 the loop sees 0, 5 and 8 and includes 5 and 8.
    for (RecID r = it->FirstPair(); r; r = it->NextDistinctValue()) {
        it->get_Value(*value);
        if (!value->get_IsNull() && value->get_ULong() != 0) result->Include(value->get_ULong());
    }
    return result->get_IsEmpty() ? nullptr : result;
}

// ---- diagnose ------------------------------------------------------------------------------------------

bool ZObjectPtr::DiagnoseLink(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    I_TableEx* owner = OwnerTable();
    String header(get_Name());
    header << "(" << Link_Imp::mName << ") - " << (owner ? owner->get_Name() : String()) << "->"
           << (mTarget ? mTarget->get_Name() : String("NULL"));
    DiagnoseReporter reporter(stream, level, kObject_Table, header);
    auto write = [&](String const& line) {
        if (stream && reporter.IsWriteAllowed()) stream->put(line.c_str(), static_cast<int>(line.length()));
    };
    bool ok = true;
    if (!mTarget) {
        write(String("Target table is NULL\n"));
    } else if (smart_ptr<BitSet> all = owner ? owner->SelectAllRecords() : nullptr) {
        // Reads the cells themselves, not the index, so the result reflects what the records hold.
        for (RecID r = all->FindFirst(); r; r = all->FindNext(r)) {
            RecID v = ReadTarget(r);
            if (v == 0 || mTarget->get_RecordExists(v)) continue;
            ok = false;
            // One dangling pointer settles the result, so the scan goes on only when each further
            // one will be written out.
            if (!(stream && reporter.IsWriteAllowed() && level >= kVerbose_High)) break;
            write(String() << static_cast<unsigned int>(r) << " - Target table RecID: " << static_cast<unsigned int>(v)
                           << " - does not exist\n");
        }
    }
    reporter.put_Result(ok);
    return ok;
}

}  // namespace orx

namespace orx {

// For two different tables the table alone picks the side and the second argument is ignored. When
// the table points to itself, 1 selects the target's records and other values the pointers. A
// table outside the link gets null.
smart_ptr<I_IndexIterator> ZObjectPtr::get_IndexIterator(I_TableEx const* table, std::uint16_t which) const {
    bool self = mTarget == OwnerTable();
    if (table == mTarget && (!self || which == 1))
        return RecordsIterator(mTarget);
    if (table == OwnerTable()) return FieldIndexIterator(const_cast<ZObjectPtr*>(this));
    return nullptr;
}

}  // namespace orx
