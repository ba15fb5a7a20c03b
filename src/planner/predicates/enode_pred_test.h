// ENode_Pred_Test: p IS q, where q is a truth value (TRUE, FALSE, UNKNOWN)
// or NOT over one (the IS NOT forms). An IS test is never unknown: IS TRUE
// holds where p is true, IS FALSE where p is false, IS UNKNOWN where p is
// NULL, and IS NOT is the plain negation of the same test. Against another
// predicate q the test holds where the two truth values are the same.
#pragma once

#include "planner/predicates/enode_held_operands.h"
#include "planner/predicates/enode_pred.h"

namespace orx {

// Both sides are held outside the argument list: every walk of the tree
// reaches them (ENode_HeldOperands), so a check over an IS test knows its
// fields.
class ENode_Pred_Test : public ENode_HeldOperands<ENode_Pred> {
public:
    ENode_Pred_Test(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right);
    ENode_Pred_Test(ENode_Pred_Test const& other);

    bool is_const() const override;
    int long_val(RecID id) override;
    // Prepares the node and both operands (held outside the argument list),
    // then reads the truth value of a constant right side once.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Test(*this)); }
    void DumpSelf(I_OStream& stream) override;

    smart_ptr<I_ENode> const& get_Left() const { return mLeft; }
    smart_ptr<I_ENode> const& get_Right() const { return mRight; }

protected:
    std::array<I_ENode*, 2> HeldOperands() const override { return {mLeft.get(), mRight.get()}; }
    std::array<smart_ptr<I_ENode>*, 2> HeldSlots() override { return {&mLeft, &mRight}; }

private:
    // The truth value the right side asks for and whether the test is
    // negated, for the record (read once when the right side is constant).
    void ReadRight(RecID id);

    smart_ptr<I_ENode> mLeft;
    smart_ptr<I_ENode> mRight;
    bool mRightConst = false;
    ETruthValue mRightTruth = kTruthUnknown;
    bool mNegated = false;
};

}  // namespace orx
