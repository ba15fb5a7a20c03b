#include "links/link_on_values_n.h"

#include <algorithm>

#include "values/exact_number.h"

#include "database/i_database_ex.h"
#include "fields/field_default.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/errors/internal_error.h"
#include "links/cascade_deletion.h"
#include "links/rewritten_key_rules.h"
#include "tables/changes/statement_change.h"
#include "tables/changes/going_records.h"
#include "tables/changes/deletion_plan.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "tables/derived/scan_query.h"
#include "tables/table_hooks.h"

namespace orx {

namespace {

using Values = std::vector<smart_ptr<I_Value>>;

String Text(RecID id) { return String() << static_cast<unsigned int>(id); }

smart_ptr<I_Value> EmptyOf(I_FieldEx const* field) { return field->get_Value()->Clone(false); }

// The IDs of the fields as "id,id,...", the form the schema keeps them in.
String IdList(std::vector<I_FieldEx*> const& fields) {
    String out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out << ",";
        out << static_cast<unsigned int>(fields[i]->get_ID());
    }
    return out;
}

// The values of the fields for the record: stored ones, or the buffer's for
// record 0; empty when any is NULL (a NULL links nothing).
Values ValuesOf(std::vector<I_FieldEx*> const& fields, RecID id) {
    Values out;
    for (I_FieldEx* f : fields) {
        smart_ptr<I_Value> v;
        if (id != 0) {
            v = EmptyOf(f);
            f->ReadValue(id, v.get());
        } else {
            v = f->get_Value()->Clone(true);
        }
        if (v->get_IsNull()) return {};
        out.push_back(v);
    }
    return out;
}

// The values of the fields as the record is being changed to: a field the
// change writes from the buffer, another as the record stores it (the
// buffer may hold a cell of another record read meanwhile); every field
// from the buffer for record 0, a new record.
Values ChangedValuesOf(std::vector<I_FieldEx*> const& fields, I_TableEx const& table, RecID id) {
    bool const stored = id != 0 && table.get_RecordExists(id);
    Values out;
    for (I_FieldEx* f : fields) {
        if (stored && !f->get_IsDirty()) {
            smart_ptr<I_Value> v = EmptyOf(f);
            f->ReadValue(id, v.get());
            out.push_back(v);
        } else {
            out.push_back(f->get_Value()->Clone(true));
        }
    }
    return out;
}

// The key values in the types of the pointer fields, pair by pair.
Values AsPointers(std::vector<I_FieldEx*> const& ptrs, Values const& keys) {
    Values out;
    for (std::size_t i = 0; i < ptrs.size(); ++i) {
        smart_ptr<I_Value> v = EmptyOf(ptrs[i]);
        v->Assign(*keys[i]);
        out.push_back(v);
    }
    return out;
}

}  // namespace

Link_On_Values_N::Link_On_Values_N(I_DatabaseEx* database, std::int32_t id, String const& name, Fields keys,
                                   Fields ptrs, EOnDeletion onDelete, EOnUpdate onUpdate, bool registration,
                                   bool temporary)
    : Link2Ex_Imp(database, id, name, onDelete, onUpdate, registration, temporary),
      mKeys(std::move(keys)),
      mPtrs(std::move(ptrs)),
      mKeyTable(mKeys.empty() ? nullptr : mKeys.front()->get_TableEx()),
      mPtrTable(mPtrs.empty() ? nullptr : mPtrs.front()->get_TableEx()) {
    if (registration) {
        // Held while the tables take it, as the single-pair link does.
        mRefCount.Increment();
        if (mKeyTable) mKeyTable->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
        if (mPtrTable) mPtrTable->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
        mRefCount.Decrement();
    }
    put_IsStatic(mKeyTable && mPtrTable && mKeyTable->get_IsStatic() && mPtrTable->get_IsStatic());
}

Link_On_Values_N::~Link_On_Values_N() = default;

void* Link_On_Values_N::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Link_On_Values_N*>(this);
    switch (iid) {
        case I_Link::kIID: return static_cast<I_Link*>(self);
        case I_LinkOnValues::kIID: return static_cast<I_LinkOnValues*>(self);
        case I_SchemaStorable::kIID: return self->get_LinkStorable();
        default: return nullptr;
    }
}

