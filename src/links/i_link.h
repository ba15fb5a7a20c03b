// I_Link (interface id 1001): a link between tables. A link is itself a
// storage, flushed and closed with its database; a static link outlives a
// close of only the database's non-static parts.
//
// Records of the two tables are linked by pairs; a pair is given as two
// RecIDs, the first (left) table's record first. The tables ask each link of
// theirs, before a record goes or a key changes, whether the change is
// allowed, and let the link apply its deletion or update rule to the linked
// records. Every answer here is the neutral one of a link that links nothing,
// so that tables and databases can be tested over small doubles.
#pragma once

#include <cstdint>
#include <vector>

#include "database/i_diagnose_reporter.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/streams/i_storage.h"
#include "zshared/containers/set.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"
#include "zshared/values/types.h"

namespace orx {

class DeletionPlan;
class GoneMark;
class I_DatabaseEx;
class I_KeyValue;
class I_SchemaStorable;
class I_TableEx;

// What happens to the linked records when a record they are linked to goes.
enum EOnDeletion : std::uint32_t {
    kOnDelete_SetNull = 1,
    kOnDelete_Cascade = 2,
    kOnDelete_Restrict = 3,
    kOnDelete_SetDefault = 4,
};

// What happens to the linked records when the key they hold changes.
enum EOnUpdate : std::uint32_t {
    kOnUpdate_SetNull = 1,
    kOnUpdate_Cascade = 2,
    kOnUpdate_Restrict = 3,
    kOnUpdate_SetDefault = 4,
};

// A rule is valid from 1 to 4.
inline bool IsItOnDelete(std::uint32_t rule) { return rule >= 1 && rule <= 4; }
inline bool IsItOnUpdate(std::uint32_t rule) { return rule >= 1 && rule <= 4; }

// Which way a search goes over a link of a table with itself: 0 from a
// record to the records it is the parent of (the link's first side to its
// second), every other value back. Between two tables the tables given
// decide the way and the direction is not looked at.
enum ERecursionDirection : std::uint32_t {
    kFromParentToChild = 0,
    kFromChildToParent = 1,
};

// Of two tables A and B: 1 A is the link's first table and B its second,
// 2 the reverse, 4 the link is recursive and B is its table, 5 neither.
enum ELinkDirection : std::uint32_t {
    kLinkDirection_FirstToSecond = 1,
    kLinkDirection_SecondToFirst = 2,
    kLinkDirection_Recursive = 4,
    kLinkDirection_None = 5,
};

class I_Link : public I_Storage {
public:
    static constexpr unsigned int kIID = 1001;

    virtual bool get_IsStatic() const = 0;
    virtual void put_IsStatic(bool) {}
    virtual String get_LinkName() const { return String(); }
    virtual void put_LinkName(String const&) {}
    // Positive for a persistent link, negative for a temporary one.
    virtual std::int32_t get_ID() const { return 0; }
    virtual bool get_IsTemporary() const { return get_ID() < 0; }
    // 0 ObjectPtr, 2 binary, 3 on values.
    virtual std::uint32_t get_Kind() const { return 0; }
    virtual std::uint32_t get_BranchCount() const { return 2; }
    // The table of a branch (1 or 2), null when none.
    virtual I_TableEx* get_Table(std::uint32_t /*branch*/) const { return nullptr; }
    // The link's database, through which its I_DatabaseEx is asked for.
    virtual smart_ptr<I_Unknown> get_Database() const { return nullptr; }
    virtual I_DatabaseEx* get_DatabaseEx() const { return nullptr; }
    // A system link keeps the system's own records; it takes no stores.
    virtual bool get_IsSystem() const { return false; }
    // The link's own item in the schema (for the link of an ObjectPtr field
    // not the field's); null for a link that is never stored.
    virtual I_SchemaStorable* get_LinkStorable() { return nullptr; }

    // ---- rules ----
    virtual EOnDeletion get_OnDelete() const { return kOnDelete_Restrict; }
    virtual void put_OnDelete(EOnDeletion) {}
    virtual EOnUpdate get_OnUpdate() const { return kOnUpdate_Restrict; }
    virtual void put_OnUpdate(EOnUpdate) {}

    // ---- the two tables ----
    // Whether the link joins these two tables (in either order).
    virtual bool get_IsBetween(I_TableEx const* /*a*/, I_TableEx const* /*b*/) const { return false; }
    virtual I_TableEx* get_Owner() const { return nullptr; }
    virtual void put_Owner(I_TableEx*) {}
    // The number of linked pairs.
    virtual std::uint32_t get_Count() const { return 0; }

