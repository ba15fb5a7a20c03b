// Rules of the maintenance statements: COMPACT, DEFRAGMENT, DIAGNOSE,
// REPAIR and REINDEX. The word DATABASE leaves no node; TABLE, FIELD and
// LINK stay as the markers of their lists.

zext_compact
    : "compact"^ ( "database"! )?
    ;

zext_defragment
    : "defragment"^ ( "database"! )?
    ;

zext_repair
    : "repair"^ ( "table" table_name_list | "field" table_dot_column_list | "database"! )
    ;

zext_reindex
    : "reindex"^ ( "table" table_name_list | "field" table_dot_column_list | "database"! )
    ;

// DIAGNOSE target [ [VERBOSE] level ] [ 'folder' ]: the level comes before
// the folder; then the statement must end.
zext_diagnose
    : "diagnose"^
      ( "table" table_name_list | "link" link_name_list | "field" table_dot_column_list | "database"! )
      ( verbose_mode )?
      ( path_name )?
      { RequireNext(IsStatementEnd(LA(1))); }
    ;

// The level's word alone; VERBOSE leaves no node.
verbose_mode
    : ( "verbose"! )? ( "none" | "low" | "normal" | "high" | "veryhigh" )
    ;
