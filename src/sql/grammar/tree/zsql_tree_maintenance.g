// Tree rules of the maintenance statements (the nodes are in
// sql/admin/node_maintenance.h and, for DIAGNOSE, whose result is a
// listing's, sql/admin/node_diagnose.h).

zext_utilities returns [SqlNodeRef r]
    : r=zext_diagnose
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
{ TableNamesRef tables; FieldListRef fields; }
    : "table" tables=table_name_list
      {
          targets.kind = EMaintenanceTarget::kTables;
          targets.tables = NamesOf(*tables);
      }
    | "field" fields=table_dot_column_list
      {
          targets.kind = EMaintenanceTarget::kFields;
          targets.fields = TableColumnsOf(*fields);
      }
    ;

// No marker: the database. The level, then the folder.
zext_diagnose returns [SqlNodeRef r]
{
    int kind = 0;
    std::vector<String> names;
    std::vector<std::pair<String, String>> fields;
    EVerboseLevel level = kVerbose_None;
    std::string folder;
    TableNamesRef tables;
    LinkNamesRef links;
    FieldListRef columns;
}
    : #("diagnose"
        ( "table" tables=table_name_list { kind = 1; names = NamesOf(*tables); }
        | "field" columns=table_dot_column_list { kind = 2; fields = TableColumnsOf(*columns); }
        | "link" links=link_name_list { kind = 3; names = NamesOf(*links); }
        )?
        ( level=verbose_mode )?
        ( p:CONST_STR { folder = p->getText(); } )?
      )
      {
          String const where = String::fromUtf8(folder);
          switch (kind) {
              case 1: r = SqlNodeRef(make_diagnose(names, level, where).get()); break;
              case 2: r = SqlNodeRef(make_diagnose(fields, level, where).get()); break;
              case 3: r = SqlNodeRef(make_diagnose_links(names, level, where).get()); break;
              default: r = SqlNodeRef(make_diagnose(level, where).get()); break;
          }
      }
    ;

verbose_mode returns [EVerboseLevel level]
    : "none" { level = kVerbose_None; }
    | "low" { level = kVerbose_Low; }
    | "normal" { level = kVerbose_Normal; }
    | "high" { level = kVerbose_High; }
    | "veryhigh" { level = kVerbose_VeryHigh; }
    ;
