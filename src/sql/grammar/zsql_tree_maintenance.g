// Tree rules of the maintenance statements (the nodes are in
// sql/admin/node_maintenance.h); DIAGNOSE is refused until the SHOW
// statements, whose result form it takes, have their base.

zext_utilities returns [SqlNodeRef r]
    : w1:"diagnose" { RefuseStatementWords(#w1); }
    | "compact" { r = SqlNodeRef(make_compact().get()); }
    | "defragment" { r = SqlNodeRef(make_defragment().get()); }
    | r=zext_repair
    | r=zext_reindex
    ;

zext_repair returns [SqlNodeRef r]
{ MaintenanceTargets targets; }
    : #("repair" ( maintenance_targets[targets] )?)
      { r = SqlNodeRef(make_repair(targets).get()); }
    ;

zext_reindex returns [SqlNodeRef r]
{ MaintenanceTargets targets; }
    : #("reindex" ( maintenance_targets[targets] )?)
      { r = SqlNodeRef(make_reindex(targets).get()); }
    ;

maintenance_targets [MaintenanceTargets& targets]
{ std::string table; std::string column; }
    : "table" { targets.kind = EMaintenanceTarget::kTables; }
      #(TABLE_NAME_LIST ( table=identifier_text { targets.tables.push_back(String::fromUtf8(table)); } )+)
    | "field" { targets.kind = EMaintenanceTarget::kFields; }
      #(TABLE_DOT_COLUMN_LIST
        ( #(TABLE_DOT_COLUMN table=identifier_text column=identifier_text)
          { targets.fields.emplace_back(String::fromUtf8(table), String::fromUtf8(column)); } )+)
    ;
