#include "links/link_on_values.h"


#include "database/i_database_ex.h"
#include "fields/field_default.h"
#include "fields/i_field_ex.h"
#include "fields/formulas.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/errors/internal_error.h"
#include "links/cascade_deletion.h"
#include "links/rewritten_key_rules.h"
#include "tables/changes/deletion_plan.h"
#include "tables/changes/going_records.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "tables/changes/change_log.h"
#include "values/exact_number.h"

namespace orx {

namespace {

String Text(RecID id) { return String() << static_cast<unsigned int>(id); }

smart_ptr<I_Value> EmptyOf(I_FieldEx const* field) { return field->get_Value()->Clone(false); }

}  // namespace

Link_On_Values::Link_On_Values(I_DatabaseEx* database, std::int32_t id, String const& name, I_FieldEx* key,
                               I_FieldEx* ptr, EOnDeletion onDelete, EOnUpdate onUpdate, bool registration,
                               bool temporary)
    : Link2Ex_Imp(database, id, name, onDelete, onUpdate, registration, temporary),
      mKey(key),
      mPtr(ptr),
      mKeyValue(EmptyOf(key)),
      mPtrValue(EmptyOf(ptr)),
      mKeyTable(key->get_TableEx()),
      mPtrTable(ptr->get_TableEx()) {
    if (registration) {
        // Held while the tables take it; a table that keeps no links must
        // not end the object before its maker has it.
        mRefCount.Increment();
        if (mKeyTable) mKeyTable->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
        if (mPtrTable) mPtrTable->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
        mRefCount.Decrement();
    }
    put_IsStatic(mKeyTable && mPtrTable && mKeyTable->get_IsStatic() && mPtrTable->get_IsStatic());
}

Link_On_Values::~Link_On_Values() = default;

void* Link_On_Values::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Link_On_Values*>(this);
    switch (iid) {
        case I_Link::kIID: return static_cast<I_Link*>(self);
        case I_Link2::kIID: return static_cast<I_Link2*>(self);
        case I_LinkOnValues::kIID: return static_cast<I_LinkOnValues*>(self);
        case I_SchemaStorable::kIID: return self->get_LinkStorable();
        default: return nullptr;
    }
}

bool Link_On_Values::get_IsSystem() const { return mKeyTable && mKeyTable->get_IsSystem(); }

I_TableEx* Link_On_Values::get_Table(std::uint32_t branch) const {
    if (branch == 1) return mKeyTable;
    if (branch == 2) return mPtrTable;
    return nullptr;
}

void Link_On_Values::put_Owner(I_TableEx* table) {
    mGone.Check();
    if (table == mKeyTable) return;
    throw xLinkError(0x81506, table ? table->get_Name() : String(), mName);
}

std::uint16_t Link_On_Values::get_RightType() const { return mPtr->get_Unique() ? kLinkSide_One : kLinkSide_Many; }

void Link_On_Values::put_PTRField(I_FieldEx* field) {
    if (!field) return;
    mPtr = field;
    mPtrValue = EmptyOf(field);
}

// ---- matching ----------------------------------------------------------------------------

I_Value* Link_On_Values::HolderOf(I_FieldEx const* field) const {
    return field == mKey ? mKeyValue.get() : mPtrValue.get();
}

bool Link_On_Values::HoldsRecord(I_FieldEx const* field, RecID id) const {
    // The cells of a deleted record, or of one past the end, match nothing.
    I_TableEx const* table = field == mKey ? mKeyTable : mPtrTable;
    return id != 0 && table && table->get_RecordExists(id);
}

bool Link_On_Values::HeldExactly(I_Value const& key, I_FieldEx* to) const {
    I_Value* scratch = HolderOf(to);
    // A text longer than the other field's texts is none of them.
    return !scratch || AssignsExactly(*scratch, key);
}

bool Link_On_Values::KeyChanges(RecID id) const { return Changes(mKey, id); }

bool Link_On_Values::Changes(I_FieldEx* field, RecID id) const {
    if (!field->get_IsDirty()) return false;
    if (id == 0) id = (field == mKey ? mKeyTable : mPtrTable)->get_RecID();
    if (!HoldsRecord(field, id)) return true;
    I_Value* held = HolderOf(field);
    field->ReadValue(id, held);
    if (held->get_IsNull() || field->get_IsNull()) return held->get_IsNull() != field->get_IsNull();
    return held->Compare(*field->get_Value()) != 0;
}

