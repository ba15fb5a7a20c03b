// ENode_Pred_And: the conjunction of two or more conditions, in SQL's
// three-valued logic: false when an operand is false (the rest are not
// evaluated), else unknown when an operand is unknown, else true.
//
// Optimisation folds constant operands (a false one makes the whole AND
// false, a true one is dropped, an unknown one is kept, since it can make
// the AND unknown), moves the operands of nested ANDs up into this one, and
// folds the comparisons of one field with constants into the comparisons
// of the intersection of their ranges (x > 5 AND x <= 10 AND x > 7 becomes
// x > 7 AND x <= 10). A fold happens only where it keeps every answer:
// integer and double bounds, one range as the result, and an empty result
// only on a field that cannot be NULL (else NOT of it would take in the
// NULL rows).
#pragma once

#include "planner/predicates/enode_pred.h"

namespace orx {

class ENode_Pred_And : public ENode_Pred {
public:
    ENode_Pred_And();
    explicit ENode_Pred_And(smart_ptr<ArgumentList> operands);
    ENode_Pred_And(ENode_Pred_And const& other) = default;

    int long_val(RecID id) override;
    smart_ptr<I_ENode> OptimiseSelf() override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_And(*this)); }
    std::uint32_t get_PredType() const override { return kPredAnd; }

    void OptimiseChilds();
    // False when a constant operand is false; drops the true ones.
    bool ProceedChildConsts();
    void MoveUpAndNodes();
    // The node that stands for this one after folding ranges: a constant 0
    // for an empty intersection, else this node.
    smart_ptr<I_ENode> TryBuildRange();
};

}  // namespace orx

namespace orx::zsql {

// The AND of the operands, as the SQL tree builder makes it.
smart_ptr<I_ENode> make_enode_pred_and(smart_ptr<ArgumentList> operands);

}  // namespace orx::zsql