I_TableEx* Link_On_Values_N::get_Table(std::uint32_t branch) const {
    if (branch == 1) return mKeyTable;
    if (branch == 2) return mPtrTable;
    return nullptr;
}

void Link_On_Values_N::put_Owner(I_TableEx* table) {
    mGone.Check();
    if (table == mKeyTable) return;
    throw xLinkError(0x81506, table ? table->get_Name() : String(), mName);
}

I_FieldEx* Link_On_Values_N::get_PrimaryKeyField(std::uint16_t pair) const {
    return pair >= 1 && pair <= mKeys.size() ? mKeys[pair - 1] : nullptr;
}

I_FieldEx* Link_On_Values_N::get_ForeignKeyField(std::uint16_t pair) const {
    return pair >= 1 && pair <= mPtrs.size() ? mPtrs[pair - 1] : nullptr;
}

// ---- matching ----------------------------------------------------------------------------

smart_ptr<BitSet> Link_On_Values_N::SearchMatchedRecords(RecID id, Fields const& from, Fields const& to) {
    if (from.empty() || to.size() != from.size()) return nullptr;
    I_TableEx* fromTable = from.front()->get_TableEx();
    I_TableEx* toTable = to.front()->get_TableEx();
    if (!fromTable || !toTable) return nullptr;
    // The cells of a deleted record, or of one past the end, match nothing.
    if (id != 0 && !fromTable->get_RecordExists(id)) return nullptr;
    return SearchMatchingValues(ValuesOf(from, id), to);
}

smart_ptr<BitSet> Link_On_Values_N::SearchMatchingValues(Values const& values, Fields const& to) {
    if (values.empty() || to.size() != values.size()) return nullptr;
    for (auto const& v : values)
        if (!v || v->get_IsNull()) return nullptr;
    I_TableEx* toTable = to.front()->get_TableEx();
    if (!toTable) return nullptr;
    Values probes;
    for (I_FieldEx* f : to) {
        // Each value in the searched field's type, so the two compare as
        // that field's values do.
        smart_ptr<I_Value> v = EmptyOf(f);
        // A number the field's type does not hold exactly meets no record.
        if (!AssignsExactly(*v, *values[probes.size()])) return nullptr;
        probes.push_back(v);
    }
    MakeFieldsEqualFn makeCondition = pMakeFieldsEqual;
    if (!makeCondition) throw xFeatureError(0xA000, String("Search of a link on several value pairs"));
    smart_ptr<I_Query> query = MakeQuery(smart_ptr<I_TableEx>(toTable), makeCondition(to, probes));
    smart_ptr<BitSet> found = query->Execute(nullptr);
    if (found && found->get_IsEmpty()) return nullptr;
    return found;
}

std::uint32_t Link_On_Values_N::CountLinkedFrom1ToMany(RecID key) const {
    mGone.Check();
    smart_ptr<BitSet> found = SearchMatchedRecords(key, mKeys, mPtrs);
    return found ? found->get_Count() : 0;
}

std::uint32_t Link_On_Values_N::CountLinkedFromManyTo1(RecID ptr) const {
    mGone.Check();
    smart_ptr<BitSet> found = SearchMatchedRecords(ptr, mPtrs, mKeys);
    return found ? found->get_Count() : 0;
}

smart_ptr<ArraySet> Link_On_Values_N::FindLinkedFrom1ToMany(RecID key) const {
    mGone.Check();
    smart_ptr<BitSet> found = SearchMatchedRecords(key, mKeys, mPtrs);
    return found ? smart_ptr<ArraySet>(new ArraySet(*found)) : smart_ptr<ArraySet>(new ArraySet());
}

smart_ptr<ArraySet> Link_On_Values_N::FindLinkedFromManyTo1(RecID ptr) const {
    mGone.Check();
    smart_ptr<BitSet> found = SearchMatchedRecords(ptr, mPtrs, mKeys);
    return found ? smart_ptr<ArraySet>(new ArraySet(*found)) : smart_ptr<ArraySet>(new ArraySet());
}

