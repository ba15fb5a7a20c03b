// Tree rules: lists of names, each in written order, duplicates kept.

// COLUMN_NAME_LIST(name ...)
column_name_list returns [ColumnNamesRef r]
{ r = make_columnname_list(); }
    : #(COLUMN_NAME_LIST ( n:IDENTIFIER { r->Add(String::fromUtf8(n->getText())); } )+ { RefuseLeftover(_t); })
    ;
