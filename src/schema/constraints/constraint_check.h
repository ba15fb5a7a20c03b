// The check constraints: a record is taken only when a condition over its
// fields holds. Constraint_Check reads at most one field of the table (or
// none), Constraint_Check_N several; both keep the compiled condition and
// its text (Constraint_Check_Imp), and are consumers of the schema objects
// the condition names.
//
// The condition is read as a number for the record buffer: 0 refuses with
// xConstraintError 0x23504 (the table's name, the constraint's name); a
// NULL result (unknown) lets the record pass, as SQL's CHECK does. A
// disabled check still refuses. Bulk updates are checked record by record
// by the table (Check_OnUpdateRecord with each record's other values in
// the buffer); deletions and upserts are never refused.
//
// The text is stored in the constraint's item; the fields of a
// Constraint_Check_N are not stored but found again from the text when the
// table reads its schema.
#pragma once

#include "expressions/i_enode.h"
#include "kernel/objects/consumer_imp.h"
#include "schema/constraints/constraint_imp.h"
#include "schema/constraints/i_check_text.h"

namespace orx {

class Constraint_Check_Imp : public I_CheckText {
public:
    Constraint_Check_Imp(smart_ptr<I_ENode> expression, String text)
        : mExpression(std::move(expression)), mText(std::move(text)) {}
    ~Constraint_Check_Imp() override = default;

    smart_ptr<I_ENode> const& get_Expression() const { return mExpression; }
    String const& get_Text() const override { return mText; }

protected:
    // Whether the condition lets record id pass (0: the record buffer).
    bool Holds(RecID id) const;
    // The text as the constraint's stored expression.
    void WriteText(I_Schema& schema, std::uint32_t objectID) const;

    smart_ptr<I_ENode> mExpression;
    String mText;
};

// What both classes share over their field base.
template <class Base>
class Constraint_Check_T : public Base, public Constraint_Check_Imp, public Consumer_Imp {
public:
    template <class Fields>
    Constraint_Check_T(String name, EConstraintLevel level, Fields fields, smart_ptr<I_ENode> expression,
                       String text, bool temporary)
        : Base(std::move(name), level, fields, temporary),
          Constraint_Check_Imp(std::move(expression), std::move(text)) {}
    ~Constraint_Check_T() override { UnregisterFromAllGoods(); }

    // One count for both faces.
    std::uint32_t AddRef() const override { return Base::AddRef(); }
    std::uint32_t Release() const override { return Base::Release(); }
    void* QueryInterface(unsigned int iid) const override;

    void Check_OnAddRecord() override { Test(0); }
    // The buffer holds the record's values; the id plays no part.
    void Check_OnUpdateRecord(RecID) override { Test(0); }
    void Check_OnUpdateAllRecords(BitSet const&) override { this->mGone.Check(); }
    void Check_OnDeleteRecord(RecID) override { this->mGone.Check(); }
    // The row an upsert proposes passes the check, clash or none.
    RecID Check_OnUpsertRecord() override {
        Test(0);
        return 0;
    }
    EConstraintKind get_Kind() const override { return kConstraint_Check; }
    // A condition over no field reads the record as a whole.
    bool get_DependOn(I_FieldEx const* field) const override {
        return this->get_FieldCount() == 0 || Base::get_DependOn(field);
    }
    // Every stored record must pass; a condition over no field is tested
    // once on the record buffer.
    void OnAddToOwner() override;
    void OnDropFromOwner() override {}
    void WriteProperties() override;
    void OnLeaveTable(GoneMark const& why) override {
        // The table's fields go: the condition that reads them goes too.
        Base::OnLeaveTable(why);
        mExpression = nullptr;
    }

    void put_Text(String const& text) override;

    // ---- the consumer side
    EObjectKind get_ObjectKind() const override { return kObjectKind_Check; }
    String DescribeSelf() const override;

protected:
    // The table's name for the refusal.
    String TableName() const;
    I_TableEx* OwnerTable() const;
    // Refuses unless the condition holds for record id (0: the buffer).
    void Test(RecID id) const;
};

class Constraint_Check : public Constraint_Check_T<Constraint_Imp_1> {
public:
    Constraint_Check(String name, EConstraintLevel level, I_FieldEx* field, smart_ptr<I_ENode> expression,
                     String text, bool temporary)
        : Constraint_Check_T(std::move(name), level, field, std::move(expression), std::move(text), temporary) {}
};

class Constraint_Check_N : public Constraint_Check_T<Constraint_Imp_N> {
public:
    Constraint_Check_N(String name, EConstraintLevel level, ArrayOfSmartPtrs<smart_ptr<I_FieldEx>> const* fields,
                       smart_ptr<I_ENode> expression, String text, bool temporary)
        : Constraint_Check_T(std::move(name), level, fields, std::move(expression), std::move(text), temporary) {}
};

// The check of the table over the text in "METHOD_TEXT" (or the tree handed
// over as "Check"): a Constraint_Check for a condition over one field or
// none, a Constraint_Check_N over more, made a consumer of what the
// condition names. A missing text is refused with xConstraintError 0x23507
// ("METHOD_TEXT"), an empty one with 0x2350D ("Text", "String"), one that
// does not compile with 0x2350D naming the table and the reason; while the
// database reads its schema a text that does not compile makes nothing
// (its item stays as it was).
smart_ptr<I_Constraint> CreateConstraint_Check_Instance(I_TableEx* table, String const& name, EConstraintLevel level,
                                                        bool temporary, I_PropertyContainer const& properties);

}  // namespace orx