smart_ptr<BitSet> Link_On_Values_N::SearchNotNulls(Fields const& fields) {
    smart_ptr<BitSet> all;
    for (I_FieldEx* f : fields) {
        smart_ptr<BitSet> notNull = f->FindNotNulls(nullptr);
        if (!notNull || notNull->get_IsEmpty()) return nullptr;
        if (all)
            all->Intersection(*notNull);
        else
            all = notNull;
    }
    if (all && all->get_IsEmpty()) return nullptr;
    return all;
}

RecID Link_On_Values_N::FirstPointerWithoutKey(Fields const& keys, Fields const& ptrs) {
    smart_ptr<BitSet> candidates = SearchNotNulls(ptrs);
    RecID orphan = 0;
    if (candidates)
        candidates->ForEach([&](RecID p) {
            if (!orphan && !SearchMatchedRecords(p, ptrs, keys)) orphan = p;
        });
    return orphan;
}

smart_ptr<BitSet> Link_On_Values_N::FindAllLinkedInManyTable() const {
    mGone.Check();
    return SearchNotNulls(mPtrs);
}

smart_ptr<BitSet> Link_On_Values_N::FindAllLinkedIn1Table() const {
    mGone.Check();
    smart_ptr<BitSet> keys = SearchNotNulls(mKeys);
    if (!keys) return nullptr;
    smart_ptr<BitSet> result;
    keys->ForEach([&](RecID k) {
        if (!SearchMatchedRecords(k, mKeys, mPtrs)) return;
        if (!result) result = mKeyTable->SelectNoneRecords();
        if (result) result->Include(k);
    });
    return result;
}

std::uint32_t Link_On_Values_N::get_Count() const {
    mGone.Check();
    std::uint32_t n = 0;
    if (smart_ptr<BitSet> ptrs = FindAllLinkedInManyTable())
        ptrs->ForEach([&](RecID p) {
            if (SearchMatchedRecords(p, mPtrs, mKeys)) ++n;
        });
    return n;
}

bool Link_On_Values_N::get_IsLinked(RecID const* pair) const {
    mGone.Check();
    if (!mKeyTable || !mPtrTable) return false;
    if (!mKeyTable->get_RecordExists(pair[0]) || !mPtrTable->get_RecordExists(pair[1])) return false;
    Values keys = ValuesOf(mKeys, pair[0]);
    Values ptrs = ValuesOf(mPtrs, pair[1]);
    if (keys.empty() || ptrs.empty()) return false;
    Values asPtrs = AsPointers(mPtrs, keys);
    for (std::size_t i = 0; i < ptrs.size(); ++i)
        if (ptrs[i]->Compare(*asPtrs[i]) != 0) return false;
    return true;
}

// ---- changing pairs ------------------------------------------------------------------------

void Link_On_Values_N::CheckReadOnly() const {
    I_DatabaseEx* db = mKeyTable ? mKeyTable->get_DatabaseEx() : nullptr;
    if (db && db->get_IsReadOnly()) throw xDBError(0x51503);
}

void Link_On_Values_N::CheckPointersNullable() const {
    for (I_FieldEx* f : mPtrs)
        if (!f->get_Nullable()) throw xConstraintError(0x23501, f->get_Name(), mPtrTable->get_Name());
}

bool Link_On_Values_N::KeyChanges(RecID id) const { return Change(mKeys, *mKeyTable, id); }

bool Link_On_Values_N::Change(Fields const& fields, I_TableEx& table, RecID id) {
    if (id == 0) id = table.get_RecID();
    bool const stored = id != 0 && table.get_RecordExists(id);
    for (I_FieldEx* f : fields) {
        if (!f->get_IsDirty()) continue;
        if (!stored) return true;
        smart_ptr<I_Value> held = EmptyOf(f);
        f->ReadValue(id, held.get());
        if (held->get_IsNull() || f->get_IsNull()) {
            if (held->get_IsNull() != f->get_IsNull()) return true;
        } else if (held->Compare(*f->get_Value()) != 0) {
            return true;
        }
    }
    return false;
}

Values Link_On_Values_N::NewKey() const {
    Values out;
    for (std::size_t i = 0; i < mKeys.size(); ++i) {
        if (mKeys[i]->get_IsNull() && !mPtrs[i]->get_Nullable())
            throw xConstraintError(0x23501, mPtrs[i]->get_Name(), mPtrTable->get_Name());
        out.push_back(mKeys[i]->get_Value()->Clone(true));
    }
    return out;
}

