/*
 * Evaluates SQL's IS tests: works out the truth value of the left operand for a record, compares
 * it with the one the right operand asks for, and flips the answer for the IS NOT forms.
 * Preprocess prepares both operands and, when the right one is constant, reads it once into
 * mRightTruth and mNegated; otherwise long_val reads it again for each record. The remaining
 * methods mostly pass questions and settings on to the operands, which the base class's argument
 * list does not hold.
 */
#include "planner/enode_pred_test.h"

#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "planner/enode_pred_not.h"
#include "planner/enode_truth_value.h"
#include "storage/i_table_storage_join.h"
#include "tables/i_table_ex.h"
#include "zshared/array_set.h"

namespace orx {

ENode_Pred_Test::ENode_Pred_Test(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
    : mLeft(std::move(left)), mRight(std::move(right)) {
    // The argument limits are zero because the operands live in mLeft and mRight, so code that
    // walks the arguments meets neither of them.
    put_Name("IS");
    put_ArgLimits(0, 0);
    put_Descriptions("", nullptr);
}

// The reading of a constant right side is copied along with the operands, so a copy of a prepared
// node does not have to repeat it.
ENode_Pred_Test::ENode_Pred_Test(ENode_Pred_Test const& other)
    : ENode_Pred(other),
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
    // NOT UNKNOWN evaluates to unknown, so reading it as a plain value would turn IS NOT UNKNOWN
    // into IS UNKNOWN. The NOT is therefore taken off and kept in mNegated.
    if (ENode_Truth_Value* t = NegatedTruthValue(mRight.get())) {
        mNegated = true;
        mRightTruth = t->get_Value();
    } else {
        mNegated = false;
        mRightTruth = TruthOf(*mRight, id);
    }
}

smart_ptr<I_ENode> ENode_Pred_Test::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replacement = ENode_Pred::Preprocess(env);
    // An operand may hand back a node to take its place, so the sides are replaced before is_const
    // and ReadRight look at the right one.
    for (smart_ptr<I_ENode>* side : {&mLeft, &mRight}) {
        if (!*side) continue;
        if (smart_ptr<I_ENode> r = (*side)->Preprocess(env)) *side = r;
    }
    mRightConst = mRight && mRight->is_const();
    if (mRightConst) ReadRight(0);
    return replacement;
}

// With p unknown, p IS NOT UNKNOWN finds left equal to mRightTruth while mNegated is set, so the
// result is 0; with p true the two differ and the result is 1. A missing operand gives 0, not
// NULL.
int ENode_Pred_Test::long_val(RecID id) {
    mIsNull = false;
    if (!mLeft || !mRight) return 0;
    ETruthValue left = TruthOf(*mLeft, id);
    if (!mRightConst) ReadRight(id);
    bool same = left == mRightTruth;
    return same != mNegated ? 1 : 0;
}

bool ENode_Pred_Test::is_fieldDependent() const {
    return AnySide([](I_ENode& n) { return n.is_fieldDependent(); });
}

bool ENode_Pred_Test::get_IsAggregative() const {
    return AnySide([](I_ENode& n) { return n.get_IsAggregative(); });
}

smart_ptr<I_TableEx> ENode_Pred_Test::get_BaseTable() const {
    // The tested side's table; a constant truth value has none.
    smart_ptr<I_TableEx> table = mLeft ? mLeft->get_BaseTable() : nullptr;
    if (!table && mRight) table = mRight->get_BaseTable();
    return table;
}

void ENode_Pred_Test::SetGroup(std::uint32_t group, std::uint32_t count) {
    EachSide([&](I_ENode& n) { n.SetGroup(group, count); });
}

void ENode_Pred_Test::SetSelection(smart_ptr<ArraySet> selection) {
    EachSide([&](I_ENode& n) { n.SetSelection(selection); });
}

void ENode_Pred_Test::SetSelection2(smart_ptr<ArraySet> selection) {
    EachSide([&](I_ENode& n) { n.SetSelection2(selection); });
}

void ENode_Pred_Test::SetSelectionOverJoin(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) {
    EachSide([&](I_ENode& n) { n.SetSelectionOverJoin(join, selection); });
}

void ENode_Pred_Test::SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) {
    EachSide([&](I_ENode& n) { n.SetSelectionOverJoin2(join, selection); });
}

bool ENode_Pred_Test::get_IsDirty() const {
    return AnySide([](I_ENode& n) { return n.get_IsDirty(); });
}

bool ENode_Pred_Test::DependOn(I_FieldEx const* field) const {
    return AnySide([field](I_ENode& n) { return n.DependOn(field); });
}

// A missing operand is skipped, so with neither present the answer is true.
bool ENode_Pred_Test::DependOnAny(smart_ptr<FieldList> fields) const {
    // As for a function: every operand depends on one of the fields.
    return !AnySide([&fields](I_ENode& n) { return !n.DependOnAny(fields); });
}

void ENode_Pred_Test::AddParticipatedFields(smart_ptr<FieldList> fields) {
    EachSide([&](I_ENode& n) { n.AddParticipatedFields(fields); });
}

void ENode_Pred_Test::GetSequences(smart_ptr<SequenceList>& list) {
    EachSide([&](I_ENode& n) { n.GetSequences(list); });
}

void ENode_Pred_Test::CleanUp() {
    EachSide([](I_ENode& n) { n.CleanUp(); });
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
