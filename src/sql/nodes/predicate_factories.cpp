#include "sql/nodes/predicate_factories.h"

#include "kernel/errors/exceptions.h"
#include "planner/predicates/enode_pred_not.h"
#include "planner/predicates/enode_pred_regex.h"
#include "planner/predicates/enode_pred_test.h"
#include "sql/nodes/subquery_factories.h"
#include "sql/query/row_comparison.h"

namespace orx::zsql {
namespace {

std::uint32_t Degree(smart_ptr<ENodeList> const& row) { return row ? row->get_Count() : 0; }

smart_ptr<I_ENode> First(smart_ptr<ENodeList> const& row) { return row->get_ItemAt(1); }

// A row of several values (or none) where only single values have a node.
[[noreturn]] void RefuseRow(char const* form) {
    throw xFeatureError(0x0A000, String::fromUtf8(std::string("Row values in ") + form));
}

smart_ptr<I_ENode> Single(smart_ptr<ENodeList> const& row, char const* form) {
    if (Degree(row) != 1) RefuseRow(form);
    return First(row);
}

}  // namespace

smart_ptr<ENode_Truth_Value> make_enode_truth_value(ETruthValue value) {
    return smart_ptr<ENode_Truth_Value>(new ENode_Truth_Value(value));
}

smart_ptr<I_ENode> make_enode_pred_not(smart_ptr<I_ENode> predicate) {
    return smart_ptr<I_ENode>(new ENode_Pred_Not(std::move(predicate)));
}

smart_ptr<I_ENode> make_enode_pred_test(smart_ptr<I_ENode> tested, smart_ptr<I_ENode> truth) {
    return smart_ptr<I_ENode>(new ENode_Pred_Test(std::move(tested), std::move(truth)));
}

smart_ptr<I_ENode> make_enode_pred_truth_value(smart_ptr<I_ENode> truth) {
    return smart_ptr<I_ENode>(new ENode_Pred_TruthValue(std::move(truth)));
}

smart_ptr<I_ENode> make_enode_pred_cmp(smart_ptr<ENodeList> left, smart_ptr<ENodeList> right, std::uint32_t kind) {
    if (Degree(left) == 1 && Degree(right) == 1) return orx::make_enode_pred_cmp(First(left), kind, First(right));
    // The outer-join markers compare single values only.
    if (kind < kPredLess || kind > kPredEqual) RefuseRow("outer-join comparisons");
    return make_enode_pred_row_cmp(std::move(left), std::move(right), kind);
}

smart_ptr<I_ENode> make_enode_pred_distinct(smart_ptr<ENodeList> left, smart_ptr<ENodeList> right, bool negated) {
    return make_enode_pred_row_cmp(std::move(left), std::move(right), negated ? kRowNotDistinct : kRowDistinct);
}

smart_ptr<I_ENode> make_enode_pred_isnull(smart_ptr<ENodeList> row, bool negated) {
    return orx::make_enode_pred_isnull(Single(row, "IS NULL"), negated);
}

smart_ptr<I_ENode> make_enode_pred_between(smart_ptr<ENodeList> row, smart_ptr<ENodeList> low,
                                           smart_ptr<ENodeList> high, bool negated) {
    // The low bound decides; a longer tested row gives its first value.
    if (Degree(low) != 1) RefuseRow("BETWEEN");
    return orx::make_enode_pred_between(Single(row, "BETWEEN"), First(low), Single(high, "BETWEEN"), negated);
}

smart_ptr<I_ENode> make_enode_pred_in(smart_ptr<ENodeList> row, smart_ptr<ENodeList> values, bool negated) {
    // The single value of a scalar subquery in the list would make it the
    // subquery form; no subquery value reaches here yet.
    return orx::make_enode_pred_in(Single(row, "IN"), std::move(values), negated);
}

smart_ptr<I_ENode> make_enode_pred_like(smart_ptr<ENodeList> row, smart_ptr<I_ENode> pattern,
                                        smart_ptr<I_ENode> escape, bool negated) {
    if (Degree(row) != 1) return nullptr;
    return make_enode_pred_like(First(row), std::move(pattern), std::move(escape), negated);
}

smart_ptr<I_ENode> make_enode_pred_ilike(smart_ptr<ENodeList> row, smart_ptr<I_ENode> pattern,
                                         smart_ptr<I_ENode> escape, bool negated) {
    if (Degree(row) != 1) return nullptr;
    return make_enode_pred_ilike(First(row), std::move(pattern), std::move(escape), negated);
}

smart_ptr<I_ENode> make_enode_pred_regex(smart_ptr<ENodeList> row, smart_ptr<I_ENode> pattern, bool negated) {
    if (Degree(row) != 1) return nullptr;
    return smart_ptr<I_ENode>(new ENode_Pred_RegEx(First(row), std::move(pattern), negated));
}

}  // namespace orx::zsql