void Link_On_Values_N::CheckDefaultsNameNewKey(RecID id) const {
    Values const defaults = DefaultPointers();
    if (std::any_of(defaults.begin(), defaults.end(), [](auto const& v) { return v->get_IsNull(); })) return;
    if (LeavesDefaultForEnd()) return;
    // The record's own new key stays; its old one goes.
    Values const newKey = AsPointers(mPtrs, ChangedValuesOf(mKeys, *mKeyTable, id));
    bool own = true;
    for (std::size_t i = 0; i < defaults.size() && own; ++i)
        own = !newKey[i]->get_IsNull() && defaults[i]->Compare(*newKey[i]) == 0;
    if (own) return;
    smart_ptr<BitSet> const keys = SearchMatchingValues(defaults, mKeys);
    if (keys) keys->Exclude(id);
    if (!keys || keys->get_IsEmpty()) throw xLinkError(0x81521, mName);
}

Values Link_On_Values_N::NullPointers() const {
    Values out;
    for (I_FieldEx* f : mPtrs) {
        smart_ptr<I_Value> v = EmptyOf(f);
        v->put_IsNull(true);
        out.push_back(v);
    }
    return out;
}

Values Link_On_Values_N::DefaultPointers() const {
    Values out;
    for (I_FieldEx* f : mPtrs) {
        smart_ptr<I_Value> def = DefaultOf(*f);
        smart_ptr<I_Value> v = EmptyOf(f);
        if (def && !def->get_IsNull())
            v->Assign(*def);
        else
            v->put_IsNull(true);
        out.push_back(v);
    }
    return out;
}

void Link_On_Values_N::WritePointers(RecID ptr, Values const& values) {
    for (std::size_t i = 0; i < mPtrs.size(); ++i) WriteIndexedValue(mPtrs[i], ptr, *values[i]);
}

void Link_On_Values_N::WritePointers(smart_ptr<BitSet> const& records, Values const& values) {
    std::vector<I_Value const*> written;
    for (auto const& v : values) written.push_back(v.get());
    RewriteByRule(*this, mKeyTable, mPtrTable, mPtrs, written, records, [&](smart_ptr<Set> const& set) {
        smart_ptr<SetIterator> it = set->MakeNewIterator();
        for (RecID p = it->First(); p != 0; p = it->Next()) WritePointers(p, values);
    });
}

void Link_On_Values_N::LinkRecords(RecID const* pair) {
    mGone.Check();
    RecID k = pair[0], p = pair[1];
    // Every check before the first write: a refused call changes nothing.
    CheckReadOnly();
    if (k != 0 && !mKeyTable->get_RecordExists(k)) throw xTableError(0x70504, Text(k), mKeyTable->get_Name());
    Values keys = ValuesOf(mKeys, k);
    if (keys.empty()) throw xLinkError(0x81520, mName, Text(k), Text(p));
    if (!mPtrTable->get_RecordExists(p)) throw xTableError(0x70504, Text(p), mPtrTable->get_Name());
    WritePointers(p, AsPointers(mPtrs, keys));
    Count(kLinkCount_Link);
}

void Link_On_Values_N::UnlinkRecords(RecID const* pair) {
    mGone.Check();
    CheckReadOnly();
    if (!get_IsLinked(pair)) throw xLinkError(0x81517, mName, Text(pair[0]), Text(pair[1]));
    CheckPointersNullable();
    WritePointers(pair[1], NullPointers());
    Count(kLinkCount_Unlink);
}

void Link_On_Values_N::UnlinkRecords(RecID id, I_TableEx const* table, ERecursionDirection) {
    mGone.Check();
    if (table != mKeyTable) return;
    smart_ptr<BitSet> matched = SearchMatchedRecords(id, mKeys, mPtrs);
    if (matched) {
        CheckPointersNullable();
        WritePointers(matched, NullPointers());
    }
    Count(kLinkCount_Unlink);
}

// ---- the rules -----------------------------------------------------------------------------

