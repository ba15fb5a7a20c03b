// The planning of equality and inequality: field = constant (or
// constant = field) and field <> constant become value and not-value searches of the field;
// LEFT(field, n) = text and RIGHT(field, n) = text with a text of n
// characters become starts-with and ends-with searches, and
// LOCATE(text, field) <> 0 a contains search. Every other shape, and every
// comparison whose search would answer otherwise than the comparison does,
// is scanned, as are these text searches of a field with a collation.
#include "expressions/i_enode.h"
#include "planner/predicates/enode_pred.h"
#include "planner/planning/planer.h"
#include "planner/planning/planer_constants.h"
#include "planner/plan/pnode_field.h"

namespace orx {


smart_ptr<PNode> Planer::Process_Field(I_FieldEx* f, smart_ptr<I_ENode> value) {
    smart_ptr<I_Value> v = FieldSearchValue(*f, *value);
    if (!v) return nullptr;
    smart_ptr<PNode_Field_Value> node(new PNode_Field_Value(mPlan, smart_ptr<I_FieldEx>(f), v));
    node->put_ValueSource(std::move(value));
    return smart_ptr<PNode>(node.get());
}

smart_ptr<PNode> Planer::Process_NotEqual_Field(I_FieldEx* f, smart_ptr<I_ENode> value) {
    smart_ptr<I_Value> v = FieldSearchValue(*f, *value);
    if (!v) return nullptr;
    return smart_ptr<PNode>(new PNode_Field_NotValue(mPlan, smart_ptr<I_FieldEx>(f), v));
}

smart_ptr<PNode> Planer::Process_Equal(ENode_Pred* p) {
    I_FieldEx* f = SingleField(p);
    smart_ptr<I_ENode> left = p->get_Child(1);
    smart_ptr<I_ENode> right = p->get_Child(2);
    smart_ptr<PNode> node;
    if (f && left && right && right->is_const()) {
        if (IsFieldOperand(*left, f)) {
            node = ThroughPointers(Process_Field(f, right), f, left);
        } else if (left->get_Type() == I_ENode::kNodeFunc && IsStringField(*f)) {
            if (left->get_FuncType() == 1) node = Process_Equal_Left(p, f, left, right);
            if (left->get_FuncType() == 2) node = Process_Equal_Right(p, f, left, right);
        }
    } else if (f && left && right && left->is_const() && IsFieldOperand(*right, f)) {
        // constant = field is the same equality: the value search finds
        // exactly the records whose value the constant survives as.
        node = ThroughPointers(Process_Field(f, left), f, right);
    }
    return node ? node : ScanFallback(smart_ptr<I_ENode>(p));
}

smart_ptr<PNode> Planer::Process_NotEqual(ENode_Pred* p) {
    I_FieldEx* f = SingleField(p);
    smart_ptr<I_ENode> left = p->get_Child(1);
    smart_ptr<I_ENode> right = p->get_Child(2);
    smart_ptr<PNode> node;
    if (f && left && right && right->is_const()) {
        if (IsFieldOperand(*left, f)) {
            node = ThroughPointers(Process_NotEqual_Field(f, right), f, left);
        } else if (left->get_Type() == I_ENode::kNodeFunc && left->get_FuncType() == 3) {
            node = Process_NotEqual_Contains(p, f, left, right);
        }
    }
    return node ? node : ScanFallback(smart_ptr<I_ENode>(p));
}

smart_ptr<PNode> Planer::Process_Equal_Left(ENode_Pred* p, I_FieldEx* f, smart_ptr<I_ENode> func,
                                            smart_ptr<I_ENode> constant) {
    return Process_Equal_Cut(p, f, std::move(func), std::move(constant), true);
}

smart_ptr<PNode> Planer::Process_Equal_Right(ENode_Pred* p, I_FieldEx* f, smart_ptr<I_ENode> func,
                                             smart_ptr<I_ENode> constant) {
    return Process_Equal_Cut(p, f, std::move(func), std::move(constant), false);
}

// LEFT(f, n) = c is "f starts with c" only when c has exactly n characters:
// a shorter c is never equal to the n first characters of a longer value,
// and a longer one never equal to any cut.
smart_ptr<PNode> Planer::Process_Equal_Cut(ENode_Pred*, I_FieldEx* f, smart_ptr<I_ENode> func,
                                           smart_ptr<I_ENode> constant, bool left) {
    smart_ptr<I_ENode> a = func->get_Child(1);
    smart_ptr<I_ENode> n = func->get_Child(2);
    if (!a || !n || !IsFieldOperand(*a, f) || !n->is_const()) return nullptr;
    smart_ptr<I_Value> c = ConstantValue(*constant);
    smart_ptr<I_Value> count = ConstantValue(*n);
    if (!c || !count || constant->get_ResultType() != I_ENode::kString) return nullptr;
    // Under a collation the field's starts-with and ends-with searches
    // collate the whole cut, the comparison the text of n units: they differ
    // ("e" U+0301 "cole" starts with "éc" by the collation, its two first
    // units are not "éc").
    if (HasCollation(*f)) return nullptr;
    String text = c->get_String();
    int chars = count->get_Long();
    if (chars <= 0 || static_cast<long long>(text.length()) != chars) return nullptr;
    smart_ptr<I_Value> v = FieldValueWithText(*f, text);
    if (!v) return nullptr;
    smart_ptr<I_FieldEx> field(f);
    smart_ptr<PNode> search = left ? smart_ptr<PNode>(new PNode_Field_Left(mPlan, field, v))
                                   : smart_ptr<PNode>(new PNode_Field_Right(mPlan, field, v));
    return ThroughPointers(search, f, a);
}

// LOCATE(s, f) <> 0 is "f contains s", for a text field and a non-empty s
// (LOCATE finds an empty s in every value).
smart_ptr<PNode> Planer::Process_NotEqual_Contains(ENode_Pred*, I_FieldEx* f, smart_ptr<I_ENode> func,
                                                   smart_ptr<I_ENode> constant) {
    smart_ptr<I_Value> c = ConstantValue(*constant);
    smart_ptr<I_ENode> s = func->get_Child(1);
    smart_ptr<I_ENode> t = func->get_Child(2);
    if (!c || !s || !t || func->get_ChildCount() != 2) return nullptr;
    if (!IsFieldOperand(*t, f) || !IsStringField(*f) || HasCollation(*f)) return nullptr;
    smart_ptr<I_Value> sub = ConstantValue(*s);
    if (!sub || c->get_Long() != 0 || s->get_ResultType() != I_ENode::kString) return nullptr;
    String text = sub->get_String();
    if (text.isEmpty()) return nullptr;
    smart_ptr<I_Value> v = FieldValueWithText(*f, text);
    if (!v) return nullptr;
    return ThroughPointers(smart_ptr<PNode>(new PNode_Field_Contains(mPlan, smart_ptr<I_FieldEx>(f), v)), f, t);
}

}  // namespace orx
