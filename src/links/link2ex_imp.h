// Link2Ex_Imp: the base of every link between exactly two tables. It turns
// the link interface's questions about two tables into the six
// direction-bound questions of I_Link2, which each kind answers over its own
// data, and builds on them the counts, searches and selections of linked
// records in either direction. Its own fields are none: the two tables are
// the kind's (get_Table 1 and 2).
#pragma once

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "indexes/i_index_iterator.h"
#include "links/i_link2.h"
#include "links/link_imp.h"
#include "tables/changes/statement_pointers.h"

namespace orx {

class I_FieldEx;

class Link2Ex_Imp : public Link_Imp, public I_Link2 {
public:
    Link2Ex_Imp(I_DatabaseEx* database, std::int32_t id, String const& name, EOnDeletion onDelete,
                EOnUpdate onUpdate, bool registration, bool temporary)
        : Link_Imp(database, id, name, onDelete, onUpdate, registration, temporary) {}

    // ---- I_Link ----
    std::uint32_t get_BranchCount() const override { return 2; }
    bool get_IsBetween(I_TableEx const* a, I_TableEx const* b) const override;
    // A table of neither side counts nothing (and is counted in statistics
    // counter 0); a null table is an internal error.
    std::uint32_t CountLinked(RecID id, I_TableEx const* a, I_TableEx const* b,
                              ERecursionDirection recursion) const override;
    smart_ptr<ArraySet> FindLinked(RecID id, I_TableEx const* a, I_TableEx const* b,
                                   ERecursionDirection recursion) const override;
    smart_ptr<ArraySet> FindExclusivelyLinked(RecID id, I_TableEx const* a, I_TableEx const* b,
                                              ERecursionDirection recursion) const override;
    smart_ptr<BitSet> FindAllLinked(I_TableEx const* a, I_TableEx const* b,
                                    ERecursionDirection recursion) const override;
    // Parent to child on a recursive link, whatever direction is given.
    smart_ptr<BitSet> FindLinkedAsBitSet(smart_ptr<Set> set, I_TableEx const* a, I_TableEx const* b,
                                         ERecursionDirection recursion) const override;

    // ---- I_Link2 ----
    bool get_IsRecursive() const override { return get_Table(1) == get_Table(2); }
    void LinkRecords2(RecID left, RecID right) override;
    void UnlinkRecords2(RecID left, RecID right) override;
    ELinkDirection DetectLinkDirection(I_TableEx const* a, I_TableEx const* b) const override;
    I_TableEx* get_OppositeTable(I_TableEx const* table) const override;
    smart_ptr<ArraySet> FindLinkedWithDirection(RecID id, ELinkDirection direction,
                                                ERecursionDirection recursion) const override;

    // The iterator in key order over the link's keys on the side of the
    // table (`which` chooses the side when both tables are the same, 1 the
    // first): entries of a key and a record of that table; null where the
    // kind keeps no such index. The two-table joins merge two of them.
    virtual smart_ptr<I_IndexIterator> get_IndexIterator(I_TableEx const* /*table*/, std::uint16_t /*which*/) const {
        return nullptr;
    }

    // The iterator over a field's index, or over the table's records when
    // the field is the RecID; null for a field without index.
    static smart_ptr<I_IndexIterator> FieldIndexIterator(I_FieldEx* field);
    // The iterator over the table's records, each its own key: the side of a
    // link whose key is the record's id. Null for no table.
    static smart_ptr<I_IndexIterator> RecordsIterator(I_TableEx const* table);
    // Writes the value into the field's cell of the record and moves the
    // record's pair in the field's index from the old value to the new.
    static void WriteIndexedValue(I_FieldEx* field, RecID id, I_Value const& value);

    // Fills the link from another link's pairs (a link of another kind
    // over the same tables), or from two links into one shared table;
    // nothing here, the binary links fill themselves.
    virtual void CopyLinksFrom(I_Link2* /*source*/) {}
    virtual void CopyLinksFrom(I_Link2* /*first*/, I_Link2* /*second*/) {}
    // Splits the link's pairs over the shared right table of two empty links.
    virtual void CopyLinksTo(I_Link2* first, I_Link2* second);

