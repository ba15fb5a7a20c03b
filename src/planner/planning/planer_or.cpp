// The planning of OR: the equalities of a field with constants are gathered
// into one list of values and its order comparisons and inequalities into
// one list of ranges, and one search of the field looks them all up in one
// pass (one walk of its index). Operands that cannot join the lists are
// planned on their own and stand beside that search under an OR node. An
// OR over several fields gets one gathered search a field.
//
// An operand joins the lists only where the field's search answers as the
// comparison does: the same checks as for a comparison planned alone (a
// constant the field's type keeps, no order comparison of texts), else it
// is planned alone and falls back to what that planning gives.
#include <vector>

#include "planner/predicates/enode_pred.h"
#include "planner/planning/planer.h"
#include "planner/planning/planer_constants.h"
#include "planner/plan/pnode_field.h"
#include "planner/plan/pnode_pred.h"

namespace orx {

// The lists and the OR node of one field's gathering; each starts empty.
struct OrGathering {
    std::vector<smart_ptr<I_Value>> values;
    RangeList ranges;
    smart_ptr<PNode_Pred_Or> node;
};

void Planer::Process_Or_SetAside(smart_ptr<I_ENode> const& q, OrGathering& g) {
    if (!g.node) g.node = new PNode_Pred_Or(mPlan);
    // An operand that is not a predicate is still a condition: it is scanned.
    g.node->AppendPNode(ScanQueryTree(q));
}

void Planer::Process_Or_Single_N_Field_aux1(smart_ptr<I_ENode> const& q, OrGathering& g) {
    ENode_Pred* p = dynamic_cast<ENode_Pred*>(q.get());
    I_FieldEx* f = p ? SingleField(p) : nullptr;
    smart_ptr<I_ENode> left = p && p->get_ChildCount() == 2 ? p->get_Child(1) : nullptr;
    smart_ptr<I_ENode> right = left ? p->get_Child(2) : nullptr;
    // Only a field of this table on the left; a pointed field is searched
    // in its own table.
    if (!f || !left || !right || !IsFieldRef(*left) || !IsFieldOperand(*left, f) || !right->is_const())
        return Process_Or_SetAside(q, g);
    std::uint32_t kind = p->get_PredType();
    smart_ptr<I_Value> v = FieldSearchValue(*f, *right);
    if (!v) return Process_Or_SetAside(q, g);
    if (kind == kPredEqual) {
        g.values.push_back(v);
        return;
    }
    if (kind < kPredLess || kind > kPredGreater || IsStringField(*f)) return Process_Or_SetAside(q, g);
    smart_ptr<I_ENode::RangeList> ranges = p->toRange();
    if (!ranges || ranges->get_Count() == 0) return Process_Or_SetAside(q, g);
    // Of <>, the range above the value holds the NaNs: they differ from it.
    for (std::uint32_t k = 1; k <= ranges->get_Count(); ++k) {
        smart_ptr<Range const> range(ranges->get_ItemAt(k).get());
        if (kind != kPredNotEqual) range = RangeOfRealAbove(*f, range);
        if (!range) return Process_Or_SetAside(q, g);
        g.ranges.push_back(range);
    }
}

smart_ptr<PNode> Planer::Process_Or_Single_N_Field_aux2(OrGathering& g, I_FieldEx* f) {
    smart_ptr<I_FieldEx> field(f);
    ValueList values(g.values.begin(), g.values.end());
    smart_ptr<PNode> search;
    if (g.values.empty() && g.ranges.size() == 1)
        search = new PNode_Field_Range(mPlan, field, g.ranges.front());
    else if (g.values.empty() && !g.ranges.empty())
        search = new PNode_Field_AR(mPlan, field, std::move(g.ranges));
    else if (g.values.size() == 1 && g.ranges.empty())
        search = new PNode_Field_Value(mPlan, field, g.values.front());
    else if (!g.values.empty() && g.ranges.empty())
        search = new PNode_Field_AV(mPlan, field, std::move(values));
    else if (!g.values.empty())
        search = new PNode_Field_AVR(mPlan, field, std::move(values), std::move(g.ranges));
    if (g.node) g.node->AppendPNode(search);
    return search;
}

smart_ptr<PNode> Planer::Process_Or_Single_Field(ENode_Pred* p, I_FieldEx* f) {
    OrGathering g;
    for (std::uint32_t i = 1; i <= p->get_ChildCount(); ++i) Process_Or_Single_N_Field_aux1(p->get_Child(i), g);
    smart_ptr<PNode> search = Process_Or_Single_N_Field_aux2(g, f);
    return g.node ? smart_ptr<PNode>(g.node) : search;
}

smart_ptr<PNode> Planer::Process_Or_N_Field(ENode_Pred* p) {
    smart_ptr<PNode_Pred_Or> result(new PNode_Pred_Or(mPlan));
    std::vector<bool> done(p->get_ChildCount() + 1, false);
    for (std::uint32_t i = 1; i <= p->get_ChildCount(); ++i) {
        if (done[i]) continue;
        smart_ptr<I_ENode> operand = p->get_Child(i);
        if (I_FieldEx* g = operand ? operand->GetSingleField() : nullptr)
            Process_Or_Current_Field(p, g, result, done);
        else
            Process_Or_NotOne_Field(p, result, done);
    }
    return result;
}

void Planer::Process_Or_Current_Field(ENode_Pred* p, I_FieldEx* f, smart_ptr<PNode_Pred_Or>& node,
                                      std::vector<bool>& done) {
    OrGathering g;
    g.node = node;
    for (std::uint32_t i = 1; i <= p->get_ChildCount(); ++i) {
        smart_ptr<I_ENode> operand = p->get_Child(i);
        if (done[i] || !operand || operand->GetSingleField() != f) continue;
        Process_Or_Single_N_Field_aux1(operand, g);
        done[i] = true;
    }
    Process_Or_Single_N_Field_aux2(g, f);
}

void Planer::Process_Or_NotOne_Field(ENode_Pred* p, smart_ptr<PNode_Pred_Or>& node, std::vector<bool>& done) {
    for (std::uint32_t i = 1; i <= p->get_ChildCount(); ++i) {
        smart_ptr<I_ENode> operand = p->get_Child(i);
        if (done[i] || (operand && operand->GetSingleField())) continue;
        node->AppendPNode(ScanQueryTree(operand));
        done[i] = true;
    }
}

smart_ptr<PNode> Planer::Process_Or_Not(ENode_Pred* p) {
    if (!SingleField(p)) return nullptr;
    // Every gathered comparison is true or false on a value of the field
    // and unknown on its NULL, so the complement of the one search through
    // the field is the NOT of the whole OR.
    smart_ptr<PNode> plan = Process_Or(p);
    if (!dynamic_cast<PNode_Field*>(plan.get()) || dynamic_cast<PNode_Field_Point*>(plan.get())) return nullptr;
    return NegatedFieldSearch(plan);
}

}  // namespace orx
