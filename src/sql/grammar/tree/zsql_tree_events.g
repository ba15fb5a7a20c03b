// Tree rules of CREATE, ALTER and DROP EVENT (the nodes are in
// sql/events/node_events.h). An absent name or comment is the empty
// string; ALTER passes the clauses it does not write as unset.

zext_zsrv_events returns [SqlNodeRef r]
    : r=zext_zsrv_event_definition_statement
    | r=zext_zsrv_alter_event_statement
    | r=zext_zsrv_drop_event_statement
    ;

zext_zsrv_event_definition_statement returns [SqlNodeRef r]
{ bool orReplace = false; bool ifNotExists = false; bool notPreserve = true; bool enabled = true;
  std::string name; std::string db; std::string comment; std::string text;
  smart_ptr<Node_Schedule> schedule; SqlNodeRef action; }
    : #(EVENT_CREATE
        ( "replace" { orReplace = true; } )?
        ( "exists" { ifNotExists = true; } )?
        name=identifier_text
        ( db=identifier_text )?
        schedule=zext_zsrv_schedule_definition
        ( "completion" { notPreserve = false; } ( "not" { notPreserve = true; } )? )?
        ( "enabled" | "disabled" { enabled = false; } )?
        ( "comment" c:CONST_STR { comment = c->getText(); } )?
        action=zext_zsrv_event_def_do_part[text]
      )
      { r = make_event_create(String::fromUtf8(name), orReplace, String::fromUtf8(db), schedule, ifNotExists,
                              notPreserve, enabled, String::fromUtf8(comment), action, String::fromUtf8(text)); }
    ;

zext_zsrv_alter_event_statement returns [SqlNodeRef r]
{ EventFlag notPreserve = EventFlag::kUnset; EventFlag enabled = EventFlag::kUnset;
  std::string name; std::string newName; std::string comment; std::string text;
  smart_ptr<Node_Schedule> schedule; SqlNodeRef action; }
    : #(EVENT_ALTER
        name=identifier_text
        ( schedule=zext_zsrv_schedule_definition )?
        ( "rename" newName=identifier_text )?
        ( "completion" { notPreserve = EventFlag::kNo; } ( "not" { notPreserve = EventFlag::kYes; } )? )?
        ( "comment" c:CONST_STR { comment = c->getText(); } )?
        ( "enabled" { enabled = EventFlag::kYes; } | "disabled" { enabled = EventFlag::kNo; } )?
        ( action=zext_zsrv_event_def_do_part[text] )?
      )
      { r = make_event_alter(String::fromUtf8(name), String::fromUtf8(newName), schedule, notPreserve, enabled,
                             String::fromUtf8(comment), action, String::fromUtf8(text)); }
    ;

zext_zsrv_drop_event_statement returns [SqlNodeRef r]
{ bool ifExists = false; std::string name; }
    : #(EVENT_DROP ( "exists" { ifExists = true; } )? name=identifier_text)
      { r = make_event_drop(String::fromUtf8(name), ifExists); }
    ;

zext_zsrv_schedule_definition returns [smart_ptr<Node_Schedule> r]
{ ENodeRef at; ENodeRef interval; ENodeRef starts; ENodeRef ends; }
    : at=timestamp ( PLUS interval=interval_value )? { r = make_schedule_at(at, interval); }
    | "every" interval=interval_value ( "starts" starts=timestamp )? ( "ends" ends=timestamp )?
      { r = make_schedule_every(interval, starts, ends); }
    ;

timestamp returns [ENodeRef r]
    : ts:CONST_TIMESTAMP { r = make_enode_datetime(ts->getText().c_str()); }
    | r=current_timestamp_value_function
    ;

// The interval keeps a 16-bit count: a larger one is refused, never cut.
interval_value returns [ENodeRef r]
{ ETimeIntervalType unit = kSecond; }
    : n:UINT unit=time_keyword
      { r = make_enode_timeinterval(CheckedNumber16(n->getText(), "interval"), unit); }
    ;

// The unit words, letter case ignored; no plural, no abbreviation.
time_keyword returns [ETimeIntervalType r = kSecond]
    : i:IDENTIFIER
      { int const unit = IntervalUnitOfWord(i->getText());
        if (unit == 0) throw antlr::NoViableAltException(i);
        r = static_cast<ETimeIntervalType>(unit); }
    ;

// The action statement and, into `text`, what the user wrote of it.
zext_zsrv_event_def_do_part [std::string& text] returns [SqlNodeRef r]
    : #(e:EXPR_RANGE { text = e->getText(); } r=sql_statement { RefuseLeftover(_t); })
    ;