    // ---- linked records (tables A and B of the link, records of A) ----
    // Whether the left record is linked to the right one: pair[0] left.
    virtual bool get_IsLinked(RecID const* /*pair*/) const { return false; }
    virtual std::uint32_t CountLinked(RecID, I_TableEx const* /*a*/, I_TableEx const* /*b*/,
                                      ERecursionDirection) const {
        return 0;
    }
    // The records of B linked to the record of A; null when none.
    virtual smart_ptr<ArraySet> FindLinked(RecID, I_TableEx const*, I_TableEx const*, ERecursionDirection) const {
        return nullptr;
    }
    virtual smart_ptr<ArraySet> FindExclusivelyLinked(RecID, I_TableEx const*, I_TableEx const*,
                                                      ERecursionDirection) const {
        return nullptr;
    }
    // Every record of B that some record of A is linked to; null when none.
    virtual smart_ptr<BitSet> FindAllLinked(I_TableEx const*, I_TableEx const*, ERecursionDirection) const {
        return nullptr;
    }
    // The records of B linked to any record of the set of A; null when none.
    virtual smart_ptr<BitSet> FindLinkedAsBitSet(smart_ptr<Set>, I_TableEx const*, I_TableEx const*,
                                                 ERecursionDirection) const {
        return nullptr;
    }

    // ---- a link of a table with itself: its hierarchy ----
    // The ancestors, brothers or descendants of a record of the table (up
    // to the level, or exactly on it; 0xFFFFFFFF for no limit), with the
    // record itself when asked; null when none.
    virtual smart_ptr<ArraySet> FindAncestors(RecID, I_TableEx const*, std::uint32_t /*level*/, bool /*onLevel*/,
                                              bool /*withStart*/) const {
        return nullptr;
    }
    virtual smart_ptr<ArraySet> FindBrothers(RecID, I_TableEx const*, std::uint32_t, bool, bool) const {
        return nullptr;
    }
    virtual smart_ptr<ArraySet> FindDescendants(RecID, I_TableEx const*, std::uint32_t, bool, bool) const {
        return nullptr;
    }

    // ---- changing links ----
    virtual void LinkRecords(RecID const* /*pair*/) {}
    virtual void UnlinkRecords(RecID const* /*pair*/) {}
    // Unlinks every record linked to the record of the table.
    virtual void UnlinkRecords(RecID, I_TableEx const*, ERecursionDirection) {}

    // ---- the rules at work (the table passes itself, its RecID and direction 0) ----
    // Whether the record of the table may go; whether it may take the values
    // the table's record buffer holds.
    virtual bool IsDeletionAllowedFor(I_TableEx const*, RecID, ERecursionDirection) const { return true; }
    virtual bool IsUpdateAllowedFor(I_TableEx const*, RecID, ERecursionDirection) const { return true; }
    // The deletion rule for the records linked to a record that goes (before
    // it goes), or to every record of the table.
    virtual void DeleteLinkedRecords(RecID, I_TableEx const*, bool /*flag*/, ERecursionDirection) {}
    virtual void DeleteAllLinkedRecords(I_TableEx const*, bool /*flag*/, ERecursionDirection) {}
    // The update rule for the records linked to a record whose new values are
    // in the buffer while storage still holds the old ones.
    virtual void UpdateLinkedRecords(RecID, I_TableEx*, bool /*flag*/, ERecursionDirection) {}

    // ---- the rules asked before anything changes (tables/changes/deletion_plan.h) ----
    // What DeleteLinkedRecords (the table passing itself and flag true) or
    // DeleteAllLinkedRecords would do, changing nothing: throws what the
    // rule would throw and hands the plan the records it would delete.
    virtual void PlanDeletion(RecID, I_TableEx const*, DeletionPlan&) const {}
    virtual void PlanDeletionOfAll(I_TableEx const*, DeletionPlan&) const {}
    // Throws what UpdateLinkedRecords (flag true) would throw for the record,
    // changing nothing.
    virtual void CheckUpdateRule(RecID, I_TableEx const*) const {}
    // Records of the table whose keys are about to trade places (one
    // statement gives each a key another holds; `fields`, the positions it
    // sets): until the unpin, the update rule reaches the records linked to
    // each under the key it holds now, not those a key taken meanwhile
    // names. In a link of a table with itself the pointers of the records
    // updated meanwhile may name keys out of the index: they are judged by
    // JudgeLeftPointers once every key is back. False, with nothing kept,
    // where the link cannot follow the keys so (a link of a table with
    // itself whose pointers the statement sets too: the rule would write
    // them under the statement's feet). A link whose pairs are records, not
    // keys, keeps nothing.
    virtual bool PinLinkedForUpdate(I_TableEx const* /*table*/, std::vector<RecID> const& /*ids*/,
                                    BitSet const& /*fields*/) {
        return true;
    }
    virtual void UnpinLinkedForUpdate() {}
    // Throws what the update of each record left for the end would have
    // thrown had its pointer named no key then (0x81521).
    virtual void JudgeLeftPointers() {}

