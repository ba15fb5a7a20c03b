/*
 * Matches a text against a LIKE pattern, exactly or through a collator. Both forms share one
 * evaluation in ENode_Pred_Like::long_val, which asks the virtual MatchCollator how to compare;
 * the ILIKE form overrides only that choice and the preparation behind it. Preprocess therefore
 * has to run before long_val or OptimiseSelf for ILIKE to see its field's collation. The escape
 * operand is optional, and the methods that use it check the child count first.
 */
#include "planner/predicates/enode_pred_like.h"

#include "expressions/constants/enode_markers.h"
#include "expressions/constants/enode_numbers.h"
#include "kernel/text/collator_units.h"
#include "kernel/errors/exceptions.h"
#include "kernel/text/like.h"

namespace orx {

namespace {

smart_ptr<ArgumentList> LikeOperands(smart_ptr<I_ENode> value, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape) {
    smart_ptr<ArgumentList> list(new ArgumentList(3, kOwnItems));
    list->AddItem(std::move(value));
    list->AddItem(std::move(pattern));
    // A null escape is left out rather than stored, so the node has two or three children and
    // Arg(3) may be asked for only after a count check.
    if (escape) list->AddItem(std::move(escape));
    return list;
}

}  // namespace

ENode_Pred_Like::ENode_Pred_Like(smart_ptr<I_ENode> value, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape,
                                 bool negated)
    : ENode_Pred_Primary(LikeOperands(std::move(value), std::move(pattern), std::move(escape))), mNot(negated) {
    put_Name(negated ? "NOT LIKE" : "LIKE");
    put_ArgLimits(2, 3);
    put_Descriptions("arg1, arg2 [, arg3]", nullptr);
}

bool ENode_Pred_Like::is_const() const {
    if (get_ChildCount() < 2 || !Arg(1)->is_const() || !Arg(2)->is_const()) return false;
    // A third operand of kind kNodeNone counts as no escape, just as in EscapeFor, so it does not
    // prevent folding.
    return get_ChildCount() < 3 || Arg(3)->get_Type() == kNodeNone || Arg(3)->is_const();
}

char16_t ENode_Pred_Like::EscapeFor(RecID id) {
    if (get_ChildCount() < 3) return u'\\';
    I_ENode* escape = Arg(3);
    if (escape->get_Type() == kNodeNone) return u'\\';
    std::unique_ptr<String> text = escape->str_val(id, -1);
    if (!text || escape->is_null() || text->length() == 0) return u'\\';
    // Only the first UTF-16 unit counts: ESCAPE '!?' uses '!'.
    return text->c_str()[0];
}

int ENode_Pred_Like::long_val(RecID id) {
    I_ENode* value = Arg(1);
    std::unique_ptr<String> text = value->str_val(id, -1);
    // The assignment is intended: it records the NULL flag and leaves with 0 before mNot is
    // applied, so the negated form does not turn unknown into true.
    if ((mIsNull = !text || value->is_null())) return 0;
    I_ENode* pattern = Arg(2);
    std::unique_ptr<String> p = pattern->str_val(id, -1);
    if ((mIsNull = !p || pattern->is_null())) return 0;
    char16_t const escape = EscapeFor(id);
    auto const textLength = static_cast<unsigned int>(text->length());
    auto const patternLength = static_cast<unsigned int>(p->length());
    I_Collator* collator = MatchCollator();
    int r = collator ? Like_Collator(text->c_str(), textLength, p->c_str(), patternLength, escape, collator)
                     : Like(text->c_str(), textLength, p->c_str(), patternLength, escape);
    // Only a result of 1 is a match. With mNot set, 1 gives 0 and any other result gives 1.
    return (r == 1) != mNot ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_Like::Preprocess(Environment* env) {
    // Checked before the base class prepares any operand.
    if (get_ChildCount() >= 1 && dynamic_cast<ENode_Value*>(Arg(1)))
        throw xFieldError(0x80502, "a value in place of the field LIKE tests");
    return ENode_Pred_Primary::Preprocess(env);
}

smart_ptr<I_ENode> ENode_Pred_Like::OptimiseSelf() {
    // Operands first: one that folds to a constant here can make the whole predicate constant for
    // the test below.
    OptimiseOperands();
    if (!is_const()) return nullptr;
    // Folded only to a known answer: an unknown one stays as written.
    int v = long_val(0);
    if (is_null()) return nullptr;
    return smart_ptr<I_ENode>(new ENode_Int(v));
}

ENode_Pred_ILike::ENode_Pred_ILike(smart_ptr<I_ENode> value, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape,
                                   bool negated)
    : ENode_Pred_Like(std::move(value), std::move(pattern), std::move(escape), negated) {
    // Replaces the LIKE name that the base constructor has just set.
    put_Name(negated ? "NOT ILIKE" : "ILIKE");
}

smart_ptr<I_ENode> ENode_Pred_ILike::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replacement = ENode_Pred_Like::Preprocess(env);
    // The collation of the string field tested, as its searches use it; a
    // field without one matches its units exactly.
    I_ENode* value = Arg(1);
    // Only a plain field brings a collator; a function over a field, or a constant, gives null. So
    // 'ABC' ILIKE 'abc' is matched exactly and gives 0.
    mFieldCollator = value && value->get_Type() == kNodeField && value->GetSingleField() ? value->DefineUsedCollator()
                                                                                         : nullptr;
    // Null sends long_val to the plain Like, which compares units without a collator.
    if (IsUnitsCollator(mFieldCollator)) mFieldCollator = nullptr;
    return replacement;
}

}  // namespace orx

namespace orx::zsql {

smart_ptr<I_ENode> make_enode_pred_like(smart_ptr<I_ENode> value, smart_ptr<I_ENode> pattern,
                                        smart_ptr<I_ENode> escape, bool negated) {
    return smart_ptr<I_ENode>(new ENode_Pred_Like(std::move(value), std::move(pattern), std::move(escape), negated));
}

// The new node has no collator yet, so it matches exactly until Preprocess has run.
smart_ptr<I_ENode> make_enode_pred_ilike(smart_ptr<I_ENode> value, smart_ptr<I_ENode> pattern,
                                         smart_ptr<I_ENode> escape, bool negated) {
    return smart_ptr<I_ENode>(new ENode_Pred_ILike(std::move(value), std::move(pattern), std::move(escape), negated));
}

}  // namespace orx::zsql