smart_ptr<BitSet> Link_On_Values::get_MatchedRecords(RecID id, I_FieldEx* from, I_FieldEx* to) const {
    if (!HoldsRecord(from, id)) return nullptr;
    I_Value* holder = HolderOf(from);
    // The count of bytes read is no test: the empty text has none.
    from->ReadValue(id, holder);
    if (holder->get_IsNull() || EqualsNothing(*holder) || !HeldExactly(*holder, to)) return nullptr;
    return to->FindValue(smart_ptr<I_Value const>(holder), nullptr, kSearchUseIndex);
}

smart_ptr<ArraySet> Link_On_Values::get_MatchedRecordsAsArraySet(RecID id, I_FieldEx* from, I_FieldEx* to) const {
    if (!HoldsRecord(from, id)) return nullptr;
    I_Value* holder = HolderOf(from);
    // The count of bytes read is no test: the empty text has none.
    from->ReadValue(id, holder);
    if (holder->get_IsNull() || EqualsNothing(*holder) || !HeldExactly(*holder, to)) return nullptr;
    return to->FindValueAsArraySet(smart_ptr<I_Value const>(holder), nullptr, 0xFFFFFFFF, kSearchUseIndex);
}

std::uint32_t Link_On_Values::CountLinkedFrom1ToMany(RecID key) const {
    mGone.Check();
    smart_ptr<BitSet> found = get_MatchedRecords(key, mKey, mPtr);
    return found ? found->get_Count() : 0;
}

std::uint32_t Link_On_Values::CountLinkedFromManyTo1(RecID ptr) const {
    mGone.Check();
    smart_ptr<BitSet> found = get_MatchedRecords(ptr, mPtr, mKey);
    return found ? found->get_Count() : 0;
}

smart_ptr<ArraySet> Link_On_Values::FindLinkedFrom1ToMany(RecID key) const {
    mGone.Check();
    return get_MatchedRecordsAsArraySet(key, mKey, mPtr);
}

smart_ptr<ArraySet> Link_On_Values::FindLinkedFromManyTo1(RecID ptr) const {
    mGone.Check();
    return get_MatchedRecordsAsArraySet(ptr, mPtr, mKey);
}

smart_ptr<BitSet> Link_On_Values::FindAllLinkedInManyTable() const {
    mGone.Check();
    return mPtr->FindNotNulls(nullptr);
}

smart_ptr<BitSet> Link_On_Values::FindAllLinkedIn1Table() const {
    mGone.Check();
    smart_ptr<BitSet> keys = mKey->FindNotNulls(nullptr);
    if (!keys) return nullptr;
    smart_ptr<BitSet> result;
    keys->ForEach([&](RecID k) {
        smart_ptr<BitSet> found = get_MatchedRecords(k, mKey, mPtr);
        if (!found || found->get_IsEmpty()) return;
        if (!result) result = mKeyTable->SelectNoneRecords();
        if (result) result->Include(k);
    });
    return result;
}

std::uint32_t Link_On_Values::get_Count() const {
    mGone.Check();
    if (!mPtrTable || !mPtr) return 0;
    smart_ptr<I_FldStorage> storage = mPtr->get_Storage();
    if (!storage) return 0;
    if (smart_ptr<I_Index> index = storage->get_IndexFile(true)) {
        std::uint32_t count = index->get_RecordCount();
        if (count == 0 || !mPtr->get_Nullable()) return count;
        smart_ptr<BitSet> nulls = mPtr->FindNulls(nullptr);
        std::uint32_t n = nulls ? nulls->get_Count() : 0;
        return n >= count ? 0 : count - n;
    }
    smart_ptr<BitSet> linked = FindAllLinkedInManyTable();
    if (!linked) return 0;
    smart_ptr<I_Value> zero = EmptyOf(mPtr);
    zero->put_Long(0);
    smart_ptr<BitSet> nonZero = mPtr->FindNotValue(smart_ptr<I_Value const>(zero), linked);
    return nonZero ? nonZero->get_Count() : 0;
}

