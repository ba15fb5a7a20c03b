// Rules of the statements share: the assignment statement and SET PROPERTY
// with its property names and its object clause.

// A list of variables takes the values of a query: the query form is tried
// first and needs SELECT or GET right after the operator; a parenthesised
// query is a value (a subquery) of the one-variable form.
assign_statement
    : ( "set"! )?
      (   ( variable_name_list ( EQUALS_OP | ASSIGN_OP ) ( "select" | "get" ) )=>
          variable_name_list ( EQUALS_OP! | ASSIGN_OP! ) direct_select_statement_multiple_rows
      |   column_reference ( EQUALS_OP! | ASSIGN_OP! ) ( "null" | expr )
      )
    ;

zext_set_property
    : "set"! "property"! props_name_list ( "of"! props_of_list )? "to" values_list
      { ## = #(#[SET_PROPERTY, "SET_PROPERTY"], ##); }
    ;

props_name_list
    : property_name ( COMMA! property_name )*
      { ## = #(#[PROPERTY_NAME_LIST, "PROPERTY_NAME_LIST"], ##); }
    ;

props_of_list
    : "table" identifier
    | "link" identifier
    | "procedure" identifier
    | "constraint" identifier DOT! identifier
    | "trigger" identifier
    | "database" ( ( identifier )=> identifier )?
    | "type" identifier
    | "sequence" identifier
    | "connection" ( UINT )?
    | "field" column_reference
    | "server"
    | "index" identifier
    | "index"! "style" identifier
    ;
