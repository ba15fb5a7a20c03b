// Link_On_Values_N: the link on values (kind 3) over a compound key: N key
// fields of the key table and N pointer fields of the pointer table, paired
// by position (N >= 2). A pointer record is linked to the key record whose
// key fields hold, pair by pair, its pointer values; a NULL in any of the
// values links nothing. Every match is a search of the other table by an AND
// of N equalities, run by the planner so that each can use its field's index.
//
// The rules are those of the single-pair link: SET NULL clears the pointers,
// RESTRICT refuses only when records are linked, a key update acts only when
// a key field changed, and a refused change leaves the records as they were.
// The fields and tables are not owned.
#pragma once

#include <vector>

#include "kernel/objects/database_serial.h"
#include "links/i_link_on_values.h"
#include "links/link2ex_imp.h"
#include "zshared/values/i_value.h"

namespace orx {

class I_FieldEx;

class Link_On_Values_N : public Link2Ex_Imp, public I_LinkOnValues {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    using Fields = std::vector<I_FieldEx*>;

    // Registered links add themselves to both tables. The factory has
    // checked the pairs.
    Link_On_Values_N(I_DatabaseEx* database, std::int32_t id, String const& name, Fields keys, Fields ptrs,
                     EOnDeletion onDelete, EOnUpdate onUpdate, bool registration, bool temporary);
    ~Link_On_Values_N() override;

    // Answers no I_Link2: the pairs are asked through I_Link.
    void* QueryInterface(unsigned int iid) const override;

    // ---- identity ----
    std::uint32_t get_Kind() const override { return 3; }
    I_TableEx* get_Table(std::uint32_t branch) const override;
    I_TableEx* get_Owner() const override { return mKeyTable; }
    void put_Owner(I_TableEx* table) override;
    std::uint16_t get_LeftType() const override { return kLinkSide_One; }
    std::uint16_t get_RightType() const override { return kLinkSide_Many; }
    std::uint16_t get_FieldCount() const override { return static_cast<std::uint16_t>(mKeys.size()); }
    // Pairs count from 1; null outside.
    I_FieldEx* get_PrimaryKeyField(std::uint16_t pair) const override;
    I_FieldEx* get_ForeignKeyField(std::uint16_t pair) const override;
    Fields const& get_KeyFields() const { return mKeys; }
    Fields const& get_PtrFields() const { return mPtrs; }

    // ---- pairs: pair[0] the key record, pair[1] the pointer record ----
    std::uint32_t get_Count() const override;
    bool get_IsLinked(RecID const* pair) const override;
    // Key record 0 takes the key table buffer's values. Every check comes
    // before the first write.
    void LinkRecords(RecID const* pair) override;
    void UnlinkRecords(RecID const* pair) override;
    void UnlinkRecords(RecID id, I_TableEx const* table, ERecursionDirection) override;

    // ---- the rules ----
    bool IsDeletionAllowedFor(I_TableEx const* table, RecID id, ERecursionDirection) const override;
    bool IsUpdateAllowedFor(I_TableEx const* table, RecID id, ERecursionDirection) const override;
    void DeleteLinkedRecords(RecID id, I_TableEx const* table, bool flag, ERecursionDirection) override;
    void DeleteAllLinkedRecords(I_TableEx const* table, bool flag, ERecursionDirection) override;
    void UpdateLinkedRecords(RecID id, I_TableEx* table, bool flag, ERecursionDirection) override;
    void PlanDeletion(RecID id, I_TableEx const* table, DeletionPlan& plan) const override;
    void PlanDeletionOfAll(I_TableEx const* table, DeletionPlan& plan) const override;
    void CheckUpdateRule(RecID id, I_TableEx const* table) const override;

    // ---- the directed questions the base answers I_Link with ----
    std::uint32_t CountLinkedFrom1ToMany(RecID key) const override;
    std::uint32_t CountLinkedFromManyTo1(RecID ptr) const override;
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(RecID key) const override;
    smart_ptr<ArraySet> FindLinkedFromManyTo1(RecID ptr) const override;
    // Every pointer record whose pointer fields are all not NULL.
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override;
    // Every key record with at least one pointer record.
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override;