bool Link_On_Values::get_IsLinked(RecID const* pair) const {
    mGone.Check();
    if (!mKeyTable->get_RecordExists(pair[0]) || !mPtrTable->get_RecordExists(pair[1])) return false;
    smart_ptr<I_Value> key = EmptyOf(mKey);
    smart_ptr<I_Value> ptr = EmptyOf(mPtr);
    mKey->ReadValue(pair[0], key.get());
    mPtr->ReadValue(pair[1], ptr.get());
    // NULL never matches.
    if (key->get_IsNull() || ptr->get_IsNull()) return false;
    return ptr->Compare(*AsPointerValue(*key)) == 0;
}

// ---- changing pairs ------------------------------------------------------------------------

smart_ptr<I_Value> Link_On_Values::NullPointer() const {
    smart_ptr<I_Value> v = EmptyOf(mPtr);
    v->put_IsNull(true);
    return v;
}

smart_ptr<I_Value> Link_On_Values::AsPointerValue(I_Value const& key) const {
    smart_ptr<I_Value> v = EmptyOf(mPtr);
    if (key.get_IsNull())
        v->put_IsNull(true);
    else
        v->Assign(key);
    return v;
}

void Link_On_Values::CheckReadOnly() const {
    I_DatabaseEx* db = mKeyTable ? mKeyTable->get_DatabaseEx() : nullptr;
    if (db && db->get_IsReadOnly()) throw xDBError(0x51503);
}

void Link_On_Values::WritePointer(RecID ptr, I_Value const& value) { WriteIndexedValue(mPtr, ptr, value); }

void Link_On_Values::LinkRecords(RecID const* pair) {
    mGone.Check();
    RecID k = pair[0], p = pair[1];
    // Every check before the first write: a refused call changes nothing.
    CheckReadOnly();
    if (k != 0 && !mKeyTable->get_RecordExists(k)) throw xTableError(0x70504, Text(k), mKeyTable->get_Name());
    smart_ptr<I_Value> key;
    if (k != 0) {
        key = EmptyOf(mKey);
        mKey->ReadValue(k, key.get());
    } else {
        key = mKey->get_Value()->Clone(true);
    }
    if (key->get_IsNull()) throw xLinkError(0x81520, mName, Text(k), Text(p));
    if (!mPtrTable->get_RecordExists(p)) throw xTableError(0x70504, Text(p), mPtrTable->get_Name());
    if (get_IsLinked(pair)) throw xLinkError(0x81518, mName, Text(k), Text(p));
    WritePointer(p, *AsPointerValue(*key));
    Count(kLinkCount_Link);
}

void Link_On_Values::UnlinkRecords(RecID const* pair) {
    mGone.Check();
    CheckReadOnly();
    if (!get_IsLinked(pair)) throw xLinkError(0x81517, mName, Text(pair[0]), Text(pair[1]));
    if (!mPtr->get_Nullable()) throw xConstraintError(0x23501, mPtr->get_Name(), mPtrTable->get_Name());
    WritePointer(pair[1], *NullPointer());
    Count(kLinkCount_Unlink);
}

void Link_On_Values::UnlinkRecords(RecID id, I_TableEx const* table, ERecursionDirection) {
    mGone.Check();
    if (table != mKeyTable) return;
    smart_ptr<BitSet> matched = get_MatchedRecords(id, mKey, mPtr);
    if (matched && !matched->get_IsEmpty()) {
        if (!mPtr->get_Nullable()) throw xConstraintError(0x23501, mPtr->get_Name(), mPtrTable->get_Name());
        UpdateRecordsInManyTable(matched, NullPointer());
    }
    Count(kLinkCount_Unlink);
}

void Link_On_Values::UpdateRecordsInManyTable(smart_ptr<Set> records, smart_ptr<I_Value const> value) {
    if (!records || records->get_IsEmpty()) return;
    if (!mPtr) return;
    RewriteByRule(*this, mKeyTable, mPtrTable, {mPtr}, {value.get()}, records, [&](smart_ptr<Set> const& set) {
        NoteFieldRewrite(*mPtr, *set);
        smart_ptr<ApplyFormula> task(new ApplyFormula(mPtr, new ReplaceFormula(value), set, String()));
        task->Run();
    });
}

