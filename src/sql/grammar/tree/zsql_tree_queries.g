// Tree rules: query bodies, query specifications, their select lists and
// table expressions, FROM items and ORDER BY lists. Every node is made by
// a factory; the forms that have no node are refused with xFeatureError
// 0xA000 naming the form, by their factory or here.

// The body of a query: chosen by its root node.
q_expr returns [QueryExprRef r]
{ RowListRef rows; TableRefRef item; std::string name; SqlNodeRef call; }
    : r=select_stmt
    // A chain of set operations, walked in a loop (SetOperations).
    | { r = SetOperations(_t); } ( "union" | "except" | "intersect" )
    | rows=table_value_constructor { r = make_query_values(rows); }
    | #("table" name=identifier_text) { r = make_query_table(String::fromUtf8(name)); }
    | #("link" name=identifier_text) { r = make_query_link(String::fromUtf8(name)); }
    | call=call_statement { r = make_query_expr_call_proc(call); }
    | r=zext_get_property
    | r=zext_show_statement
    | r=zext_recursive_tbl_result
    // A FROM item standing as a query: a parenthesised query or a join.
    | item=table_reference
      {
          r = make_query_treference(item);
          if (!r) RefuseTreeForm("table name as a query");
      }
    ;

// SELECT [ALL | DISTINCT] list [INTO names] [table expression [PIVOT_FLAG]].
// No XML node: nothing in the system makes one.
select_stmt returns [QueryExprRef r]
{
    bool all = true;
    SelectListNodeRef list;
    VariableListRef into;
    TableExprRef table;
}
    : #("select"
        ( all=set_quantifier )?
        list=select_list[XNodeRef()] { RequireColumns(*list); }
        ( "into" into=variable_name_list )?
        ( table=table_expression ( PIVOT_FLAG { table = RewritePivot(*list, table); } )? )?
        { RefuseLeftover(_t); }
      )
      { r = make_query_select(list, table, all, XNodeRef(), into); }
    ;

select_list [XNodeRef xn] returns [SelectListNodeRef r]
{ SelectListRef elements = make_selectlist_elemlist(); }
    : #(SELECT_LIST ( select_sublist[elements, xn] )* { RefuseLeftover(_t); } )
      { r = make_selectlist(elements); }
    ;

// One element: an expression or a condition with its alias, NULL with its
// alias, *, **, t.* or t.**. An XML call adds its own elements before the
// item's and gives no expression of its own.
select_sublist [SelectListRef elements, XNodeRef xn]
{ ENodeRef e; PredRef p; std::string alias; std::string table; }
    : #(SELECT_ELEM_LIST
        ( e=expr[elements, xn] ( alias=select_alias )?
          { if (e) elements->AddItem(smart_ptr<SelectList_Elem>(make_selectlist_elem_expr(e, String::fromUtf8(alias)))); }
        | p=boolean_value_expression ( alias=select_alias )?
          { elements->AddItem(smart_ptr<SelectList_Elem>(make_selectlist_elem_expr(p, String::fromUtf8(alias)))); }
        | "null" ( alias=select_alias )?
          { elements->AddItem(smart_ptr<SelectList_Elem>(make_selectlist_elem_null(String::fromUtf8(alias)))); }
        | table=identifier_text
          ( ASTERISK { elements->AddItem(make_selectlist_elem_tablestar(String::fromUtf8(table))); }
          | DOUBLE_ASTERISK { elements->AddItem(make_selectlist_elem_tabledoublestar(String::fromUtf8(table))); }
          )
        | ASTERISK { elements->AddItem(make_selectlist_elem_star()); }
        | DOUBLE_ASTERISK { elements->AddItem(make_selectlist_elem_doublestar()); }
        | ROW_VALUE_EXPR { RefuseTreeForm("row value in a select list"); }
        )
        { RefuseLeftover(_t); }
      )
    ;

select_alias returns [std::string s]
    : c:CONST_STR { s = c->getText(); }
    | s=identifier_text
    ;

variable_name_list returns [VariableListRef r]
{ r = make_variablename_list(); std::string name; }
    : #(VARIABLE_NAME_LIST ( name=identifier_text { r->Add(String::fromUtf8(name)); } )+ )
    ;

