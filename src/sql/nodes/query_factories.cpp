/*
 * Creates the nodes of queries and the empty lists they are assembled from. A SELECT grows from
 * the inside out: select elements and FROM items go into lists, make_selectlist and
 * make_table_expr wrap those, make_query_select joins the two, and make_select turns the query
 * into a statement. make_query_table walks most of this path by itself to build its SELECT. Table
 * names, aliases and columns are stored as given; nothing is looked up here.
 */
#include "sql/nodes/query_factories.h"

#include "sql/query/node_query_values.h"
#include "sql/query/node_set_operation.h"

#include "kernel/errors/exceptions.h"

namespace orx::zsql {

namespace {


}  // namespace

// The 10 is the room at the start, not a limit on the number of FROM items.
smart_ptr<TableRefList> make_node_tablereflist() { return smart_ptr<TableRefList>(new TableRefList(10, kOwnItems)); }
smart_ptr<OrderByList> make_node_select_orderby_list() {
    return smart_ptr<OrderByList>(new OrderByList(10, kOwnItems));
}
smart_ptr<Node_EmptyExpr> make_empty_expr() { return smart_ptr<Node_EmptyExpr>(new Node_EmptyExpr); }

// Room for one element, doubled as they come: most lists hold one or a few,
// and a chain of thousands of branches held room for ten in each.
smart_ptr<SelectList> make_selectlist_elemlist() { return smart_ptr<SelectList>(new SelectList(1, kOwnItems)); }
// The name lists are default-constructed: unlike the lists above, they are given neither a
// starting room nor an ownership flag.
smart_ptr<TableName_List> make_tablename_list() { return smart_ptr<TableName_List>(new TableName_List); }
smart_ptr<LinkName_List> make_link_name_list() { return smart_ptr<LinkName_List>(new LinkName_List); }
smart_ptr<ViewName_List> make_viewname_list() { return smart_ptr<ViewName_List>(new ViewName_List); }
smart_ptr<ColumnName_List> make_columnname_list() { return smart_ptr<ColumnName_List>(new ColumnName_List); }
smart_ptr<VariableName_List> make_variablename_list() { return smart_ptr<VariableName_List>(new VariableName_List); }

// The constructor takes the quantifier first, the factory third; keep the two orders apart when
// adding an argument.
smart_ptr<Node_QuerySelect> make_query_select(smart_ptr<Node_SelectList> selectList,
                                              smart_ptr<Node_TableExpr> tableExpression, bool all,
                                              smart_ptr<I_XNode> xnode, smart_ptr<VariableName_List> into) {
    return smart_ptr<Node_QuerySelect>(new Node_QuerySelect(all, std::move(selectList), std::move(tableExpression),
                                                            std::move(xnode), std::move(into)));
}

smart_ptr<Node_Select> make_select(smart_ptr<Node_QueryExpr> query) {
    return smart_ptr<Node_Select>(new Node_Select(std::move(query)));
}

// UNION, EXCEPT and INTERSECT share one node class and differ in the kind passed first.
smart_ptr<Node_QueryExpr> make_query_union(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all) {
    return smart_ptr<Node_QueryExpr>(
        new Node_RelationalAlgebra(Node_RelationalAlgebra::kUnion, std::move(left), std::move(right), all));
}
// The order of the sides matters here: the rows 1, 2 EXCEPT the row 2 leave 1, while the reverse
// leaves nothing.
smart_ptr<Node_QueryExpr> make_query_except(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all) {
    return smart_ptr<Node_QueryExpr>(
        new Node_RelationalAlgebra(Node_RelationalAlgebra::kExcept, std::move(left), std::move(right), all));
}
smart_ptr<Node_QueryExpr> make_query_intersect(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right,
                                               bool all) {
    return smart_ptr<Node_QueryExpr>(
        new Node_RelationalAlgebra(Node_RelationalAlgebra::kIntersect, std::move(left), std::move(right), all));
}
// One inner list stands for one row: VALUES (1, 2), (3, 4) arrives as two lists of two
// expressions.
smart_ptr<Node_QueryExpr> make_query_values(smart_ptr<ArrayOfSmartPtrs<smart_ptr<ExprList>>> rows) {
    return smart_ptr<Node_QueryExpr>(new Node_QueryValues(std::move(rows)));
}
// The body must exist before its WITH node, so a chain is built from its end: for WITH a ..., b
// ... SELECT, the node of b is made around the SELECT first, then the node of a around that of b.
// The constructor takes the columns before the name, the other way round from here.
smart_ptr<Node_QueryWith> make_query_with(String const& name, smart_ptr<ColumnName_List> columns,
                                          smart_ptr<Node_QueryExpr> query, smart_ptr<SqlNode> body) {
    return smart_ptr<Node_QueryWith>(new Node_QueryWith(std::move(columns), name, std::move(query), std::move(body)));
}
// TABLE t is SELECT * FROM t.
smart_ptr<Node_QueryExpr> make_query_table(String const& tableName) {
    smart_ptr<SelectList> elements = make_selectlist_elemlist();
    elements->AddItem(make_selectlist_elem_star());
    smart_ptr<TableRefList> from = make_node_tablereflist();
    // The table gets an empty alias. The temporary pointer lives to the end of the statement, so
    // the list's pointer to the base class has hold of the node before the first one lets go.
    from->AddItem(smart_ptr<Node_TableRef>(make_table_nonjoin(tableName, String()).get()));
    // The true keeps duplicate rows, as a SELECT without DISTINCT does. The false means no FROM
    // DISTINCT, and the nulls stand for WHERE, GROUP BY, HAVING, the XML node and INTO, all
    // absent.
    return smart_ptr<Node_QueryExpr>(
        make_query_select(make_selectlist(elements), make_table_expr(from, false, nullptr, nullptr, nullptr), true,
                          nullptr, nullptr)
            .get());
}

smart_ptr<Node_Table_NonJoin> make_table_nonjoin(String const& tableName, String const& alias) {
    return smart_ptr<Node_Table_NonJoin>(new Node_Table_NonJoin(tableName, alias));
}

// Gives a derived table the same node class as a named one, so both go into a FROM list alike; the
// first argument's type picks the constructor.
smart_ptr<Node_Table_NonJoin> make_table_nonjoin(smart_ptr<Node_QueryExpr> subquery, String const& alias) {
    return smart_ptr<Node_Table_NonJoin>(new Node_Table_NonJoin(std::move(subquery), alias));
}

smart_ptr<Node_TableExpr> make_table_expr(smart_ptr<TableRefList> from, bool fromDistinct, smart_ptr<I_ENode> where,
                                          smart_ptr<ExprList> groupBy, smart_ptr<I_ENode> having) {
    return smart_ptr<Node_TableExpr>(
        new Node_TableExpr(std::move(from), fromDistinct, std::move(where), std::move(groupBy), std::move(having)));
}

// The star forms are returned as the base element, which lets them stand in one select list with
// expressions.
smart_ptr<SelectList_Elem> make_selectlist_elem_star() { return smart_ptr<SelectList_Elem>(new SelectList_Elem_Star); }
smart_ptr<SelectList_Elem> make_selectlist_elem_doublestar() {
    return smart_ptr<SelectList_Elem>(new SelectList_Elem_DoubleStar);
}
// The string may be an alias, so it cannot be taken for a table's real name.
smart_ptr<SelectList_Elem> make_selectlist_elem_tablestar(String const& table) {
    return smart_ptr<SelectList_Elem>(new SelectList_Elem_TableStar(table));
}
smart_ptr<SelectList_Elem> make_selectlist_elem_tabledoublestar(String const& table) {
    return smart_ptr<SelectList_Elem>(new SelectList_Elem_TableDoubleStar(table));
}

// Goes through the ordinary expression element, so a NULL in a select list needs no class of its
// own.
smart_ptr<SelectList_Elem_Expr> make_selectlist_elem_null(String const& alias) {
    return make_selectlist_elem_expr(make_enode_null(), alias);
}

smart_ptr<Node_SelectList> make_selectlist(smart_ptr<SelectList> elements) {
    return smart_ptr<Node_SelectList>(new Node_SelectList(std::move(elements)));
}

// The item must be a column descriptor, not a general expression; direction and NULL placement are
// passed on as given, with no default filled in.
smart_ptr<Node_Select_OrderBy_Elem> make_order_elem(smart_ptr<ENode_Field_Desc> item, EOrder order,
                                                    EOrderNulls nulls) {
    return smart_ptr<Node_Select_OrderBy_Elem>(new Node_Select_OrderBy_Elem(std::move(item), order, nulls));
}

}  // namespace orx::zsql