// ---- the rules -----------------------------------------------------------------------------

bool Link_On_Values::IsUpdateAllowedFor(I_TableEx const* table, RecID id, ERecursionDirection) const {
    mGone.Check();
    if (!table) ORX_THROW_INTERNAL("IsUpdateAllowedFor", "Link_On_Values::IsUpdateAllowedFor");
    if (!mIntegrityCheck) return true;
    if (table == mKeyTable) {
        // A record being added, which rows added before it may name
        // already, changes no key.
        bool const adding = id == 0 && get_LeavesAdditions();
        if (!adding && !mKey->get_IsNull() && mOnUpdate == kOnUpdate_Restrict && KeyChanges(id)) {
            smart_ptr<ArraySet> linked = FindLinkedFrom1ToMany(id);
            // Records whose pointers the same UPDATE writes may name
            // another key where it ends; any, where the statement judges
            // NO ACTION at its end.
            if (linked && linked->get_Count() != 0 &&
                !(get_LeavesUpdates() && LeavesLinkedForEnd(get_MatchedRecords(id, mKey, mPtr).get())) &&
                !LeavesNamedForStatement(linked.get()))
                return false;
        }
        if (table != mPtrTable) return true;
        // A link of a table to itself: a pointer the change does not write
        // names another record's key or its own old one, which the update
        // rule rewrites; the buffer then need not hold it.
        if (!mPtr->get_IsDirty()) return true;
        // A record being added (or a clash an upsert updates in its place)
        // may name one the same statement adds later.
        if (get_LeavesAdditionOf(id)) return PointerNamesAKey() || LeavesAdditionForEnd();
        // A record an UPDATE of several writes may name a key a later
        // record takes, or one out of the index while keys trade places.
        if (get_LeavesUpdates()) return PointerNamesAKey(id) || LeavesUpdateForEnd(id);
        // The new pointer must name a key too, at the end where keys trade
        // places, or where a statement that lets its rows wait ends.
        if (id == 0) return PointerNamesAKey() || RowWaitsForStatement();
        return LeavesPointerForEnd(id) || PointerNamesAKey(id) || RowWaitsForStatement();
    }
    if (table == mPtrTable) {
        // A change that does not write the pointer keeps a pointer that was
        // checked when written (the buffer need not hold it: a change of
        // several records).
        if (!mPtr->get_IsDirty() || mPtr->get_IsNull()) return true;
        // A record a trigger's body adds or updates may name a key that the
        // body's next statement or a later record of the statement that
        // fired it adds.
        return KeyStays(*mPtr->get_Value()) || LeavesPointerForStatement() || LeavesPointerForKeysComing();
    }
    return false;
}

bool Link_On_Values::PointerNamesAKey(RecID id) const {
    if (mPtr->get_IsNull()) return true;
    // A record of a table linked to itself may point to its own new key
    // (another table's buffer holds no key of the record's). A stored
    // record that does not write its key holds the one its index has: the
    // buffer need not hold it (an update of some fields).
    bool const ownNew = id == 0 || mKey->get_IsDirty() || !mKeyTable->get_RecordExists(id);
    if (mKeyTable == mPtrTable && ownNew && !mKey->get_IsNull() && !EqualsNothing(*mPtr->get_Value()) &&
        mPtr->get_Value()->Compare(*AsPointerValue(*mKey->get_Value())) == 0)
        return true;
    return KeyStays(*mPtr->get_Value());
}

bool Link_On_Values::KeyStays(I_Value const& pointer) const {
    // A pointer the key's type cannot hold whole (65536 under a SMALLINT
    // key, 'abc' under a VARCHAR(2) one) names no key: the search would
    // convert it into the key it wraps or is cut to.
    if (!HeldExactly(pointer, mKey)) return false;
    // A NaN names no key, as the link's joins and key changes pair it with
    // none (a unique index would find the NaN key it keeps).
    if (EqualsNothing(pointer)) return false;
    if (!mKey->ValueExists(smart_ptr<I_Value const>(&pointer), nullptr, nullptr, kSearchUseIndex)) return false;
    smart_ptr<BitSet> const keys = StGoingRecord::get_AnyOf(*mKeyTable) ? KeysNamed(pointer) : nullptr;
    return !keys || StGoingRecord::get_AnyStays(*mKeyTable, *keys, {&mKey, 1});
}

