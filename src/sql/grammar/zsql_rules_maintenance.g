// Rules of the maintenance statements but DIAGNOSE: COMPACT, DEFRAGMENT,
// REPAIR and REINDEX. The word DATABASE leaves no node; TABLE and FIELD
// stay as the markers of their lists.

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
