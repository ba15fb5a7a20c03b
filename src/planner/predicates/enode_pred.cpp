/*
 * Gives the predicate nodes their common setup, the folding of constant operands and the test for
 * comparisons with NULL. Operands count from 1, and folding edits the operand list in place.
 */
#include "planner/predicates/enode_pred.h"

#include "fields/i_field_ex.h"

namespace orx {

ENode_Pred::ENode_Pred() { InitInfo(); }
ENode_Pred::ENode_Pred(smart_ptr<I_ENode> a1) : ENode_Func_Int(std::move(a1)) { InitInfo(); }
ENode_Pred::ENode_Pred(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2) : ENode_Func_Int(std::move(a1), std::move(a2)) {
    InitInfo();
}
ENode_Pred::ENode_Pred(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, smart_ptr<I_ENode> a3)
    : ENode_Func_Int(std::move(a1), std::move(a2), std::move(a3)) {
    InitInfo();
}
ENode_Pred::ENode_Pred(smart_ptr<ArgumentList> args) : ENode_Func_Int(std::move(args)) { InitInfo(); }

void ENode_Pred::InitInfo() {
    put_Name("PREDICATE");
    put_ArgLimits(0, kNoMaxArgs);
    put_Descriptions("[arg1 [, ... , argN]]", nullptr);
    put_Family(kFamilyPredicates);
}

// A null pointer, a computed expression or a nullable field answers false, which merely forgoes a
// fold.
bool IsFieldWithoutNulls(I_ENode const* e) {
    if (!e || e->get_Type() != I_ENode::kNodeField) return false;
    I_FieldEx* field = e->GetSingleField();
    return field && !field->get_Nullable();
}

void ENode_Pred::OptimiseOperands() {
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (smart_ptr<I_ENode> r = Arg(i)->OptimiseSelf()) ReplaceChild(i, r);
}

// Removal shifts later operands down, so the index advances only past kept ones. For AND (deciding
// false) over TRUE, NULL, a, NULL: TRUE goes, the first NULL stays, a is passed over, the second
// NULL goes, leaving NULL, a. On true, earlier constants may already be gone, so the node's
// remaining operands no longer stand for the whole. On false the list may end up empty.
bool ENode_Pred::FoldConstantOperands(ETruthValue deciding) {
    bool keptUnknown = false;
    for (std::uint32_t i = 1; i <= get_ChildCount();) {
        I_ENode* operand = Arg(i);
        if (!operand->is_const()) {
            ++i;
            continue;
        }
        ETruthValue v = TruthOf(*operand, 0);
        if (v == deciding) return true;
        if (v == kTruthUnknown && !keptUnknown) {
            keptUnknown = true;
            ++i;
            continue;
        }
        RemoveChild(i);
    }
    return false;
}

namespace {
bool IsNullConstant(I_ENode* node) { return node && node->get_FuncType() == 5; }
}  // namespace

bool ENode_Pred::is_CompareToNull() const {
    if (get_PredType() == kPredEqual) {
        if (get_ChildCount() < 2) return false;
        return IsNullConstant(Arg(1)) != IsNullConstant(Arg(2));
    }
    // One NULL constant suffices here, so NULL < NULL answers true where NULL = NULL answers
    // false.
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (IsNullConstant(Arg(i))) return true;
    return false;
}

}  // namespace orx