bool Link_On_Values::OldKeyTakenByAnother(RecID id) const {
    if (!StGoingRecord::get_AnyOf(*mKeyTable) || !HoldsRecord(mKey, id)) return false;
    I_Value* holder = HolderOf(mKey);
    mKey->ReadValue(id, holder);
    if (holder->get_IsNull()) return false;
    smart_ptr<BitSet> const held = mKey->FindValue(smart_ptr<I_Value const>(holder), nullptr, kSearchUseIndex);
    return held && !held->get_IsEmpty() && !held->Contains(id);
}

smart_ptr<BitSet> Link_On_Values::UpdateRuleTargets(RecID id, I_TableEx const* table,
                                                    smart_ptr<I_Value>& value) const {
    if (table != mKeyTable) return nullptr;
    if (id == 0) id = mKeyTable->get_RecID();
    if (!mKeyTable->get_RecordExists(id) || !KeyChanges(id)) return nullptr;
    bool pinned = false;
    smart_ptr<BitSet> matched = PinnedLinked(id, pinned);
    if (!pinned) matched = get_MatchedRecords(id, mKey, mPtr);
    if (matched && mKeyTable == mPtrTable && matched->Contains(id) && Changes(mPtr, id))
        matched = WithoutRecord(*matched, id);
    if (!matched || matched->get_IsEmpty()) return nullptr;
    if (!pinned && OldKeyTakenByAnother(id)) return nullptr;
    // Records the UPDATE writes the pointers of, or any where the
    // statement judges NO ACTION at its end: judged where it ends.
    if (mOnUpdate == kOnUpdate_Restrict && (LeavesLinkedForEnd(matched.get()) || LeavesNamedForStatement(matched.get())))
        return nullptr;
    switch (mOnUpdate) {
        case kOnUpdate_SetNull:
            // A pointer made NOT NULL since would take the NULL as 0.
            CheckPointerNullable();
            value = NullPointer();
            break;
        case kOnUpdate_Cascade:
            // A new NULL key carries its NULL into the pointers: left as
            // they were, they would name a key no record holds.
            if (mKey->get_IsNull()) {
                CheckPointerNullable();
                value = NullPointer();
                break;
            }
            // A key the pointer cannot hold whole (cut, wrapped, rounded)
            // would leave the pointers naming no key, or another.
            value = EmptyOf(mPtr);
            if (!AssignsExactly(*value, *mKey->get_Value()))
                throw xLinkError(0x81509, mPtr->get_Name(), mKey->get_Name());
            break;
        case kOnUpdate_SetDefault:
            CheckDefaultNamesNewKey(id);
            value = DefaultPointer();
            break;
        default: RefuseChangeOfLinked(mName);
    }
    return matched;
}

bool Link_On_Values::PinLinkedForUpdate(I_TableEx const* table, std::vector<RecID> const& ids,
                                        BitSet const& fields) {
    mGone.Check();
    return PinLinked(table, mKeyTable, mPtrTable, ids, IsAmong(mPtrTable, mPtr, fields),
                     [this](RecID id) { return get_MatchedRecords(id, mKey, mPtr); });
}

void Link_On_Values::JudgeLeftDefaults() {
    mGone.Check();
    // A trigger may since have deleted the records that took the default,
    // or pointed them elsewhere: only a record holding it names no key.
    JudgeDefaultLeft([this] {
        smart_ptr<I_Value> const def = DefaultPointer();
        smart_ptr<BitSet> const keys = KeysNamed(*def);
        if (keys && !keys->get_IsEmpty()) return true;
        smart_ptr<BitSet> const held = mPtr->FindValue(smart_ptr<I_Value const>(def), nullptr, kSearchUseIndex);
        return !held || held->get_IsEmpty();
    });
}

void Link_On_Values::JudgeLeftPointers() {
    mGone.Check();
    JudgePointersLeft(mPtrTable, [this] { return PointerNamesAKey(); });
}

