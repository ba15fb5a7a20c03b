// Rules of the statements on whole databases: BACKUP, CLONE, CREATE,
// DROP and USE DATABASE. Words that tell nothing leave no node; an
// optional WITH clause is taken only when it is one (a WITH after the
// statement may begin the next one).

zext_database_backup
    : "backup"^ ( "database"! )? ( "to"! path_name )?
      ( ( "with" "diagnose" )=> "with"! "diagnose" )?
    ;

// DATA and no word build the same tree; STRUCTURE leaves its node.
zext_database_clone
    : "clone"^ "database"! ( "structure" | "data"! )? "to"! path_name
      ( ( "with" "set" )=> "with"! zext_set_property )?
    ;

zext_database_create
    : "create"! "database"! ( "if"! "not"! "exists" )? db_name
      ( ( "with" "set" )=> "with"! zext_set_property )?
      { ## = #(#[DATABASE_CREATE, "DATABASE_CREATE"], ##); }
    ;

zext_database_drop
    : "drop"! "database"! ( "if"! "exists" )? db_name
      { ## = #(#[DATABASE_DROP, "DATABASE_DROP"], ##); }
    ;

zext_database_use
    : "use"^ ( "database"! )? db_name
    ;
