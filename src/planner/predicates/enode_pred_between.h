// ENode_Pred_Between: expr [NOT] BETWEEN low AND high, in SQL's logic: the
// conjunction of expr >= low and expr <= high, each compared in the type
// the two operands share (dates as dates, texts by the node's collation,
// enumerations by item), so a NULL makes it unknown unless the other half
// is false already. NOT BETWEEN is its negation.
//
// Optimisation folds what is constant: one point becomes an equality, a
// tested constant outside a constant bound is false, and bounds that leave
// no value, or three references to one field, fold only on a field that
// holds no NULLs (elsewhere a NULL record would change its answer).
#pragma once

#include "planner/predicates/enode_pred_cmp_op.h"

namespace orx {

class ENode_Pred_Between : public ENode_Pred_CmpOp {
public:
    ENode_Pred_Between(smart_ptr<I_ENode> tested, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high, bool negated);
    ENode_Pred_Between(ENode_Pred_Between const& other) = default;

    bool is_const() const override;
    // Text literals beside a date, time or date-time are read as one.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    int long_val(RecID id) override;
    smart_ptr<I_ENode> OptimiseSelf() override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Between(*this)); }
    std::uint32_t get_PredType() const override { return kPredBetween; }
    bool get_Not() const { return mNot; }

    smart_ptr<I_ENode> Optimise_Constants();
    smart_ptr<I_ENode> Optimise_Constants_Left_And_Right();
    // A constant 0 (1 for NOT) when b is below a, both constant.
    smart_ptr<I_ENode> Optimise_Constants_Expr(I_ENode* a, I_ENode* b);

private:
    smart_ptr<I_ENode> Constant(bool holds) const;
    bool mNot;
    SharedTypeReading mLowReading, mHighReading;
};

}  // namespace orx