void Link_On_Values::UpdateLinkedRecords(RecID id, I_TableEx* table, bool flag, ERecursionDirection) {
    mGone.Check();
    if (!mKey->get_IsDirty()) return;
    if (!table) ORX_THROW_INTERNAL("UpdateLinkedRecords", "Link_On_Values::UpdateLinkedRecords");
    if (!flag && !IsUpdateAllowedFor(table, id, kFromParentToChild)) return;
    smart_ptr<I_Value> value;
    if (smart_ptr<BitSet> matched = UpdateRuleTargets(id, table, value)) UpdateRecordsInManyTable(matched, value);
}

void Link_On_Values::CheckUpdateRule(RecID id, I_TableEx const* table) const {
    if (!mKey->get_IsDirty() || !table) return;
    smart_ptr<I_Value> value;
    UpdateRuleTargets(id, table, value);
}

bool Link_On_Values::IsDeletionAllowedFor(I_TableEx const* table, RecID id, ERecursionDirection) const {
    mGone.Check();
    if (!mIntegrityCheck) return true;
    if (id == 0) return false;
    if (table != mKeyTable) return table == mPtrTable;
    if (mOnDelete != kOnDelete_Restrict) return true;
    smart_ptr<ArraySet> matched = get_MatchedRecordsAsArraySet(id, mKey, mPtr);
    if (!matched || matched->get_Count() == 0) return true;
    // A record of a table linked to itself that points only to itself.
    if (mKeyTable == mPtrTable && matched->get_Count() == 1 && matched->get_ItemAt(1) == id) return true;
    // Where the statement judges NO ACTION at its end, the rows naming it
    // are judged there.
    return LeavesNamedForStatement(matched.get());
}

void Link_On_Values::DeleteLinkedRecords(RecID id, I_TableEx const* table, bool flag, ERecursionDirection) {
    mGone.Check();
    if (!table) ORX_THROW_INTERNAL("DeleteLinkedRecords", "Link_On_Values::DeleteLinkedRecords");
    if (mKeyTable != mPtrTable) {
        if (table == mPtrTable) {
            if (!flag) mPtrTable->DeleteRecord(id);
            return;
        }
        if (table != mKeyTable) return;
    }
    ApplyDeletionRule(id);
}

void Link_On_Values::CheckPointerNullable() const {
    if (!mPtr->get_Nullable()) throw xConstraintError(0x23501, mPtr->get_Name(), mPtrTable->get_Name());
}

smart_ptr<BitSet> Link_On_Values::DeletionRuleTargets(RecID id) const {
    smart_ptr<BitSet> matched = get_MatchedRecords(id, mKey, mPtr);
    // In a table linked to itself the record that goes may point to itself;
    // that link goes with it and restricts nothing.
    if (matched && mKeyTable == mPtrTable) matched->Exclude(id);
    if (!matched || matched->get_IsEmpty()) return nullptr;
    switch (mOnDelete) {
        // Unlinking writes NULL into the pointers.
        case kOnDelete_SetNull: CheckPointerNullable(); break;
        case kOnDelete_Cascade: break;
        case kOnDelete_Restrict:
            if (LeavesNamedForStatement(matched.get())) return nullptr;
            throw xLinkError(0x81521, mName);
        // The default's key is judged at the deletion's end (PlanDefault).
        case kOnDelete_SetDefault:
            if (DefaultPointer()->get_IsNull()) CheckPointerNullable();
            break;
        default: throw xLinkError(0x81522, mName);
    }
    return matched;
}

void Link_On_Values::PlanDefault(BitSet const& matched, DeletionPlan& plan) const {
    if (mOnDelete != kOnDelete_SetDefault) return;
    // The pointers the deletion leaves then name the default's key: one
    // that stays once the deletion is done. The link lives until then.
    smart_ptr<Link_On_Values const> self(this);
    plan.SetsDefault(this, mPtrTable, matched, [self](DeletionPlan const* within) {
        self->mGone.Check();
        smart_ptr<I_Value> const def = self->DefaultPointer();
        if (def->get_IsNull()) return;
        smart_ptr<BitSet> const keys = self->KeysNamed(*def);
        if (!keys || !DeletionPlan::LeavesAnyOf(within, *self->mKeyTable, *keys))
            throw xLinkError(0x81521, self->mName);
    });
}

