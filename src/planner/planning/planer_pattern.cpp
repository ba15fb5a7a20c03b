// The planning of the pattern predicates: text field [NOT] LIKE, ILIKE or
// REGEX a constant pattern becomes the field's pattern search (for a LIKE
// 'abc%' its prefix search, through the index where there is one), under a
// complement through the field for the NOT forms.
//
// Only text fields are searched so: the text of other kinds of fields may
// be written otherwise by the field and by the expression. LIKE and ILIKE
// only on text fields without a collation: under one, the field's prefix
// search compares whole prefixes by the collation, while LIKE compares
// units and ILIKE one character at a time, and their answers differ ("é%"
// and "e" U+0301). A REGEX pattern that does not compile is scanned: REGEX
// and NOT REGEX are both false, which no complement of a search gives.
#include "fields/i_field_ex.h"
#include "kernel/text/regex.h"
#include "planner/predicates/enode_pred_like.h"
#include "planner/predicates/enode_pred_regex.h"
#include "planner/planning/planer.h"
#include "planner/planning/planer_constants.h"
#include "planner/plan/pnode_field.h"

namespace orx {

bool Planer::PatternOperands(ENode_Pred* p, I_FieldEx*& f, smart_ptr<I_Value>& pattern) const {
    f = SingleField(p);
    smart_ptr<I_ENode> tested = p->get_Child(1);
    smart_ptr<I_ENode> given = p->get_Child(2);
    if (!f || !tested || !given || !IsFieldOperand(*tested, f) || !IsStringField(*f)) return false;
    pattern = ConstantValue(*given);
    return pattern != nullptr;
}

smart_ptr<PNode> Planer::Process_Like(ENode_Pred* p, bool caseInsensitive) {
    I_FieldEx* f = nullptr;
    smart_ptr<I_Value> pattern;
    auto* like = dynamic_cast<ENode_Pred_Like*>(p);
    if (!like || !PatternOperands(p, f, pattern) || HasCollation(*f)) return ScanFallback(smart_ptr<I_ENode>(p));
    // The escape is read once, so it must be the same for every record.
    if (p->get_ChildCount() >= 3) {
        smart_ptr<I_ENode> escape = p->get_Child(3);
        if (escape && escape->get_Type() != I_ENode::kNodeNone && !escape->is_const())
            return ScanFallback(smart_ptr<I_ENode>(p));
    }
    char16_t escape = like->EscapeFor(0);
    smart_ptr<I_FieldEx> field(f);
    smart_ptr<PNode> search = caseInsensitive
                                  ? smart_ptr<PNode>(new PNode_Field_ILike(mPlan, field, pattern, escape))
                                  : smart_ptr<PNode>(new PNode_Field_Like(mPlan, field, pattern, escape));
    return ThroughPointers(NegatedIf(like->get_Not(), search), f, p->get_Child(1));
}

smart_ptr<PNode> Planer::Process_RegEx(ENode_Pred* p) {
    I_FieldEx* f = nullptr;
    smart_ptr<I_Value> pattern;
    auto* regex = dynamic_cast<ENode_Pred_RegEx*>(p);
    if (!regex || !PatternOperands(p, f, pattern)) return ScanFallback(smart_ptr<I_ENode>(p));
    if (!RegEx().put_Pattern(pattern->get_String(-1))) return ScanFallback(smart_ptr<I_ENode>(p));
    smart_ptr<PNode> search(new PNode_Field_RegEx(mPlan, smart_ptr<I_FieldEx>(f), pattern));
    return ThroughPointers(NegatedIf(regex->get_Not(), search), f, p->get_Child(1));
}

}  // namespace orx
