// The predicate factories the SQL tree builders make search conditions
// with. The row-aware ones take each operand as a row (a list of one value
// for a plain expression, one per value of a row constructor) and choose the
// single-value predicate by the row's length.
//
// Rows of more than one value have no IS NULL, BETWEEN or IN (list)
// predicate yet: over such a row these are refused with xFeatureError
// 0xA000 naming the form, so that no condition is ever built without its
// row.
#pragma once

#include "expressions/node_builders.h"
#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_and.h"
#include "planner/predicates/enode_pred_like.h"
#include "planner/predicates/enode_pred_or.h"
#include "planner/predicates/enode_truth_value.h"

namespace orx {

// The quantifier of a comparison with a query.
enum EQuantifier : std::uint32_t {
    kQuantifierAll = 0,
    kQuantifierSome = 1,
    kQuantifierAny = 2,
};

// The kind of a MATCH with a query: SIMPLE (none written), PARTIAL, FULL.
enum EMatch : std::uint32_t {
    kMatchSimple = 0,
    kMatchPartial = 1,
    kMatchFull = 2,
};

}  // namespace orx

namespace orx::zsql {

smart_ptr<ENode_Truth_Value> make_enode_truth_value(ETruthValue value);
smart_ptr<I_ENode> make_enode_pred_not(smart_ptr<I_ENode> predicate);
// tested IS truth; for IS NOT the truth node comes wrapped in NOT.
smart_ptr<I_ENode> make_enode_pred_test(smart_ptr<I_ENode> tested, smart_ptr<I_ENode> truth);
// A bare TRUE, FALSE or UNKNOWN as a condition.
smart_ptr<I_ENode> make_enode_pred_truth_value(smart_ptr<I_ENode> truth);

// The kind is an EPredType comparison (1 to 9); rows of two or more values
// compare as rows (1 to 6 only: an outer-join marker between rows is
// refused, xFeatureError 0xA000).
smart_ptr<I_ENode> make_enode_pred_cmp(smart_ptr<ENodeList> left, smart_ptr<ENodeList> right, std::uint32_t kind);
// left IS [NOT] DISTINCT FROM right: NULLs compared as values.
smart_ptr<I_ENode> make_enode_pred_distinct(smart_ptr<ENodeList> left, smart_ptr<ENodeList> right, bool negated);
smart_ptr<I_ENode> make_enode_pred_isnull(smart_ptr<ENodeList> row, bool negated);
// Chosen by the low bound's row alone.
smart_ptr<I_ENode> make_enode_pred_between(smart_ptr<ENodeList> row, smart_ptr<ENodeList> low,
                                           smart_ptr<ENodeList> high, bool negated);
// The list form: the values of IN (...).
// A row of several values against a flat list takes the list as one row:
// the lexer leaves out the redundant pair of ((1, 2)).
smart_ptr<I_ENode> make_enode_pred_in(smart_ptr<ENodeList> row, smart_ptr<ENodeList> values, bool negated);
// The list of rows, (a, b) IN ((1, 2), (3, 4)): true when the row equals
// one of them, false when it differs from each, else unknown, as the OR of
// the row equalities is (NOT IN its negation).
smart_ptr<I_ENode> make_enode_pred_in_rows(smart_ptr<ENodeList> row, ArrayOfSmartPtrs<smart_ptr<ENodeList>> const& rows,
                                           bool negated);

// Over a row of exactly one value; any other row gives null (no node).
smart_ptr<I_ENode> make_enode_pred_like(smart_ptr<ENodeList> row, smart_ptr<I_ENode> pattern,
                                        smart_ptr<I_ENode> escape, bool negated);
smart_ptr<I_ENode> make_enode_pred_ilike(smart_ptr<ENodeList> row, smart_ptr<I_ENode> pattern,
                                         smart_ptr<I_ENode> escape, bool negated);
smart_ptr<I_ENode> make_enode_pred_regex(smart_ptr<ENodeList> row, smart_ptr<I_ENode> pattern, bool negated);

}  // namespace orx::zsql
