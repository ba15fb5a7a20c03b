#include "sql/query/correlated_probe.h"

#include <vector>

#include "expressions/field_nodes/enode_indirect.h"
#include "planner/planning/planer_constants.h"
#include "planner/predicates/enode_pred.h"
#include "sql/nodes/select_list_elem.h"
#include "sql/query/node_query_select.h"
#include "sql/query/node_select_list.h"
#include "sql/query/node_table_expr.h"
#include "sql/query/subquery.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

// Keys of the integer types a 64-bit probe value holds.
bool IsIntegerType(std::uint32_t type) { return IsIntegerFieldType(type) && type != kTypeULLong; }

// The conditions an AND (nested or not) requires all of.
void Conjuncts(I_ENode* e, std::vector<I_ENode*>& out) {
    auto* p = dynamic_cast<ENode_Pred*>(e);
    if (p && p->get_PredType() == kPredAnd) {
        for (std::uint32_t i = 1; i <= p->get_ChildCount(); ++i) Conjuncts(p->get_Child(i).get(), out);
        return;
    }
    out.push_back(e);
}

// Whether the value stays the same for every record of one run: the
// enclosing record's values do, a volatile function (RAND()) does not.
bool SameWithinOneRun(I_ENode* e) {
    if (!e || (dynamic_cast<ENode_Indirect*>(e) && e->is_const())) return true;
    if (e->get_ChildCount() == 0) return !e->is_volatile();
    for (std::uint32_t i = 1; i <= e->get_ChildCount(); ++i)
        if (!SameWithinOneRun(e->get_Child(i).get())) return false;
    return true;
}

}  // namespace

std::unique_ptr<CorrelatedProbe> CorrelatedProbe::Of(Node_QueryExpr& query) {
    auto* select = dynamic_cast<Node_QuerySelect*>(&query);
    if (!select || select->get_HasLimit() || select->get_Into()) return nullptr;
    Node_TableExpr* expr = select->get_TableExpr();
    I_TableEx* table = expr ? expr->get_FilteredTable() : nullptr;
    I_ENode* filter = expr ? expr->get_RowFilter() : nullptr;
    if (!table || !filter || HoldsSubquery(filter)) return nullptr;
    std::vector<I_ENode*> conjuncts;
    Conjuncts(filter, conjuncts);
    for (I_ENode* c : conjuncts) {
        auto* p = dynamic_cast<ENode_Pred*>(c);
        if (!p || p->get_PredType() != kPredEqual || p->get_ChildCount() != 2) continue;
        for (std::uint32_t side = 1; side <= 2; ++side) {
            smart_ptr<I_ENode> field = p->get_Child(side);
            smart_ptr<I_ENode> value = p->get_Child(3 - side);
            if (!field || !value || field->get_Type() != I_ENode::kNodeField || field->is_const()) continue;
            I_FieldEx* f = field->GetSingleField();
            if (!f || f->get_TableEx() != table || !f->get_Indexed() || !IsIntegerType(f->get_Type())) continue;
            // The enclosing record's value (a reference to it is constant
            // within one run) or a constant; a number.
            I_FieldEx* other = value->GetSingleField();
            if (!value->is_const() || !SameWithinOneRun(value.get()) || (other && other->get_TableEx() == table) ||
                (value->get_ResultType() != I_ENode::kNodeInt && value->get_ResultType() != I_ENode::kNodeDouble))
                continue;
            std::unique_ptr<CorrelatedProbe> probe(new CorrelatedProbe);
            probe->mTableExpr = expr;
            probe->mTable = table;
            probe->mKey = smart_ptr<I_FieldEx>(f);
            probe->mKeyValue = value;
            probe->mFilter = smart_ptr<I_ENode>(filter);
            // The records the index gives hold the value: the equality
            // needs no test of its own.
            for (I_ENode* other : conjuncts)
                if (other != c) probe->mRest.emplace_back(other);
            SelectList* shown = select->get_SelectList() ? select->get_SelectList()->get_Elements() : nullptr;
            if (select->get_All() && shown && shown->get_Count() == 1)
                if (auto* one = dynamic_cast<SelectList_Elem_Expr*>(shown->get_ItemAt(1).get()))
                    if (one->get_Value() && !HoldsSubquery(one->get_Value().get())) probe->mShown = one->get_Value();
            return probe;
        }
    }
    return nullptr;
}

std::size_t CorrelatedProbe::Records(RecID* out, std::size_t most, bool& answered) {
    answered = false;
    // Dropped since the preparation: the query's own run says so.
    if (mTableExpr->get_FilteredTable() != mTable) return 0;
    smart_ptr<I_Value> value = mKeyValue->toValue();
    // Equal to NULL is unknown: the WHERE keeps no record.
    if (!value || value->get_IsNull()) {
        answered = true;
        return 0;
    }
    // A value the key's type cannot hold as it is (a fraction, out of its
    // range) is left to the query's own run, as its planner leaves it.
    if (!SurvivesFieldType(*mKey, *value)) return 0;
    answered = true;
    smart_ptr<ArraySet> found =
        mKey->FindValueAsArraySet(smart_ptr<I_Value const>(value.get()), nullptr, kMaxRecID, kSearchUseIndex);
    std::size_t count = 0;
    if (!found) return 0;
    for (RecID i = 1; i <= found->get_Count() && count < most; ++i) {
        RecID const id = found->get_ItemAt(i);
        bool passes = true;
        for (std::size_t k = 0; k < mRest.size() && passes; ++k) {
            long long const v = mRest[k]->llong_val(id);
            passes = v != 0 && !mRest[k]->is_null();
        }
        if (passes) out[count++] = id;
    }
    return count;
}

}  // namespace orx::zsql
