// The two rewrites of function nodes that the optimiser uses: pulling up
// nested nodes of one kind (ENode_Func::Optimise_PullUp) and folding the
// constant arguments of a node into one constant (SuppressConstChilds,
// behind ENode_Func::Optimise_SuppressConstants).
#pragma once

#include "expressions/functions/enode_func.h"

namespace orx {

// The node's new argument list: its non-constant arguments, highest
// position first, then one constant folded from the constant ones (a NULL
// constant when their value is NULL); empty when there is nothing to fold.
// The node keeps only its constant arguments afterwards. Nodes whose
// arguments do not commute fold only when every argument is constant, so
// that 1 - a never becomes a - 1.
smart_ptr<ArgumentList> SuppressConstChilds(smart_ptr<I_ENode> node);

// One constant of the node's value for record 0 by its result type (INT,
// DOUBLE and MONEY, STRING); a NULL value gives the NULL constant, other
// result types no constant.
smart_ptr<I_ENode> FoldToConstant(I_ENode& node);

}  // namespace orx
