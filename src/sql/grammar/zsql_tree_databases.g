// Tree rules of the statements on whole databases (the nodes are in
// sql/admin/node_database_statements.h). The WITH SET PROPERTY clause of
// CREATE and CLONE is refused until SET PROPERTY has its node.

zext_database returns [SqlNodeRef r]
    : r=zext_create_database
    | r=zext_drop_database
    | r=zext_use_database
    | r=zext_backup_database
    | r=zext_clone_database
    ;

zext_create_database returns [SqlNodeRef r]
{ bool ifNotExists = false; std::string name; }
    : #(DATABASE_CREATE ( "exists" { ifNotExists = true; } )? name=identifier_text
        ( SET_PROPERTY { RefuseTreeForm("CREATE DATABASE WITH SET PROPERTY"); } )? )
      { r = SqlNodeRef(make_database_create(String::fromUtf8(name), ifNotExists).get()); }
    ;

zext_drop_database returns [SqlNodeRef r]
{ bool ifExists = false; std::string name; }
    : #(DATABASE_DROP ( "exists" { ifExists = true; } )? name=identifier_text)
      { r = SqlNodeRef(make_database_drop(String::fromUtf8(name), ifExists).get()); }
    ;

zext_use_database returns [SqlNodeRef r]
{ std::string name; }
    : #("use" name=identifier_text)
      { r = SqlNodeRef(make_use_database(String::fromUtf8(name)).get()); }
    ;

// An empty path: no TO clause.
zext_backup_database returns [SqlNodeRef r]
{ std::string path; bool withDiagnose = false; }
    : #("backup" ( p:CONST_STR { path = p->getText(); } )? ( "diagnose" { withDiagnose = true; } )?)
      { r = SqlNodeRef(make_backupDB(String::fromUtf8(path), withDiagnose).get()); }
    ;

zext_clone_database returns [SqlNodeRef r]
{ bool withData = true; }
    : #("clone" ( "structure" { withData = false; } )? p:CONST_STR
        ( SET_PROPERTY { RefuseTreeForm("CLONE DATABASE WITH SET PROPERTY"); } )? )
      { r = SqlNodeRef(make_clone(String::fromUtf8(p->getText()), withData).get()); }
    ;
