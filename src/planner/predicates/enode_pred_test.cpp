/*
 * Compares the truth values of two conditions, as in p IS TRUE or p IS NOT UNKNOWN, and gives an
 * answer that is itself never unknown. Preprocess reads a constant right side once into
 * mRightTruth and mNegated; long_val evaluates the left side for each record and reads the right
 * side again only when it is not constant.
 */
#include "planner/predicates/enode_pred_test.h"

#include "expressions/dump_helpers.h"
#include "planner/predicates/enode_pred_not.h"
#include "planner/predicates/enode_truth_value.h"

namespace orx {

ENode_Pred_Test::ENode_Pred_Test(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
    : mLeft(std::move(left)), mRight(std::move(right)) {
    put_Name("IS");
    // Both sides are held as members, so the node takes no child arguments.
    put_ArgLimits(0, 0);
    put_Descriptions("", nullptr);
}

ENode_Pred_Test::ENode_Pred_Test(ENode_Pred_Test const& other)
    : ENode_HeldOperands<ENode_Pred>(other),
      mLeft(CopyChild(other.mLeft.get())),
      mRight(CopyChild(other.mRight.get())),
      mRightConst(other.mRightConst),
      mRightTruth(other.mRightTruth),
      mNegated(other.mNegated) {}

bool ENode_Pred_Test::is_const() const {
    return mLeft && mRight && mLeft->is_const() && mRight->is_const();
}

namespace {

// The truth value under a NOT over a truth-value constant, else null.
ENode_Truth_Value* NegatedTruthValue(I_ENode* node) {
    auto* no = dynamic_cast<ENode_Pred_Not*>(node);
    if (!no || no->get_ChildCount() != 1) return nullptr;
    return dynamic_cast<ENode_Truth_Value*>(no->Arg(1));
}

}  // namespace

void ENode_Pred_Test::ReadRight(RecID id) {
    // The NOT is taken off here because evaluating NOT UNKNOWN would give unknown again. With it
    // apart, a true p IS NOT UNKNOWN compares true with unknown, finds them different and, being
    // negated, returns 1.
    if (ENode_Truth_Value* t = NegatedTruthValue(mRight.get())) {
        mNegated = true;
        mRightTruth = t->get_Value();
    } else {
        mNegated = false;
        mRightTruth = TruthOf(*mRight, id);
    }
}

smart_ptr<I_ENode> ENode_Pred_Test::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replacement = ENode_HeldOperands<ENode_Pred>::Preprocess(env);
    for (smart_ptr<I_ENode>* side : {&mLeft, &mRight}) {
        if (!*side) continue;
        if (smart_ptr<I_ENode> r = (*side)->Preprocess(env)) *side = r;
    }
    // Asked after both sides were replaced, as the prepared right side is the one long_val will
    // use.
    mRightConst = mRight && mRight->is_const();
    if (mRightConst) ReadRight(0);
    return replacement;
}

int ENode_Pred_Test::long_val(RecID id) {
    mIsNull = false;
    // A missing side gives a known 0, even for a negated test.
    if (!mLeft || !mRight) return 0;
    ETruthValue left = TruthOf(*mLeft, id);
    if (!mRightConst) ReadRight(id);
    bool same = left == mRightTruth;
    return same != mNegated ? 1 : 0;
}

void ENode_Pred_Test::DumpSelf(I_OStream& stream) {
    ENode_Pred::DumpSelf(stream);
    stream.IndentRight();
    for (smart_ptr<I_ENode> const* side : {&mLeft, &mRight}) {
        if (!*side) continue;
        print(stream, smart_ptr<I_Node>(static_cast<I_Node*>((*side)->QueryInterface(IID_I_Node))));
    }
    stream.IndentLeft();
}

}  // namespace orx
