/*
 * Answers BETWEEN as two half comparisons joined by AND, and folds it where constants settle the
 * result. Preprocess first turns text literals into dates or times, so that folding and evaluation
 * both see the final operand types. long_val serves records and the all-constant fold alike, and
 * negation is applied only to a known answer. A static object at the end registers the constructor
 * with the node builders at program start.
 */
#include "planner/predicates/enode_pred_between.h"

#include "expressions/constants/enode_numbers.h"
#include "expressions/node_builders.h"

namespace orx {

ENode_Pred_Between::ENode_Pred_Between(smart_ptr<I_ENode> tested, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high,
                                       bool negated)
    : ENode_Pred_CmpOp(std::move(tested), std::move(low), std::move(high)), mNot(negated) {
    put_Name(negated ? "NOT BETWEEN" : "BETWEEN");
    put_ArgLimits(3, 4);
    put_Descriptions("arg1, arg2, arg3 [, arg4]", nullptr);
}

bool ENode_Pred_Between::is_const() const {
    for (std::uint32_t i = 1; i <= 3; ++i)
        if (i > get_ChildCount() || !Arg(i)->is_const()) return false;
    return true;
}

smart_ptr<I_ENode> ENode_Pred_Between::Preprocess(Environment* env) {
    if (smart_ptr<I_ENode> replacement = ENode_Pred_CmpOp::Preprocess(env)) return replacement;
    if (get_ChildCount() < 3) return nullptr;
    for (std::uint32_t i = 2; i <= 3; ++i)
        if (smart_ptr<I_ENode> read = DateTimeLiteralBeside(*Arg(i), *Arg(1), env)) ReplaceChild(i, read);
    // The tested operand takes its kind from the low bound, as that stands after the loop above.
    if (smart_ptr<I_ENode> read = DateTimeLiteralBeside(*Arg(1), *Arg(2), env)) ReplaceChild(1, read);
    return nullptr;
}

int ENode_Pred_Between::long_val(RecID id) {
    // Each half true, false or unknown; a false half decides the whole.
    auto half = [&](I_ENode* bound, bool low) -> ETruthValue {
        bool isNull = false;
        // Each half keeps its own reading, since the two bounds may differ in type.
        std::uint32_t c =
            CompareInSharedType(id, Arg(1), bound, get_Collator(), isNull, low ? mLowReading : mHighReading);
        // Values that do not compare answer 0 for both forms.
        if (isNull || c == kCmpNotComparable) return kTruthUnknown;
        if (c == kCmpNeverEqual) return kTruthFalse;
        return (low ? c != kCmpLess : c != kCmpGreater) ? kTruthTrue : kTruthFalse;
    };
    ETruthValue low = half(Arg(2), true);
    // The high bound is not evaluated once the low half is false. 5 BETWEEN 7 AND NULL is
    // therefore 0, and its negation 1, with the NULL flag clear.
    ETruthValue high = low == kTruthFalse ? kTruthFalse : half(Arg(3), false);
    if (low == kTruthFalse || high == kTruthFalse) {
        mIsNull = false;
        return mNot ? 1 : 0;
    }
    mIsNull = low == kTruthUnknown || high == kTruthUnknown;
    if (mIsNull) return 0;
    return mNot ? 0 : 1;
}

// Comparing with mNot flips the answer for the negated form: Constant(false) gives 1 under NOT.
smart_ptr<I_ENode> ENode_Pred_Between::Constant(bool holds) const {
    return smart_ptr<I_ENode>(new ENode_Int(holds != mNot ? 1 : 0));
}

smart_ptr<I_ENode> ENode_Pred_Between::OptimiseSelf() { return Optimise_Constants(); }

smart_ptr<I_ENode> ENode_Pred_Between::Optimise_Constants() {
    I_ENode* e = Arg(1);
    // x BETWEEN x AND x holds for every value, but is unknown on NULL.
    if (IsFieldWithoutNulls(e) && Arg(2)->get_Type() == kNodeField && Arg(3)->get_Type() == kNodeField &&
        Arg(2)->GetSingleField() == e->GetSingleField() && Arg(3)->GetSingleField() == e->GetSingleField())
        return Constant(true);
    for (std::uint32_t i = 1; i <= 3; ++i)
        if (smart_ptr<I_ENode> r = Arg(i)->OptimiseSelf()) ReplaceChild(i, r);
    // Read again, because ReplaceChild may have put other nodes in place of the ones pointed to
    // before.
    e = Arg(1);
    I_ENode* low = Arg(2);
    I_ENode* high = Arg(3);
    if (is_const()) {
        // Folded only to a known answer: an unknown one stays as written.
        int v = long_val(0);
        if (is_null()) return nullptr;
        return smart_ptr<I_ENode>(new ENode_Int(v));
    }
    if (!e->is_const() && low->is_const() && high->is_const()) return Optimise_Constants_Left_And_Right();
    // At most one bound is constant from here on. Each call passes first the operand that has to
    // be the lower one: 5 BETWEEN 7 AND x passes 7 and 5, and as 5 is below 7 the result is 0.
    if (e->is_const() && low->is_const()) return Optimise_Constants_Expr(low, e);
    if (e->is_const() && high->is_const()) return Optimise_Constants_Expr(e, high);
    return nullptr;
}

smart_ptr<I_ENode> ENode_Pred_Between::Optimise_Constants_Left_And_Right() {
    I_ENode* e = Arg(1);
    I_ENode* low = Arg(2);
    I_ENode* high = Arg(3);
    // Bounds are compared as the tested value would be compared with them.
    if (CmpType(e, low) != CmpType(e, high) || CmpType(low, high) != CmpType(e, low)) return nullptr;
    bool isNull = false;
    // High is compared with low, so kCmpLess means an empty interval, as in x BETWEEN 9 AND 3.
    std::uint32_t c = CompareInSharedType(0, high, low, get_Collator(), isNull);
    if (isNull || c == kCmpNotComparable) return nullptr;
    // One point is left: x BETWEEN 3 AND 3 becomes x = 3, and the negated form x <> 3.
    if (c == kCmpEqual) {
        // A NULL tested value leaves both forms unknown.
        smart_ptr<I_ENode> cmp = New_Pred_CmpOp(get_Child(1), get_Child(2), mNot ? kPredNotEqual : kPredEqual, false);
        // The new comparison must order texts as this node did, or the fold could change the
        // answer.
        if (auto* typed = dynamic_cast<ENode*>(cmp.get())) typed->put_Collator(get_Collator());
        return cmp;
    }
    if (c == kCmpLess && IsFieldWithoutNulls(e)) return Constant(false);
    return nullptr;
}

smart_ptr<I_ENode> ENode_Pred_Between::Optimise_Constants_Expr(I_ENode* a, I_ENode* b) {
    // One half is false whatever the third operand holds, NULL included.
    bool isNull = false;
    std::uint32_t c = CompareInSharedType(0, b, a, get_Collator(), isNull);
    if (isNull || c != kCmpLess) return nullptr;
    return Constant(false);
}

namespace {

ENode* MakeBetween(smart_ptr<I_ENode> e, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high, bool negated) {
    return new ENode_Pred_Between(std::move(e), std::move(low), std::move(high), negated);
}

// The builders make BETWEEN for make_enode_pred_between.
struct BetweenRegistrar {
    // The current set is read, one member filled and the set written back, which keeps makers
    // registered by others.
    BetweenRegistrar() {
        PredicateMakers makers = get_PredicateMakers();
        makers.mBetween = MakeBetween;
        put_PredicateMakers(makers);
    }
} sBetweenRegistrar;

}  // namespace

}  // namespace orx
