// ZObjectPtr: the field of type 30 whose value in each record of its table
// (the owner) is the RecID of one record of its target table, or none. The
// same object is the link (kind 0) between the two tables, registered with
// both and with the database, so that record deletion, the deletion rule
// and the searches of linked records work on it as on any other link. The
// field's cells are the link's data and its value index, always present,
// the link's only index.
//
// It is a field and a link at once, with two schema items: the field's
// below its table's item, the link's below the database's. It lives with
// the links because it stands on the link base; the field factory makes it
// through a maker this file installs.
//
// A pair is [RecID in the target, RecID in the owner]: the target is the
// link's first table, the owner its second. Locking: none of its own.
#pragma once

#include "fields/field_imp.h"
#include "fields/i_fld_object_ptr.h"
#include "kernel/objects/database_serial.h"
#include "links/link2ex_imp.h"

namespace orx {

class ZObjectPtr : public I_FldObjectPtr, public Field_Imp, public Link2Ex_Imp {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    explicit ZObjectPtr(String name);
    ~ZObjectPtr() override;

    void* QueryInterface(unsigned int iid) const override;

    // ---- the field ----
    std::uint16_t get_FlagsAlwaysON() const override { return kFieldIndexed; }
    std::uint16_t get_FlagsAlwaysOFF() const override { return kFieldMethod | kFieldIdentity | kFieldIndexHashed; }
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    // The database, the name of "LINK_NAME" (unique among tables and links),
    // then the field's own steps.
    void FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                      smart_ptr<I_PropertyContainer> props) override;
    // "INDEX_NAME", "Target" and "OnDeletion" (stored as given).
    void ProcessProperties(I_PropertyContainer const* props) override;
    // Both schema items take the flag.
    void put_IsStatic(bool isStatic) override;
    bool get_IsStatic() const override { return Field_Imp::get_IsStatic(); }

    // The link lives as long as the field: when the field leaves its table
    // both faces answer why; the database letting go of the link alone (the
    // field is dropped next, or its table closes) changes nothing yet.
    void OnLeaveTable(GoneMark const& why) override;
    void OnLeaveDatabase(GoneMark const&) override {}
    void CheckUsable() const override { CheckUsable_(); }

    // ---- I_FldObjectPtr ----
    void RegisterAsLink(bool check) override;
    I_TableEx* get_Target() const override { return mTarget; }
    void put_Target(I_TableEx* target) override;
    void OnTargetDropped() override { put_TargetEx(nullptr); }
    void OnTargetDropUndone(I_TableEx* target) override;
    // The form that reports its failures: a read-only schema (0x51503), a
    // temporary target or a user/system mix (0x81536).
    void put_TargetEx(I_TableEx* target);
    EOnDeletion get_OnDelete() const override { return mOnDelete; }
    // 1 to 4 (0x81522 otherwise); 4 is kept as 1.
    void put_OnDelete(EOnDeletion rule) override;
    RecID get_TargetValue() const override;
    void put_TargetValue(RecID id) override;
    void CheckConvertFromRDB(I_FieldEx const* keyField, I_FieldEx const* pointerField) const override;
    void ConvertFromRDB(I_FieldEx* keyField, I_FieldEx* pointerField) override;

    // ---- the link ----
    std::uint32_t get_Kind() const override { return 0; }
    bool get_IsSystem() const override;
    I_TableEx* get_Table(std::uint32_t branch) const override;
    I_TableEx* get_Owner() const override { return mTarget; }
    // Only the current target is accepted (0x81506 otherwise).
    void put_Owner(I_TableEx* table) override;
    std::uint16_t get_LeftType() const override { return kLinkSide_One; }
    // The target's records by their ids; the pointers by this field's index.
    smart_ptr<I_IndexIterator> get_IndexIterator(I_TableEx const* table, std::uint16_t which) const override;
    std::uint16_t get_RightType() const override { return get_Unique() ? kLinkSide_One : kLinkSide_Many; }
    std::uint32_t get_Count() const override;
    bool get_IsLinked(RecID const* pair) const override;
    void LinkRecords(RecID const* pair) override;
    void UnlinkRecords(RecID const* pair) override;
    void UnlinkRecords(RecID id, I_TableEx const* table, ERecursionDirection) override;
    bool IsDeletionAllowedFor(I_TableEx const* table, RecID id, ERecursionDirection) const override;
    bool IsUpdateAllowedFor(I_TableEx const* table, RecID id, ERecursionDirection) const override;
    void DeleteLinkedRecords(RecID id, I_TableEx const* table, bool flag, ERecursionDirection) override;
    void DeleteAllLinkedRecords(I_TableEx const* table, bool flag, ERecursionDirection) override;
    void PlanDeletion(RecID id, I_TableEx const* table, DeletionPlan& plan) const override;
    void PlanDeletionOfAll(I_TableEx const* table, DeletionPlan& plan) const override;
    // The update rule has no effect on an ObjectPtr link.
    void UpdateLinkedRecords(RecID, I_TableEx*, bool, ERecursionDirection) override {}
    std::uint32_t CountLinkedFrom1ToMany(RecID target) const override;
    std::uint32_t CountLinkedFromManyTo1(RecID owner) const override;
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(RecID target) const override;
    smart_ptr<ArraySet> FindLinkedFromManyTo1(RecID owner) const override;
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override;
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override;
    // Every pointer names a record of the target.
    bool DiagnoseLink(smart_ptr<I_OStream> stream, EVerboseLevel level) override;

    // ---- the link's schema item ----
    void put_LinkName_(String const& name) override;
    // The target and the rule; a field the host declared must match them.
    void ReadLinkProperties() override;
    // The owner table, the target and the field.
    void WriteLinkProperties() override;
    // The link name, " (", the owner table's name, ".", the field's name, " )".
    String GetStrDescriptor() const;

private:
    I_TableEx* OwnerTable() const { return Field_Imp::get_TableEx(); }
    // Binds the target: at run time the stored pointers follow (all NULL,
    // or only those the new target lacks), the old target forgets the link.
    void ProcessTarget(I_TableEx* target);
    // Checks a permanent link's pair of tables (0x81536).
    void CheckTables(I_TableEx* owner, I_TableEx* target) const;
    bool IsLinkChangeWritten() const;
    // The RecID one record's cell holds (0 for none or NULL).
    RecID ReadTarget(RecID owner) const;
    smart_ptr<I_Value> ValueOf(RecID target) const;
    // A cleared value: NULL for a nullable field, 0 otherwise.
    smart_ptr<I_Value> ClearedValue() const;
    // Writes a value into every record of the set, keeping the index in step.
    void UpdateValue(smart_ptr<Set> records, smart_ptr<I_Value const> value);
    // The owner records that point to a target record that goes, or to any
    // (null: none), after the rule's refusal (restrict, a rule outside 1 to
    // 4), which comes before anything changes.
    smart_ptr<BitSet> DeletionRuleTargets(RecID target) const;
    smart_ptr<BitSet> AllDeletionRuleTargets() const;
    void CheckDeletionRule() const;
    // Writes one cell with its index pairs.
    void WriteCell(RecID owner, I_Value const& value);
    void CheckLinkable() const;

    void CheckUsable_() const {
        Field_Imp::mGone.Check();
        Link_Imp::mGone.Check();
    }
    void ForgetTables_() override { mTarget = nullptr; }

    I_TableEx* mTarget = nullptr;  // not counted
    // Registered with its tables and database (created or read).
    bool mLinkRegistered = false;
};

}  // namespace orx
