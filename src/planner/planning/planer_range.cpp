// The planning of the order comparisons: field < constant (and <=, >=, >)
// becomes a range search of the field, LOCATE(text, field) > 0 a contains
// search. Every other shape, and every comparison whose search would answer
// otherwise than the comparison does, is scanned: among them the order
// comparisons of texts, since a text field's range search orders texts
// otherwise than the comparison's collation does.
#include "expressions/i_enode.h"
#include "planner/predicates/enode_pred.h"
#include "planner/planning/planer.h"
#include "planner/planning/planer_constants.h"
#include "planner/plan/pnode_field.h"
#include "zshared/values/convert_value.h"

namespace orx {

namespace {

// The constant's value when the field searches for it as itself.
smart_ptr<I_Value const> Bound(I_FieldEx& f, smart_ptr<I_ENode> const& e) {
    smart_ptr<I_Value> v = e ? ConstantValue(*e) : nullptr;
    if (!v || !SurvivesFieldType(f, *v)) return nullptr;
    return smart_ptr<I_Value const>(v.get());
}

// The value in the field's own type, which holds it exactly.
smart_ptr<I_Value const> AsField(I_FieldEx& f, smart_ptr<I_Value const> const& v) {
    smart_ptr<I_Value> own = f.get_Value();
    if (!own || own->get_Type() == v->get_Type()) return v;
    smart_ptr<I_Value> converted = own->Clone(false);
    if (!ConvertValue(*v, *converted)) return nullptr;
    return smart_ptr<I_Value const>(converted.get());
}

}  // namespace

smart_ptr<Range const> Planer::FieldRangeOf(ENode_Pred* p, I_FieldEx*& f) const {
    f = SingleField(p);
    smart_ptr<I_ENode> tested = p->get_Child(1);
    if (!f || !tested || !IsFieldOperand(*tested, f) || IsStringField(*f)) return nullptr;
    switch (p->get_PredType()) {
    case kPredLess:
    case kPredLessEqual:
    case kPredGreaterEqual:
    case kPredGreater: {
        if (!Bound(*f, p->get_Child(2))) return nullptr;
        smart_ptr<Range const> range(p->toSingleRange().get());
        return range ? RangeOfRealAbove(*f, range) : range;
    }
    case kPredBetween: {
        smart_ptr<I_Value const> low = Bound(*f, p->get_Child(2));
        smart_ptr<I_Value const> high = low ? Bound(*f, p->get_Child(3)) : nullptr;
        if (!high) return nullptr;
        // Ends of two types (an integer and a real) both in the field's:
        // a range of two would compare the cells as reals, 2^53 + 1 within
        // 0 and 2^53.
        if (low->get_Type() != high->get_Type()) {
            low = AsField(*f, low);
            high = low ? AsField(*f, high) : nullptr;
            if (!high) return nullptr;
        }
        return smart_ptr<Range const>(new Range(true, low, high, true));
    }
    default: return nullptr;
    }
}

smart_ptr<PNode> Planer::Process_SingleRange(ENode_Pred* p) {
    I_FieldEx* f = nullptr;
    smart_ptr<I_ENode> left = p->get_Child(1);
    if (smart_ptr<Range const> range = FieldRangeOf(p, f))
        return ThroughPointers(smart_ptr<PNode>(new PNode_Field_Range(mPlan, smart_ptr<I_FieldEx>(f), range)), f, left);
    smart_ptr<I_ENode> right = p->get_Child(2);
    smart_ptr<PNode> node;
    if (f && left && right && right->is_const() && left->get_Type() == I_ENode::kNodeFunc &&
        left->get_FuncType() == 3 && p->get_PredType() == kPredGreater)
        node = Process_NotEqual_Contains(p, f, left, right);
    return node ? node : ScanFallback(smart_ptr<I_ENode>(p));
}

}  // namespace orx
