// Tree rules of the statements on whole databases (the nodes are in
// sql/admin/node_database_statements.h). CREATE and CLONE run their WITH
// SET PROPERTY clause on the database they make.

zext_database returns [SqlNodeRef r]
    : r=zext_create_database
    | r=zext_drop_database
    | r=zext_use_database
    | r=zext_backup_database
    | r=zext_clone_database
    ;

zext_create_database returns [SqlNodeRef r]
{ bool ifNotExists = false; std::string name; SqlNodeRef properties; }
    : #(DATABASE_CREATE ( "exists" { ifNotExists = true; } )? name=identifier_text
        ( properties=zext_set_property )? )
      {
          smart_ptr<Node_DatabaseCreateDef> node = make_database_create(String::fromUtf8(name), ifNotExists);
          node->put_Properties(smart_ptr<Node_SetProperty>(dynamic_cast<Node_SetProperty*>(properties.get())));
          r = SqlNodeRef(node.get());
      }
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
{ bool withData = true; SqlNodeRef properties; }
    : #("clone" ( "structure" { withData = false; } )? p:CONST_STR ( properties=zext_set_property )? )
      {
          smart_ptr<Node_Clone> node = make_clone(String::fromUtf8(p->getText()), withData);
          node->put_Properties(smart_ptr<Node_SetProperty>(dynamic_cast<Node_SetProperty*>(properties.get())));
          r = SqlNodeRef(node.get());
      }
    ;
