// The constraints over a compound index of the table: Constraint_Unique_
// Compound refuses a second record with the same combination of values (a
// combination whose parts are all NULL is never refused), Constraint_Index_
// Compound only stands for the index. Both store nothing: their compound
// index persists with the table and makes them again when it is read.
#pragma once

#include "schema/constraints/constraint_imp.h"
#include "zshared/values/i_value_compound.h"

namespace orx {

class Constraint_OnCompoundIndex : public Constraint_Imp {
public:
    Constraint_OnCompoundIndex(String name, I_Index* index, bool temporary);

    bool get_IsCompound() const override { return true; }
    smart_ptr<I_Index> get_Index() const override;
    I_FieldEx* get_FieldEx(std::uint16_t i) const override;
    std::uint16_t get_FieldCount() const override;
    bool get_DependOn(I_FieldEx const* field) const override;
    // The stored records go into the (new, empty) index; a failure has the
    // table drop the index and refuses the constraint.
    void OnAddToOwner() override;
    // The table drops the index with the constraint.
    void OnDropFromOwner() override;
    void OnLeaveTable(GoneMark const& why) override {
        Constraint_Imp::OnLeaveTable(why);
        mIndex = nullptr;
        mTable = nullptr;
    }
    // The compound index persists for both; having no item of their own,
    // they keep no custom properties either (none would outlive a reopen).
    void WriteToSchema(bool, bool) override {}
    void WriteProperties() override {}
    I_PropertyContainer* get_CustomProperties() const override { return nullptr; }

protected:
    // The working key from the buffer's values (calculated fields computed
    // first, over the record `updated` as it will be when it is not 0).
    I_Value& FillKey(RecID updated);
    // "Table.index", the name the checks' refusals give.
    String QualifiedIndexName() const;

    I_Index* mIndex;     // the table owns its compound indexes
    I_TableEx* mTable;   // the table of the index's first field
    smart_ptr<I_Value> mKey;
    I_ValueCompound* mParts = nullptr;  // mKey's compound side
};

class Constraint_Unique_Compound : public Constraint_OnCompoundIndex {
public:
    using Constraint_OnCompoundIndex::Constraint_OnCompoundIndex;

    EConstraintKind get_Kind() const override { return kConstraint_Unique; }
    void Check_OnAddRecord() override;
    void Check_OnUpdateRecord(RecID id) override;
    void Check_OnUpdateAllRecords(BitSet const& records) override;
    void Check_OnDeleteRecord(RecID) override {}
    RecID Check_OnUpsertRecord() override;

private:
    // Whether the checks run: the constraint is on and the index holds keys.
    bool Active() const;
    // A record other than `except` that holds the working key, or 0. The
    // index keeps only the head of a long text, so the records it finds
    // under the key are told apart by their stored texts.
    RecID HolderOfKey(RecID except);
    // Whether the index holds several records of a key with a NULL part
    // (such a key repeats no other, as the standard has it); an index of
    // parts of fixed width counts such keys apart from its pages.
    bool HoldsRepeatsOfNullParts() const;
    bool HoldsKey(RecID r) const;
    // Whether two of the records would take one key from the values
    // written (the buffer's dirty fields) and their own others.
    bool TakeOneKey(BitSet const& records);
};

class Constraint_Index_Compound : public Constraint_NeverRefuses<Constraint_OnCompoundIndex> {
public:
    using Constraint_NeverRefuses::Constraint_NeverRefuses;

    EConstraintKind get_Kind() const override { return kConstraint_Index; }
};

}  // namespace orx
