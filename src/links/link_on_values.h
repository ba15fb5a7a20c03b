// Link_On_Values: the link (kind 3) that joins a key table (the one side)
// and a pointer table (the many side) by equal values: a pointer record is
// linked to the key record whose key value its pointer field holds. The
// link keeps no data of its own: linking writes the key value into the
// pointer field, unlinking writes NULL there, and every search is a value
// search of one field through that field's index. On top of that it applies
// its deletion and update rules when a key record goes or its key changes,
// and refuses a pointer record whose pointer names no key.
//
// The fields and tables are not owned. Two value holders serve every
// search, so one link object answers one search at a time (its database's
// serialisation sees to that).
#pragma once

#include "kernel/objects/database_serial.h"
#include "links/i_link_on_values.h"
#include "links/link2ex_imp.h"
#include "zshared/values/i_value.h"

namespace orx {

class I_FieldEx;

class Link_On_Values : public Link2Ex_Imp, public I_LinkOnValues {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    // Registered links add themselves to both tables; the link is static
    // when both tables are. Nothing is checked here (the factory checks).
    Link_On_Values(I_DatabaseEx* database, std::int32_t id, String const& name, I_FieldEx* key, I_FieldEx* ptr,
                   EOnDeletion onDelete, EOnUpdate onUpdate, bool registration, bool temporary);
    ~Link_On_Values() override;

    void* QueryInterface(unsigned int iid) const override;

    // ---- identity ----
    std::uint32_t get_Kind() const override { return 3; }
    bool get_IsSystem() const override;
    I_TableEx* get_Table(std::uint32_t branch) const override;
    I_TableEx* get_Owner() const override { return mKeyTable; }
    // Only the key table is accepted (0x81506 otherwise).
    void put_Owner(I_TableEx* table) override;
    std::uint16_t get_LeftType() const override { return kLinkSide_One; }
    // The index of the key or the pointer field on that table (null when
    // the field has none).
    smart_ptr<I_IndexIterator> get_IndexIterator(I_TableEx const* table, std::uint16_t which) const override;
    std::uint16_t get_RightType() const override;
    std::uint16_t get_FieldCount() const override { return 1; }
    I_FieldEx* get_PrimaryKeyField(std::uint16_t) const override { return mKey; }
    I_FieldEx* get_ForeignKeyField(std::uint16_t) const override { return mPtr; }
    I_FieldEx* get_KeyField() const { return mKey; }
    I_FieldEx* get_PTRField() const { return mPtr; }
    // A structure change of the pointer table replaced the pointer field.
    void put_PTRField(I_FieldEx* field);
    void ReplacePointerField(I_FieldEx const* old, I_FieldEx* fresh) override {
        if (old && old == mPtr) put_PTRField(fresh);
    }
    // Off: every deletion and update is allowed without a look at the records.
    bool get_IntegrityCheck() const { return mIntegrityCheck; }
    void put_IntegrityCheck(bool on) { mIntegrityCheck = on; }

    // ---- pairs: pair[0] the key record, pair[1] the pointer record ----
    std::uint32_t get_Count() const override;
    bool get_IsLinked(RecID const* pair) const override;
    // Key record 0 takes the key table buffer's key value.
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

    // ---- I_Link2 ----
    std::uint32_t CountLinkedFrom1ToMany(RecID key) const override;
    std::uint32_t CountLinkedFromManyTo1(RecID ptr) const override;
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(RecID key) const override;
    smart_ptr<ArraySet> FindLinkedFromManyTo1(RecID ptr) const override;
    // Every pointer record with a pointer (whether a key has it or not).
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override;
    // Every key record with at least one pointer record.
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override;

    // The records of the to-field's table whose value equals the from-field's
    // stored value of the record; null for a RecID that holds no record or a
    // NULL value.
    smart_ptr<BitSet> get_MatchedRecords(RecID id, I_FieldEx* from, I_FieldEx* to) const;
    smart_ptr<ArraySet> get_MatchedRecordsAsArraySet(RecID id, I_FieldEx* from, I_FieldEx* to) const;
    // Writes one value into the pointer field of every record of the set,
    // keeping the field's index in step.
    void UpdateRecordsInManyTable(smart_ptr<Set> records, smart_ptr<I_Value const> value);