    // The records of the to-fields' table whose fields equal, pair by pair,
    // the from-fields' values of the record (its stored values, or the
    // buffer's for 0); null for a missing record or any NULL value.
    static smart_ptr<BitSet> SearchMatchedRecords(RecID id, Fields const& from, Fields const& to);
    // The same for the values given, one a to-field (null: any NULL).
    static smart_ptr<BitSet> SearchMatchingValues(std::vector<smart_ptr<I_Value>> const& values, Fields const& to);
    // The records whose fields are all not NULL (null: none).
    static smart_ptr<BitSet> SearchNotNulls(Fields const& fields);
    // The first pointer record without NULLs whose values no key record
    // holds; 0 when there is none.
    static RecID FirstPointerWithoutKey(Fields const& keys, Fields const& ptrs);

    // ---- schema ----
    void put_LinkName_(String const& name) override;
    void ReadLinkProperties() override;
    // Adds the two tables' IDs and the lists of the fields' IDs.
    void WriteLinkProperties() override;

private:
    void CheckReadOnly() const;
    void CheckPointersNullable() const;
    // Whether the change of the key record writes a key other than the one
    // it holds (0: the current record); a key given its own values again
    // changes no pointer.
    bool KeyChanges(RecID id) const;
    // Whether the change of the table's record writes into any of the
    // fields a value other than the one it holds.
    static bool Change(Fields const& fields, I_TableEx& table, RecID id);
    // The pointers of the record being changed (0: a new one, all in the
    // buffer) hold a NULL or name a key of the key table (in a table linked
    // to itself, its own new key too).
    bool PointersNameAKey(RecID id = 0) const;
    // Writes the values into the pointer fields of one record, each with its
    // index pair.
    void WritePointers(RecID ptr, std::vector<smart_ptr<I_Value>> const& values);
    void WritePointers(smart_ptr<BitSet> const& records, std::vector<smart_ptr<I_Value>> const& values);
    // The key fields' new values, NULL parts too; refused (0x23501) where
    // a NULL part meets a pointer field that takes no NULL.
    std::vector<smart_ptr<I_Value>> NewKey() const;
    std::vector<smart_ptr<I_Value>> NullPointers() const;
    std::vector<smart_ptr<I_Value>> DefaultPointers() const;
    // Under ON UPDATE SET DEFAULT, the pointers the rule rewrites must then
    // name a key that stays when record `id` takes its new key: another
    // record's, or that new one; defaults with a NULL part name none.
    // xLinkError 0x81521 otherwise, before anything is written.
    void CheckDefaultsNameNewKey(RecID id) const;
    // The pointer records the deletion rule reaches (null: none), after the
    // rule's refusal.
    smart_ptr<BitSet> DeletionRuleTargets(RecID id) const;
    // Under ON DELETE SET DEFAULT, hands the plan the pointer records
    // `matched` the rule writes, and the judgement of the defaults' key.
    void PlanDefault(BitSet const& matched, DeletionPlan& plan) const;
    // The new pointer values of the update rule (empty: nothing to write),
    // or its refusal; the records to write into.
    smart_ptr<BitSet> UpdateRuleTargets(RecID id, I_TableEx const* table,
                                        std::vector<smart_ptr<I_Value>>& values) const;
    bool PinLinkedForUpdate(I_TableEx const* table, std::vector<RecID> const& ids, BitSet const& fields) override;
    void JudgeLeftPointers() override;
    void JudgeLeftDefaults() override;
    bool CurrentPointerNamesAKey() const override {
        return !get_JudgesLeftPointers() || PointersNameAKey();
    }
    // An INSERT into the keys' table, of another table than the pointers',
    // lets in the pointers a trigger's body writes meanwhile.
    bool LeaveAdditionsForEnd(I_TableEx const* table, bool on) override {
        if (table && table == mKeyTable && table != mPtrTable) return LeaveKeysComing(on);
        return Link2Ex_Imp::LeaveAdditionsForEnd(table, on);
    }
    bool LeaveUpdatesForEnd(I_TableEx const* table, BitSet const* records, BitSet const* fields) override;

    void ForgetTables_() override {
        mKeys.clear();
        mPtrs.clear();
        mKeyTable = mPtrTable = nullptr;
    }

    Fields mKeys;  // not counted
    Fields mPtrs;  // not counted
    I_TableEx* mKeyTable;  // not counted
    I_TableEx* mPtrTable;  // not counted
};

}  // namespace orx
