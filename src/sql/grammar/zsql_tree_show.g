// Tree rules of the SHOW statements: the root says the listing, its
// children the names (an absent name is the empty string; an empty
// database name stands for the statement's). The listings without a node
// yet are refused by name.

zext_show_statement returns [QueryExprRef r]
{ std::string a; std::string b; }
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
    | #("types" ( . )*) { RefuseTreeForm("SHOW TYPES"); }
    | #("sequences" ( a=identifier_text )?) { r = make_show_sequences(String::fromUtf8(a)); }
    | #("zidents" ( . )*) { RefuseTreeForm("SHOW ZIDENTS"); }
    | #(EVENT_SHOW ( . )*) { RefuseTreeForm("SHOW EVENTS"); }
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
    | #("procedures" ( . )*) { RefuseTreeForm("SHOW PROCEDURES"); }
    | #(SHOW_STATUS ( . )*) { RefuseTreeForm("SHOW STATUS"); }
    | #("log" ( . )*) { RefuseTreeForm("SHOW LOG"); }
    | "logs" { RefuseTreeForm("SHOW LOGS"); }
    | "zkeywords" { r = make_show_keywords(getNumTokens(), getTokenNames()); }
    | "zerrors" { RefuseTreeForm("SHOW ZERRORS"); }
    | "channels" { RefuseTreeForm("SHOW CHANNELS"); }
    | "connections" { RefuseTreeForm("SHOW CONNECTIONS"); }
    | "users" { RefuseTreeForm("SHOW USERS"); }
    | "variables" { r = make_show_variables(); }
    | #("grants" ( . )*) { RefuseTreeForm("SHOW GRANTS"); }
    | r=zext_show_properties
    ;
