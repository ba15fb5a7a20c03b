/*
 * Evaluates an AND record by record and, at optimisation, shrinks its operand list in place.
 * OptimiseSelf runs the steps in a fixed order: the operands optimise themselves, constants fold,
 * nested ANDs merge into this one, and then comparisons of one field combine through their ranges.
 * A non-null result replaces this node, while null means the node, possibly edited, stays. Operand
 * positions count from 1 throughout.
 */
#include "planner/predicates/enode_pred_and.h"

#include <vector>

#include "expressions/constants/enode_numbers.h"
#include "fields/i_field_ex.h"
#include "planner/predicates/enode_pred_cmp_op.h"
#include "planner/predicates/make_cmp_op_by_range.h"
#include "zshared/values/field_types.h"
#include "zshared/containers/range.h"

namespace orx {

ENode_Pred_And::ENode_Pred_And() : ENode_Pred_And(nullptr) {}

ENode_Pred_And::ENode_Pred_And(smart_ptr<ArgumentList> operands) : ENode_Pred(std::move(operands)) {
    put_Name("AND");
    put_ArgLimits(2, kNoMaxArgs);
    put_Descriptions("arg1, arg2 [, ... , argN]", nullptr);
}

int ENode_Pred_And::long_val(RecID id) {
    // A false operand decides even after an unknown one: NULL AND FALSE is
    // false, so NOT of it holds.
    bool unknown = false;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        switch (TruthOf(*Arg(i), id)) {
        case kTruthFalse:
            mIsNull = false;
            return 0;
        case kTruthUnknown:
            unknown = true;
            break;
        case kTruthTrue:
            break;
        }
    }
    // The answer is the pair of return value and NULL flag: 1 AND NULL gives 0 with the flag set,
    // which a caller must not take for a plain false.
    mIsNull = unknown;
    return unknown ? 0 : 1;
}

void ENode_Pred_And::OptimiseChilds() { OptimiseOperands(); }

bool ENode_Pred_And::ProceedChildConsts() { return !FoldConstantOperands(kTruthFalse); }

void ENode_Pred_And::MoveUpAndNodes() { MoveUpNested<ENode_Pred_And>(); }

namespace {

// A comparison of a field itself with a constant of integer or double kind:
// the only operands whose ranges fold.
struct FieldRange {
    I_FieldEx* field = nullptr;
    smart_ptr<I_ENode> fieldNode;
    orx::RangeList ranges;
    std::uint32_t boundType = 0;
};

bool IsIntegerType(std::uint32_t type) { return type >= kTypeByte && type <= kTypeLLong; }

bool ReadFieldRange(I_ENode* operand, FieldRange& out) {
    auto* cmp = dynamic_cast<ENode_Pred_CmpOp*>(operand);
    // Other predicates derive from ENode_Pred_CmpOp as well, BETWEEN among them, so passing the
    // cast is not enough and the kind is checked too.
    if (!cmp || cmp->get_PredType() < kPredLess || cmp->get_PredType() > kPredEqual) return false;
    if (cmp->get_ChildCount() != 2) return false;
    smart_ptr<I_ENode> left = cmp->get_Child(1);
    smart_ptr<I_ENode> right = cmp->get_Child(2);
    if (!left || !right || left->get_Type() != I_ENode::kNodeField || !left->GetSingleField()) return false;
    if (!right->is_const()) return false;
    smart_ptr<I_ENode::RangeList> ranges = cmp->toRange();
    if (!ranges || ranges->get_Count() == 0) return false;
    out.field = left->GetSingleField();
    out.fieldNode = left;
    out.ranges.clear();
    out.boundType = 0;
    for (std::uint32_t k = 1; k <= ranges->get_Count(); ++k) {
        smart_ptr<Range> const& r = ranges->get_ItemAt(k);
        for (I_Value const* bound : {r->get_Left().get(), r->get_Right().get()}) {
            // An open end has no bound: x > 5 carries a left value alone.
            if (!bound) continue;
            if (bound->get_IsNull() || !HasConstantForm(bound)) return false;
            if (out.boundType == 0) out.boundType = bound->get_Type();
            if (bound->get_Type() != out.boundType) return false;
        }
        out.ranges.push_back(smart_ptr<Range const>(r.get()));
    }
    return out.boundType != 0;
}

}  // namespace

