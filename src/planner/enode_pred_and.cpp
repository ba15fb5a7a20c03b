#include "planner/enode_pred_and.h"

namespace orx {

ENode_Pred_And::ENode_Pred_And(smart_ptr<ArgumentList> operands) : ENode_Pred(std::move(operands)) {
    put_Name("AND");
    put_ArgLimits(2, kNoMaxArgs);
    put_Descriptions("arg1, arg2 [, ... , argN]", nullptr);
}

int ENode_Pred_And::long_val(RecID id) {
    // An unknown operand decides nothing yet: a later false one makes the
    // whole conjunction false.
    bool unknown = false;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        switch (TruthOf(*Arg(i), id)) {
        case kTruthFalse:
            mIsNull = false;
            return 0;
        case kTruthUnknown:
            unknown = true;
            break;
        case kTruthTrue:
            break;
        }
    }
    mIsNull = unknown;
    return unknown ? 0 : 1;
}

}  // namespace orx