    // ---- schema ----
    void put_LinkName_(String const& name) override;
    void ReadLinkProperties() override;
    // Adds the two tables' and fields' IDs.
    void WriteLinkProperties() override;

private:
    I_Value* HolderOf(I_FieldEx const* field) const;
    // Whether the field `to` can hold the number `key` exactly: an integer
    // meets a real (and a real an integer) only at its own value, not at
    // the value the other type rounds it to.
    bool HeldExactly(I_Value const& key, I_FieldEx* to) const;
    // Whether the field's table holds the record.
    bool HoldsRecord(I_FieldEx const* field, RecID id) const;
    // Whether the change of the key record writes a key other than the one
    // it holds (0: the current record); a key given its own value again
    // changes no pointer.
    bool KeyChanges(RecID id) const;
    // Whether the change writes into the field (the key or the pointer) a
    // value other than the one the record holds.
    bool Changes(I_FieldEx* field, RecID id) const;
    // The current record's pointer is NULL or names a key of the key table
    // (in a table linked to itself, its own new key too); `id` the record
    // changed, 0 for the current one or one being added.
    bool PointerNamesAKey(RecID id = 0) const;
    // Whether a record of the key table holds the pointer's key and stays:
    // one whose deletion runs its rules now leaves when they end, one whose
    // update of the key runs them holds its new key then.
    bool KeyStays(I_Value const& pointer) const;
    // Whether another record took the key record id holds in storage while
    // id's update of it runs its rules (a row a trigger added): the rows
    // naming that key name the other record, and no rule of id moves them.
    bool OldKeyTakenByAnother(RecID id) const;
    // The pointer's default as a pointer value (NULL for none).
    smart_ptr<I_Value> DefaultPointer() const;
    // The key records a pointer value names (null: none can).
    smart_ptr<BitSet> KeysNamed(I_Value const& pointer) const;
    // Under ON UPDATE SET DEFAULT, the pointers the rule rewrites must then
    // name a key that stays when record `id` takes its new key (the
    // buffer's): another record's, or that new one. A NULL default names
    // none (the pointer must take a NULL). xLinkError 0x81521 otherwise,
    // before anything is written.
    void CheckDefaultNamesNewKey(RecID id) const;
    // A NULL value of the pointer field's type.
    smart_ptr<I_Value> NullPointer() const;
    // The key value into a value of the pointer field's type.
    smart_ptr<I_Value> AsPointerValue(I_Value const& key) const;
    void CheckReadOnly() const;
    // Writes a value into one pointer record with its index pair.
    void WritePointer(RecID ptr, I_Value const& value);
    void ApplyDeletionRule(RecID id);
    // The decisions the rules take, shared by their work and their plans;
    // each throws the rule's refusal before anything changes.
    // The pointer records the deletion rule reaches from a key record that
    // goes (null: none).
    smart_ptr<BitSet> DeletionRuleTargets(RecID id) const;
    // Under ON DELETE SET DEFAULT, hands the plan the pointer records
    // `matched` the rule writes, and the judgement of the default's key.
    void PlanDefault(BitSet const& matched, DeletionPlan& plan) const;
    // Emptying a table: the key records whose rule applies (tables differ)
    // or the pointer records to unlink (a table linked to itself).
    smart_ptr<BitSet> AllDeletionRuleTargets() const;
    // The pointer records the update rule rewrites for the key record and
    // the value they take (null: nothing to write).
    smart_ptr<BitSet> UpdateRuleTargets(RecID id, I_TableEx const* table, smart_ptr<I_Value>& value) const;
    bool PinLinkedForUpdate(I_TableEx const* table, std::vector<RecID> const& ids, BitSet const& fields) override;
    void JudgeLeftPointers() override;
    void JudgeLeftDefaults() override;
    bool CurrentPointerNamesAKey() const override {
        return !get_JudgesLeftPointers() || PointerNamesAKey();
    }
    // An INSERT into the keys' table, of another table than the pointers',
    // lets in the pointers a trigger's body adds meanwhile.
    bool LeaveAdditionsForEnd(I_TableEx const* table, bool on) override {
        if (table && table == mKeyTable && table != mPtrTable) return LeaveKeysComing(on);
        return Link2Ex_Imp::LeaveAdditionsForEnd(table, on);
    }
    bool LeaveUpdatesForEnd(I_TableEx const* table, BitSet const* records, BitSet const* fields) override {
        return LeaveUpdatesOf(table, records, fields && IsAmong(mPtrTable, mPtr, *fields));
    }
    // 0x23501 unless the pointer field takes NULL.
    void CheckPointerNullable() const;

    void ForgetTables_() override {
        mKey = mPtr = nullptr;
        mKeyTable = mPtrTable = nullptr;
    }

    I_FieldEx* mKey;  // not counted
    I_FieldEx* mPtr;  // not counted
    smart_ptr<I_Value> mKeyValue;
    smart_ptr<I_Value> mPtrValue;
    I_TableEx* mKeyTable;  // not counted
    I_TableEx* mPtrTable;  // not counted
    bool mIntegrityCheck = true;
};

}  // namespace orx
