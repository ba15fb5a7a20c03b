// The arithmetic operator base.
#include "functions/enode_func_oper.h"

#include "expressions/enode_func_rewrites.h"
#include "zshared/strings/number_text.h"

namespace orx {

char16_t* ENode_Func_Oper::ValueText(RecID id, char16_t* text) {
    if (get_ResultType() == kInt) {
        long long v = llong_val(id);
        return mIsNull ? text : u_lltou(v, text);
    }
    double v = double_val(id);
    return mIsNull ? text : u_ftos(v, text);
}

char16_t* ENode_Func_Oper::str_val(RecID id, char16_t* buffer, int length) {
    char16_t text[kMaxNumberText];
    char16_t* end = ValueText(id, text);
    return CopyTextToBuffer(text, static_cast<std::uint32_t>(end - text), buffer, length);
}

std::unique_ptr<String> ENode_Func_Oper::str_val(RecID id, int limit) {
    char16_t text[kMaxNumberText];
    char16_t* end = ValueText(id, text);
    if (mIsNull) return nullptr;
    int n = static_cast<int>(end - text);
    if (limit >= 0 && n > limit) n = limit;
    return std::make_unique<String>(text, n);
}

smart_ptr<I_ENode> ENode_Func_Oper::OptimiseSelf() {
    Optimise_PullUp();
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        I_ENode* operand = Arg(i);
        if (operand->is_const()) continue;
        if (smart_ptr<I_ENode> replacement = operand->OptimiseSelf()) ReplaceChild(i, replacement);
    }
    // The operands may have another type now.
    mResultType = 0;
    if (is_const()) return FoldToConstant(*this);
    Optimise_SuppressConstants();
    return nullptr;
}

}  // namespace orx
