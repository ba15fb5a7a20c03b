// The node factories of joins: a join specification as written (ON a
// condition, ON a link name, USING columns) and the joined FROM item that
// each JOIN of a FROM clause extends by one table. As the other factories
// they check nothing; the nodes check themselves when prepared.
#pragma once

#include "sql/query/node_join_spec.h"
#include "sql/query/node_query_expr.h"
#include "sql/query/node_table_join.h"
#include "sql/query/node_table_ref.h"

namespace orx::zsql {

// A specification of the form; its type is set when its JOIN is made.
smart_ptr<Node_JoinSpec> make_join_spec(Node_JoinSpec::EForm form);
// left [NATURAL] type JOIN right [spec]: left is a table, a derived table
// or a join, which the new step extends. spec is null when nothing follows
// the right table; NATURAL with a specification is refused
// (xZSQL_Semantic 0x55000).
smart_ptr<Node_TableRef> make_table_join(smart_ptr<Node_TableRef> left, smart_ptr<Node_Table_NonJoin> right,
                                         smart_ptr<Node_JoinSpec> spec, EJoinType type, bool natural);

// left type JOIN (nested) [spec], the parenthesised join on the right:
// joins of INNER and CROSS steps only, inside and outside, are the same
// join without the parentheses, the outer ON condition added to the
// nested join's last ON (its first table enters by a CROSS step). Other
// forms with ON (or CROSS) after one FROM item are the nested join
// followed by that item joined from the other side (a LEFT JOIN (b ...)
// ON p is (b ...) RIGHT JOIN a ON p), SELECT * in the order written. The
// rest (after a join of several items, NATURAL, USING or a link as the
// outer specification) is refused with xFeatureError 0xA000.
smart_ptr<Node_TableRef> make_table_join_nested(smart_ptr<Node_TableRef> left, smart_ptr<Node_TableRef> nested,
                                                smart_ptr<Node_JoinSpec> spec, EJoinType type, bool natural);
// left INNER JOIN (nested) ON spec, the nested join built on its own and
// then joined whole: after several items, where the ON meets a later
// table of it alone and a step inside is outer or shares names (so that
// its tables cannot join those rows one by one).
smart_ptr<Node_TableRef> make_table_join_apart(smart_ptr<Node_TableRef> left, smart_ptr<Node_TableRef> nested,
                                               smart_ptr<Node_JoinSpec> spec);
// Whether make_table_join_nested joins the nested join, met by INNER JOIN
// ... ON, table by table (its steps all INNER or CROSS, none by USING or
// NATURAL, its last by ON or CROSS JOIN): its first table then comes by a
// step that the ON's equalities with a later table of it can key, turned.
bool JoinsByOnTableByTable(Node_Table_Join const& nested);

// A FROM item standing as a query: a derived table's own query, a join as
// SELECT * over it; null for a table by its name.
smart_ptr<Node_QueryExpr> make_query_treference(smart_ptr<Node_TableRef> item);

}  // namespace orx::zsql
