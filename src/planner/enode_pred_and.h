// ENode_Pred_And: the conjunction of two or more conditions, in SQL's
// three-valued logic: false when an operand is false (the rest are not
// evaluated), else unknown when an operand is unknown, else true.
#pragma once

#include "planner/enode_pred.h"

namespace orx {

class ENode_Pred_And : public ENode_Pred {
public:
    explicit ENode_Pred_And(smart_ptr<ArgumentList> operands);
    ENode_Pred_And(ENode_Pred_And const& other) = default;

    int long_val(RecID id) override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_And(*this)); }
    std::uint32_t get_PredType() const override { return kPredAnd; }
};

}  // namespace orx
