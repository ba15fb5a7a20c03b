/*
 * Turns a question about a pair of tables into a direction, then passes it to the direction-bound
 * find and count calls that the concrete link kind answers. A second part keeps the state for
 * pointer checks that must wait: a setter opens the waiting, const queries called while records
 * change mark or list what waits, and Take or Judge calls empty the lists. The setters also wipe
 * what was gathered, so the lists have to be taken or judged before waiting is closed or reopened.
 * Hierarchy searches run through RecursiveSearch, and static helpers walk a field's index and keep
 * it in step with a written cell.
 */
#include "links/link2ex_imp.h"

#include <algorithm>
#include <utility>

#include "fields/i_field_ex.h"
#include "fields/straight_cell_write.h"
#include "indexes/i_index.h"
#include "indexes/iterators/index_iterator_recid.h"
#include "kernel/errors/exceptions.h"
#include "kernel/errors/internal_error.h"
#include "kernel/objects/i_trigger.h"
#include "links/i_link_on_values.h"
#include "links/link_conversion.h"
#include "links/recursive_search.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/i_table_ex.h"
#include "tables/changes/change_log.h"
#include "tables/changes/statement_change.h"

namespace orx {

// With two different tables the order of a and b gives the direction. With one table on both sides
// the order says nothing, so the answer is Recursive and the caller's ERecursionDirection has to
// tell parent from child.
ELinkDirection DetectLinkDirection(I_TableEx const* t1, I_TableEx const* t2, I_TableEx const* a,
                                   I_TableEx const* b) {
    if (t1 != t2) {
        if (a == t1 && b == t2) return kLinkDirection_FirstToSecond;
        if (a == t2 && b == t1) return kLinkDirection_SecondToFirst;
        return kLinkDirection_None;
    }
    return b == t1 ? kLinkDirection_Recursive : kLinkDirection_None;
}

// Called before the keys change, since `find` must still see the old links. False means the change
// cannot be pinned: the link joins the table to itself and the statement sets its pointers too.
// The exception for RESTRICT reads get_LeavesUpdates, so LeaveUpdatesOf has to run before this. A
// table that is not the key side has nothing to pin and gets true.
bool Link2Ex_Imp::PinLinked(I_TableEx const* table, I_TableEx const* keyTable, I_TableEx const* ptrTable,
                            std::vector<RecID> const& ids, bool pointerSet,
                            std::function<smart_ptr<BitSet>(RecID)> const& find) {
    if (table != keyTable) return true;
    if (keyTable == ptrTable) {
        // The rule writes the pointers of records the statement is writing
        // too: each would be written twice, and its index with it. RESTRICT
        // writes none: the records it holds are left for the statement's
        // end, where the keys and pointers it writes are judged.
        if (pointerSet && !(get_OnUpdate() == kOnUpdate_Restrict && get_LeavesUpdates())) return false;
        // From here to UnpinLinkedForUpdate, LeavesPointerForEnd keeps records instead of letting
        // their pointers be judged amid the key changes.
        mLeavesPointers = true;
    }
    // A null answer from `find` is stored as well, so that PinnedLinked can tell "nothing was
    // linked" from "not pinned".
    for (RecID id : ids) mPinnedLinked[id] = find(id);
    return true;
}

// Drops the kept pointers without judging them, so JudgePointersLeft has to come first.
void Link2Ex_Imp::UnpinLinkedForUpdate() {
    mPinnedLinked.clear();
    mLeavesPointers = false;
    mLeftPointers.clear();
}

// Id 0 is not kept: JudgePointersLeft later makes the record current by its id, and 0 names none.
bool Link2Ex_Imp::LeavesPointerForEnd(RecID id) const {
    if (!mLeavesPointers || id == 0) return false;
    mLeftPointers.push_back(id);
    return true;
}

// Both switching on and switching off empty the list, so TakePointersLeftForKeys must be called
// before the INSERT's end switches this off.
bool Link2Ex_Imp::LeaveKeysComing(bool on) {
    mKeysComing = on;
    mPointerWaits = false;
    mPointersLeftForKeys.clear();
    return on;
}

// Takes effect just for a link whose two sides are both `table`. The result tells whether
// additions really wait, which can be false although `on` was true.
bool Link2Ex_Imp::LeaveAdditionsForEnd(I_TableEx const* table, bool on) {
    mAdditionWaits = false;
    mRowUpdateLeft = 0;
    mLeavesAdditions = on && table && get_Table(1) == table && get_Table(2) == table;
    return mLeavesAdditions;
}

// No id is passed in, so a flag is raised instead. KeepPointerLeftForKeys or
// KeepPointersLeftForKeys later lowers it and stores the ids. A change of some other table leaves
// the flag alone.
bool Link2Ex_Imp::LeavesPointerForKeysComing() const {
    I_TableEx const* const pointers = get_Table(2);
    if (!mKeysComing || !(StStatementChange::AddsTo(pointers) || StStatementChange::FieldsSetIn(pointers))) return false;
    mPointerWaits = true;
    return true;
}

bool Link2Ex_Imp::LeavesPointerForStatement() const {
    I_TableEx const* const pointers = get_Table(2);
    bool const adds = StStatementChange::AddsTo(pointers);
    if (!adds && !StStatementChange::FieldsSetIn(pointers)) return false;
    // One of three grounds is enough to wait: StatementPointers lets pointers wait, it lets rows
    // wait, or it keeps records and a row trigger runs after this kind of change. Without one the
    // pointer is not put off.
    if (!StatementPointers::get_MayWait() && !StatementPointers::get_RowsWait() &&
        !(StatementPointers::get_Keeps() && RowTriggerRunsAfter(*pointers, adds)))
        return false;
    mPointerWaitsForStatement = true;
    return true;
}

// The order of the test matters: LeavesPointerForStatement raises a flag as a side effect, so it
// must not run unless rows wait.
bool Link2Ex_Imp::RowWaitsForStatement() const {
    return StatementPointers::get_RowsWait() && LeavesPointerForStatement();
}

// A null `named` means no record names the key: the answer is still true, with nothing kept.
bool Link2Ex_Imp::LeavesNamedForStatement(Set const* named) const {
    I_TableEx* const keys = get_Table(1);
    I_TableEx* const pointers = get_Table(2);
    if (!StatementPointers::get_KeysWait() || !keys || !pointers) return false;
    if (!named) return true;
    // Keeping changes no state of the link's own: the keeper holds them.
    auto* self = const_cast<Link2Ex_Imp*>(this);
    // A plain UPDATE or DELETE lets in a row pointed elsewhere or taken,
    // not one left naming the key's old value that another record holds
    // at the end (keys that trade places): RESTRICT and NO ACTION are one
    // rule here, and those keys stay refused. A MERGE's or an upsert's
    // insert may add the very key again.
    bool const unmovedRefuses = !StatementPointers::get_KeysMayReturn();
    smart_ptr<SetIterator> it = named->MakeNewIterator();
    // StillNamesAsNow runs here, at the row, to capture the pointer values before a later step can
    // change them. Where keys may return, null is passed and the record carries no such test.
    for (RecID r = it->First(); r != 0; r = it->Next())
        StatementPointers::KeepNamed(*self, *keys, *pointers, r, unmovedRefuses ? StillNamesAsNow(r) : nullptr);
    return true;
}

// Takes a snapshot of the pointer and returns a test that compares the record with it later. If
// the pointer holds (3, 7) now, the test gives true while the record still reads (3, 7), and false
// once it reads (3, 8) or (3, NULL).
std::function<bool()> Link2Ex_Imp::StillNamesAsNow(RecID id) const {
    auto* onValues = static_cast<I_LinkOnValues*>(static_cast<I_Link const*>(this)->QueryInterface(I_LinkOnValues::kIID));
    if (!onValues) return nullptr;
    std::vector<std::pair<smart_ptr<I_FieldEx>, smart_ptr<I_Value>>> now;
    for (std::uint16_t k = 1; k <= onValues->get_FieldCount(); ++k) {
        I_FieldEx* const field = onValues->get_ForeignKeyField(k);
        if (!field) return nullptr;
        // Read into a clone, so that the field's own value object is not the one filled and the
        // snapshot stays separate from it.
        smart_ptr<I_Value> value = field->get_Value()->Clone(false);
        field->ReadValue(id, value.get());
        // A NULL part names no key: nothing to leave as it is.
        if (value->get_IsNull()) return nullptr;
        now.emplace_back(smart_ptr<I_FieldEx>(field), value);
    }
    // The snapshot moves into the closure, whose smart pointers hold the fields and values for as
    // long as the test is kept. The locals of this call are gone by then.
    return [now = std::move(now), id] {
        for (auto const& [field, was] : now) {
            smart_ptr<I_Value> const value = was->Clone(false);
            field->ReadValue(id, value.get());
            if (value->get_IsNull() || value->Compare(*was) != 0) return false;
        }
        return true;
    };
}

bool Link2Ex_Imp::RowTriggerRunsAfter(I_TableEx const& pointers, bool adds) {
    // An upsert's update of a clash is one of the INSERT's rows too.
    return pointers.HasTrigger(kTriggerUpdate, kTriggerAfter, true) ||
           (adds && pointers.HasTrigger(kTriggerInsert, kTriggerAfter, true));
}

void Link2Ex_Imp::KeepForStatement(RecID id) {
    if (I_TableEx* pointers = get_Table(2)) StatementPointers::Keep(*this, *pointers, id);
}

// Works on a copy, so `matched` still holds the record afterwards: {2, 5, 8} without 5 gives {2,
// 8}, and the caller's set stays {2, 5, 8}.
smart_ptr<BitSet> Link2Ex_Imp::WithoutRecord(BitSet const& matched, RecID id) {
    smart_ptr<BitSet> rest(new BitSet(matched));
    rest->Exclude(id);
    return rest;
}

// A non-null mUpdated is itself the sign that updates wait. Null records, no pointer field set, or
// a link between two different tables leaves it null, which also ends an earlier waiting. The set
// is copied, so later changes to the caller's set have no effect. TakeLeftUpdates must come before
// a further call, which clears the list.
bool Link2Ex_Imp::LeaveUpdatesOf(I_TableEx const* table, BitSet const* records, bool pointerSet) {
    mUpdatesLeft.clear();
    mUpdated = nullptr;
    if (records && pointerSet && table && get_Table(1) == table && get_Table(2) == table)
        mUpdated = smart_ptr<BitSet>(new BitSet(*records));
    return get_LeavesUpdates();
}

bool Link2Ex_Imp::LeavesUpdateForEnd(RecID id) const {
    // A row a trigger's body adds meanwhile (the innermost change no UPDATE
    // of the table) is no record of the statement's: its pointer is
    // judged at once.
    if (!mUpdated || !StStatementChange::FieldsSetIn(get_Table(2))) return false;
    // The current record is resolved to its id now, because the table may stand on another record
    // by the time the list is judged.
    if (id == 0) id = get_Table(2)->get_RecID();
    mUpdatesLeft.push_back(id);
    return true;
}

// All or nothing, hence two passes: the first tests, the second keeps. With {3, 4, 5} being
// updated, linked {3, 5} keeps both, while {3, 9} keeps neither and gives false. An empty set
// gives true and keeps nothing.
bool Link2Ex_Imp::LeavesLinkedForEnd(BitSet const* linked) const {
    if (!mUpdated || !linked) return false;
    bool written = true;
    linked->ForEach([&](RecID r) { written = written && mUpdated->Contains(r); });
    if (!written) return false;
    linked->ForEach([&](RecID r) { mUpdatesLeft.push_back(r); });
    return true;
}

// One record can be kept several times, by its own update and as a linked one. Sorting brings
// equal ids together, which std::unique needs: 7, 3, 7 becomes 3, 7. The swap leaves the member
// list empty for the next statement.
std::vector<RecID> Link2Ex_Imp::TakeLeftUpdates() {
    std::vector<RecID> left;
    left.swap(mUpdatesLeft);
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    return left;
}

// Unlike LeaveAdditionsForEnd, this does not need a table linked to itself: being the key side
// under SET DEFAULT is enough.
bool Link2Ex_Imp::LeaveDefaultsForEnd(I_TableEx const* table, bool on) {
    mDefaultLeft = false;
    mLeavesDefaults = on && table && get_Table(1) == table && get_OnUpdate() == kOnUpdate_SetDefault;
    return mLeavesDefaults;
}

// A single flag serves any number of records, as the rule writes the same default to them. It is
// lowered before the test, so a throw leaves nothing pending, and `namesAKey` is not asked when no
// default was written.
void Link2Ex_Imp::JudgeDefaultLeft(std::function<bool()> const& namesAKey) {
    if (std::exchange(mDefaultLeft, false) && !namesAKey()) throw xLinkError(0x81521, get_LinkName());
}

// The list is emptied before judging, so a throw does not carry records over into the next
// statement. A record that put_RecID cannot make current is passed over. The table is left on the
// last record visited, not on the one it had before.
void Link2Ex_Imp::JudgePointersLeft(I_TableEx* table, std::function<bool()> const& namesAKey) {
    std::vector<RecID> left;
    left.swap(mLeftPointers);
    for (RecID id : left)
        if (table->put_RecID(id) && !namesAKey()) throw xLinkError(0x81521, get_LinkName());
}

// Fields are matched by object identity, not by name or number.
bool Link2Ex_Imp::IsAmong(I_TableEx const* table, I_FieldEx const* field, BitSet const& fields) {
    bool among = false;
    fields.ForEach([&](RecID i) { among = among || table->get_FieldEx(static_cast<std::uint16_t>(i)) == field; });
    return among;
}

// Callers must read `pinned` before the result, since null has two meanings. If 4 and 9 were
// pinned and 9 had no links, 9 gives null with `pinned` true, while 5 gives null with `pinned`
// false.
smart_ptr<BitSet> Link2Ex_Imp::PinnedLinked(RecID id, bool& pinned) const {
    auto at = mPinnedLinked.find(id);
    pinned = at != mPinnedLinked.end();
    return pinned ? at->second : nullptr;
}

bool Link2Ex_Imp::get_IsBetween(I_TableEx const* a, I_TableEx const* b) const {
    I_TableEx const* t1 = get_Table(1);
    I_TableEx const* t2 = get_Table(2);
    return (a == t1 && b == t2) || (a == t2 && b == t1);
}

ELinkDirection Link2Ex_Imp::DetectLinkDirection(I_TableEx const* a, I_TableEx const* b) const {
    return orx::DetectLinkDirection(get_Table(1), get_Table(2), a, b);
}

// For a table linked to itself the opposite is the same table; a table of neither side gives null.
I_TableEx* Link2Ex_Imp::get_OppositeTable(I_TableEx const* table) const {
    I_TableEx* t1 = get_Table(1);
    I_TableEx* t2 = get_Table(2);
    if (table == t1) return t2;
    if (table == t2) return t1;
    return nullptr;
}

void Link2Ex_Imp::LinkRecords2(RecID left, RecID right) {
    mGone.Check();
    RecID pair[2] = {left, right};
    LinkRecords(pair);
}

void Link2Ex_Imp::UnlinkRecords2(RecID left, RecID right) {
    mGone.Check();
    RecID pair[2] = {left, right};
    UnlinkRecords(pair);
}

// The first table is the parent side, so parent to child is the one-to-many search. A pair the
// link does not join gives null, not an empty set.
smart_ptr<ArraySet> Link2Ex_Imp::FindLinkedWithDirection(RecID id, ELinkDirection direction,
                                                         ERecursionDirection recursion) const {
    mGone.Check();
    Count(kLinkCount_FindLinked);
    switch (direction) {
        case kLinkDirection_FirstToSecond: return FindLinkedFrom1ToMany(id);
        case kLinkDirection_SecondToFirst: return FindLinkedFromManyTo1(id);
        case kLinkDirection_Recursive:
            return recursion == kFromParentToChild ? FindLinkedFrom1ToMany(id) : FindLinkedFromManyTo1(id);
        default: return nullptr;
    }
}

std::uint32_t Link2Ex_Imp::CountLinked(RecID id, I_TableEx const* a, I_TableEx const* b,
                                       ERecursionDirection recursion) const {
    mGone.Check();
    // Tested ahead of the direction, since a null table could otherwise pass for a foreign one and
    // quietly count 0.
    if (!a || !b) ORX_THROW_INTERNAL("CountLinked", "Link2Ex_Imp::CountLinked");
    switch (DetectLinkDirection(a, b)) {
        case kLinkDirection_FirstToSecond: return CountLinkedFrom1ToMany(id);
        case kLinkDirection_SecondToFirst: return CountLinkedFromManyTo1(id);
        case kLinkDirection_Recursive:
            return recursion == kFromParentToChild ? CountLinkedFrom1ToMany(id) : CountLinkedFromManyTo1(id);
        default: Count(kLinkCount_CountLinkedForeign); return 0;
    }
}

smart_ptr<ArraySet> Link2Ex_Imp::FindLinked(RecID id, I_TableEx const* a, I_TableEx const* b,
                                            ERecursionDirection recursion) const {
    mGone.Check();
    if (!a || !b) ORX_THROW_INTERNAL("FindLinked", "Link2Ex_Imp::FindLinked");
    return FindLinkedWithDirection(id, DetectLinkDirection(a, b), recursion);
}

// Gives the same records as FindLinked. The qualified call bypasses virtual dispatch, so a derived
// class that overrides FindLinked does not change this answer.
smart_ptr<ArraySet> Link2Ex_Imp::FindExclusivelyLinked(RecID id, I_TableEx const* a, I_TableEx const* b,
                                                       ERecursionDirection recursion) const {
    mGone.Check();
    Count(kLinkCount_FindExclusivelyLinked);
    return Link2Ex_Imp::FindLinked(id, a, b, recursion);
}

// The records found belong to `b`: from first to second they lie in the many table, the other way
// in the one table.
smart_ptr<BitSet> Link2Ex_Imp::FindAllLinked(I_TableEx const* a, I_TableEx const* b,
                                             ERecursionDirection recursion) const {
    mGone.Check();
    if (!a || !b) ORX_THROW_INTERNAL("FindAllLinked", "Link2Ex_Imp::FindAllLinked");
    Count(kLinkCount_FindAllLinked);
    switch (DetectLinkDirection(a, b)) {
        case kLinkDirection_FirstToSecond: return FindAllLinkedInManyTable();
        case kLinkDirection_SecondToFirst: return FindAllLinkedIn1Table();
        case kLinkDirection_Recursive:
            return recursion != kFromParentToChild ? FindAllLinkedIn1Table() : FindAllLinkedInManyTable();
        default: return nullptr;
    }
}

smart_ptr<BitSet> Link2Ex_Imp::FindLinkedAsBitSet(smart_ptr<Set> set, I_TableEx const* a, I_TableEx const* b,
                                                  ERecursionDirection) const {
    mGone.Check();
    if (!set || !b) return nullptr;
    // The result starts as an empty selection of `b`, the table whose records are gathered. If
    // records 1 and 2 lead to {5, 6} and {6}, the union is {5, 6}. Finding nothing gives null, so
    // callers need not test for an empty set.
    smart_ptr<BitSet> result = b->SelectNoneRecords();
    if (!result) return nullptr;
    smart_ptr<SetIterator> it = set->MakeNewIterator();
    for (RecID r = it->First(); r; r = it->Next()) {
        smart_ptr<ArraySet> found = FindLinked(r, a, b, kFromParentToChild);
        if (found) result->Union(*found);
    }
    return result->get_IsEmpty() ? nullptr : result;
}

// Does nothing when either target is null or does not offer I_Link. The checks run before the
// pairs are handed over, so a conversion they refuse has not started on the data.
void Link2Ex_Imp::CopyLinksTo(I_Link2* first, I_Link2* second) {
    mGone.Check();
    auto asLink = [](I_Link2* l) {
        return smart_ptr<I_Link>(l ? static_cast<I_Link*>(l->QueryInterface(I_Link::kIID)) : nullptr);
    };
    smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    smart_ptr<I_Link> a = asLink(first), b = asLink(second);
    if (!a || !b) return;
    ConvertLink_Split_Checks(self, a, b);
    Convert_LinksData_Split_From_SingleLink(self, a, b);
}

// ---- the hierarchy ----------------------------------------------------------------------

RecID Link2Ex_Imp::HierarchySize() const {
    I_TableEx const* table = get_Table(1);
    return table ? table->get_PhysicalRecordCount() : 0;
}

// Overloads that take no table pass get_Table(1), which meets the second condition by itself and
// leaves just the test for a recursive link.
void Link2Ex_Imp::CheckRecursive(I_TableEx const* table) const {
    mGone.Check();
    if (!get_IsRecursive() || table != get_Table(1)) throw xLinkError(0x81539, mName);
}

// Generates five methods for a search: the unchecked _Alg, its join array form, and three checked
// overloads by record, by record and table, and by set. The set form checks once and then loops
// over _Alg. A further search needs `Name` and `NameAsJoinArray` in RecursiveSearch and the
// matching declarations in the header.
#define ORX_HIERARCHY_SEARCH(Name)                                                                              \
    smart_ptr<ArraySet> Link2Ex_Imp::Name##_Alg(RecID id, std::uint32_t level, bool onLevel, bool withStart)  \
        const {                                                                                                 \
        return RecursiveSearch(*this, HierarchySize()).Name(id, level, onLevel, withStart);                    \
    }                                                                                                           \
    smart_ptr<ArraySet> Link2Ex_Imp::Name##_Alg_As_JoinArray(RecID id, std::uint32_t level, bool onLevel,     \
                                                             bool withStart, ArraySet* levels) const {          \
        return RecursiveSearch(*this, HierarchySize()).Name##AsJoinArray(id, level, onLevel, withStart, levels); \
    }                                                                                                           \
    smart_ptr<ArraySet> Link2Ex_Imp::Name(RecID id, std::uint32_t level, bool onLevel, bool withStart) const { \
        CheckRecursive(get_Table(1));                                                                                \
        return Name##_Alg(id, level, onLevel, withStart);                                                       \
    }                                                                                                           \
    smart_ptr<ArraySet> Link2Ex_Imp::Name(RecID id, I_TableEx const* table, std::uint32_t level, bool onLevel, \
                                          bool withStart) const {                                               \
        CheckRecursive(table);                                                                                  \
        return Name##_Alg(id, level, onLevel, withStart);                                                       \
    }                                                                                                           \
    smart_ptr<ArraySet> Link2Ex_Imp::Name(smart_ptr<Set> const& set, std::uint32_t level, bool onLevel,        \
                                          bool withStart) const {                                               \
        CheckRecursive(get_Table(1));                                                                                \
        return ForEachOfSet(set, &Link2Ex_Imp::Name##_Alg, level, onLevel, withStart);                          \
    }

ORX_HIERARCHY_SEARCH(FindAncestors)
ORX_HIERARCHY_SEARCH(FindBrothers)
ORX_HIERARCHY_SEARCH(FindDescendants)

#undef ORX_HIERARCHY_SEARCH

smart_ptr<ArraySet> Link2Ex_Imp::ForEachOfSet(smart_ptr<Set> const& set, Search search, std::uint32_t level,
                                              bool onLevel, bool withStart) const {
    if (!set || set->get_IsEmpty()) return nullptr;
    smart_ptr<ArraySet> merged;
    smart_ptr<SetIterator> it = set->MakeNewIterator();
    for (RecID r = it->First(); r; r = it->Next()) {
        smart_ptr<ArraySet> found = (this->*search)(r, level, onLevel, withStart);
        if (!found) continue;
        // Created at the first record that finds something, so a null result means that no record
        // of the set found anything.
        if (!merged) merged = new ArraySet();
        merged->Union(*found);
    }
    return merged;
}

}  // namespace orx

