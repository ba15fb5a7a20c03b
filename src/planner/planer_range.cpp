// The planning of the order comparisons: field < constant (and <=, >=, >)
// becomes a range search of the field, LOCATE(text, field) > 0 a contains
// search. Every other shape, and every comparison whose search would answer
// otherwise than the comparison does, is scanned: among them the order
// comparisons of texts, since a text field's range search orders texts
// otherwise than the comparison's collation does.
#include "expressions/i_enode.h"
#include "planner/enode_pred.h"
#include "planner/planer.h"
#include "planner/planer_constants.h"
#include "planner/pnode_field.h"

namespace orx {

smart_ptr<PNode> Planer::Process_SingleRange(ENode_Pred* p) {
    I_FieldEx* f = SingleField(p);
    smart_ptr<I_ENode> left = p->get_Child(1);
    smart_ptr<I_ENode> right = p->get_Child(2);
    smart_ptr<PNode> node;
    if (f && left && right && right->is_const()) {
        if (IsFieldOperand(*left, f) && !IsStringField(*f)) {
            smart_ptr<I_Value> v = ConstantValue(*right);
            smart_ptr<Range> range = v && SurvivesFieldType(*f, *v) ? p->toSingleRange() : nullptr;
            if (range)
                node = ThroughPointers(
                    smart_ptr<PNode>(new PNode_Field_Range(mPlan, smart_ptr<I_FieldEx>(f), smart_ptr<Range const>(range))),
                    f, left);
        } else if (left->get_Type() == I_ENode::kNodeFunc && left->get_FuncType() == 3 &&
                   p->get_PredType() == kPredGreater) {
            node = Process_NotEqual_Contains(p, f, left, right);
        }
    }
    return node ? node : ScanFallback(smart_ptr<I_ENode>(p));
}

}  // namespace orx
