// Rules of ALTER TABLE: one table, then one or more actions separated by
// ",", each rooted in its first keyword. The trees, for the tree builder:
//   "alter"(table, action ...)
//   "add"(COLUMN_DEF ...) | "add"(TBL_CONSTRAINT_DEF ...)
//   "alter"(column, "set"("default"(...)) | "drop" | "rename" new-name)
//   "rename"(new-table-name)
//   "change"(old-column, COLUMN_DEF)  "modify"(COLUMN_DEF)
//   "drop"("exists"? column ("cascade"|"restrict")?)
//   "drop"("constraint" "exists"? name)  "drop"("index" name)  "drop"("primary")
// Keywords that carry nothing ("table", "column", "as", "if", "key",
// "default" after DROP) leave no node.

alter_table_statement
    : "alter"^ "table"! table_name alter_table_action ( COMMA! alter_table_action )*
    ;

// A parenthesised list holds only columns or only constraints: the word
// after "(" decides which.
alter_table_action
    : "add"^
      ( "column"! ( LEFT_PAREN! column_definition ( COMMA! column_definition )* RIGHT_PAREN! | column_definition )
      | column_definition
      | table_constraint_definition
      | LEFT_PAREN!
        ( table_constraint_definition ( COMMA! table_constraint_definition )*
        | column_definition ( COMMA! column_definition )*
        )
        RIGHT_PAREN!
      )
    | "alter"^ ( "column"! )? column_name alter_column_action
    | "rename"^ ( "as"! )? table_name
    | "change"^ ( "column"! )? old_col_name column_definition
    | "modify"^ ( "column"! )? column_definition
    | "drop"^
      ( ( "column"! )? ( "if"! "exists" )? column_name ( drop_behavior )?
      | "constraint" ( "if"! "exists" )? constraint_name
      | "index" index_name
      | "primary" "key"!
      )
    ;

// Its nodes become the second and later children of the ALTER action.
alter_column_action
    : set_column_default_clause
    | drop_column_default_clause
    | "rename" ( "as"! )? column_name
    ;

set_column_default_clause
    : "set"^ default_clause
    ;

drop_column_default_clause
    : "drop" "default"!
    ;
