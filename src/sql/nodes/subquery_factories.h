// The node factories of subqueries inside expressions: EXISTS, UNIQUE, IN,
// MATCH and the quantified comparisons over a query, and a query as a
// value. As the other factories they check nothing; the nodes check
// themselves when prepared (a subquery of the wrong degree: xCardinalitySQLError 0x21503).
#pragma once

#include <cstdint>

#include "expressions/node_builders.h"
#include "sql/nodes/predicate_factories.h"
#include "sql/query/enode_array_by_query.h"
#include "sql/query/node_query_expr.h"

namespace orx::zsql {

smart_ptr<I_ENode> make_enode_pred_exists(smart_ptr<Node_QueryExpr> query);
// row [NOT] IN (query): a row of one or more values.
smart_ptr<I_ENode> make_enode_pred_in_subq(smart_ptr<ENodeList> row, smart_ptr<Node_QueryExpr> query, bool negated);
// row op ALL | SOME | ANY (query); op an EPredType relation (1 to 6).
smart_ptr<I_ENode> make_enode_pred_quantified(smart_ptr<ENodeList> row, std::uint32_t op, EQuantifier quantifier,
                                              smart_ptr<Node_QueryExpr> query);
smart_ptr<I_ENode> make_enode_pred_unique(smart_ptr<Node_QueryExpr> query);
// row MATCH [UNIQUE] [SIMPLE | PARTIAL | FULL] (query).
smart_ptr<I_ENode> make_enode_pred_match(smart_ptr<ENodeList> row, bool unique, EMatch kind,
                                         smart_ptr<Node_QueryExpr> query);
// left kind right over rows of which one has two or more values, or for a
// distinctness kind (row_comparison.h) over any rows: a row against a row,
// or against the one row of a query, a right (or left) row of one
// subquery; kind an EPredType relation (1 to 6) or a distinctness kind.
smart_ptr<I_ENode> make_enode_pred_row_cmp(smart_ptr<ENodeList> left, smart_ptr<ENodeList> right, std::uint32_t kind);
// (query) as a value.
smart_ptr<I_ENode> make_enode_qexpr(smart_ptr<Node_QueryExpr> query);

}  // namespace orx::zsql
