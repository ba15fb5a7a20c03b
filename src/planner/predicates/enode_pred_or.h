// ENode_Pred_Or: the disjunction of two or more conditions, in SQL's
// three-valued logic: true when an operand is true (the rest are not
// evaluated), else unknown when an operand is unknown, else false.
//
// Optimisation folds constant operands (a true one makes the whole OR
// true, a false one is dropped, an unknown one is kept, since it can make
// the OR unknown) and moves the operands of nested ORs up into this one.
#pragma once

#include "planner/predicates/enode_pred.h"

namespace orx {

class ENode_Pred_Or : public ENode_Pred {
public:
    explicit ENode_Pred_Or(smart_ptr<ArgumentList> operands);
    ENode_Pred_Or(ENode_Pred_Or const& other) = default;

    int long_val(RecID id) override;
    smart_ptr<I_ENode> OptimiseSelf() override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Or(*this)); }
    std::uint32_t get_PredType() const override { return kPredOr; }
};

}  // namespace orx

namespace orx::zsql {

// The OR of the operands, as the SQL tree builder makes it.
smart_ptr<I_ENode> make_enode_pred_or(smart_ptr<ArgumentList> operands);

}  // namespace orx::zsql
