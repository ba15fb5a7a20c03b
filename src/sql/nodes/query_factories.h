// The node factories of queries: query specifications and the SELECT
// statement, FROM items and the table expression, select-list elements and
// ORDER BY items, and the empty lists the tree rules fill. As the
// expression factories, each makes one new node from its arguments (shared,
// not copied), answers it held by a smart pointer, keeps no state and
// checks nothing: the nodes check themselves when prepared.
//
// The query forms that have no node yet (set operations, VALUES, TABLE)
// have factories that refuse with xFeatureError 0xA000 naming the form, so
// that a tree rule reaching one fails with a coded error rather than
// building half a statement.
#pragma once

#include "expressions/enode.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/name_lists.h"
#include "sql/nodes/expression_factories.h"
#include "sql/nodes/i_xnode.h"
#include "sql/query/node_order_by_elem.h"
#include "sql/query/node_query_expr.h"
#include "sql/query/node_query_call.h"
#include "sql/query/node_query_link.h"
#include "sql/query/node_query_recursive.h"
#include "sql/query/node_query_select.h"
#include "sql/query/node_query_with.h"
#include "sql/query/node_select.h"
#include "sql/query/node_select_list.h"
#include "sql/query/node_table_expr.h"
#include "sql/query/node_table_pivot.h"
#include "sql/query/node_table_ref.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

// ---- lists: empty, owning, room for 10 items at first
smart_ptr<TableRefList> make_node_tablereflist();
smart_ptr<OrderByList> make_node_select_orderby_list();
smart_ptr<SelectList> make_selectlist_elemlist();
smart_ptr<TableName_List> make_tablename_list();
smart_ptr<LinkName_List> make_link_name_list();
smart_ptr<ViewName_List> make_viewname_list();
smart_ptr<ColumnName_List> make_columnname_list();
smart_ptr<VariableName_List> make_variablename_list();

// ---- statements
// The node of an empty statement (";" alone, or a script of none).
smart_ptr<Node_EmptyExpr> make_empty_expr();

// ---- query expressions
// SELECT [ALL | DISTINCT] list [INTO names] [table expression]. all is true
// for ALL or no quantifier; the table expression is null without FROM; the
// XML node and the INTO names may be null.
smart_ptr<Node_QuerySelect> make_query_select(smart_ptr<Node_SelectList> selectList,
                                              smart_ptr<Node_TableExpr> tableExpression, bool all,
                                              smart_ptr<I_XNode> xnode, smart_ptr<VariableName_List> into);
// The statement node of a SELECT; ORDER BY and LIMIT are set on the query
// (SetOrderBy, SetLimit) before or after.
smart_ptr<Node_Select> make_select(smart_ptr<Node_QueryExpr> query);
// Refused (0xA000 "UNION", "EXCEPT", "INTERSECT", "VALUES", "TABLE").
smart_ptr<Node_QueryExpr> make_query_union(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all);
smart_ptr<Node_QueryExpr> make_query_except(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all);
smart_ptr<Node_QueryExpr> make_query_intersect(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right,
                                               bool all);
smart_ptr<Node_QueryExpr> make_query_values(smart_ptr<ArrayOfSmartPtrs<smart_ptr<ExprList>>> rows);
smart_ptr<Node_QueryExpr> make_query_table(String const& tableName);
// WITH name (columns) AS (query) body: the column list may be empty; the
// body is the statement that reads the named query (a SELECT, or the next
// named query of the chain).
smart_ptr<Node_QueryWith> make_query_with(String const& name, smart_ptr<ColumnName_List> columns,
                                          smart_ptr<Node_QueryExpr> query, smart_ptr<SqlNode> body);

// ---- FROM
// A table, view or named query by its name, with an alias (may be empty).
smart_ptr<Node_Table_NonJoin> make_table_nonjoin(String const& tableName, String const& alias);
// A derived table: a query in parentheses, with its alias.
smart_ptr<Node_Table_NonJoin> make_table_nonjoin(smart_ptr<Node_QueryExpr> subquery, String const& alias);
// FROM items, FROM DISTINCT, WHERE, GROUP BY items (column references or
// numbers), HAVING; each of the last three may be null.
smart_ptr<Node_TableExpr> make_table_expr(smart_ptr<TableRefList> from, bool fromDistinct, smart_ptr<I_ENode> where,
                                          smart_ptr<ExprList> groupBy, smart_ptr<I_ENode> having);

// ---- select lists
smart_ptr<SelectList_Elem> make_selectlist_elem_star();
smart_ptr<SelectList_Elem> make_selectlist_elem_doublestar();
// t.* and t.** with t a table name or an alias.
smart_ptr<SelectList_Elem> make_selectlist_elem_tablestar(String const& table);
smart_ptr<SelectList_Elem> make_selectlist_elem_tabledoublestar(String const& table);
// NULL [AS alias]: an expression element over a NULL constant.
smart_ptr<SelectList_Elem_Expr> make_selectlist_elem_null(String const& alias);
smart_ptr<Node_SelectList> make_selectlist(smart_ptr<SelectList> elements);
// (make_selectlist_elem_expr is declared with the element classes.)

// ---- ORDER BY
// The item is a column reference (qualified or not) or a column number
// (ENode_Field_Desc(position)); nulls is kNullsUnwritten unless NULLS FIRST
// or NULLS LAST is written.
smart_ptr<Node_Select_OrderBy_Elem> make_order_elem(smart_ptr<ENode_Field_Desc> item, EOrder order,
                                                    EOrderNulls nulls);

}  // namespace orx::zsql
