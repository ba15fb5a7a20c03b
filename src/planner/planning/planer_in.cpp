// The planning of IN lists: field [NOT] IN (constants) becomes one search
// of the field for the listed values, under a complement through the field
// for NOT IN; record ids become a search of the table's ids, which takes
// the negation itself. A NaN in a real field is in no list and outside
// none, so the complement leaves it out as it leaves out NULL. A list with
// a NULL item is scanned: such an IN is unknown, not false, for the values
// it lacks, and a complement would take them in. So are items the field's
// type would change (2.5 for an integer field) and lists over a subquery.
#include "planner/predicates/enode_pred_in.h"
#include "planner/planning/planer.h"
#include "planner/planning/planer_constants.h"
#include "planner/plan/pnode_field.h"
#include "zshared/values/field_types.h"

namespace orx {

smart_ptr<PNode> Planer::Process_In(ENode_Pred* p, bool negated) {
    I_FieldEx* f = SingleField(p);
    auto* in = dynamic_cast<ENode_Pred_In*>(p);
    smart_ptr<PNode> fallback = negated ? nullptr : ScanFallback(smart_ptr<I_ENode>(p));
    if (!f || !in) return fallback;
    smart_ptr<I_ENode> const& tested = in->get_Tested();
    if (!tested || !IsFieldOperand(*tested, f)) return fallback;
    ValueList values;
    values.reserve(p->get_ChildCount());
    for (std::uint32_t i = 1; i <= p->get_ChildCount(); ++i) {
        smart_ptr<I_ENode> item = p->get_Child(i);
        smart_ptr<I_Value> v = item ? ConstantValue(*item) : nullptr;
        if (!v || !SurvivesFieldType(*f, *v)) return fallback;
        values.push_back(v);
    }
    smart_ptr<I_FieldEx> field(f);
    if (f->get_Type() == kTypeRecID)
        return ThroughPointers(smart_ptr<PNode>(new PNode_RecIDField_In(mPlan, field, values, in->get_Not() != negated)), f,
                               tested);
    smart_ptr<PNode> search(new PNode_Field_AV(mPlan, field, std::move(values)));
    return ThroughPointers(NegatedMembership(in->get_Not() != negated, *f, search), f, tested);
}

}  // namespace orx