// FROM ..., then WHERE, GROUP BY, HAVING in that order, each optional.
table_expression returns [TableExprRef r]
{ bool distinct = false; TableRefListRef from; PredRef where; ExprListRef group; PredRef having; }
    : from=from_clause[distinct]
      ( where=where_clause )?
      ( group=group_by_clause )?
      ( having=having_clause )?
      { r = make_table_expr(from, distinct, where, group, having); }
    ;

from_clause [bool& distinct] returns [TableRefListRef r]
{ r = make_node_tablereflist(); TableRefRef item; }
    : #("from"
        ( "distinct" { distinct = true; } )?
        ( item=table_reference { r->AddItem(smart_ptr<Node_TableRef>(item.get())); } )*
        { RefuseLeftover(_t); }
      )
    ;

where_clause returns [PredRef r]
    : #("where" r=search_condition)
    ;

having_clause returns [PredRef r]
    : #("having" r=search_condition)
    ;

// With ROLLUP the items carry the indexes 1, 2, 3 ... in list order.
group_by_clause returns [ExprListRef r]
{ r = make_enode_list(); bool rollup = false; std::uint32_t n = 0; FieldDescRef f; }
    : #("group"
        ( "rollup" { rollup = true; } )?
        ( f=select_expr_ref
          {
              if (rollup) f->put_RollupIndex(++n);
              r->AddItem(smart_ptr<I_ENode>(f));
          }
        )*
        { RefuseLeftover(_t); }
      )
    ;

// A column by name, or a result column by its number.
select_expr_ref returns [FieldDescRef r]
{ ENodeRef e; }
    : u:UINT { r = make_field_by_index(CheckedNumber(u->getText(), "column number")); }
    | e=column_reference { r = AsFieldDesc(e, "pointer or trigger column as a sort or grouping key"); }
    ;

// One FROM item: a table, view or derived table, or a join
// (zsql_tree_joins.g), or a PIVOT (rewritten by the query specification
// that holds it, see RewritePivot).
table_reference returns [TableRefRef r]
    : { IsParenthesisedJoin(_t) }? r=parenthesised_join
    | r=non_join_table
    | r=join_table_reference
    // A chain of PIVOTs and JOINs, walked in a loop (TableReferenceChain).
    | { r = TableReferenceChain(_t); } "pivot"
    ;

// One PIVOT over the table reference before it, from the node after that.
pivot_step [TableRefRef left] returns [TableRefRef r]
{ ENodeRef aggregate; std::string column; ColumnNamesRef values; std::string alias; }
    : aggregate=set_function_specification column=identifier_text values=column_name_list alias=identifier_text
      { RefuseLeftover(_t); }
      { r = make_table_pivot(left, aggregate, String::fromUtf8(column), values, String::fromUtf8(alias)); }
    ;

// A table or view by its name, or a derived table, with its alias.
non_join_table returns [TableItemRef r]
{ std::string name; std::string alias; QueryExprRef q; }
    : #(NON_JOIN_TABLE
        ( name=identifier_text ( alias=identifier_text )?
          { r = make_table_nonjoin(String::fromUtf8(name), String::fromUtf8(alias)); }
        | q=query_expression ( alias=identifier_text )?
          { r = make_table_nonjoin(q, String::fromUtf8(alias)); }
        )
        { RefuseLeftover(_t); }
      )
    ;

// ---- ORDER BY
order_by_clause returns [OrderByListRef r]
    : #("order" r=sort_specification_list)
    ;

sort_specification_list returns [OrderByListRef r]
{ r = make_node_select_orderby_list(); OrderElemRef e; }
    : ( e=sort_specification { r->AddItem(e); } )*
    ;

// The key, then ASC or DESC, then NULLS FIRST or NULLS LAST.
sort_specification returns [OrderElemRef r]
{ FieldDescRef f; EOrder order = kOrderAscending; bool first = false; bool last = false; }
    : f=select_expr_ref
      ( order=ordering_specification )?
      ( NULLS_ORDER_FIRST { first = true; } | "last" { last = true; } )?
      { r = make_order_elem(f, order, NullsOrder(first, last)); }
    ;

ordering_specification returns [EOrder r = kOrderAscending]
    : "asc" { r = kOrderAscending; }
    | "desc" { r = kOrderDescending; }
    ;
