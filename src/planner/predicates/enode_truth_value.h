// The truth-value constants TRUE, FALSE and UNKNOWN (ENode_Truth_Value) and
// the predicate that stands for one of them alone as a condition
// (ENode_Pred_TruthValue).
#pragma once

#include "planner/predicates/enode_pred.h"

namespace orx {

class ENode_Truth_Value : public ENode_Pred {
public:
    explicit ENode_Truth_Value(ETruthValue value);
    ENode_Truth_Value(ENode_Truth_Value const& other) = default;

    bool is_const() const override { return true; }
    // Unknown is 0 with the NULL flag set.
    int long_val(RecID id) override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Truth_Value(*this)); }
    ETruthValue get_Value() const { return mValue; }

private:
    ETruthValue mValue;
};

class ENode_Pred_TruthValue : public ENode_Pred {
public:
    explicit ENode_Pred_TruthValue(smart_ptr<I_ENode> value);
    ENode_Pred_TruthValue(ENode_Pred_TruthValue const& other) = default;

    int long_val(RecID id) override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_TruthValue(*this)); }
    std::uint32_t get_PredType() const override { return kPredTruthValue; }
};

}  // namespace orx