    // An INSERT of several records into `table` (on) or its end (off): in
    // a link of the table with itself, a record added meanwhile whose
    // pointer names no key yet is let in, and TakeWaitingAddition tells
    // so; its pointer may name a key a later record of the statement adds.
    // True when the link leaves such records (on).
    virtual bool LeaveAdditionsForEnd(I_TableEx const* /*table*/, bool /*on*/) { return false; }
    // Whether the record just added was let in so; asking forgets it.
    virtual bool TakeWaitingAddition() { return false; }
    // The same INSERT into the table of a link's keys from another table:
    // a record a trigger's body adds to or updates meanwhile in the
    // pointers' table whose pointer names no key yet is let in, as a later
    // record of the INSERT may add its key. The pointers' table hands the
    // record just added or updated to KeepPointerLeftForKeys (the records
    // of an update of several at once to KeepPointersLeftForKeys), which
    // keeps it when it was let in so; TakePointersLeftForKeys hands them
    // to the INSERT's end.
    virtual void KeepPointerLeftForKeys(RecID /*id*/) {}
    virtual void KeepPointersLeftForKeys(BitSet const& /*ids*/) {}
    virtual std::vector<RecID> TakePointersLeftForKeys() { return {}; }
    // Meanwhile, the update of the record `id` (0: none) stands for one of
    // the statement's rows (an upsert's clash): its new pointer is let in
    // as an added record's is.
    virtual void LeaveRowUpdateForEnd(RecID /*id*/) {}
    // Whether the pointer the table's current record holds names a key
    // now (or is NULL); true from a link that leaves no additions or
    // updates.
    virtual bool CurrentPointerNamesAKey() const { return true; }
    // An UPDATE of the records `records` of `table`, setting the fields at
    // the positions `fields` (on), or its end (null records, off): in a
    // link of the table with itself whose pointers the statement sets, a
    // record whose new pointer names no key yet is let through, as a later
    // record may take that key, and so is a key change under RESTRICT
    // whose linked records are all records the statement writes the
    // pointers of; those records are kept for TakeLeftUpdates. True when
    // the link so waits (on).
    virtual bool LeaveUpdatesForEnd(I_TableEx const* /*table*/, BitSet const* /*records*/,
                                    BitSet const* /*fields*/) {
        return false;
    }
    // The records kept so, each to name a key where the statement ends;
    // asking forgets them.
    virtual std::vector<RecID> TakeLeftUpdates() { return {}; }

    // A change of several records of `table` at once (on) or its end
    // (off): where `table` holds the link's keys and the update rule sets
    // the default, the default each rule application writes is judged by
    // JudgeLeftDefaults, against the keys the change leaves, not as it is
    // written. True when the link so waits (on).
    virtual bool LeaveDefaultsForEnd(I_TableEx const* /*table*/, bool /*on*/) { return false; }
    // A default written meanwhile that a record still holds and that names
    // no key now refuses (0x81521).
    virtual void JudgeLeftDefaults() {}

    // True when the link's data are sound.
    virtual bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) { return true; }

    // The key-value stores bound to the link (only binary links have them).
    virtual std::uint32_t get_KeyValueCount() const { return 0; }
    virtual I_KeyValue* get_KeyValue(std::uint32_t /*position*/) const { return nullptr; }
    virtual I_KeyValue* get_KeyValue(String const& /*name*/) const { return nullptr; }
    // Flags as the database's stores take them; null from a kind without
    // stores.
    virtual smart_ptr<I_KeyValue> CreateKeyValue(String const& name, std::uint64_t flags);
    virtual void DropKeyValue(I_KeyValue* /*store*/) {}
    virtual void RemoveAllKeyValues() {}

    // Turns files of format 25 into those of today (the binary links'
    // columns); nothing for a kind without files.
    virtual void Convert_25_26() {}

    // The link left its database for good (dropped, or the database closed
    // or gone): it forgets its tables, fields and database, and every later
    // operation on its pairs, rules or settings answers the coded error of
    // `why`.
    virtual void OnLeaveDatabase(GoneMark const& /*why*/) {}
    virtual void CheckUsable() const {}
};

}  // namespace orx
