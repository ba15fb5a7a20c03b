// Rules of the statements share: INSERT and its upsert form, the row
// sources and the plain list of values.

// The "update" node tells the upsert form from a plain INSERT.
insert_statement
    : "insert"! ( "into"! )? table_name insert_columns_and_source
      ( "on"! "duplicate"! "key"! "update" set_clause_list )?
      { ## = #(#[INSERT_INTO_TABLE, "INSERT_INTO_TABLE"], ##); }
    ;

insert_columns_and_source
    : from_subquery_or_constructor
    | from_default
    ;

// A "(" is a column list only when a whole list of names follows, so that
// INSERT INTO t (SELECT ...) stays a query source.
from_subquery_or_constructor
    : ( ( LEFT_PAREN column_name ( COMMA column_name )* RIGHT_PAREN )=>
          LEFT_PAREN! insert_column_list RIGHT_PAREN! )?
      ( { IsOverrideClause() }? override_clause )?
      (   ( "values" )=> contextually_typed_table_value_constructor
      |   query_expression
      )
    ;

// OVERRIDING USER VALUE | OVERRIDING SYSTEM VALUE: the "user" or "system"
// node stays. OVERRIDING is no keyword (a column may be named so), so the
// identifier opens the clause only before those words.
override_clause
    : IDENTIFIER! ( "user" | "system" ) "value"!
    ;

insert_column_list
    : column_name_list
    ;

from_default
    : "default" "values"!
    ;

values_list
    : value_elem ( COMMA! value_elem )*
    ;

// TRUE and FALSE are stored as the numbers they stand for.
value_elem
    : variable_name
    | signed_numeric_literal
    | "true"! { ## = #[CONST_UINT, "1"]; }
    | "false"! { ## = #[CONST_UINT, "0"]; }
    | dynamic_parameter_specification
    | "null"
    | character_string_literal
    | "default"
    ;
