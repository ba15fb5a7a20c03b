// Rules of the scheduled events: CREATE, ALTER and DROP EVENT with their
// schedules. An event's DO part keeps, beside the tree of its statement,
// the statement's text as written (from its first token to its last), so
// that the event stores what the user wrote.

zext_zsrv_events
    : zext_zsrv_event_definition_statement
    | zext_zsrv_event_drop_statement
    | zext_zsrv_event_alter_statement
    ;

zext_zsrv_event_definition_statement
    : "create"! ( "or"! "replace" )? "event"! ( "if"! "not"! "exists" )? event_name
      ( "for"! ( "database"! )? db_name )?
      "on"! "schedule"! zext_zsrv_schedule_definition
      ( "on"! "completion" ( "not" )? "preserve"! )?
      ( "enabled" | "disabled" )?
      ( "comment" character_string_literal )?
      zext_zsrv_event_def_do_part
      { ## = #(#[EVENT_CREATE, "EVENT_CREATE"], ##); }
    ;

zext_zsrv_event_drop_statement
    : "drop"! "event"! ( "if"! "exists" )? event_name
      { ## = #(#[EVENT_DROP, "EVENT_DROP"], ##); }
    ;

// Every clause is optional; the comment comes before the state here.
zext_zsrv_event_alter_statement
    : "alter"! "event"! event_name
      ( options { greedy = true; } : { LA(2) == LITERAL_schedule }? "on"! "schedule"! zext_zsrv_schedule_definition )?
      ( "rename" "to"! event_name )?
      ( "on"! "completion" ( "not" )? "preserve"! )?
      ( "comment" character_string_literal )?
      ( "enabled" | "disabled" )?
      ( zext_zsrv_event_def_do_part )?
      { ## = #(#[EVENT_ALTER, "EVENT_ALTER"], ##); }
    ;

zext_zsrv_schedule_definition
    : "at"! timestamp ( PLUS "interval"! interval_value )?
    | "every" interval_value ( "starts" timestamp )? ( "ends" timestamp )?
    ;

// CURRENT_TIMESTAMP as in an expression (its precision checked and
// dropped), written here so that what may follow a schedule stays out of
// the expression rules' decisions.
timestamp
    : timestamp_literal
    | "current_timestamp" ( LEFT_PAREN! timestamp_precision! RIGHT_PAREN! )?
    ;

interval_value : integer_value time_keyword ;

// Any word: the tree builder takes the unit words and refuses the rest.
time_keyword : identifier ;

zext_zsrv_event_def_do_part
    { std::uint32_t from = 0; std::uint32_t to = 0; }
    : "do"! { from = ByteAtWithHidden(LT(1)); } sql_statement { to = ByteAfterConsumed(); }
      { if (inputState->guessing == 0) ## = #(#[EXPR_RANGE, TextBetween(from, to)], ##); }
    ;
