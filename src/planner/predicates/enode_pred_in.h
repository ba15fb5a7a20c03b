// ENode_Pred_In: expr [NOT] IN (item, ...), in SQL's logic: true when an
// item equals the tested value, else unknown when the tested value or an
// item is NULL, else false; NOT IN is its negation, so x NOT IN (1, NULL)
// is unknown for x = 5 and no NULL row enters NOT (x IN ...). Each item is
// compared in the type it shares with the tested value (dates as dates,
// texts by the node's collation, enumerations by item).
//
// The items are the children; the tested expression is held apart, so the
// planner finds the field through GetSingleField (answered only when every
// item is constant), and every walk of the tree reaches it through
// ENode_HeldOperands (a check over an IN knows the tested field). Optimisation folds a list holding the tested value
// itself (on a field only when it holds no NULLs) and drops duplicates.
//
// The items fixed for a run (constants, placeholders, variables) are
// looked up in sets (InListLookup) rather than compared with the tested
// value one by one; the others are compared for each record.
#pragma once

#include <vector>

#include "planner/predicates/enode_held_operands.h"
#include "planner/predicates/enode_pred_cmp_op.h"
#include "planner/predicates/in_list_lookup.h"
#include "planner/predicates/value_set_test.h"

namespace orx {

class ENode_Pred_In : public ENode_HeldOperands<ENode_Pred_CmpOp>, public I_ValueSetTest {
public:
    ENode_Pred_In(smart_ptr<I_ENode> tested, smart_ptr<ArgumentList> items, bool negated);
    // Copies the tested expression through the node registry; the single
    // field is settled again by DefineUsedField.
    ENode_Pred_In(ENode_Pred_In const& other);

    bool is_const() const override;
    std::uint32_t get_JoinColumnIndex() const override;
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* ids) override;
    int long_val(RecID id) override;
    I_FieldEx* DefineUsedField() override;
    I_Collator* DefineUsedCollator() override;
    I_FieldEx* GetSingleField() const override { return mInField; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    smart_ptr<I_ENode> OptimiseSelf() override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_In(*this)); }
    void DumpSelf(I_OStream& stream) override;
    std::uint32_t get_PredType() const override { return kPredIn; }
    void PrepareLeftExpressionAfterJoin(smart_ptr<I_TableEx> joinTable) override;

    void OptimiseDuplicates();
    smart_ptr<I_ENode> OptimiseLeftExpr();

    smart_ptr<I_ENode> const& get_Tested() const { return mTested; }
    bool get_Not() const { return mNot; }

    // A value IN or NOT IN a list whose items stay for the run and share
    // one set.
    bool get_LooksUpValues() override { return mTested && mLookup.LooksUp(*this); }
    I_ENode* get_TestedValue() override { return mTested.get(); }
    ValueLookupSet* TakeValues(RecID) override { return mLookup.SoleSet(*this, mTested.get(), get_Collator()); }
    bool get_FoundHolds() const override { return !mNot; }
    I_Collator* get_ValuesCollator() const override { return get_Collator(); }

protected:
    std::array<I_ENode*, 2> HeldOperands() const override { return {mTested.get(), nullptr}; }
    std::array<smart_ptr<I_ENode>*, 2> HeldSlots() override { return {&mTested, nullptr}; }

private:
    smart_ptr<I_ENode> mTested;
    bool mNot;
    I_FieldEx* mInField = nullptr;
    // One an item, for the comparisons made per record.
    std::vector<SharedTypeReading> mReadings;
    InListLookup mLookup;
};

}  // namespace orx
