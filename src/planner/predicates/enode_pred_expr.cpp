/*
 * Passes on its single operand's number and NULL flag, and registers at start-up the maker
 * function through which the node builders create it.
 */
#include "planner/predicates/enode_pred_expr.h"

#include "expressions/node_builders.h"

namespace orx {

ENode_Pred_Expr::ENode_Pred_Expr(smart_ptr<I_ENode> expression) : ENode_Pred(std::move(expression)) {
    put_Name("Pred_Expr");
    put_ArgLimits(1, 1);
    put_Descriptions("arg1", nullptr);
}

int ENode_Pred_Expr::long_val(RecID id) {
    I_ENode* operand = Arg(1);
    int v = operand->long_val(id);
    // Read after long_val, because evaluating the operand is what settles its flag.
    mIsNull = operand->is_null();
    return v;
}

smart_ptr<I_ENode> ENode_Pred_Expr::OptimiseSelf() { return get_Child(1); }

namespace {

ENode* MakePredExpr(smart_ptr<I_ENode> e) { return new ENode_Pred_Expr(std::move(e)); }

// The builders make this class for make_enode_pred_expr.
struct PredExprRegistrar {
    PredExprRegistrar() {
        // The current table is fetched, given one entry and put back, so makers registered before
        // this one stay.
        PredicateMakers makers = get_PredicateMakers();
        makers.mExpr = MakePredExpr;
        put_PredicateMakers(makers);
    }
} sPredExprRegistrar;

}  // namespace

}  // namespace orx
