// The planning of BETWEEN: field [NOT] BETWEEN low AND high with constant
// bounds becomes one range search of the field with both ends included,
// under a complement through the field for NOT BETWEEN (which leaves out
// the NaNs of a real field, between no bounds and outside none). Texts,
// NULL bounds and bounds the field's type would change are scanned, as for
// the single order comparisons.
#include "planner/predicates/enode_pred_between.h"
#include "planner/planning/planer.h"
#include "planner/plan/pnode_field.h"

namespace orx {

smart_ptr<PNode> Planer::Process_Between(ENode_Pred* p, bool negated) {
    I_FieldEx* f = nullptr;
    smart_ptr<Range const> range = FieldRangeOf(p, f);
    auto* between = dynamic_cast<ENode_Pred_Between*>(p);
    if (!range || !between) return negated ? nullptr : ScanFallback(smart_ptr<I_ENode>(p));
    smart_ptr<PNode> search(new PNode_Field_Range(mPlan, smart_ptr<I_FieldEx>(f), range));
    return ThroughPointers(NegatedMembership(between->get_Not() != negated, *f, search), f, p->get_Child(1));
}

}  // namespace orx
