// Tree rules of the SHOW statements: the root says the listing, its
// children the names (an absent name is the empty string; an empty
// database name stands for the statement's). The listings without a node
// yet are refused by name.

zext_show_statement returns [QueryExprRef r]
{ std::string a; std::string b; smart_ptr<ENode_Const> user; bool all = false; std::uint32_t kind = 1; std::uint64_t offset = 0; bool fromEnd = true; FieldDescRef field; }
    : #("tables" ( a=identifier_text )?) { r = make_show_tables(String::fromUtf8(a)); }
    | #(SHOW_COLUMNS a=identifier_text ( b=identifier_text )?)
      { r = make_show_columns(String::fromUtf8(a), String::fromUtf8(b)); }
    | "databases" { r = make_show_databases(); }
    | "projects" { r = make_show_projects(); }
    | #("checks" a=identifier_text ( b=identifier_text )?)
      { r = make_show_checks(String::fromUtf8(a), String::fromUtf8(b)); }
    | #("constraints" a=identifier_text ( b=identifier_text )?)
      { r = make_show_constraints(String::fromUtf8(a), String::fromUtf8(b)); }
    | #("indexes" a=identifier_text ( b=identifier_text )?)
      { r = make_show_indexes(String::fromUtf8(a), String::fromUtf8(b)); }
    | #("types" ( a=identifier_text )?) { r = make_show_types(String::fromUtf8(a)); }
    | #("sequences" ( a=identifier_text )?) { r = make_show_sequences(String::fromUtf8(a)); }
    | #("zidents" ( a=identifier_text )?) { r = make_show_idents(String::fromUtf8(a)); }
    | #(EVENT_SHOW ( a=identifier_text )?)
      { r = a.empty() ? make_events_show_all() : make_events_show(String::fromUtf8(a)); }
    // One name is the database; two are the owner, then its database.
    | #(SHOW_LINKS ( a=identifier_text ( b=identifier_text )? )?)
      { r = b.empty() ? make_show_links(String(), String::fromUtf8(a))
                      : make_show_links(String::fromUtf8(a), String::fromUtf8(b)); }
    | #("keyvalues" ( a=identifier_text ( b=identifier_text )? )?)
      { r = b.empty() ? make_show_keyvalues(String(), String::fromUtf8(a))
                      : make_show_keyvalues(String::fromUtf8(a), String::fromUtf8(b)); }
    | #("triggers" ( a=identifier_text ( b=identifier_text )? )?)
      { r = b.empty() ? make_show_triggers(String(), String::fromUtf8(a))
                      : make_show_triggers(String::fromUtf8(a), String::fromUtf8(b)); }
    | #("procedures" ( "all" { all = true; } )? ( a=identifier_text )?)
      { r = make_show_procedures(String::fromUtf8(a), all); }
    // The object kinds: 0 database, 1 the engine, 2 field, 3 link, 4 index,
    // 5 server, 6 table.
    | #(SHOW_STATUS
        ( "table" t:IDENTIFIER { kind = 6; a = t->getText(); }
        | "link" l:IDENTIFIER { kind = 3; a = l->getText(); }
        | "index" x:IDENTIFIER { kind = 4; a = x->getText(); }
        | "database" { kind = 0; } ( d:IDENTIFIER { a = d->getText(); } )?
        | "server" { kind = 5; }
        | ( "column" | "field" ) { kind = 2; } field=table_dot_column
        )?
      )
      { r = field ? make_show_status_field(2, field->get_TableName(), field->get_FieldName())
                  : make_show_status(kind, String::fromUtf8(a)); }
    | #("log" n:UINT ( o:UINT { offset = std::strtoull(o->getText().c_str(), nullptr, 10); } )?
        ( "start" { fromEnd = false; } )? ( p:CONST_STR { a = p->getText(); } )?)
      { r = make_show_log(String::fromUtf8(a), ChunkSizeOf(n->getText()), offset, fromEnd); }
    | "logs" { r = make_show_logs(); }
    | "zkeywords" { r = make_show_keywords(getNumTokens(), getTokenNames()); }
    | "zerrors" { r = make_show_zerrors(); }
    | "channels" { r = make_show_channels(); }
    | "connections" { r = make_show_connections(); }
    | "users" { r = make_show_users(); }
    | "variables" { r = make_show_variables(); }
    | #("grants" ( user=grantor )?) { r = make_show_grants(user); }
    | r=zext_show_properties
    ;

// The user of SHOW GRANTS: a text (as written) or the current user.
grantor returns [smart_ptr<ENode_Const> r]
    : "current_user" { r = make_enode_current_user(); }
    | c:CONST_STR { r = smart_ptr<ENode_Const>(dynamic_cast<ENode_Const*>(make_enode_str(c->getText().c_str()).get())); }
    ;
