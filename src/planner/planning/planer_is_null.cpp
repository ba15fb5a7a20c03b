// The planning of IS [NOT] NULL on a field: the field's search for its
// NULLs or for the rest. Through pointers only IS NOT NULL is searched: a
// record whose chain breaks reads NULL, yet reaches no far record, so
// IS NULL there is scanned.
#include "planner/predicates/enode_pred_is_null.h"
#include "planner/planning/planer.h"
#include "planner/plan/pnode_field.h"

namespace orx {

smart_ptr<PNode> Planer::Process_IsNull(ENode_Pred* p) {
    I_FieldEx* f = SingleField(p);
    auto* isNull = dynamic_cast<ENode_Pred_IsNull*>(p);
    smart_ptr<I_ENode> tested = p->get_Child(1);
    if (!f || !isNull || !tested || !IsFieldOperand(*tested, f)) return ScanFallback(smart_ptr<I_ENode>(p));
    bool direct = tested->get_Type() == I_ENode::kNodeField;
    if (!direct && !isNull->get_Not()) return ScanFallback(smart_ptr<I_ENode>(p));
    smart_ptr<PNode> search(new PNode_Field_IsNull(mPlan, smart_ptr<I_FieldEx>(f), isNull->get_Not()));
    return ThroughPointers(search, f, tested);
}

}  // namespace orx
