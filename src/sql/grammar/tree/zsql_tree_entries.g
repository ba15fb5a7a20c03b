// Tree rules: the entries of expressions and conditions, where the
// statement rules hand over. Every operator expression carries an EXPR
// root; every condition a PRED_BOOL_OR root.

// The select list and the XML node are those of a select-list element;
// every other caller passes null for both.
expr [SelectListRef sl, XNodeRef xn] returns [ENodeRef r]
    : #(EXPR r=mExpr[sl, xn])
    ;

search_condition returns [PredRef r]
    : r=boolean_value_expression
    ;