smart_ptr<BitSet> Link_On_Values::KeysNamed(I_Value const& pointer) const {
    smart_ptr<I_Value> const asKey = EmptyOf(mKey);
    if (!AssignsExactly(*asKey, pointer)) return nullptr;
    return mKey->FindValue(smart_ptr<I_Value const>(asKey), nullptr, kSearchUseIndex);
}

void Link_On_Values::CheckDefaultNamesNewKey(RecID id) const {
    smart_ptr<I_Value> const def = DefaultPointer();
    if (def->get_IsNull()) {
        CheckPointerNullable();
        return;
    }
    if (LeavesDefaultForEnd()) return;
    // The record's own new key stays; its old one goes.
    if (!mKey->get_IsNull() && def->Compare(*AsPointerValue(*mKey->get_Value())) == 0) return;
    smart_ptr<BitSet> const keys = KeysNamed(*def);
    if (keys) keys->Exclude(id);
    if (!keys || keys->get_IsEmpty()) throw xLinkError(0x81521, mName);
}

smart_ptr<I_Value> Link_On_Values::DefaultPointer() const {
    smart_ptr<I_Value> def = DefaultOf(*mPtr);
    return def ? AsPointerValue(*def) : NullPointer();
}

void Link_On_Values::ApplyDeletionRule(RecID id) {
    smart_ptr<BitSet> matched = DeletionRuleTargets(id);
    if (!matched) return;
    switch (mOnDelete) {
        // The records that name the one that goes, not that one itself (a
        // record that points to itself): it goes as it is, no update of it
        // fired first, as SQLite's SET NULL runs once the record is gone.
        case kOnDelete_SetNull:
            UpdateRecordsInManyTable(matched, NullPointer());
            Count(kLinkCount_Unlink);
            return;
        // The records go as they are, in a table linked to itself too: a
        // pointer emptied first would be an update of a record that goes
        // (its UPDATE triggers fired, its NOT NULL refused), which SQLite's
        // cascade makes none of. A ring of them that comes back to the
        // record that began it finds that record going (Table::DeleteRecord).
        case kOnDelete_Cascade: DeleteRecords(matched, mPtrTable); return;
        case kOnDelete_SetDefault: UpdateRecordsInManyTable(matched, DefaultPointer()); return;
        default: return;
    }
}

void Link_On_Values::PlanDeletion(RecID id, I_TableEx const* table, DeletionPlan& plan) const {
    if (!table) ORX_THROW_INTERNAL("PlanDeletion", "Link_On_Values::PlanDeletion");
    // The table passes flag true: a pointer record's deletion meets no rule.
    if (mKeyTable != mPtrTable && table != mKeyTable) return;
    // Rules that neither refuse nor reach a record need no search.
    bool unlinksOnly = mOnDelete == kOnDelete_SetNull && mPtr->get_Nullable();
    if (unlinksOnly) return;
    smart_ptr<BitSet> matched = DeletionRuleTargets(id);
    if (!matched) return;
    if (mOnDelete == kOnDelete_Cascade) plan.Reach(mPtrTable, *matched);
    PlanDefault(*matched, plan);
}

smart_ptr<BitSet> Link_On_Values::AllDeletionRuleTargets() const {
    if (mKeyTable != mPtrTable) {
        if (mPtrTable->get_RecordCount() == 0) return nullptr;
        // A NULL pointer, or one that names no key, holds nothing.
        smart_ptr<BitSet> keys = FindAllLinked(mPtrTable, mKeyTable, kFromParentToChild);
        if (!keys || keys->get_IsEmpty()) return nullptr;
        if (mOnDelete == kOnDelete_Restrict) {
            // Under a statement that judges NO ACTION where it ends, every
            // record naming a key waits for that end.
            if (LeavesNamedForStatement(FindAllLinked(mKeyTable, mPtrTable, kFromParentToChild).get())) return nullptr;
            throw xLinkError(0x81521, mName);
        }
        return keys;
    }
    if (mKeyTable->get_RecordCount() == 0) return nullptr;
    smart_ptr<BitSet> linked = FindAllLinked(mKeyTable, mKeyTable, kFromParentToChild);
    if (!linked || linked->get_IsEmpty()) return nullptr;
    if (mOnDelete == kOnDelete_Restrict) {
        smart_ptr<BitSet> keys = FindAllLinkedIn1Table();
        if (keys && !keys->get_IsEmpty() && !LeavesNamedForStatement(linked.get())) throw xLinkError(0x81521, mName);
    }
    // The rows that name others go with them, as they are: no rule writes
    // a pointer of a row that goes.
    return linked;
}

