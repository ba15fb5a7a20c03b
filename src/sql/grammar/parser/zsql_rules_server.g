// Rules of the statements that administer the host server: REGISTER and
// UNREGISTER DATABASE (flat: the keyword's node, then the name and the
// path), REGISTER and UNREGISTER PROJECT, DROP CONNECTIONS and DROP LOG
// (each under its own root). A log is named by a string, never by an
// identifier; an optional path is taken only when the statement does not
// end there.

zext_zsrv_admin
    : zext_zsrv_register_db
    | zext_zsrv_unregister_db
    | zext_zsrv_register_project
    | zext_zsrv_unregister_project
    | zext_zsrv_drop_connections
    | zext_zsrv_drop_log
    ;

zext_zsrv_register_db
    : "register" "database"! db_name
      ( path_name | { RequireNext(IsStatementEnd(LA(1))); } )
    ;

zext_zsrv_unregister_db
    : "unregister" "database"! db_name
    ;

zext_zsrv_register_project
    : "register"! "project"! project_name
      ( path_name | { RequireNext(IsStatementEnd(LA(1))); } )
      { ## = #(#[REGISTER_PROJECT, "REGISTER_PROJECT"], ##); }
    ;

zext_zsrv_unregister_project
    : "unregister"! "project"! project_name
      { ## = #(#[UNREGISTER_PROJECT, "UNREGISTER_PROJECT"], ##); }
    ;

zext_zsrv_drop_connections
    : "drop"! "connections"! ( "for"! | "of"! ) "database"! db_name
      { ## = #(#[DROP_CONNECTIONS, "DROP_CONNECTIONS"], ##); }
    ;

zext_zsrv_drop_log
    : "drop"! "log"! ( log_name | "all" )
      { ## = #(#[DROP_LOG, "DROP_LOG"], ##); }
    ;
