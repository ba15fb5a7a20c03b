/*
 * Negates its operand's truth while keeping unknown as unknown, with both constructors sharing
 * Init.
 */
#include "planner/predicates/enode_pred_not.h"

namespace orx {

ENode_Pred_Not::ENode_Pred_Not() { Init(); }
ENode_Pred_Not::ENode_Pred_Not(smart_ptr<I_ENode> operand) : ENode_Pred(std::move(operand)) { Init(); }

void ENode_Pred_Not::Init() {
    put_Name("NOT");
    put_ArgLimits(1, 1);
    put_Descriptions("arg1", "Predicate 'NOT'");
}

int ENode_Pred_Not::long_val(RecID id) {
    // Without an operand the answer is unknown, not true.
    if (get_ChildCount() < 1) {
        mIsNull = true;
        return 0;
    }
    I_ENode* operand = Arg(1);
    long long v = operand->llong_val(id);
    mIsNull = operand->is_null();
    // Any nonzero value counts as true, so 5 gives 0.
    return !mIsNull && v == 0 ? 1 : 0;
}

}  // namespace orx
