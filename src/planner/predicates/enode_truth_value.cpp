/*
 * Gives the truth-value constants, and a single value standing alone as a condition, as 1 or 0,
 * with unknown carried as 0 beside the NULL flag.
 */
#include "planner/predicates/enode_truth_value.h"

namespace orx {

ENode_Truth_Value::ENode_Truth_Value(ETruthValue value) : mValue(value) {
    put_Name("truth_value");
    put_ArgLimits(0, 0);
    put_Descriptions("", nullptr);
}

int ENode_Truth_Value::long_val(RecID) {
    mIsNull = mValue == kTruthUnknown;
    return mValue == kTruthTrue ? 1 : 0;
}

ENode_Pred_TruthValue::ENode_Pred_TruthValue(smart_ptr<I_ENode> value) : ENode_Pred(std::move(value)) {
    put_Name("TruthValue");
    put_ArgLimits(1, 1);
    put_Descriptions("arg1", "Predicate 'TruthValue'");
}

int ENode_Pred_TruthValue::long_val(RecID id) {
    I_ENode* value = Arg(1);
    long long v = value->llong_val(id);
    // Asked after the read, because the flag describes the value last read.
    mIsNull = value->is_null();
    return !mIsNull && v != 0 ? 1 : 0;
}

}  // namespace orx
