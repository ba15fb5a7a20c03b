// Rules of the statements share: the dispatch from a statement's first two
// tokens (and, in places, a trial parse of a longer prefix) to the rule of
// its kind. A dispatch rule builds no node: its tree is the called rule's.
// Alternatives are tested in order; the first that applies wins.

// A statement of a script or of an event's DO part.
sql_statement
    { NestingGuard nesting(*this); }
    : ( options { generateAmbigWarnings = false; } :
        { IsSchemaStatementSecond(LA(2)) }? sql_schema_statement
      | sql_data_statement
      | ( { IsTransactionSecond(LA(2)) }?
          ( "set" "transaction" | "begin" ( "transaction" | "tran" ) | "commit" | "rollback" ) )
        => sql_transaction_statement
      | { LA(1) == LITERAL_begin && IsBlockStart(LA(2), LA(3)) }? compound_statement
      | zephrine_extensions
      )
    ;

// A statement inside a procedure or block body: a block there comes through
// the body's own rules, and a transaction word must stand alone before ";".
sql_statement_std
    { NestingGuard nesting(*this); }
    : ( options { generateAmbigWarnings = false; } :
        { IsSchemaStatementSecond(LA(2)) }? sql_schema_statement
      | { LA(2) != EOF }? sql_data_statement
      | ( { IsTransactionSecondInBody(LA(2)) }?
          ( "set" "transaction" | "begin" ( "transaction" | "tran" ) | "commit" | "rollback" ) )
        => sql_transaction_statement
      | { LA(2) != EOF }? zephrine_extensions
      )
    ;

sql_schema_statement
    : sql_schema_definition_statement
    | sql_schema_manipulation_statement
    ;

// The CREATE forms that share a prefix are told apart by trial parses, in
// this order: CREATE OR REPLACE VIEW is tried as each of the first seven
// before it reaches the view.
sql_schema_definition_statement
    : ( options { generateAmbigWarnings = false; } :
        ( "create" ( "or" "replace" )? ( ( "global" | "local" )? "temporary" )? ( "ram" | "system" )? "table" )
        => table_definition
      | ( "create" ( "or" "replace" )? ( ( "global" | "local" )? "temporary" )? ( "ram" | "system" )? "binary" )
        => zext_create_binary_link
      | ( "create" ( "or" "replace" )? "function" ) => function_definition
      | ( "create" ( "or" "replace" )? "procedure" ) => procedure_definition
      | ( "create" ( "or" "replace" )? "trigger" ) => trigger_definition
      | ( "create" ( "or" "replace" )? "type" ) => user_defined_type_definition
      | ( "create" "or" "replace" "event" ) => zext_zsrv_event_definition_statement
      | ( "create" ( "temporary" )? "sequence" ) => sequence_definition
      | ( "create" ( "or" "replace" )? ( "temporary" )? ( "ram" )? ( "compressed" )? "keyvalue" )
        => zext_keyvalue_definition
      | schema_definition
      | view_definition
      | domain_definition
      | create_index
      | create_user_statement
      | privilege_def
      )
    ;

sql_schema_manipulation_statement
    : ( options { generateAmbigWarnings = false; } :
        drop_procedure_statement
      | drop_user_statement
      | drop_table_statement
      | zext_drop_link_statement
      | drop_schema
      | drop_index
      | drop_view_statement
      | drop_domain_statement
      | drop_trigger_statement
      | drop_data_type_statement
      | drop_sequence
      | zext_drop_keyvalue_statement
      | alter_table_statement
      | zext_alter_link_statement
      | alter_schema_statement
      | alter_view_statement
      | alter_domain
      | alter_trigger_statement
      | alter_type_statement
      | revoke_privilege_statement
      )
    ;

// A query first: CALL, LINK and TABLE followed by a name are queries, and
// so is a name followed by an alias, a join or PIVOT; a name followed by
// anything else begins an assignment.
sql_data_statement
    : ( options { generateAmbigWarnings = false; } :
        { (LA(1) != IDENTIFIER && LA(1) != DELIMITED) || IsTableReferenceSecond(LA(2)) }?
        direct_select_statement_multiple_rows
      | { IsDataChangeSecond(LA(2)) }? sql_data_change_statement
      | with_common_table_expression
      )
    ;

sql_data_change_statement
    : ( options { generateAmbigWarnings = false; } :
        insert_statement
      | zext_truncate_statement
      | zext_link_records
      | delete_statement_searched
      | update_statement_searched
      | zext_keyvalue_action
      | merge_statement
      | zext_unlink_records
      | call_statement
      | assign_statement
      | zext_set_property
      )
    ;

// A query and its result forms, each at most once and in this order only;
// then the statement must end. The clauses are a loop rather than three
// optional parts so that leaving them is decided by the next token alone:
// the tool's two-token test would report a ";" before a token that cannot
// begin a statement instead of that token.
direct_select_statement_multiple_rows
    { int clause = 0; }
    : query_expression
      ( options { greedy = true; } :
        { LA(1) == LITERAL_for && LA(2) == LITERAL_xml && Advance(clause, 1) }? zext_for_xml
      | { LA(1) == LITERAL_for && LA(2) == LITERAL_json && Advance(clause, 2) }? zext_for_json
      | { LA(1) == LITERAL_for && LA(2) == LITERAL_report && Advance(clause, 3) }? zext_for_report
      )*
      { if (!IsStatementEnd(LA(1))) throw antlr::NoViableAltException(LT(1), getFilename()); }
    ;

with_common_table_expression
    : "with"^ common_table_expression
    ;

sql_transaction_statement
    : set_transaction_statement
    | begin_transaction_statement
    | commit_statement
    | rollback_statement
    ;

// The first token picks the statement, except for the words shared by the
// database and the server statements, where the second decides.
zephrine_extensions
    : ( options { generateAmbigWarnings = false; } :
        zext_report
      | zext_links
      | zext_utilities
      | zext_channels
      | zext_print_expr
      | zext_mail
      | { IsDatabaseStatementSecond(LA(2)) }? zext_database
      | { IsServerStatementSecond(LA(2)) }? zext_zserver
      )
    ;
