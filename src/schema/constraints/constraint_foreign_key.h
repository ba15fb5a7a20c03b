// Constraint_ForeignKey: a pointer field of the referencing table whose
// non-NULL values must be key values of the referenced table. The pairs and
// the deletion and update rules live in a link on values of the same name,
// which the foreign key makes and which persists as the database's item in
// its place; the referenced key constraint (primary key first) keeps the
// link to refuse drops and to pass deletions and key changes on.
#pragma once

#include "links/i_link.h"
#include "schema/constraints/constraint_imp.h"
#include "zshared/system/i_property_container.h"

namespace orx {

class DependableFromLink;

class Constraint_ForeignKey : public Constraint_Imp_1 {
public:
    Constraint_ForeignKey(String name, EConstraintLevel level, I_FieldEx* ptr, smart_ptr<I_Link> link,
                          DependableFromLink* key, bool temporary);
    ~Constraint_ForeignKey() override;

    EConstraintKind get_Kind() const override { return kConstraint_ForeignKey; }
    // A record whose pointer names no key (xConstraintError 0x23502 with
    // the referencing table's and the foreign key's names); a disabled
    // foreign key checks too.
    void Check_OnAddRecord() override;
    void Check_OnUpdateRecord(RecID id) override;
    void Check_OnUpdateAllRecords(BitSet const&) override {}
    void Check_OnDeleteRecord(RecID) override {}
    RecID Check_OnUpsertRecord() override { return 0; }
    bool get_DependOnLink(I_Link const* link) const override { return link && link == mLink.get(); }
    smart_ptr<I_Link> get_Link() const override { return mLink; }
    smart_ptr<I_Index> get_Index() const override;
    // A temporary foreign key (whose link the factory did not check) checks
    // the stored pointers itself.
    void OnAddToOwner() override;
    void OnDropFromOwner() override;
    void FinishInitSelf() override;
    void OnLeaveTable(GoneMark const& why) override {
        Constraint_Imp_1::OnLeaveTable(why);
        mReferencing = nullptr;
    }

private:
    void CheckPointer() const;

    smart_ptr<I_Link> mLink;
    I_TableEx* mReferencing;  // the pointer field's table, not counted
    DependableFromLink* mKey;  // the referenced key, not counted
};

// The foreign key of "Key" (the referenced field) and "Ptr" (the pointer
// field), with the link made from the same properties; made while the
// referencing table takes no constraints of its own. xConstraintError
// 0x2350D when a property holds no field, 0x23508 when the referenced table
// has no single-field primary or unique key.
smart_ptr<I_Constraint> Create_ForeignKey_On_Single_Field_Instance(String const& name, EConstraintLevel level,
                                                                   I_Property const& key, I_Property const& ptr,
                                                                   bool temporary,
                                                                   smart_ptr<I_PropertyContainer const> properties);

}  // namespace orx
