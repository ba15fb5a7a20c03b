/*
 * Turns operands that come as rows into condition nodes. A row of one value goes to the
 * single-value predicate; a longer one is spelled out as row comparisons or single tests joined by
 * AND or OR, with NOT on top for a negated BETWEEN or IN. Operands that fit no form end in one of
 * three ways: xFeatureError for a form without a node, xCardinalitySQLError for lengths that do
 * not match, or a null pointer from LIKE, ILIKE and REGEX. An operand needed in several
 * comparisons is cloned for all but one of them.
 */
#include "sql/nodes/predicate_factories.h"

#include "kernel/errors/exceptions.h"
#include "planner/predicates/enode_pred_and.h"
#include "planner/predicates/enode_pred_not.h"
#include "planner/predicates/enode_pred_regex.h"
#include "planner/predicates/enode_pred_test.h"
#include "sql/nodes/subquery_factories.h"
#include "sql/query/row_comparison.h"

namespace orx::zsql {
namespace {

// A null row counts as 0 values, so the length checks below cover a missing list as well as an
// empty one.
std::uint32_t Degree(smart_ptr<ENodeList> const& row) { return row ? row->get_Count() : 0; }

// Items are numbered from 1. The row must be neither null nor empty, which callers settle by
// checking Degree first.
smart_ptr<I_ENode> First(smart_ptr<ENodeList> const& row) { return row->get_ItemAt(1); }

// A row of several values (or none) where only single values have a node.
[[noreturn]] void RefuseRow(char const* form) {
    // The form's name ends the message, as in "Row values in IS NULL".
    throw xFeatureError(0x0A000, String::fromUtf8(std::string("Row values in ") + form));
}

// Refuses an empty or null row just as it refuses one of several values, so First is reached with
// exactly one item.
smart_ptr<I_ENode> Single(smart_ptr<ENodeList> const& row, char const* form) {
    if (Degree(row) != 1) RefuseRow(form);
    return First(row);
}

// A row of fresh copies of the elements: one row serves two conditions.
smart_ptr<ENodeList> CopyRow(smart_ptr<ENodeList> const& row) {
    // The copy is an owning list of its own; a null row gives an empty list, not null.
    smart_ptr<ENodeList> copy(new ENodeList(Degree(row), kOwnItems));
    for (std::uint32_t i = 1; i <= Degree(row); ++i) copy->AddItem(row->get_ItemAt(i)->CloneORX());
    return copy;
}

smart_ptr<I_ENode> BothOf(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    smart_ptr<ArgumentList> both(new ArgumentList(2, kOwnItems));
    both->AddItem(std::move(a));
    both->AddItem(std::move(b));
    return make_enode_pred_and(both);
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

// Lengths are not compared here: (a, b) = (1) has degrees 2 and 1, misses the single-value branch
// and goes on to the row comparison.
smart_ptr<I_ENode> make_enode_pred_cmp(smart_ptr<ENodeList> left, smart_ptr<ENodeList> right, std::uint32_t kind) {
    if (Degree(left) == 1 && Degree(right) == 1) return orx::make_enode_pred_cmp(First(left), kind, First(right));
    // The outer-join markers compare single values only.
    if (kind < kPredLess || kind > kPredEqual) RefuseRow("outer-join comparisons");
    return make_enode_pred_row_cmp(std::move(left), std::move(right), kind);
}

// Single values take the row comparison too; there is no separate branch for a length of 1.
// Negation picks another kind instead of wrapping the result in NOT.
smart_ptr<I_ENode> make_enode_pred_distinct(smart_ptr<ENodeList> left, smart_ptr<ENodeList> right, bool negated) {
    return make_enode_pred_row_cmp(std::move(left), std::move(right), negated ? kRowNotDistinct : kRowDistinct);
}

// A row IS NULL when each of its values is, and IS NOT NULL when none is:
// (1, NULL) is neither.
smart_ptr<I_ENode> make_enode_pred_isnull(smart_ptr<ENodeList> row, bool negated) {
    // A length of 0 also comes this way, so that Single throws; otherwise the AND below would be
    // built over no conditions.
    if (Degree(row) <= 1) return orx::make_enode_pred_isnull(Single(row, "IS NULL"), negated);
    smart_ptr<ArgumentList> each(new ArgumentList(Degree(row), kOwnItems));
    // The negation goes into each test, not around the AND: (a, b) IS NOT NULL becomes a IS NOT
    // NULL AND b IS NOT NULL. NOT over the whole would accept (1, NULL).
    for (std::uint32_t i = 1; i <= Degree(row); ++i) each->AddItem(orx::make_enode_pred_isnull(row->get_ItemAt(i), negated));
    return make_enode_pred_and(each);
}

// All three operands must have the same length. (a, b) BETWEEN (1, 2) AND (3, 4) becomes two row
// comparisons under an AND, while a high bound of one value there throws xCardinalitySQLError.
smart_ptr<I_ENode> make_enode_pred_between(smart_ptr<ENodeList> row, smart_ptr<ENodeList> low,
                                           smart_ptr<ENodeList> high, bool negated) {
    if (Degree(row) == 1 && Degree(low) == 1 && Degree(high) == 1)
        return orx::make_enode_pred_between(First(row), First(low), First(high), negated);
    // Rows: low <= row <= high in the order of row comparisons.
    if (Degree(row) == 0 || Degree(low) != Degree(row) || Degree(high) != Degree(row)) throw xCardinalitySQLError(0x21503);
    smart_ptr<I_ENode> within = BothOf(make_enode_pred_row_cmp(CopyRow(row), std::move(low), kPredGreaterEqual),
                                       make_enode_pred_row_cmp(std::move(row), std::move(high), kPredLessEqual));
    return negated ? smart_ptr<I_ENode>(new ENode_Pred_Not(std::move(within))) : within;
}

smart_ptr<I_ENode> make_enode_pred_in(smart_ptr<ENodeList> row, smart_ptr<ENodeList> values, bool negated) {
    if (Degree(row) > 1) {
        // The flat list becomes the only row: (a, b) IN (1, 2) is one equality with (1, 2), and
        // (a, b) IN (1, 2, 3) fails the length check in make_enode_pred_in_rows.
        ArrayOfSmartPtrs<smart_ptr<ENodeList>> one(1, kOwnItems);
        one.AddItem(std::move(values));
        return make_enode_pred_in_rows(std::move(row), one, negated);
    }
    // The single value of a scalar subquery in the list would make it the
    // subquery form; no subquery value reaches here yet.
    return orx::make_enode_pred_in(Single(row, "IN"), std::move(values), negated);
}

smart_ptr<I_ENode> make_enode_pred_in_rows(smart_ptr<ENodeList> row, ArrayOfSmartPtrs<smart_ptr<ENodeList>> const& rows,
                                           bool negated) {
    std::uint32_t const n = rows.get_Count();
    if (Degree(row) == 0 || n == 0) throw xCardinalitySQLError(0x21503);
    smart_ptr<ArgumentList> each(new ArgumentList(n, kOwnItems));
    for (std::uint32_t i = 1; i <= n; ++i) {
        // Every row of the list is held to the length of the left row, so a single odd one rejects
        // the whole predicate.
        if (Degree(rows.get_ItemAt(i)) != Degree(row)) throw xCardinalitySQLError(0x21503);
        // Each equality gets left-hand nodes of its own. With three rows the first two take copies
        // and the last takes the original, which saves one cloning.
        each->AddItem(make_enode_pred_row_cmp(i == n ? row : CopyRow(row), rows.get_ItemAt(i), kPredEqual));
    }
    // A single row needs no OR around it; its equality is the whole condition.
    smart_ptr<I_ENode> any = n == 1 ? each->get_ItemAt(1) : make_enode_pred_or(each);
    return negated ? smart_ptr<I_ENode>(new ENode_Pred_Not(std::move(any))) : any;
}

// Unlike the comparisons above, a row of the wrong length throws nothing here: the caller gets
// null and must test for it before using the node.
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
