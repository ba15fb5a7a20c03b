// Rules of the trigger statements. The trees, for the tree builder:
//   CREATE_TRIGGER("replace"? "exists"? name time event-clause ("begin" ...))
//     time: "before" | "after" | "instead"
//     event clause: TRIGGER_DML(events name ("referencing" ("old"|"new") alias ...)? "for" ("row" condition?)?)
//                 | TRIGGER_DB(events) | TRIGGER_DDL(events)
//     an "update" event may be followed by the COLUMN_NAME_LIST of UPDATE OF
//   DROP_TRIGGER("exists"? name)
//   ALTER_TRIGGER(name "enable"|"disable")
// Events are separated by "," or OR, which leave no node.

trigger_definition
    : "create"! ( "or"! "replace" )? "trigger"! ( "if"! "not"! "exists" )? trigger_name trigger_action_time
      ( trigger_ddl_event_clause | trigger_db_event_clause | trigger_dml_event_clause )
      triggered_SQL_statement
      { ## = #(#[CREATE_TRIGGER, "CREATE_TRIGGER"], ##); }
    ;

trigger_action_time
    : "before" | "after" | "instead" "of"!
    ;

trigger_dml_event_clause
    : trigger_dml_event_list "on"! table_or_view_name
      // A record trigger states its level: there is no default one.
      { RequireClause(LA(1) == LITERAL_for || LA(1) == LITERAL_referencing, "FOR EACH ROW or FOR EACH STATEMENT"); }
      ( "referencing" transition_table_list )?
      { RequireClause(LA(1) == LITERAL_for, "FOR EACH ROW or FOR EACH STATEMENT"); }
      "for" "each"! ( "statement"! | "row" ( "when"! search_condition )? )
      { ## = #(#[TRIGGER_DML, "TRIGGER_DML"], ##); }
    ;

trigger_db_event_clause
    : trigger_db_event_list "on"! "database"!
      { ## = #(#[TRIGGER_DB, "TRIGGER_DB"], ##); }
    ;

trigger_ddl_event_clause
    : trigger_ddl_event_list "on"! "database"!
      { ## = #(#[TRIGGER_DDL, "TRIGGER_DDL"], ##); }
    ;

// The body is always a BEGIN ... END block.
triggered_SQL_statement
    : compound_statement
    ;

trigger_dml_event_list
    : trigger_dml_event ( ( COMMA! | "or"! ) trigger_dml_event )*
    ;

trigger_db_event_list
    : trigger_db_event ( ( COMMA! | "or"! ) trigger_db_event )*
    ;

trigger_ddl_event_list
    : trigger_ddl_event ( ( COMMA! | "or"! ) trigger_ddl_event )*
    ;

// The column list of UPDATE OF ends at a "," that is not followed by a
// name: the next event follows it.
trigger_dml_event
    : "insert" | "delete" | "update" ( "of"! column_name_list )?
    ;

trigger_db_event
    : "logon" | "logoff" | "startup" | "shutdown"
    ;

trigger_ddl_event
    : "create" | "drop" | "alter" | "grant" | "ddl"
    ;

transition_table_list
    : ( options { greedy = true; } : transition_table )+
    ;

transition_table
    : "new" ( "as"! )? new_row_name
    | "old" ( "as"! )? old_row_name
    ;

drop_trigger_statement
    : "drop"! "trigger"! ( "if"! "exists" )? trigger_name
      { ## = #(#[DROP_TRIGGER, "DROP_TRIGGER"], ##); }
    ;

alter_trigger_statement
    : "alter"! "trigger"! trigger_name ( "enable" | "disable" )
      { ## = #(#[ALTER_TRIGGER, "ALTER_TRIGGER"], ##); }
    ;
