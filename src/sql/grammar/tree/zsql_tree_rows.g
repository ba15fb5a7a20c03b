// Tree rules: row values, VALUES lists and array constructors. A row is a
// list of expression nodes, one per element in order (a plain value is a
// row of one); a VALUES list is a list of such rows. An element no rule
// here takes (a nested row, an empty ARRAY[]) is refused at that element
// rather than dropped with the elements after it; a condition as an element
// is its truth as a value.

row_value_expression [ENodeListRef row]
{ ENodeRef e; }
    : #(ROW_VALUE_EXPR ( e=row_list_element { row->AddItem(smart_ptr<I_ENode>(e)); } )*
        { RefuseLeftover(_t); } )
    ;

row_list_element returns [ENodeRef r]
{ PredRef p; }
    : r=expr[SelectListRef(), XNodeRef()]
    | r=scalar_subquery
    | "null" { r = make_enode_null(); }
    | "default" { r = AsENode(make_enode_default()); }
    | p=boolean_value_expression { r = p; }
    ;

row_value_expr_list [RowListRef rows]
{ ENodeListRef row; }
    : #(ROW_VALUE_EXPR_LIST
        ( { row = make_enode_list(); } row_value_expression[row] { rows->AddItem(row); } )+
        { RefuseLeftover(_t); } )
    ;

table_value_constructor returns [RowListRef rows]
{ rows = NewRowList(); }
    : #("values" row_value_expr_list[rows])
    ;

array_value_constructor returns [ENodeRef r]
    : r=array_value_constructor_by_enumeration
    | r=array_value_constructor_by_query
    ;

array_value_constructor_by_enumeration returns [ENodeRef r]
{ ENodeListRef items = make_enode_list(); ENodeRef e; }
    : #(ARRAY_VALUE ( e=array_element { items->AddItem(smart_ptr<I_ENode>(e)); } )* { RefuseLeftover(_t); } )
      { r = make_enode_array_value(items); }
    ;

array_value_constructor_by_query returns [ENodeRef r]
{ QueryExprRef q; }
    : #(ARRAY_BY_QUERY q=query_expression) { r = make_enode_array_by_query(q, nullptr); }
    ;

array_element returns [ENodeRef r]
    : r=array_value_constructor
    | "null" { r = make_enode_null(); }
    | r=expr[SelectListRef(), XNodeRef()]
    ;