    // ---- the hierarchy of a link of a table with itself ----
    // The table must be the link's first (0x81539).
    smart_ptr<ArraySet> FindAncestors(RecID id, I_TableEx const* table, std::uint32_t level, bool onLevel,
                                      bool withStart) const override;
    smart_ptr<ArraySet> FindBrothers(RecID id, I_TableEx const* table, std::uint32_t level, bool onLevel,
                                     bool withStart) const override;
    smart_ptr<ArraySet> FindDescendants(RecID id, I_TableEx const* table, std::uint32_t level, bool onLevel,
                                        bool withStart) const override;
    // A link that is not recursive is refused (0x81539).
    smart_ptr<ArraySet> FindAncestors(RecID id, std::uint32_t level, bool onLevel, bool withStart) const;
    smart_ptr<ArraySet> FindBrothers(RecID id, std::uint32_t level, bool onLevel, bool withStart) const;
    smart_ptr<ArraySet> FindDescendants(RecID id, std::uint32_t level, bool onLevel, bool withStart) const;
    // The answers of every record of the set, merged sorted; null for none.
    smart_ptr<ArraySet> FindAncestors(smart_ptr<Set> const& set, std::uint32_t level, bool onLevel,
                                      bool withStart) const;
    smart_ptr<ArraySet> FindBrothers(smart_ptr<Set> const& set, std::uint32_t level, bool onLevel,
                                     bool withStart) const;
    smart_ptr<ArraySet> FindDescendants(smart_ptr<Set> const& set, std::uint32_t level, bool onLevel,
                                        bool withStart) const;
    // The searches without the check, as sets and as join arrays (start,
    // found, start, found, ...; `levels` takes one level per pair).
    smart_ptr<ArraySet> FindAncestors_Alg(RecID id, std::uint32_t level, bool onLevel, bool withStart) const;
    smart_ptr<ArraySet> FindBrothers_Alg(RecID id, std::uint32_t level, bool onLevel, bool withStart) const;
    smart_ptr<ArraySet> FindDescendants_Alg(RecID id, std::uint32_t level, bool onLevel, bool withStart) const;
    smart_ptr<ArraySet> FindAncestors_Alg_As_JoinArray(RecID id, std::uint32_t level, bool onLevel, bool withStart,
                                                       ArraySet* levels) const;
    smart_ptr<ArraySet> FindBrothers_Alg_As_JoinArray(RecID id, std::uint32_t level, bool onLevel, bool withStart,
                                                      ArraySet* levels) const;
    smart_ptr<ArraySet> FindDescendants_Alg_As_JoinArray(RecID id, std::uint32_t level, bool onLevel,
                                                         bool withStart, ArraySet* levels) const;

    void UnpinLinkedForUpdate() override;

