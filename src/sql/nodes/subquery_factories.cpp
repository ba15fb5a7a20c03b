/*
 * Builds the expression nodes for row comparisons and for predicates and values that hold a
 * subquery. Operand rows first pass through RowOf, which turns the parsed list into an argument
 * list. Comparisons of a row with a query, IN and the quantified forms all end in
 * ENode_Pred_Subquery_Cmp and differ in relation, mode (kOne, kAny or kAll) and negation.
 */
#include "sql/nodes/subquery_factories.h"

#include "kernel/errors/exceptions.h"
#include "sql/query/enode_pred_row_cmp.h"
#include "sql/query/enode_qexpr.h"
#include "sql/query/enode_subquery_preds.h"

namespace orx::zsql {

namespace {

// Items are numbered from 1 and keep their order. A null row gives a list with nothing added, as
// the loop tests row before its count.
smart_ptr<ArgumentList> RowOf(smart_ptr<ENodeList> const& row) {
    smart_ptr<ArgumentList> args(new ArgumentList(row ? row->get_Count() : 1, kOwnItems));
    for (std::uint32_t i = 1; row && i <= row->get_Count(); ++i) args->AddItem(row->get_ItemAt(i));
    return args;
}

// The query of a row that is one subquery, else null.
smart_ptr<Node_QueryExpr> QueryOfRow(smart_ptr<ENodeList> const& row) {
    // The count is checked first, so that item 1 exists when it is read.
    if (!row || row->get_Count() != 1) return nullptr;
    auto* q = dynamic_cast<ENode_QExpr*>(row->get_ItemAt(1).get());
    return q ? smart_ptr<Node_QueryExpr>(q->get_Query()) : nullptr;
}

// The relation with its sides exchanged: a < b is b > a.
std::uint32_t Mirrored(std::uint32_t kind) {
    // Only the four order relations change; equality, like any other kind, reads the same from
    // both sides and is returned as it came.
    switch (kind) {
        case kPredLess: return kPredGreater;
        case kPredLessEqual: return kPredGreaterEqual;
        case kPredGreater: return kPredLess;
        case kPredGreaterEqual: return kPredLessEqual;
        default: return kind;
    }
}

}  // namespace

smart_ptr<I_ENode> make_enode_pred_row_cmp(smart_ptr<ENodeList> left, smart_ptr<ENodeList> right, std::uint32_t kind) {
    auto degree = [](smart_ptr<ENodeList> const& row) { return row ? row->get_Count() : 0; };
    // (SELECT x, y ...) op (a, b) is (a, b) op' (SELECT x, y ...).
    if (degree(right) == 1 && degree(left) != 1) {
        if (smart_ptr<Node_QueryExpr> query = QueryOfRow(right))
            return smart_ptr<I_ENode>(
                new ENode_Pred_Subquery_Cmp(RowOf(left), query, kind, ENode_Pred_Subquery_Cmp::kOne, false));
    } else if (degree(left) == 1 && degree(right) != 1) {
        // The node takes the row first and the query second, so the relation must turn with the
        // sides: (SELECT x, y ...) < (a, b) is built as (a, b) > the query.
        if (smart_ptr<Node_QueryExpr> query = QueryOfRow(left))
            return smart_ptr<I_ENode>(new ENode_Pred_Subquery_Cmp(RowOf(right), query, Mirrored(kind),
                                                                  ENode_Pred_Subquery_Cmp::kOne, false));
    }
    // Also taken when both sides have one item, or when the single item facing a longer row is no
    // subquery. Row sizes are not compared here.
    return smart_ptr<I_ENode>(new ENode_Pred_Row_Cmp(RowOf(left), RowOf(right), kind));
}

smart_ptr<I_ENode> make_enode_pred_exists(smart_ptr<Node_QueryExpr> query) {
    return smart_ptr<I_ENode>(new ENode_Pred_Exists(std::move(query)));
}

smart_ptr<I_ENode> make_enode_pred_unique(smart_ptr<Node_QueryExpr> query) {
    return smart_ptr<I_ENode>(new ENode_Pred_Unique(std::move(query)));
}

smart_ptr<I_ENode> make_enode_pred_match(smart_ptr<ENodeList> row, bool unique, EMatch kind,
                                         smart_ptr<Node_QueryExpr> query) {
    // Two or more values need the row form; a single value or a null row goes to the plain one.
    if (row && row->get_Count() > 1)
        return smart_ptr<I_ENode>(new ENode_Pred_Row_Match(RowOf(row), std::move(query), unique, kind));
    return smart_ptr<I_ENode>(new ENode_Pred_Match(RowOf(row), std::move(query), unique, kind));
}

// IN is built as = ANY. For NOT IN the negated flag turns the whole result round and the relation
// stays equality: x NOT IN (1, 2) means not (x = ANY), whereas x <> ANY would hold for x = 1.
smart_ptr<I_ENode> make_enode_pred_in_subq(smart_ptr<ENodeList> row, smart_ptr<Node_QueryExpr> query, bool negated) {
    return smart_ptr<I_ENode>(new ENode_Pred_Subquery_Cmp(RowOf(row), std::move(query), kPredEqual,
                                                          ENode_Pred_Subquery_Cmp::kAny, negated));
}

smart_ptr<I_ENode> make_enode_pred_quantified(smart_ptr<ENodeList> row, std::uint32_t op, EQuantifier quantifier,
                                              smart_ptr<Node_QueryExpr> query) {
    // Relies on the accepted relations lying side by side from kPredLess to kPredEqual, both
    // included. Anything outside is refused before a node is made.
    if (op < kPredLess || op > kPredEqual) throw xFeatureError(0xA000, "outer-join comparison with a subquery");
    // The row is already the left side, so op needs no mirroring. Every quantifier other than
    // kQuantifierAll is taken as kAny.
    return smart_ptr<I_ENode>(new ENode_Pred_Subquery_Cmp(
        RowOf(row), std::move(query), op,
        quantifier == kQuantifierAll ? ENode_Pred_Subquery_Cmp::kAll : ENode_Pred_Subquery_Cmp::kAny, false));
}

// QueryOfRow looks for this node type when a row comparison has a subquery as one side.
smart_ptr<I_ENode> make_enode_qexpr(smart_ptr<Node_QueryExpr> query) {
    return smart_ptr<I_ENode>(new ENode_QExpr(std::move(query)));
}

}  // namespace orx::zsql
