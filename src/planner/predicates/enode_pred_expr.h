// ENode_Pred_Expr: a value expression used as a condition. It answers the
// expression's own value and NULL flag; optimisation puts the expression
// itself in its place.
#pragma once

#include "planner/predicates/enode_pred.h"

namespace orx {

class ENode_Pred_Expr : public ENode_Pred {
public:
    explicit ENode_Pred_Expr(smart_ptr<I_ENode> expression);
    ENode_Pred_Expr(ENode_Pred_Expr const& other) = default;

    int long_val(RecID id) override;
    smart_ptr<I_ENode> OptimiseSelf() override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Expr(*this)); }
};

}  // namespace orx