void Link_On_Values::DeleteAllLinkedRecords(I_TableEx const* table, bool, ERecursionDirection) {
    mGone.Check();
    if (!table) ORX_THROW_INTERNAL("DeleteAllLinkedRecords", "Link_On_Values::DeleteAllLinkedRecords");
    if (mKeyTable != mPtrTable) {
        if (table == mKeyTable) {
            smart_ptr<BitSet> keys = AllDeletionRuleTargets();
            if (keys) keys->ForEach([&](RecID k) { DeleteLinkedRecords(k, mKeyTable, false, kFromParentToChild); });
        } else if (table == mPtrTable) {
            DeleteRecords(FindAllLinked(mKeyTable, mPtrTable, kFromParentToChild), mPtrTable);
        }
        return;
    }
    // Every record goes with the table as it is, under each rule that does
    // not refuse: a pointer emptied or defaulted first would be an update
    // of a record that goes (its UPDATE triggers fired, a NOT NULL
    // refused), which standard SQL makes none of, nor the way that deletes
    // them one by one.
    AllDeletionRuleTargets();
}

void Link_On_Values::PlanDeletionOfAll(I_TableEx const* table, DeletionPlan& plan) const {
    if (!table) ORX_THROW_INTERNAL("PlanDeletionOfAll", "Link_On_Values::PlanDeletionOfAll");
    if (mKeyTable != mPtrTable) {
        if (table == mKeyTable) {
            // Each key record with linked records meets the rule of one record.
            if (smart_ptr<BitSet> keys = AllDeletionRuleTargets())
                keys->ForEach([&](RecID k) {
                    smart_ptr<BitSet> matched = DeletionRuleTargets(k);
                    if (!matched) return;
                    if (mOnDelete == kOnDelete_Cascade) plan.Reach(mPtrTable, *matched);
                    PlanDefault(*matched, plan);
                });
        } else if (table == mPtrTable) {
            // The linked pointer records go one by one, through their own rules.
            if (smart_ptr<BitSet> linked = FindAllLinked(mKeyTable, mPtrTable, kFromParentToChild))
                plan.Reach(mPtrTable, *linked);
        }
        return;
    }
    smart_ptr<BitSet> linked = AllDeletionRuleTargets();
    if (linked && mOnDelete == kOnDelete_Cascade) plan.Reach(mKeyTable, *linked);
}

// ---- schema -------------------------------------------------------------------------------

void Link_On_Values::put_LinkName_(String const& name) {
    RenameInTables(mKeyTable, mPtrTable, name);
    Link_Imp::put_LinkName_(name);
}

void Link_On_Values::WriteLinkProperties() {
    if (!WriteTablesOfLink(mKeyTable, mPtrTable)) return;
    I_Schema* schema = get_Schema();
    std::uint32_t item = get_SchemaObjectID();
    schema->SetProperty(item, kProp_LinkLeftField, static_cast<long long>(mKey->get_ID()), true);
    schema->SetProperty(item, kProp_LinkRightField, static_cast<long long>(mPtr->get_ID()), true);
}

void Link_On_Values::ReadLinkProperties() {
    Link_Imp::ReadLinkProperties();
    // The constraints resting on the link find it again.
    if (auto* owner = mPtrTable ? static_cast<I_Constrainable*>(mPtrTable->QueryInterface(I_Constrainable::kIID))
                                : nullptr)
        owner->Refresh();
    if (get_IsStatic()) CheckLink_StaticWay();
    put_LinkName_(mName);
}

}  // namespace orx

namespace orx {

smart_ptr<I_IndexIterator> Link_On_Values::get_IndexIterator(I_TableEx const* table, std::uint16_t which) const {
    bool self = mKeyTable == mPtrTable;
    if (table == mKeyTable && (!self || which == 1)) return FieldIndexIterator(mKey);
    if (table == mPtrTable) return FieldIndexIterator(mPtr);
    return nullptr;
}

}  // namespace orx