namespace orx {

smart_ptr<I_IndexIterator> Link2Ex_Imp::FieldIndexIterator(I_FieldEx* field) {
    if (!field) return nullptr;
    // Answered before the test for an index, because this iterator is built from the table's
    // records and needs none.
    if (field->get_Type() == 28) return RecordsIterator(field->get_TableEx());
    if (!field->get_Indexed()) return nullptr;
    smart_ptr<I_FldStorage> storage = field->get_Storage();
    smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    return index ? index->MakeNewIndexIterator() : nullptr;
}

// The order keeps index and cell in step. When record 12 goes from 5 to 8, the old 5 is read, the
// pair (5, 12) deleted, 8 written and (8, 12) added. Reading after the write would give 8, and the
// pair (5, 12) would stay in the index. A field without an index just gets its cell written.
void Link2Ex_Imp::WriteIndexedValue(I_FieldEx* field, RecID id, I_Value const& value) {
    smart_ptr<I_FldStorage> storage = field->get_Storage();
    smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    if (index) {
        smart_ptr<I_Value> old = field->get_Value()->Clone(false);
        field->ReadValue(id, old.get());
        index->DeletePair(old.get(), id);
    }
    NoteFieldRewrite(*field, id);
    {
        // The guard covers the cell write alone; its scope closes before AddPair, since this
        // method moves the index pair itself.
        StFieldIndexKept kept;
        field->WriteValue(id, &value);
    }
    if (index) index->AddPair(&value, id);
}

smart_ptr<I_IndexIterator> Link2Ex_Imp::RecordsIterator(I_TableEx const* table) {
    return table ? smart_ptr<I_IndexIterator>(new IndexIterator_RecID(table->SelectAllRecords())) : nullptr;
}

}  // namespace orx
