// Tree rules: lists of names, each in written order, duplicates kept. A
// list wants one name at least; a child after its names is refused rather
// than dropped. Names are not checked here: the statement that takes the
// list resolves them when it is prepared.

// COLUMN_NAME_LIST(name ...)
column_name_list returns [ColumnNamesRef r]
{ r = make_columnname_list(); }
    : #(COLUMN_NAME_LIST ( n:IDENTIFIER { r->Add(String::fromUtf8(n->getText())); } )+ { RefuseLeftover(_t); })
    ;

// COLUMN_NAME_LIST(name ...) as unresolved field references, appended to
// the caller's list: a caller may gather several lists into one.
column_field_list [FieldListRef fields]
{ std::string name; }
    : #(COLUMN_NAME_LIST
        ( name=identifier_text { fields->AddItem(smart_ptr<ENode_Field>(make_field(String::fromUtf8(name)).get())); } )+
        { RefuseLeftover(_t); }
      )
    ;

// TABLE_NAME_LIST(name ...)
table_name_list returns [TableNamesRef r]
{ r = make_tablename_list(); std::string name; }
    : #(TABLE_NAME_LIST ( name=identifier_text { r->Add(String::fromUtf8(name)); } )+ { RefuseLeftover(_t); })
    ;

// LINK_NAME_LIST(name ...)
link_name_list returns [LinkNamesRef r]
{ r = make_link_name_list(); std::string name; }
    : #(LINK_NAME_LIST ( name=identifier_text { r->Add(String::fromUtf8(name)); } )+ { RefuseLeftover(_t); })
    ;

// VIEW_NAME_LIST(name ...)
view_name_list returns [ViewNamesRef r]
{ r = make_viewname_list(); std::string name; }
    : #(VIEW_NAME_LIST ( name=identifier_text { r->Add(String::fromUtf8(name)); } )+ { RefuseLeftover(_t); })
    ;

// TABLE_DOT_COLUMN(table, column): the field by both names.
table_dot_column returns [FieldDescRef r]
{ std::string table, column; }
    : #(TABLE_DOT_COLUMN table=identifier_text column=identifier_text { RefuseLeftover(_t); })
      { r = make_field(String::fromUtf8(table), String::fromUtf8(column)); }
    ;

// TABLE_DOT_COLUMN_LIST(TABLE_DOT_COLUMN ...) as a new field list.
table_dot_column_list returns [FieldListRef r]
{ r = make_enode_fields(); FieldDescRef f; }
    : #(TABLE_DOT_COLUMN_LIST
        ( f=table_dot_column { r->AddItem(smart_ptr<ENode_Field>(f.get())); } )+
        { RefuseLeftover(_t); }
      )
    ;
