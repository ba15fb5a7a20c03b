// Tree rules of the link statements: CREATE BINARY LINK, ALTER LINK, DROP
// LINK, LINK RECORDS and UNLINK RECORDS. Names, tables and link types are
// checked by the statement nodes when the statement is prepared.

// CREATE_BINARY_LINK("replace"? ("global" | "local")? "temporary"?
// ("ram" | "system")? "order"? "exists"? link table table type type
// action? owner?). Without ON DELETE the rule is RESTRICT.
zext_create_binary_link returns [SqlNodeRef r]
{
    bool replace = false, order = false, ifNotExists = false, ram = false, system = false;
    ETmpLocation tmp = kTmpLocationNone;
    std::string name, first, second, owner;
    std::uint16_t type1 = 0, type2 = 0, action = kOnDelete_Restrict;
}
    : #(CREATE_BINARY_LINK
        ( "replace" { replace = true; } )?
        ( ( "global" { tmp = kTmpLocationGlobal; } | "local" )? "temporary"
          { if (tmp == kTmpLocationNone) tmp = kTmpLocationLocal; } )?
        ( "ram" { ram = true; } | "system" { system = true; } )?
        ( "order" { order = true; } )?
        ( "exists" { ifNotExists = true; } )?
        name=identifier_text first=identifier_text second=identifier_text
        type1=link_type type2=link_type
        ( action=referential_action )?
        ( owner=identifier_text )?
        { RefuseLeftover(_t); }
      )
      {
          r = make_create_binary_link(String::fromUtf8(name), replace, order, ifNotExists, tmp, ram, system,
                                      String::fromUtf8(first), String::fromUtf8(second), type1, type2,
                                      static_cast<EOnDeletion>(action), String::fromUtf8(owner));
      }
    ;

// ONE 1, MANY 0, a number as written (past 16 bits: 0xFFFF, which the
// statement refuses as it refuses every number but 0 and 1).
link_type returns [std::uint16_t r = 0]
    : "one" { r = 1; }
    | "many" { r = 0; }
    | u:UINT { r = LinkTypeNumber(u->getText()); }
    ;

// ALTER_LINK(link action+): each action a subtree under "rename" or "alter".
zext_alter_link_statement returns [SqlNodeRef r]
{ std::string name; AlterLinkActionsRef actions = make_alter_link_actions(); AlterLinkActionRef a; }
    : #(ALTER_LINK name=identifier_text ( a=alter_link_action { actions->AddItem(a); } )+ { RefuseLeftover(_t); })
      { r = make_alter_link(String::fromUtf8(name), actions); }
    ;

alter_link_action returns [AlterLinkActionRef r]
{ std::string name; FldReferencesRef spec = make_node_fld_references_specification(); }
    : #("rename" name=identifier_text) { r = make_rename_link(String::fromUtf8(name)); }
    | #("alter" referential_triggered_action[spec]) { r = make_alter_link_ref_action(spec); }
    ;

// DROP_LINK("exists"? link)
zext_drop_link returns [SqlNodeRef r]
{ bool ifExists = false; std::string name; }
    : #(DROP_LINK ( "exists" { ifExists = true; } )? name=identifier_text { RefuseLeftover(_t); })
      { r = make_drop_link(String::fromUtf8(name), ifExists); }
    ;

// "link"(list table "each"? list table ("using" link)? "exists"?)
zext_link_records returns [SqlNodeRef r]
{
    LinkListRef list1 = make_node_link_listofrecords(), list2 = make_node_link_listofrecords();
    std::string table1, table2, link;
    bool each = false, exists = false;
}
    : #("link" zext_link_list_of_records[list1] table1=identifier_text
        ( "each" { each = true; } )?
        zext_link_list_of_records[list2] table2=identifier_text
        ( "using" link=identifier_text )?
        ( "exists" { exists = true; } )?
        { RefuseLeftover(_t); }
      )
      {
          r = make_link_records(list1, String::fromUtf8(table1), list2, String::fromUtf8(table2), each,
                                String::fromUtf8(link), exists, get_BaseDatabase());
      }
    ;

// The second list may be left out: the records of the first are then
// unlinked from every record of the second table.
zext_unlink_records returns [SqlNodeRef r]
{
    LinkListRef list1 = make_node_link_listofrecords(), list2 = make_node_link_listofrecords();
    std::string table1, table2, link;
    bool each = false, exists = false;
}
    : #("unlink" zext_link_list_of_records[list1] table1=identifier_text
        ( "each" { each = true; } )?
        ( zext_link_list_of_records[list2] )?
        table2=identifier_text
        ( "using" link=identifier_text )?
        ( "exists" { exists = true; } )?
        { RefuseLeftover(_t); }
      )
      {
          r = make_unlink_records(list1, String::fromUtf8(table1), list2, String::fromUtf8(table2), each,
                                  String::fromUtf8(link), exists, get_BaseDatabase());
      }
    ;

// A run of record values, or one subquery.
zext_link_list_of_records [LinkListRef list]
{ smart_ptr<ExprList> values; ENodeRef v; QueryExprRef q; }
    : ( { values = make_enode_list(); } ( v=zext_link_value { values->AddItem(smart_ptr<I_ENode>(v)); } )+
        { list->AssignArray(values); }
      | q=query_expression { list->AssignSubquery(q); }
      )
    ;

// LAST is a null item: the factory says what it stands for.
zext_link_value returns [ENodeRef r]
    : u:UINT { r = make_enode_int(static_cast<long long>(CheckedNumber(u->getText(), "record"))); }
    | b:BINDING { r = make_enode_binding(LeadingNumber(b->getText())); }
    | r=column_reference
    | "last"
    ;

// COPY LINKS: "links"(source source? "to" target target?); CONVERT RDBLINK:
// "rdblink"(key pointer into), the first two TABLE_DOT_COLUMN, the last a
// column reference of one or two names.
zext_links returns [SqlNodeRef r]
    : r=zext_copy_links
    | r=zext_convert_rdb_link
    ;

zext_convert_rdb_link returns [SqlNodeRef r]
{ FieldDescRef key, pointer; std::string e, f; }
    : #("rdblink"
        key=table_dot_column
        pointer=table_dot_column
        #(COLUMN_REFERENCE e=identifier_text ( f=identifier_text )? { RefuseLeftover(_t); })
        { RefuseLeftover(_t); })
      {
          NamedColumn into = f.empty() ? NamedColumn(String(), String::fromUtf8(e))
                                       : NamedColumn(String::fromUtf8(e), String::fromUtf8(f));
          r = make_convertRDBLink(TableAndColumn(*key), TableAndColumn(*pointer), into);
      }
    ;

zext_copy_links returns [SqlNodeRef r]
{ std::string a, b, c, d; }
    : #("links" a=identifier_text ( b=identifier_text )? "to" c=identifier_text ( d=identifier_text )? { RefuseLeftover(_t); })
      {
          if (!b.empty() && !d.empty()) RefuseStatement("COPY LINKS from two links to two links");
          if (!b.empty())
              r = make_concat_links(String::fromUtf8(a), String::fromUtf8(b), String::fromUtf8(c));
          else if (!d.empty())
              r = make_split_links(String::fromUtf8(a), String::fromUtf8(c), String::fromUtf8(d));
          else
              r = make_convert_links(String::fromUtf8(a), String::fromUtf8(c));
      }
    ;
