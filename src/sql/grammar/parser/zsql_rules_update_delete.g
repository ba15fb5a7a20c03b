// Rules of the statements share: the searched UPDATE and DELETE and the
// assignments they share with the upsert form of INSERT and with MERGE.

update_statement_searched
    : "update"^ table_name "set"! set_clause_list ( "where"! search_condition )?
    ;

delete_statement_searched
    : "delete"^ "from"! table_name ( "where"! search_condition )?
    ;

set_clause_list
    : set_clause ( COMMA! set_clause )*
      { ## = #(#[SET_CLAUSE_LIST, "SET_CLAUSE_LIST"], ##); }
    ;

set_clause
    : update_target EQUALS_OP^ update_source
    ;

update_target
    : column_name ( LEFT_BRACKET expr RIGHT_BRACKET! )?
    ;

// A condition is a value too (SET b = NOT b, SET b = a > 1).
update_source
    : "default"
    | "null"
    | "values" LEFT_PAREN! column_name RIGHT_PAREN!
    | ( "value" LEFT_PAREN )=> "value" LEFT_PAREN! column_name RIGHT_PAREN!
    | { LA(1) == LITERAL_not || ValueGoesOnAsCondition() }? boolean_value_expression
    | expr
    ;
