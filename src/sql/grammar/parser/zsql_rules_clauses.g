// Rules of the statements share: the clauses the statements share with one
// another and with the expression, query and definition rules. Their trees
// are what the tree builder walks.

table_name : identifier ;
link_name : identifier ;
keyvalue_name : identifier ;
proc_name : identifier ;
table_alias : identifier ;

// Always a PRED_BOOL_OR node, also over a single term. The compiler of
// search conditions starts the parser here.
search_condition
    : boolean_value_expression
    ;

// f, t.f, f->g (an "->" node before each target), t.f->g (no "->" nodes:
// every node after the second name is a step), new.f and old.f.
column_reference
    : ( identifier
        ( DOT! identifier ( options { greedy = true; } : ARROW! ( identifier | DOUBLE_ASTERISK | ASTERISK ) )*
        | ( options { greedy = true; } : ARROW ( identifier | DOUBLE_ASTERISK | ASTERISK ) )*
        )
      | ( "new" | "old" ) DOT! identifier
      )
      { ## = #(#[COLUMN_REFERENCE, "COLUMN_REFERENCE"], ##); }
    ;

// The shifts group from the left over the additive level.
expr
    : expr2 ( options { greedy = true; } : ( SHIFT_LEFT^ | SHIFT_RIGHT^ ) expr2 )*
      { ## = #(#[EXPR, "EXPR"], ##); }
    ;

// An argument that begins with NULL is NULL or NOT NULL alone (both give
// the "null" node); anything else is an expression.
call_arg
    : { (LA(1) == LITERAL_null || LA(1) == LITERAL_not) && IsNullArgumentSecond(LA(2)) }? ( "not"! )? "null"
    | expr
    ;

variable_name_list
    : variable_name ( options { greedy = true; } : COMMA! variable_name )*
      { ## = #(#[VARIABLE_NAME_LIST, "VARIABLE_NAME_LIST"], ##); }
    ;

// Named queries, each with an optional column list and separated by
// commas, then the main query.
common_table_expression
    : expression_name ( LEFT_PAREN! column_name_list RIGHT_PAREN! )? "as"! LEFT_PAREN! cte_query_definition RIGHT_PAREN!
      ( COMMA! common_table_expression
      | direct_select_statement_multiple_rows
      )
    ;

// LIMIT n, LIMIT n, m or LIMIT n OFFSET m.
zext_select_limit
    : "limit"^ UINT
      ( options { generateAmbigWarnings = false; } :
        COMMA! UINT
      | "offset" UINT
      | { IsLimitFollower(LA(1)) }?
      )
    ;
