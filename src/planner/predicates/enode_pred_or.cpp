/*
 * Evaluates its operands from left to right up to the first true one, and simplifies itself in
 * steps whose order matters: operands first, then constants, then nested ORs.
 */
#include "planner/predicates/enode_pred_or.h"

#include "expressions/constants/enode_numbers.h"

namespace orx {

ENode_Pred_Or::ENode_Pred_Or(smart_ptr<ArgumentList> operands) : ENode_Pred(std::move(operands)) {
    put_Name("Or");
    put_ArgLimits(2, kNoMaxArgs);
    put_Descriptions("arg1, arg2 [, ... , argN]", nullptr);
}

int ENode_Pred_Or::long_val(RecID id) {
    bool unknown = false;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        switch (TruthOf(*Arg(i), id)) {
        case kTruthTrue:
            mIsNull = false;
            return 1;
        case kTruthUnknown:
            // Only noted, as a later operand may still be true: NULL OR 1 gives 1, while NULL OR 0
            // ends as unknown.
            unknown = true;
            break;
        case kTruthFalse:
            break;
        }
    }
    mIsNull = unknown;
    return 0;
}

smart_ptr<I_ENode> ENode_Pred_Or::OptimiseSelf() {
    OptimiseOperands();

    // Constant operands: a true one decides, a false one says nothing.
    if (FoldConstantOperands(kTruthTrue)) return smart_ptr<I_ENode>(new ENode_Int(1));

    // No operand is left when all were false constants, so 0 OR 0 becomes 0.
    if (get_ChildCount() == 0) return smart_ptr<I_ENode>(new ENode_Int(0));
    if (get_ChildCount() == 1) return get_Child(1);

    MoveUpNested<ENode_Pred_Or>();
    return nullptr;
}

}  // namespace orx

namespace orx::zsql {

smart_ptr<I_ENode> make_enode_pred_or(smart_ptr<ArgumentList> operands) {
    return smart_ptr<I_ENode>(new ENode_Pred_Or(std::move(operands)));
}

}  // namespace orx::zsql
