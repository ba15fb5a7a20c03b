// Tree rules of the trigger statements: CREATE TRIGGER makes a
// Node_Trigger_Def over its events, object, WHEN condition and body; DROP
// and ALTER TRIGGER their nodes over the name. While a CREATE TRIGGER is
// walked the column references read the trigger context (InTrigger and the
// REFERENCING aliases), which every way out of the rule clears, so that a
// failed definition lends its aliases to no later one.

trigger_definition returns [SqlNodeRef r]
{
    bool orReplace = false;
    bool ifNotExists = false;
    std::string name;
    std::string object;
    ETriggerActionTime time = kTriggerTimeNone;
    smart_ptr<TriggerEventList> events = make_trigger_event_list();
    bool forEachRow = false;
    PredRef when;
    BlockRef body;
    StTriggerContext context(InTrigger, NewAlias, OldAlias);
}
    : #(CREATE_TRIGGER
        ( "replace" { orReplace = true; } )?
        ( "exists" { ifNotExists = true; } )?
        name=identifier_text
        time=trigger_action_time
        ( #(TRIGGER_DML trigger_event_list[events] object=identifier_text
            ( "referencing" transition_table_list )?
            "for"
            ( "row" { forEachRow = true; } ( when=search_condition )? )?
            { RefuseLeftover(_t); })
        | #(TRIGGER_DDL trigger_event_list[events] { RefuseLeftover(_t); })
        | #(TRIGGER_DB trigger_event_list[events] { RefuseLeftover(_t); })
        )
        body=begin_end_block[nullptr]
        { RefuseLeftover(_t); }
      )
      { r = make_trigger_create(String::fromUtf8(name), orReplace, ifNotExists, time, events,
                                String::fromUtf8(object), forEachRow, when, body); }
    ;

trigger_action_time returns [ETriggerActionTime r = kTriggerTimeNone]
    : "before" { r = kTriggerBefore; }
    | "after" { r = kTriggerAfter; }
    | "instead" { r = kTriggerInsteadOf; }
    ;

trigger_event_list [smart_ptr<TriggerEventList> events]
{ smart_ptr<Node_Trigger_Event> e; }
    : ( e=trigger_event { events->AddItem(e); } )*
    ;

trigger_event returns [smart_ptr<Node_Trigger_Event> r]
{ ColumnNamesRef columns; }
    : "insert" { r = make_node_trigger_event(kTriggerInsert); }
    | "delete" { r = make_node_trigger_event(kTriggerDelete); }
    | "update" { r = make_node_trigger_event(kTriggerUpdate); }
      ( columns=column_name_list { r->put_FieldsForUpdate(columns); } )?
    | "startup" { r = make_node_trigger_event(kTriggerDB_StartUp); }
    | "shutdown" { r = make_node_trigger_event(kTriggerDB_Shutdown); }
    | "logon" { r = make_node_trigger_event(kTriggerDB_Logon); }
    | "logoff" { r = make_node_trigger_event(kTriggerDB_Logoff); }
    | "alter" { r = make_node_trigger_event(kTriggerDDL_Alter); }
    | "create" { r = make_node_trigger_event(kTriggerDDL_Create); }
    | "drop" { r = make_node_trigger_event(kTriggerDDL_Drop); }
    | "grant" { r = make_node_trigger_event(kTriggerDDL_Grant); }
    | "ddl" { r = make_node_trigger_event(kTriggerDDL_All); }
    ;

// A second alias of one kind replaces the first.
transition_table_list
{ std::string alias; }
    : ( "new" alias=identifier_text { NewAlias = LowerAscii(alias); }
      | "old" alias=identifier_text { OldAlias = LowerAscii(alias); }
      )+
    ;

drop_trigger_statement returns [SqlNodeRef r]
{ bool ifExists = false; std::string name; }
    : #(DROP_TRIGGER ( "exists" { ifExists = true; } )? name=identifier_text { RefuseLeftover(_t); })
      { r = make_trigger_drop(String::fromUtf8(name), ifExists); }
    ;

alter_trigger_statement returns [SqlNodeRef r]
{ bool enable = false; std::string name; }
    : #(ALTER_TRIGGER name=identifier_text ( "enable" { enable = true; } | "disable" ) { RefuseLeftover(_t); })
      { r = make_trigger_alter(String::fromUtf8(name), enable); }
    ;