bool Link_On_Values_N::IsUpdateAllowedFor(I_TableEx const* table, RecID id, ERecursionDirection) const {
    mGone.Check();
    if (!table) return false;
    if (table == mKeyTable) {
        // RESTRICT refuses only a change of the key of a record with links;
        // a record being added, which rows added before it (or by a
        // trigger's body meanwhile, waiting for the statement's end) may
        // name already, changes none.
        bool const adding =
            id == 0 && (get_LeavesAdditions() || get_KeysComing() ||
                        (StatementPointers::get_MayWait() && StStatementChange::AddsTo(mKeyTable)));
        // Records whose pointers the same UPDATE writes may name another
        // key where it ends.
        // Any of them, where the statement judges NO ACTION at its end.
        if (!adding && mOnUpdate == kOnUpdate_Restrict && KeyChanges(id) && CountLinkedFrom1ToMany(id) != 0 &&
            !(get_LeavesUpdates() && LeavesLinkedForEnd(SearchMatchedRecords(id, mKeys, mPtrs).get())) &&
            !LeavesNamedForStatement(SearchMatchedRecords(id, mKeys, mPtrs).get()))
            return false;
        if (table != mPtrTable) return true;
    }
    if (table == mPtrTable) {
        // Pointers the change does not write were checked when written (the
        // buffer need not hold them: a change of several records); in a
        // table linked to itself they name another record's key or the
        // record's own old one, which the update rule rewrites.
        bool written = false;
        for (I_FieldEx* f : mPtrs) written = written || f->get_IsDirty();
        if (!written) return true;
        // A record an UPDATE of several writes may name a key a later
        // record takes, or one out of the index while keys trade places.
        if (get_LeavesUpdates()) return PointersNameAKey(id) || LeavesUpdateForEnd(id);
        // In a table linked to itself, at the end where keys trade places.
        if (mKeyTable == mPtrTable && LeavesPointerForEnd(id)) return true;
        // A record being added (or a clash an upsert updates in its place)
        // may name one the same statement adds later; so may one a
        // trigger's body writes beneath a statement, which may add the key
        // later.
        return PointersNameAKey(id) || (get_LeavesAdditionOf(id) && mKeyTable == mPtrTable && LeavesAdditionForEnd()) ||
               (mKeyTable != mPtrTable ? LeavesPointerForStatement() : RowWaitsForStatement()) ||
               LeavesPointerForKeysComing();
    }
    return false;
}

bool Link_On_Values_N::PointersNameAKey(RecID id) const {
    Values const ptrs = ChangedValuesOf(mPtrs, *mPtrTable, id);
    for (auto const& v : ptrs)
        if (v->get_IsNull()) return true;
    // A record of a table linked to itself may point to its own new key.
    if (mKeyTable == mPtrTable) {
        Values const keys = ChangedValuesOf(mKeys, *mKeyTable, id);
        bool own = true;
        for (std::size_t i = 0; i < mPtrs.size() && own; ++i) {
            smart_ptr<I_Value> asPtr = EmptyOf(mPtrs[i]);
            asPtr->Assign(*keys[i]);
            own = !keys[i]->get_IsNull() && ptrs[i]->Compare(*asPtr) == 0;
        }
        if (own) return true;
    }
    // A record whose deletion, or update of the key, runs its rules now
    // holds no such key once they end.
    smart_ptr<BitSet> const keys = SearchMatchingValues(ptrs, mKeys);
    return keys && StGoingRecord::get_AnyStays(*mKeyTable, *keys, mKeys);
}

smart_ptr<BitSet> Link_On_Values_N::UpdateRuleTargets(RecID id, I_TableEx const* table, Values& values) const {
    if (table != mKeyTable) return nullptr;
    if (id == 0) id = mKeyTable->get_RecID();
    if (!mKeyTable->get_RecordExists(id) || !KeyChanges(id)) return nullptr;
    // The old key, still in storage (or the one the record held when its
    // keys began to trade places).
    bool pinned = false;
    smart_ptr<BitSet> matched = PinnedLinked(id, pinned);
    if (!pinned) matched = SearchMatchedRecords(id, mKeys, mPtrs);
    if (matched && mKeyTable == mPtrTable && matched->Contains(id) && Change(mPtrs, *mPtrTable, id))
        matched = WithoutRecord(*matched, id);
    if (!matched || matched->get_IsEmpty()) return nullptr;
    // Records the UPDATE writes the pointers of, or any where the
    // statement judges NO ACTION at its end: judged where it ends.
    if (mOnUpdate == kOnUpdate_Restrict && (LeavesLinkedForEnd(matched.get()) || LeavesNamedForStatement(matched.get())))
        return nullptr;
    switch (mOnUpdate) {
        case kOnUpdate_SetNull:
            CheckPointersNullable();
            values = NullPointers();
            break;
        case kOnUpdate_Cascade:
            // The new key as it stands, NULL parts too: the pointers then
            // name no key, where any other value would name the wrong one.
            values = AsPointers(mPtrs, NewKey());
            break;
        case kOnUpdate_SetDefault:
            CheckDefaultsNameNewKey(id);
            values = DefaultPointers();
            break;
        default: RefuseChangeOfLinked(mName);
    }
    return matched;
}

