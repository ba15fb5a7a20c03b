// Tree rules: CASE, NULLIF, COALESCE, IF and CAST. The two CASE forms
// share the root "case" and differ by their first child: an EXPR operand
// (simple) or a "when" clause (searched); the ELSE result is the child
// after the last "when". IF is no tree but four siblings: "if", the
// condition and the two values.

case_expression returns [ENodeRef r]
{ ENodeRef a; ENodeRef b; ExprListRef items = make_enode_list(); }
    : #("nullif" a=result b=result)
      { r = make_enode_func_nullif(smart_ptr<I_ENode>(a), smart_ptr<I_ENode>(b)); }
    | #("coalesce" ( a=result { items->AddItem(smart_ptr<I_ENode>(a)); } )* )
      { r = make_enode_func_coalesce(items); }
    | #("case" ( r=searched_case | r=simple_case ) )
    ;

simple_case returns [ENodeRef r]
{ SimpleCaseRef node = make_enode_func_simplecase(); ENodeRef operand; ENodeRef otherwise; }
    : operand=expr[SelectListRef(), XNodeRef()] { node->put_CaseValue(smart_ptr<I_ENode>(operand)); }
      ( simple_when_clause[node] )+
      ( otherwise=result { node->put_Else(smart_ptr<I_ENode>(otherwise)); } )?
      { r = node; }
    ;

searched_case returns [ENodeRef r]
{ SearchedCaseRef node = make_enode_func_searchedcase(); ENodeRef otherwise; }
    : ( searched_when_clause[node] )+
      ( otherwise=result { node->put_Else(smart_ptr<I_ENode>(otherwise)); } )?
      { r = node; }
    ;

simple_when_clause [SimpleCaseRef node]
{ ENodeRef when; ENodeRef then; }
    : #("when" when=expr[SelectListRef(), XNodeRef()] { node->AddWhen(smart_ptr<I_ENode>(when)); }
        then=result { node->AddThen(smart_ptr<I_ENode>(then)); })
    ;

searched_when_clause [SearchedCaseRef node]
{ PredRef when; ENodeRef then; }
    : #("when" when=search_condition { node->AddWhen(smart_ptr<I_ENode>(when)); }
        then=result { node->AddThen(smart_ptr<I_ENode>(then)); })
    ;

result returns [ENodeRef r]
    : "null" { r = make_enode_null(); }
    | r=expr[SelectListRef(), XNodeRef()]
    ;

if_expression returns [ENodeRef r]
{ PredRef condition; ENodeRef a; ENodeRef b; }
    : "if" condition=search_condition a=result b=result
      { r = make_enode_func_if(smart_ptr<I_ENode>(condition), smart_ptr<I_ENode>(a), smart_ptr<I_ENode>(b)); }
    ;

cast_specification returns [ENodeRef r]
{ ENodeRef operand; TypeDefRef type; }
    : #("cast" operand=cast_operand type=cast_target) { r = make_enode_type_cast(operand, type); }
    ;

cast_operand returns [ENodeRef r]
    : r=expr[SelectListRef(), XNodeRef()]
    | "null" { r = make_enode_null(); }
    ;

cast_target returns [TypeDefRef r]
    : r=data_type
    ;
