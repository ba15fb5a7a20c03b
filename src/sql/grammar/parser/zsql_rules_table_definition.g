// Rules of the definition share: CREATE TABLE with its columns, column and
// table constraints, REFERENCES with its actions, DROP TABLE, CREATE INDEX
// and DROP INDEX. The trees, for the tree builder:
//   CREATE_TABLE("replace"? ("global"|"local")? "temporary"? ("ram"|"system")?
//     "exists"? name, TBL_ELEM_LIST ("preserve"|"delete")? | QUERY_EXPRESSION ...)
//   TBL_ELEM_LIST(COLUMN_DEF | TBL_CONSTRAINT_DEF ...), in written order
//   COLUMN_DEF(name, type tree, COLUMN_CONSTRAINT_LIST?)
//   COLUMN_CONSTRAINT(("constraint" name)?, the kind's nodes)
//   TBL_CONSTRAINT_DEF(("constraint" name)?, "unique"(...) | "primary"(...)
//     | INDEX_CONSTRAINT_DEF(...) | "foreign"(...) | "check"(...))
//   "references"(table, COLUMN_NAME_LIST?, ("full"|"partial")?, actions)
//   "drop"("exists"? name ("cascade"|"restrict")?)
//   CREATE_INDEX("unique"? index table ("default"|"hash")? COLUMNS_LENS_LIST)
//   DROP_INDEX(index table)
// Keywords that carry nothing leave no node.