bool Link_On_Values_N::PinLinkedForUpdate(I_TableEx const* table, std::vector<RecID> const& ids,
                                          BitSet const& fields) {
    mGone.Check();
    bool pointerSet = false;
    for (I_FieldEx* f : mPtrs) pointerSet = pointerSet || IsAmong(mPtrTable, f, fields);
    return PinLinked(table, mKeyTable, mPtrTable, ids, pointerSet,
                     [this](RecID id) { return SearchMatchedRecords(id, mKeys, mPtrs); });
}

bool Link_On_Values_N::LeaveUpdatesForEnd(I_TableEx const* table, BitSet const* records, BitSet const* fields) {
    mGone.Check();
    bool pointerSet = false;
    for (I_FieldEx* f : mPtrs) pointerSet = pointerSet || (fields && IsAmong(mPtrTable, f, *fields));
    return LeaveUpdatesOf(table, records, pointerSet);
}

void Link_On_Values_N::JudgeLeftDefaults() {
    mGone.Check();
    // Only a record still holding the defaults names no key (a trigger may
    // have deleted those that took them, or pointed them elsewhere).
    JudgeDefaultLeft([this] {
        Values const defaults = DefaultPointers();
        return SearchMatchingValues(defaults, mKeys) != nullptr || SearchMatchingValues(defaults, mPtrs) == nullptr;
    });
}

void Link_On_Values_N::JudgeLeftPointers() {
    mGone.Check();
    JudgePointersLeft(mPtrTable, [this] { return PointersNameAKey(); });
}

void Link_On_Values_N::UpdateLinkedRecords(RecID id, I_TableEx* table, bool flag, ERecursionDirection) {
    mGone.Check();
    if (!table) return;
    if (!flag && !IsUpdateAllowedFor(table, id, kFromParentToChild)) return;
    Values values;
    if (smart_ptr<BitSet> matched = UpdateRuleTargets(id, table, values)) WritePointers(matched, values);
}

void Link_On_Values_N::CheckUpdateRule(RecID id, I_TableEx const* table) const {
    Values values;
    UpdateRuleTargets(id, table, values);
}

bool Link_On_Values_N::IsDeletionAllowedFor(I_TableEx const* table, RecID id, ERecursionDirection) const {
    mGone.Check();
    if (table != mKeyTable) return table == mPtrTable;
    if (mOnDelete != kOnDelete_Restrict) return true;
    smart_ptr<BitSet> matched = SearchMatchedRecords(id, mKeys, mPtrs);
    // A record of a table linked to itself that points only to itself.
    if (matched && mKeyTable == mPtrTable) matched->Exclude(id);
    // Where the statement judges NO ACTION at its end, the rows naming it
    // are judged there.
    return !matched || matched->get_IsEmpty() || LeavesNamedForStatement(matched.get());
}

smart_ptr<BitSet> Link_On_Values_N::DeletionRuleTargets(RecID id) const {
    smart_ptr<BitSet> matched = SearchMatchedRecords(id, mKeys, mPtrs);
    if (matched && mKeyTable == mPtrTable) matched->Exclude(id);
    if (!matched || matched->get_IsEmpty()) return nullptr;
    switch (mOnDelete) {
        case kOnDelete_SetNull: CheckPointersNullable(); break;
        case kOnDelete_Cascade: break;
        // The defaults' key is judged at the deletion's end (PlanDefault).
        case kOnDelete_SetDefault: break;
        case kOnDelete_Restrict:
            if (LeavesNamedForStatement(matched.get())) return nullptr;
            throw xLinkError(0x81521, mName);
        default: throw xLinkError(0x81522, mName);
    }
    return matched;
}

