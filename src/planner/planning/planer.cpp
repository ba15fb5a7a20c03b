#include "planner/planning/planer.h"

#include "expressions/field_nodes/enode_pointed_field.h"
#include "expressions/functions/func_factory.h"
#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_not.h"
#include "planner/plan/pnode_field.h"
#include "planner/plan/pnode_not.h"
#include "planner/plan/pnode_pred.h"
#include "planner/plan/pnode_scan.h"
#include "planner/planning/planer_constants.h"

namespace orx {

namespace {

ENode_Pred* AsPred(I_ENode* e) { return dynamic_cast<ENode_Pred*>(e); }

smart_ptr<PNode> AsPNode(PNode* node) { return smart_ptr<PNode>(node); }

}  // namespace

smart_ptr<Plan> Planer::Build() {
    if (!mCondition) return nullptr;
    mPlan = new Plan(mTable);
    mPlan->put_Root(ScanQueryTree(mCondition));
    return mPlan;
}

smart_ptr<PNode> Planer::ScanQueryTree(smart_ptr<I_ENode> e) {
    if (!e) return nullptr;
    ENode_Pred* p = AsPred(e.get());
    if (p) p->PrepareBeforeExecute();
    if (e->is_const()) return BuildConstant(e);
    // A value used as a condition (a bare field, a function) is tested
    // record by record: dropping it would drop its condition.
    if (!p || mTable->get_IsIndirectTable()) return ScanFallback(e);

    switch (p->get_PredType()) {
    case kPredLess:
    case kPredLessEqual:
    case kPredGreaterEqual:
    case kPredGreater: return Process_SingleRange(p);
    case kPredNotEqual: return Process_NotEqual(p);
    case kPredEqual: return Process_Equal(p);
    case kPredAnd: return Process_And(p);
    case kPredOr: return Process_Or(p);
    case kPredNot: return Process_Not(p);
    case kPredIsNull: return Process_IsNull(p);
    case kPredBetween: return Process_Between(p);
    case kPredIn: return Process_In(p);
    case kPredLike: return Process_Like(p, false);
    case kPredILike: return Process_Like(p, true);
    case kPredRegEx: return Process_RegEx(p);
    default: return ScanFallback(e);
    }
}

smart_ptr<PNode> Planer::ScanQueryTreeNot(smart_ptr<I_ENode> e) {
    if (!e) return nullptr;
    ENode_Pred* p = AsPred(e.get());
    if (p) p->PrepareBeforeExecute();
    if (e->is_const()) {
        // NOT of unknown is unknown: no record.
        long long v = e->llong_val(0);
        bool none = e->is_null() || v != 0;
        return none ? AsPNode(new PNode_Select_None(mPlan)) : AsPNode(new PNode_Select_All(mPlan));
    }
    smart_ptr<I_ENode> negated(new ENode_Pred_Not(e));
    negated->DefineUsedField();
    if (!p || mTable->get_IsIndirectTable()) return ScanFallback(negated);

    switch (p->get_PredType()) {
    case kPredNot: return ScanQueryTree(p->get_Child(1));
    case kPredBetween:
        if (smart_ptr<PNode> plan = Process_Between(p, true)) return plan;
        return ScanFallback(negated);
    case kPredIn:
        if (smart_ptr<PNode> plan = Process_In(p, true)) return plan;
        return ScanFallback(negated);
    case kPredOr:
        if (smart_ptr<PNode> plan = Process_Or_Not(p)) return plan;
        [[fallthrough]];
    case kPredAnd: {
        // De Morgan: NOT (a AND b) = NOT a OR NOT b, and the other way.
        smart_ptr<PNode_Pred> node = p->get_PredType() == kPredAnd
                                         ? smart_ptr<PNode_Pred>(new PNode_Pred_Or(mPlan))
                                         : smart_ptr<PNode_Pred>(new PNode_Pred_And(mPlan));
        for (std::uint32_t i = 1; i <= p->get_ChildCount(); ++i) node->AppendPNode(ScanQueryTreeNot(p->get_Child(i)));
        return node;
    }
    default: break;
    }
    if (smart_ptr<PNode> plan = NegatedFieldSearch(ScanQueryTree(e))) return plan;
    return ScanFallback(negated);
}

smart_ptr<PNode> Planer::NegatedFieldSearch(smart_ptr<PNode> const& plan) {
    if (auto* isNull = dynamic_cast<PNode_Field_IsNull*>(plan.get())) {
        // IS [NOT] NULL is never unknown: its negation is the other test.
        return AsPNode(new PNode_Field_IsNull(mPlan, smart_ptr<I_FieldEx>(isNull->get_Field()), !isNull->get_Not()));
    }
    if (auto* ids = dynamic_cast<PNode_RecIDField_In*>(plan.get())) {
        // Record ids are never NULL: the other list test is the negation.
        return AsPNode(new PNode_RecIDField_In(mPlan, smart_ptr<I_FieldEx>(ids->get_Field()), ids->get_Values(),
                                               !ids->get_Not()));
    }
    if (auto* point = dynamic_cast<PNode_Field_Point*>(plan.get())) {
        // Negated in the far table: a record whose chain breaks stays out,
        // which IS NULL would have to take in.
        auto* isNull = dynamic_cast<PNode_Field_IsNull*>(point->get_Child().get());
        if (isNull && isNull->get_Not()) return nullptr;
        smart_ptr<PNode> child = NegatedFieldSearch(point->get_Child());
        if (!child) return nullptr;
        return AsPNode(new PNode_Field_Point(mPlan, smart_ptr<I_FieldEx>(point->get_Field()), point->get_Operations(),
                                             child));
    }
    // The complement of a field search through the field leaves out the
    // field's NULLs, where the condition is unknown; so the complement of
    // that complement is the search itself.
    if (dynamic_cast<PNode_Field*>(plan.get())) return AsPNode(new PNode_Not(mPlan, plan));
    if (auto* complement = dynamic_cast<PNode_Not*>(plan.get()))
        if (dynamic_cast<PNode_Field*>(complement->get_Child().get()) &&
            !dynamic_cast<PNode_Field_Point*>(complement->get_Child().get()))
            return complement->get_Child();
    return nullptr;
}

smart_ptr<PNode> Planer::NegatedIf(bool isNot, smart_ptr<PNode> search) {
    return isNot ? AsPNode(new PNode_Not(mPlan, std::move(search))) : search;
}

smart_ptr<PNode> Planer::NegatedMembership(bool isNot, I_FieldEx& f, smart_ptr<PNode> search) {
    if (!isNot) return search;
    smart_ptr<PNode> complement(new PNode_Not(mPlan, std::move(search)));
    smart_ptr<Range const> nans = RangeOfRealNaNs(f);
    if (!nans) return complement;
    smart_ptr<PNode> numbers(new PNode_Not(mPlan, AsPNode(new PNode_Field_Range(mPlan, smart_ptr<I_FieldEx>(&f), nans))));
    smart_ptr<PNode_Pred_And> both(new PNode_Pred_And(mPlan));
    both->AppendPNode(complement);
    both->AppendPNode(numbers);
    return both;
}

smart_ptr<PNode> Planer::BuildConstant(smart_ptr<I_ENode> e) {
    long long v = e->llong_val(0);
    if (!e->is_null() && v != 0) return AsPNode(new PNode_Select_All(mPlan));
    return AsPNode(new PNode_Select_None(mPlan));
}

smart_ptr<PNode> Planer::ScanFallback(smart_ptr<I_ENode> e) { return AsPNode(new PNode_Scan(mPlan, e, false)); }

// The order comparisons and BETWEENs of one field become one range search
// of their intersection; every other operand is planned on its own. An AND
// left with one plan is that plan.
smart_ptr<PNode> Planer::Process_And(ENode_Pred* p) {
    std::vector<smart_ptr<I_ENode>> operands;
    for (std::uint32_t i = 1; i <= p->get_ChildCount(); ++i) operands.push_back(p->get_Child(i));
    smart_ptr<PNode_Pred_And> node(new PNode_Pred_And(mPlan));
    while (smart_ptr<PNode> range = FoldFieldRanges(operands)) node->AppendPNode(range);
    for (auto const& operand : operands) node->AppendPNode(ScanQueryTree(operand));
    if (node->get_Children().size() == 1) return node->get_Children()[0];
    return node;
}

smart_ptr<PNode> Planer::Process_Or(ENode_Pred* p) {
    if (I_FieldEx* f = SingleField(p)) return Process_Or_Single_Field(p, f);
    return Process_Or_N_Field(p);
}

smart_ptr<PNode> Planer::Process_Not(ENode_Pred* p) { return ScanQueryTreeNot(p->get_Child(1)); }

I_FieldEx* Planer::SingleField(ENode_Pred* p) const { return p->GetSingleField(); }

bool Planer::IsFieldOperand(I_ENode const& operand, I_FieldEx* f) const {
    if (!f || operand.GetSingleField() != f) return false;
    if (operand.get_Type() == I_ENode::kNodeField) return f->get_TableEx() == mTable.get();
    return operand.get_Type() == I_ENode::kNodeFunc && operand.get_FuncType() == 4 &&
           dynamic_cast<ENode_Pointed_Field const*>(&operand) != nullptr;
}

smart_ptr<PNode> Planer::ThroughPointers(smart_ptr<PNode> search, I_FieldEx* f, smart_ptr<I_ENode> const& operand) {
    if (!search || operand->get_Type() == I_ENode::kNodeField) return search;
    return Process_PointedField(std::move(search), f, operand);
}

smart_ptr<PNode> Planer::Process_PointedField(smart_ptr<PNode> sub, I_FieldEx* f, smart_ptr<I_ENode> e) {
    auto* pointed = dynamic_cast<ENode_Pointed_Field*>(e.get());
    if (!pointed || !sub) return nullptr;
    return AsPNode(new PNode_Field_Point(mPlan, smart_ptr<I_FieldEx>(f), pointed->get_Steps(), std::move(sub)));
}

}  // namespace orx