bool HasConstantForm(I_Value const* bound) {
    return bound && (IsIntegerType(bound->get_Type()) || bound->get_Type() == kTypeDouble);
}

smart_ptr<I_ENode> ENode_Pred_And::TryBuildRange() {
    smart_ptr<ENodeList> rebuilt(new ENodeList(10, kOwnItems));
    // The index moves on only when the operand at i stays. After a fold the next remaining operand
    // has slid into position i and is looked at there.
    for (std::uint32_t i = 1; i <= get_ChildCount();) {
        FieldRange first;
        if (!ReadFieldRange(Arg(i), first)) {
            ++i;
            continue;
        }
        // The later operands on the same field with bounds of the same kind.
        std::vector<std::uint32_t> group{i};
        std::unique_ptr<orx::RangeList> folded = std::make_unique<orx::RangeList>(first.ranges);
        for (std::uint32_t j = i + 1; j <= get_ChildCount() && folded; ++j) {
            FieldRange other;
            if (!ReadFieldRange(Arg(j), other) || other.field != first.field || other.boundType != first.boundType)
                continue;
            group.push_back(j);
            folded = DoIntersection(*folded, other.ranges);
        }
        if (group.size() < 2) {
            ++i;
            continue;
        }
        // Groups folded earlier may already be out of the child list here; returning the constant
        // is still right, as it replaces the whole node.
        if (!folded) {
            // No value satisfies them all; on a NULL the operands are unknown,
            // so only a field without NULLs makes the whole AND false.
            if (!first.field->get_Nullable()) return smart_ptr<I_ENode>(new ENode_Int(0));
            ++i;
            continue;
        }
        // Several ranges (a <> among them) stand for their union, which an
        // AND of comparisons cannot say: left as written.
        if (folded->size() != 1) {
            ++i;
            continue;
        }
        smart_ptr<ENodeList> comparisons = MakeCmpOpByRange(*folded, first.fieldNode);
        // Removal goes from the highest position down, so the positions still to be removed stay
        // valid. With x >= 2 AND y = 1 AND x < 9 AND x < 4 the group is 1, 3, 4; y = 1 remains,
        // and the range from 2 up to but not including 4 is rewritten.
        for (auto k = group.size(); k-- > 0;) RemoveChild(group[k]);
        for (std::uint32_t k = 1; k <= comparisons->get_Count(); ++k) rebuilt->AddItem(comparisons->get_ItemAt(k));
    }
    // New comparisons join only after the scan. Added inside the loop, x >= 2 AND x < 4 would be
    // grouped and rebuilt over and over.
    for (std::uint32_t k = 1; k <= rebuilt->get_Count(); ++k) AddChild(rebuilt->get_ItemAt(k));
    return nullptr;
}

smart_ptr<I_ENode> ENode_Pred_And::OptimiseSelf() {
    OptimiseChilds();
    if (!ProceedChildConsts()) return smart_ptr<I_ENode>(new ENode_Int(0));
    if (get_ChildCount() == 0) return smart_ptr<I_ENode>(new ENode_Int(1));
    if (get_ChildCount() == 1) return get_Child(1);
    // Merging comes before the range step so that comparisons from a nested AND can meet those of
    // the same field out here.
    MoveUpAndNodes();
    if (smart_ptr<I_ENode> replacement = TryBuildRange()) return replacement;
    // Counted again because folding can leave one operand: x > 5 AND x > 7 becomes x > 7.
    if (get_ChildCount() == 1) return get_Child(1);
    return nullptr;
}

}  // namespace orx

namespace orx::zsql {

smart_ptr<I_ENode> make_enode_pred_and(smart_ptr<ArgumentList> operands) {
    return smart_ptr<I_ENode>(new ENode_Pred_And(std::move(operands)));
}

}  // namespace orx::zsql