table_definition
    : "create"! ( "or"! "replace" )? ( ( "global" | "local" )? "temporary" )? ( "ram" | "system" )? "table"!
      ( "if"! "not"! "exists" )? table_name
      ( "as"! direct_select_statement_multiple_rows
      | table_element_list ( "on"! "commit"! ( "preserve" | "delete" ) "rows"! )?
      )
      { ## = #(#[CREATE_TABLE, "CREATE_TABLE"], ##); }
    ;

table_element_list
    : LEFT_PAREN! table_element ( COMMA! table_element )* RIGHT_PAREN!
      { ## = #(#[TBL_ELEM_LIST, "TBL_ELEM_LIST"], ##); }
    ;

// A name begins a column; a constraint word a table constraint (a column
// named so is written delimited).
table_element
    : column_definition
    | table_constraint_definition
    ;

column_definition
    : column_name data_type ( column_constraint_definition )?
      { ## = #(#[COLUMN_DEF, "COLUMN_DEF"], ##); }
    ;

column_constraint_definition
    : ( options { greedy = true; } : column_constraint )+
      { ## = #(#[COLUMN_CONSTRAINT_LIST, "COLUMN_CONSTRAINT_LIST"], ##); }
    ;

// One constraint, optionally named. NOT NULL leaves "not", PRIMARY KEY
// "primary"; ON UPDATE leaves "on", COLLATE "collate" and its name, each
// then the clause's line and column (two UINTs) for a refusal to name.
column_constraint
    : ( constraint_name_definition )?
      ( "not" "null"!
      | "null"
      | default_clause
      | o:"on" "update"! default_option!
        { if (inputState->guessing == 0) AddPlaceOf(o, currentAST); }
      | unique_specification
      | zephrine_method
      | "temporary" | "indexed" | "words" | "hash" | "compressed" | "autoincrement" | "auto_increment" | "identity"
      | c:"collate" collation_name
        { if (inputState->guessing == 0) AddPlaceOf(c, currentAST); }
      | references_specification
      | check_constraint_definition
      )
      { ## = #(#[COLUMN_CONSTRAINT, "COLUMN_CONSTRAINT"], ##); }
    ;

unique_specification
    : "unique"
    | "primary" "key"!
    ;

// The text of a calculated column.
zephrine_method
    : "method" LEFT_PAREN! STRING_LITERAL RIGHT_PAREN!
    ;

default_clause
    : "default"^ default_option
    ;

// One literal, keyword, array or method: no expression. Parentheses
// around it change nothing.
default_option
    : LEFT_PAREN! default_option RIGHT_PAREN!
    | zephrine_method
    | "true" | "false" | "unknown" | "user" | "current_user" | "session_user" | "system_user" | "null"
    | ( "array" LEFT_BRACKET RIGHT_BRACKET )=> "array" LEFT_BRACKET! RIGHT_BRACKET!
    | array_value_constructor_by_enumeration
    | literal
    ;

table_constraint_definition
    : table_constraint
    ;

table_constraint
    : ( constraint_name_definition )?
      ( unique_constraint_definition
      | index_constraint_definition
      | referential_constraint_definition
      | check_constraint_definition
      )
      { ## = #(#[TBL_CONSTRAINT_DEF, "TBL_CONSTRAINT_DEF"], ##); }
    ;

unique_constraint_definition
    : ( "unique"^ ( index_name )? | "primary"^ "key"! ) ( index_method )? index_column_list
    ;

index_constraint_definition
    : ( "index"! | "key"! ) ( index_name )? ( index_method )? index_column_list
      { ## = #(#[INDEX_CONSTRAINT_DEF, "INDEX_CONSTRAINT_DEF"], ##); }
    ;

index_method
    : "using"! ( "default" | "hash" )
    ;

// Each column with an optional length (n) after it.
index_column_list
    : LEFT_PAREN! index_column ( COMMA! index_column )* RIGHT_PAREN!
      { ## = #(#[COLUMNS_LENS_LIST, "COLUMNS_LENS_LIST"], ##); }
    ;

index_column
    : column_name ( LEFT_PAREN! UINT RIGHT_PAREN! )?
    ;

// The condition's tree and, beside it, its text as written between the
// parentheses (UTF-8 bytes of the statement's text). The lexer hands
// "((a > 0))" on as "(a > 0)": the pair the rule matches is then the
// innermost, and the outermost of those hidden around it is the clause's
// own, so the text runs inside that one.
check_constraint_definition
    { std::uint32_t from = 0; std::uint32_t to = 0; }
    : "check"^ { from = ByteAtWithHidden(LT(1)) + 1; } LEFT_PAREN! search_condition RIGHT_PAREN!
      { to = ByteAfterConsumed() - 1; }
      { if (inputState->guessing == 0) ##->addChild(#[CHECK_TEXT, TextBetween(from, to)]); }
    ;

// ---- REFERENCES and FOREIGN KEY

references_specification
    : "references"^ referenced_table_and_columns ( "match"! match_type )?
      ( options { generateAmbigWarnings = false; } :
        { LA(1) == LITERAL_on && (LA(2) == LITERAL_delete || LA(2) == LITERAL_update) }?
        referential_triggered_action
      | /* no action */
      )
    ;

referenced_table_and_columns
    : table_name
      ( options { generateAmbigWarnings = false; } :
        ( LEFT_PAREN reference_column_list RIGHT_PAREN )=> LEFT_PAREN! reference_column_list RIGHT_PAREN!
      | /* the key of the table */
      )
    ;

match_type : "full" | "partial" ;

// ON DELETE and ON UPDATE, each at most once, in either order.
referential_triggered_action
    : "on"!
      ( "delete" referential_action
        ( options { generateAmbigWarnings = false; } :
          { LA(1) == LITERAL_on && LA(2) == LITERAL_update }? "on"! "update" referential_action
        | /* none */
        )
      | "update" referential_action
        ( options { generateAmbigWarnings = false; } :
          { LA(1) == LITERAL_on && LA(2) == LITERAL_delete }? "on"! "delete" referential_action
        | /* none */
        )
      )
    ;

// SET NULL "null", SET DEFAULT "default", CASCADE, RESTRICT, NO ACTION
// "action", NO CASCADE "no".
referential_action
    : "set"! ( "null" | "default" )
    | "cascade"
    | "restrict"
    | ( "no" "action" )=> "no"! "action"
    | "no" "cascade"!
    ;

referential_constraint_definition
    : "foreign"^ "key"! LEFT_PAREN! referencing_columns RIGHT_PAREN! references_specification
    ;

referencing_columns : reference_column_list ;

// ---- DROP TABLE, CREATE INDEX, DROP INDEX

drop_table_statement
    : "drop"^ "table"! ( "if"! "exists" )? table_name ( drop_behavior )?
    ;

drop_behavior : "cascade" | "restrict" ;

create_index
    : "create"! ( "unique" )? "index"! index_name "on"! table_name ( index_method )? index_column_list
      { ## = #(#[CREATE_INDEX, "CREATE_INDEX"], ##); }
    ;

drop_index
    : "drop"! "index"! index_name "on"! table_name
      { ## = #(#[DROP_INDEX, "DROP_INDEX"], ##); }
    ;
