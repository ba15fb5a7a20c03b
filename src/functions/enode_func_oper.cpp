// The arithmetic operator base.
#include "functions/enode_func_oper.h"

#include "expressions/enode_func_rewrites.h"

namespace orx {

smart_ptr<I_ENode> ENode_Func_Oper::OptimiseSelf() {
    Optimise_PullUp();
    if (is_const()) return FoldToConstant(*this);
    Optimise_SuppressConstants();
    return nullptr;
}

}  // namespace orx
