// Rules of the view statements. The trees, for the tree builder:
//   CREATE_VIEW("replace"? "temporary"? name "exists"? COLUMN_NAME_LIST? QUERY_EXPRESSION)
//   ALTER_VIEW(name COLUMN_NAME_LIST? QUERY_EXPRESSION)
//   DROP_VIEW("exists"? VIEW_NAME_LIST ("cascade"|"restrict")?)
// IF NOT EXISTS stands after the view's name; WITH CHECK OPTION is read
// and leaves nothing.

view_definition
    : "create"! ( "or"! "replace" )? ( "temporary" )? "view"! view_name ( "if"! "not"! "exists" )? view_def
      { ## = #(#[CREATE_VIEW, "CREATE_VIEW"], ##); }
    ;

// A lone "with" after the query may begin the next statement.
view_def
    : ( LEFT_PAREN! column_name_list RIGHT_PAREN! )? "as"! query_expression
      ( options { generateAmbigWarnings = false; } :
        { LA(1) == LITERAL_with && LA(2) == LITERAL_check }? "with"! "check"! "option"!
      | /* no check option */
      )
    ;

alter_view_statement
    : "alter"! "view"! view_name view_def
      { ## = #(#[ALTER_VIEW, "ALTER_VIEW"], ##); }
    ;

drop_view_statement
    : "drop"! "view"! ( "if"! "exists" )? view_name_list ( drop_behavior )?
      { ## = #(#[DROP_VIEW, "DROP_VIEW"], ##); }
    ;
