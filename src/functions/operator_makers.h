// Makers of the nodes of the operator syntax (node_builders.h) for the
// function classes that take their operands in the constructor:
//   ORX_REGISTER_OPERATOR(kENode_Neg, MakeUnaryOperator<ENode_Func_Neg>);
#pragma once

#include "expressions/node_builders.h"

namespace orx {

template <class Op>
ENode* MakeUnaryOperator(smart_ptr<I_ENode> a, smart_ptr<I_ENode>, smart_ptr<I_ENode>) {
    return new Op(std::move(a));
}

template <class Op>
ENode* MakeBinaryOperator(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, smart_ptr<I_ENode>) {
    return new Op(std::move(a), std::move(b));
}

}  // namespace orx
