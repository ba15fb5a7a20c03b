/*
 * Searches a text for a regular expression, keeping the last compiled pattern in the node so that
 * a run of records with the same pattern does not compile it again.
 */
#include "planner/predicates/enode_pred_regex.h"

#include "expressions/constants/enode_numbers.h"

namespace orx {

ENode_Pred_RegEx::ENode_Pred_RegEx(smart_ptr<I_ENode> tested, smart_ptr<I_ENode> pattern, bool negated)
    : ENode_Pred_CmpOp(std::move(tested), std::move(pattern)), mNot(negated) {
    put_Name(negated ? "NOT REGEX" : "REGEX");
    put_ArgLimits(2, 2);
    put_Descriptions("arg1, arg2", nullptr);
}

bool ENode_Pred_RegEx::is_const() const {
    return get_ChildCount() >= 2 && Arg(1)->is_const() && Arg(2)->is_const();
}

int ENode_Pred_RegEx::long_val(RecID id) {
    I_ENode* pattern = Arg(2);
    std::unique_ptr<String> p = pattern->str_val(id, -1);
    // The pattern is read first, so a NULL one ends the test before the value is evaluated.
    if ((mIsNull = !p || pattern->is_null())) return 0;
    I_ENode* tested = Arg(1);
    std::unique_ptr<String> text = tested->str_val(id, -1);
    if ((mIsNull = !text || tested->is_null())) return 0;
    // Recompiles only when the text of the pattern differs from the last one, which also serves
    // patterns taken from a field.
    if (!(mRegex.get_HasPattern() && mPattern == *p)) {
        mPattern = *p;
        // A pattern that does not compile is no error: 0 for both forms.
        if (!mRegex.put_Pattern(mPattern)) return 0;
    }
    // The limit depends on this text's length, so it is set anew before each match.
    mRegex.put_TimeLimitFor(text->length());
    return mRegex.Is_Match(*text) != mNot ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_RegEx::Optimise_Constants() {
    for (std::uint32_t i = 1; i <= 2 && i <= get_ChildCount(); ++i)
        if (smart_ptr<I_ENode> r = Arg(i)->OptimiseSelf()) ReplaceChild(i, r);
    if (!is_const()) return nullptr;
    int v = long_val(0);
    // An unknown result is not folded, since the constant 0 would lose the NULL flag.
    if (is_null()) return nullptr;
    return smart_ptr<I_ENode>(new ENode_Int(v));
}

}  // namespace orx
