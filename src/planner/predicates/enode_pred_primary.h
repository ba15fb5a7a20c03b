// ENode_Pred_Primary: the base of the predicates whose operands are value
// expressions (comparisons, IN, BETWEEN, IS NULL, REGEX, LIKE), as opposed
// to the connectives over predicates.
#pragma once

#include "planner/predicates/enode_pred.h"

namespace orx {

class I_TableEx;

class ENode_Pred_Primary : public ENode_Pred {
public:
    using ENode_Pred::ENode_Pred;
    ENode_Pred_Primary(ENode_Pred_Primary const& other) = default;

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Primary(*this)); }
    // After a search over several tables became a join result: binds a
    // prepared form of the left expression to the join table. Only
    // predicates that keep such a form (IN) have work here.
    virtual void PrepareLeftExpressionAfterJoin(smart_ptr<I_TableEx> /*joinTable*/) {}
};

}  // namespace orx
