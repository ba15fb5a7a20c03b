// The key constraints over one field: Constraint_PrimaryKey_1 (no NULL, no
// repeated value) and Constraint_Unique (no repeated value; any number of
// NULLs). Uniqueness lives in the field's own index, which the constraint
// turns into a unique index when the table takes it. The foreign keys that
// refer to the key register with its DependableFromLink side.
#pragma once

#include "schema/constraints/constraint_imp.h"
#include "schema/dependable_from_link.h"

namespace orx {

class I_Value;

class Constraint_Key_1 : public Constraint_Imp_1, public DependableFromLink {
public:
    Constraint_Key_1(String name, EConstraintLevel level, I_FieldEx* field, bool temporary);

    void Check_OnAddRecord() override;
    void Check_OnUpdateRecord(RecID id) override;
    void Check_OnUpdateAllRecords(BitSet const& records) override;
    void Check_OnDeleteRecord(RecID id) override { Check_OnDeleteForeignKeys(id); }
    RecID Check_OnUpsertRecord() override;
    void OnUpdateRecord(RecID id) override { UpdateLinkedRecords(id); }
    bool get_RulesLink(I_Link const* link) const override { return get_HasForeignKey(link); }
    void OnDeleteRecord(RecID id) override { DeleteLinkedRecord(id); }
    // Off: adds and upserts are no longer checked and the field's index
    // takes repeats (the field is stored without uniqueness, which is how a
    // reopened key knows it is off). On: the field is made unique again;
    // stored values that break the key refuse it and it stays off.
    void put_Enabled(bool enabled) override;
    smart_ptr<I_Index> get_Index() const override;
    void OnDropFromOwner() override;
    void FinishInitSelf() override;
    void OnLeaveTable(GoneMark const& why) override {
        Constraint_Imp_1::OnLeaveTable(why);
        ForgetTableAndLinks();
    }

protected:
    bool IsPrimary() const { return get_Kind() == kConstraint_PrimaryKey; }
    // The other kind of key over the field, when it is on.
    smart_ptr<I_Constraint> FindOtherKey() const;
    // The value to check: the buffer's, computed first for a calculated field.
    I_Value* CurrentValue(RecID updated);
    bool IsNullKey(I_Value const& value) const;
    // Whether every record other than `self` holding the value gives it up
    // while its rules run now (StGoingRecord: its deletion, or its update
    // of the key): a row a rule's trigger writes may take such a record's
    // key, as the record leaves or holds its new key once its rules end.
    bool HeldOnlyByGoing(I_Value const& value, RecID self) const;
    // The refusal of this kind (the table's name for a primary key, the
    // qualified field name for a unique key).
    [[noreturn]] void Refuse() const;
    // The field takes uniqueness (and loses nullability when asked); a
    // failure puts its index back as it was. Repeated values give the
    // kind's refusal, other failures name the field.
    void MakeFieldUnique(bool dropNullable);
};

class Constraint_PrimaryKey_1 : public Constraint_Key_1 {
public:
    using Constraint_Key_1::Constraint_Key_1;
    EConstraintKind get_Kind() const override { return kConstraint_PrimaryKey; }
    // Stored NULLs or repeated values refuse the key; then the field is made
    // not nullable and unique.
    void OnAddToOwner() override;
};

class Constraint_Unique : public Constraint_Key_1 {
public:
    using Constraint_Key_1::Constraint_Key_1;
    EConstraintKind get_Kind() const override { return kConstraint_Unique; }
    // Repeated values refuse the key; NULLs are allowed.
    void OnAddToOwner() override {
        mGone.Check();
        MakeFieldUnique(false);
    }
};

}  // namespace orx