void Link_On_Values_N::DeleteLinkedRecords(RecID id, I_TableEx const* table, bool flag, ERecursionDirection) {
    mGone.Check();
    if (!table) return;
    if (table != mKeyTable) {
        // The pointer record itself goes when the caller asks for it.
        if (table == mPtrTable && !flag) mPtrTable->DeleteRecord(id);
        return;
    }
    smart_ptr<BitSet> matched = DeletionRuleTargets(id);
    if (!matched) return;
    switch (mOnDelete) {
        case kOnDelete_SetNull: WritePointers(matched, NullPointers()); return;
        case kOnDelete_SetDefault: WritePointers(matched, DefaultPointers()); return;
        case kOnDelete_Cascade: DeleteRecords(matched, mPtrTable); return;
        default: return;
    }
}

void Link_On_Values_N::PlanDefault(BitSet const& matched, DeletionPlan& plan) const {
    if (mOnDelete != kOnDelete_SetDefault) return;
    // The pointers the deletion leaves then name the defaults' key, one
    // that stays once the deletion is done, or none for a NULL part.
    smart_ptr<Link_On_Values_N const> self(this);
    plan.SetsDefault(this, mPtrTable, matched, [self](DeletionPlan const* within) {
        self->mGone.Check();
        Values const defaults = self->DefaultPointers();
        if (std::any_of(defaults.begin(), defaults.end(), [](auto const& v) { return v->get_IsNull(); })) return;
        smart_ptr<BitSet> const keys = self->SearchMatchingValues(defaults, self->mKeys);
        if (!keys || !DeletionPlan::LeavesAnyOf(within, *self->mKeyTable, *keys))
            throw xLinkError(0x81521, self->mName);
    });
}

void Link_On_Values_N::PlanDeletion(RecID id, I_TableEx const* table, DeletionPlan& plan) const {
    if (table != mKeyTable) return;
    smart_ptr<BitSet> matched = DeletionRuleTargets(id);
    if (!matched) return;
    if (mOnDelete == kOnDelete_Cascade) plan.Reach(mPtrTable, *matched);
    PlanDefault(*matched, plan);
}

void Link_On_Values_N::DeleteAllLinkedRecords(I_TableEx const* table, bool, ERecursionDirection) {
    mGone.Check();
    if (table != mKeyTable) return;
    if (smart_ptr<BitSet> keys = FindAllLinkedIn1Table())
        keys->ForEach([&](RecID k) { DeleteLinkedRecords(k, mKeyTable, false, kFromParentToChild); });
}

void Link_On_Values_N::PlanDeletionOfAll(I_TableEx const* table, DeletionPlan& plan) const {
    if (table != mKeyTable) return;
    if (smart_ptr<BitSet> keys = FindAllLinkedIn1Table())
        keys->ForEach([&](RecID k) {
            smart_ptr<BitSet> matched = DeletionRuleTargets(k);
            if (!matched) return;
            if (mOnDelete == kOnDelete_Cascade) plan.Reach(mPtrTable, *matched);
            PlanDefault(*matched, plan);
        });
}

// ---- schema -------------------------------------------------------------------------------

void Link_On_Values_N::put_LinkName_(String const& name) {
    RenameInTables(mKeyTable, mPtrTable, name);
    Link_Imp::put_LinkName_(name);
}

void Link_On_Values_N::WriteLinkProperties() {
    if (!WriteTablesOfLink(mKeyTable, mPtrTable)) return;
    I_Schema* schema = get_Schema();
    std::uint32_t item = get_SchemaObjectID();
    schema->SetProperty(item, kProp_LinkLeftField, IdList(mKeys), true);
    schema->SetProperty(item, kProp_LinkRightField, IdList(mPtrs), true);
}

void Link_On_Values_N::ReadLinkProperties() {
    Link_Imp::ReadLinkProperties();
    if (get_IsStatic()) CheckLink_StaticWay();
    put_LinkName_(mName);
}

}  // namespace orx