    bool LeaveAdditionsForEnd(I_TableEx const* table, bool on) override;
    bool LeaveDefaultsForEnd(I_TableEx const* table, bool on) override;
    bool TakeWaitingAddition() override { return std::exchange(mAdditionWaits, false); }
    void KeepPointerLeftForKeys(RecID id) override {
        if (std::exchange(mPointerWaits, false)) mPointersLeftForKeys.push_back(id);
        if (std::exchange(mPointerWaitsForStatement, false)) KeepForStatement(id);
    }
    void KeepPointersLeftForKeys(BitSet const& ids) override {
        if (std::exchange(mPointerWaits, false)) ids.ForEach([&](RecID id) { mPointersLeftForKeys.push_back(id); });
        if (std::exchange(mPointerWaitsForStatement, false)) ids.ForEach([&](RecID id) { KeepForStatement(id); });
    }
    std::vector<RecID> TakePointersLeftForKeys() override { return std::exchange(mPointersLeftForKeys, {}); }
    void LeaveRowUpdateForEnd(RecID id) override { mRowUpdateLeft = mLeavesAdditions ? id : 0; }
    std::vector<RecID> TakeLeftUpdates() override;

protected:
    // The kinds on values: the records `find` links to each record of the
    // key side now (PinLinkedForUpdate), and what was pinned for a record
    // (`pinned` false where nothing was).
    // `pointerSet`: the statement sets a pointer field of the link.
    bool PinLinked(I_TableEx const* table, I_TableEx const* keyTable, I_TableEx const* ptrTable,
                   std::vector<RecID> const& ids, bool pointerSet,
                   std::function<smart_ptr<BitSet>(RecID)> const& find);
    smart_ptr<BitSet> PinnedLinked(RecID id, bool& pinned) const;
    // True, keeping the record for JudgeLeftPointers, while the records of
    // a table linked to itself trade keys: its pointer's key may be out of
    // the index until then.
    bool LeavesPointerForEnd(RecID id) const;
    // True, marking the record being added as waiting, while an INSERT of
    // several records leaves additions for its end (LeaveAdditionsForEnd).
    bool get_LeavesAdditions() const { return mLeavesAdditions; }
    // Whether the change of `id` (0: the record being added) is one of
    // those rows.
    bool get_LeavesAdditionOf(RecID id) const {
        return mLeavesAdditions && (id == 0 || id == mRowUpdateLeft);
    }
    bool LeavesAdditionForEnd() const {
        if (!mLeavesAdditions) return false;
        mAdditionWaits = true;
        return true;
    }
    // True, marking the record being added or updated as waiting, while an
    // INSERT of several records into the keys' table (another) leaves
    // additions and the innermost change adds to or updates the pointers'
    // table (a trigger's body).
    bool LeavesPointerForKeysComing() const;
    // True, marking the record being added or updated as waiting, while a
    // trigger's body beneath the outermost statement adds to or updates the
    // pointers' table, or while that statement does so itself and a row
    // trigger runs after each of its rows, whose body may add the key: the
    // pointer is judged where that statement ends (StatementPointers).
    bool LeavesPointerForStatement() const;
    // The same in a table linked to itself, while the statement lets every
    // row of its own wait (a MERGE): its later rows may add the key.
    bool RowWaitsForStatement() const;
    // True, keeping the records of `named` for the statement's end, while
    // it leaves the rows naming its keys there (a plain UPDATE or DELETE, a
    // MERGE): RESTRICT (NO ACTION, one rule) over a key it deletes or
    // changes refuses nothing at the row, as SQL judges NO ACTION where the
    // statement ends; a trigger or a cascade may point them elsewhere or
    // take them, a MERGE's insert add the key again. Each record still
    // there must then name a key.
    bool LeavesNamedForStatement(Set const* named) const;
    // Whether record `id` of the pointers' table names a key by the values
    // its pointer holds now (no NULL part), when asked later; null where
    // it holds a NULL part or the link is on no values.
    std::function<bool()> StillNamesAsNow(RecID id) const;
    // Whether a row trigger of the pointers' table runs after the change of
    // each record: an UPDATE's, or an INSERT's (`adds`).
    static bool RowTriggerRunsAfter(I_TableEx const& pointers, bool adds);
    // Whether the pointers are judged now: a link that lets none wait
    // answers that they name keys.
    bool get_JudgesLeftPointers() const {
        return get_LeavesAdditions() || get_LeavesUpdates() || mKeysComing || StatementPointers::get_Judging();
    }
    bool get_KeysComing() const { return mKeysComing; }
    // LeaveAdditionsForEnd of such an INSERT (on) or its end (off); true when on.
    bool LeaveKeysComing(bool on);
    // True, noting that the rule wrote its default, while a change of
    // several records leaves defaults for its end (LeaveDefaultsForEnd).
    bool LeavesDefaultForEnd() const {
        if (!mLeavesDefaults) return false;
        mDefaultLeft = true;
        return true;
    }
    // JudgeLeftDefaults: `namesAKey` tells whether the default names a key
    // now; asked once the rule wrote it.
    void JudgeDefaultLeft(std::function<bool()> const& namesAKey);
    // The rule's records less the key record itself: in a table linked to
    // itself, a record naming its own old key whose pointer the change
    // writes too keeps what it writes, as SQL's rule runs once the record
    // is written and no longer finds it.
    static smart_ptr<BitSet> WithoutRecord(BitSet const& matched, RecID id);
    // LeaveUpdatesForEnd of the kinds on values; `pointerSet`: the
    // statement sets a pointer field of the link.
    bool LeaveUpdatesOf(I_TableEx const* table, BitSet const* records, bool pointerSet);
    bool get_LeavesUpdates() const { return mUpdated != nullptr; }
    // True, keeping the record (0: the pointer table's current one) for the
    // end, while an UPDATE leaves updates for it.
    bool LeavesUpdateForEnd(RecID id) const;
    // True, keeping them for the end, while an UPDATE leaves updates for it
    // and writes the pointers of every record of `linked`.
    bool LeavesLinkedForEnd(BitSet const* linked) const;
    // JudgeLeftPointers: each record left for the end made current in turn; `namesAKey` tells
    // whether its pointer names a key of the table now.
    void JudgePointersLeft(I_TableEx* table, std::function<bool()> const& namesAKey);
    // True when the table's field `field` is among the positions `fields`.
    static bool IsAmong(I_TableEx const* table, I_FieldEx const* field, BitSet const& fields);

private:
    std::unordered_map<RecID, smart_ptr<BitSet>> mPinnedLinked;
    // A link of a table with itself whose records trade keys: the records
    // whose pointers wait for the judgement at the end.
    bool mLeavesPointers = false;
    mutable std::vector<RecID> mLeftPointers;
    // An INSERT of several records into the table linked to itself is on;
    // the record being added names no key yet.
    bool mLeavesAdditions = false;
    mutable bool mAdditionWaits = false;
    RecID mRowUpdateLeft = 0;
    // An INSERT of several records into the keys' table, of another table
    // than the pointers', is on; the pointers' record being added names no
    // key yet; the records let in so.
    bool mKeysComing = false;
    mutable bool mPointerWaits = false;
    // The record being added or updated waits for the outermost statement.
    mutable bool mPointerWaitsForStatement = false;
    void KeepForStatement(RecID id);
    std::vector<RecID> mPointersLeftForKeys;
    // The records of an UPDATE that leaves updates for its end, and those
    // whose pointers it judges there.
    smart_ptr<BitSet> mUpdated;
    mutable std::vector<RecID> mUpdatesLeft;
    // A change of several key records is on; the rule wrote its default.
    bool mLeavesDefaults = false;
    mutable bool mDefaultLeft = false;
    void CheckRecursive(I_TableEx const* table) const;
    RecID HierarchySize() const;
    using Search = smart_ptr<ArraySet> (Link2Ex_Imp::*)(RecID, std::uint32_t, bool, bool) const;
    smart_ptr<ArraySet> ForEachOfSet(smart_ptr<Set> const& set, Search search, std::uint32_t level, bool onLevel,
                                     bool withStart) const;
};

// The direction of tables a and b for a link between t1 and t2.
ELinkDirection DetectLinkDirection(I_TableEx const* t1, I_TableEx const* t2, I_TableEx const* a,
                                   I_TableEx const* b);

}  // namespace orx
