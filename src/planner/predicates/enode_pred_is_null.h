// ENode_Pred_IsNull: expr IS [NOT] NULL. It is never unknown itself: it
// answers whether the tested expression was NULL for the record.
#pragma once

#include "planner/predicates/enode_pred_cmp_op.h"

namespace orx {

// Whether the expression is NULL for the record, read in its own kind (a
// text, an array or a variant as such), so that no conversion to a number
// can fail on the way.
bool IsNullInItsKind(I_ENode& node, RecID id);

class ENode_Pred_IsNull : public ENode_Pred_CmpOp {
public:
    ENode_Pred_IsNull(smart_ptr<I_ENode> tested, bool negated);
    ENode_Pred_IsNull(ENode_Pred_IsNull const& other) = default;

    int long_val(RecID id) override;
    // A field that holds no NULLs makes the answer constant.
    smart_ptr<I_ENode> OptimiseSelf() override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_IsNull(*this)); }
    std::uint32_t get_PredType() const override { return kPredIsNull; }
    bool get_Not() const { return mNot; }

private:
    bool mNot;
};

}  // namespace orx
