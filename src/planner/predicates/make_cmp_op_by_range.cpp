/*
 * Turns a range of values back into comparisons of one expression, choosing the relation from
 * which bounds exist and which are included. The form for a list of ranges runs the single form on
 * each and chains the results in order. Both build nodes through New_Pred_CmpOp, with the bound as
 * a constant on the right.
 */
#include "planner/predicates/make_cmp_op_by_range.h"

#include "expressions/constants/enode_numbers.h"
#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_cmp_op.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

// Any bound that is not a double is read as a 64-bit integer.
smart_ptr<I_ENode> ConstantOf(I_Value const& bound) {
    if (bound.get_Type() == kTypeDouble) return smart_ptr<I_ENode>(new ENode_Double(bound.get_Double()));
    return smart_ptr<I_ENode>(new ENode_Int(bound.get_LLong()));
}

void AddComparison(ENodeList& out, smart_ptr<I_ENode> const& expr, I_Value const& bound, std::uint32_t kind) {
    out.AddItem(ENode_Pred_CmpOp::New_Pred_CmpOp(expr, ConstantOf(bound), kind, false));
}

}  // namespace

smart_ptr<ENodeList> MakeCmpOpByRange(Range const& range, smart_ptr<I_ENode> const& expr) {
    if (range.get_IsEmpty()) return nullptr;
    smart_ptr<ENodeList> out(new ENodeList(10, kOwnItems));
    I_Value const* left = range.get_Left().get();
    I_Value const* right = range.get_Right().get();
    bool const li = range.get_LeftIncluded();
    bool const ri = range.get_RightIncluded();
    // Two different bounds give two comparisons: 3 included to 8 excluded becomes >= 3 and < 8.
    // Equal bounds go on to the branches below, so 5 to 5 with both included becomes = 5.
    if (left && right && left->Compare(*right) != 0) {
        AddComparison(*out, expr, *left, li ? kPredGreaterEqual : kPredGreater);
        AddComparison(*out, expr, *right, ri ? kPredLessEqual : kPredLess);
    } else if (!li && !ri) {
        if (left) AddComparison(*out, expr, *left, kPredGreater);
        else if (right) AddComparison(*out, expr, *right, kPredLess);
    } else if (li && !ri) {
        if (left) AddComparison(*out, expr, *left, kPredGreaterEqual);
    } else if (!li && ri) {
        if (right) AddComparison(*out, expr, *right, kPredLessEqual);
    } else if (left) {
        AddComparison(*out, expr, *left, kPredEqual);
    }
    // Without bounds the list is empty, not null.
    return out;
}

smart_ptr<ENodeList> MakeCmpOpByRange(RangeList const& ranges, smart_ptr<I_ENode> const& expr) {
    smart_ptr<ENodeList> out(new ENodeList(10, kOwnItems));
    for (smart_ptr<Range const> const& range : ranges) {
        if (!range) continue;
        smart_ptr<ENodeList> part = MakeCmpOpByRange(*range, expr);
        // An empty range gives null and adds nothing.
        if (!part) continue;
        for (std::uint32_t i = 1; i <= part->get_Count(); ++i) out->AddItem(part->get_ItemAt(i));
    }
    return out;
}

}  // namespace orx
