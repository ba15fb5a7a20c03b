// ENode_Pred_Not: NOT p. True where p is false; unknown stays unknown.
#pragma once

#include "planner/predicates/enode_pred.h"

namespace orx {

class ENode_Pred_Not : public ENode_Pred {
public:
    ENode_Pred_Not();
    explicit ENode_Pred_Not(smart_ptr<I_ENode> operand);
    ENode_Pred_Not(ENode_Pred_Not const& other) = default;

    int long_val(RecID id) override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Not(*this)); }
    std::uint32_t get_PredType() const override { return kPredNot; }

private:
    void Init();
};

}  // namespace orx
