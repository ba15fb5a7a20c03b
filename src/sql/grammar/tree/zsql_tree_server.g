// Tree rules of the statements that administer the host server (the nodes
// are in sql/admin/node_server_admin.h) and the server dispatch. REGISTER
// and UNREGISTER DATABASE are flat runs: the keyword, the name and the
// optional path are siblings. Names go to the factories in the case they
// stand in; the nodes lower-case them when they run.

zext_zserver returns [SqlNodeRef r]
    : r=zext_zsrv_admin
    | r=zext_zsrv_events
    ;

zext_zsrv_admin returns [SqlNodeRef r]
    : r=zext_zsrv_register_db
    | r=zext_zsrv_unregister_db
    | r=zext_zsrv_register_project
    | r=zext_zsrv_unregister_project
    | r=zext_zsrv_drop_connections
    | r=zext_zsrv_drop_log
    ;

zext_zsrv_register_db returns [SqlNodeRef r]
{ std::string name; std::string path; }
    : "register" name=identifier_text ( p:CONST_STR { path = p->getText(); } )?
      { r = SqlNodeRef(make_zsrv_register_db(String::fromUtf8(name), String::fromUtf8(path)).get()); }
    ;

zext_zsrv_unregister_db returns [SqlNodeRef r]
{ std::string name; }
    : "unregister" name=identifier_text
      { r = SqlNodeRef(make_zsrv_unregister_db(String::fromUtf8(name)).get()); }
    ;

zext_zsrv_register_project returns [SqlNodeRef r]
{ std::string name; std::string path; }
    : #(REGISTER_PROJECT name=identifier_text ( p:CONST_STR { path = p->getText(); } )?)
      { r = SqlNodeRef(make_zsrv_register_project(String::fromUtf8(name), String::fromUtf8(path)).get()); }
    ;

zext_zsrv_unregister_project returns [SqlNodeRef r]
{ std::string name; }
    : #(UNREGISTER_PROJECT name=identifier_text)
      { r = SqlNodeRef(make_zsrv_unregister_project(String::fromUtf8(name)).get()); }
    ;

zext_zsrv_drop_connections returns [SqlNodeRef r]
{ std::string name; }
    : #(DROP_CONNECTIONS name=identifier_text)
      { r = SqlNodeRef(make_drop_connections_db(String::fromUtf8(name)).get()); }
    ;

zext_zsrv_drop_log returns [SqlNodeRef r]
    : #(DROP_LOG
        ( s:CONST_STR { r = SqlNodeRef(make_drop_log(String::fromUtf8(s->getText())).get()); }
        | "all" { r = SqlNodeRef(make_drop_log().get()); }
        )
      )
    ;
