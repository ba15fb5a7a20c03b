// Tree rules: INSERT (and its upsert form), UPDATE, DELETE and TRUNCATE.
// Every node is made by a data-change factory; names are checked when the
// statement is prepared.

// INSERT_INTO_TABLE (name, data, [ "update" SET_CLAUSE_LIST ]).
insert_statement returns [SqlNodeRef r]
{ std::string name; InsertActionRef action; FieldListRef fields; ExprListRef values; }
    : #(INSERT_INTO_TABLE name=identifier_text action=insert_columns_and_source
        ( "update" { fields = make_enode_fields(); values = make_enode_list(); } set_clause_list[fields, values] )?
        { RefuseLeftover(_t); }
      )
      {
          if (fields) r = make_upsert(String::fromUtf8(name), action, fields, values);
          else r = make_insert(String::fromUtf8(name), action);
      }
    ;

// DEFAULT VALUES, or an optional column list with VALUES rows or a query.
insert_columns_and_source returns [InsertActionRef r]
{ FieldListRef columns; RowListRef rows; QueryExprRef q; }
    : "default" { r = make_insert_action_default(FieldListRef()); }
    | ( columns=insert_column_list )?
      ( rows=table_value_constructor { r = make_insert_action_columns_source(columns, rows); }
      | q=query_expression { r = make_insert_action_columns_source(columns, q); }
      )
    ;

insert_column_list returns [FieldListRef r]
{ r = make_enode_fields(); std::string name; }
    : #(COLUMN_NAME_LIST
        ( name=identifier_text { r->AddItem(smart_ptr<ENode_Field>(make_field(String::fromUtf8(name)).get())); } )+
        { RefuseLeftover(_t); }
      )
    ;

// One "=" (column [ "[" index "]" ], source) per assignment, appended to
// both lists in statement order.
set_clause_list [FieldListRef fields, ExprListRef values]
{ std::string name; ENodeRef index; ENodeRef v; }
    : #(SET_CLAUSE_LIST
        ( #(EQUALS_OP name=identifier_text
             ( LEFT_BRACKET index=expr[SelectListRef(), XNodeRef()] )?
             {
                 String column = String::fromUtf8(name);
                 if (index) fields->AddItem(smart_ptr<ENode_Field>(make_field(column, smart_ptr<I_ENode>(index)).get()));
                 else fields->AddItem(smart_ptr<ENode_Field>(make_field(column).get()));
                 index = nullptr;
             }
             v=update_source { values->AddItem(smart_ptr<I_ENode>(v)); }
           )
        )+
        { RefuseLeftover(_t); }
      )
    ;

// DEFAULT, NULL, VALUES (column) or VALUE (column), or an expression.
update_source returns [ENodeRef r]
{ std::string name; }
    : "default" { r = AsENode(make_enode_default()); }
    | "null" { r = make_enode_null(); }
    | "values" name=identifier_text { r = AsENode(make_data_provider_field(String::fromUtf8(name))); }
    | "value" name=identifier_text { r = AsENode(make_data_provider_field(String::fromUtf8(name))); }
    | r=expr[SelectListRef(), XNodeRef()]
    ;

update_statement_searched returns [SqlNodeRef r]
{ std::string name; FieldListRef fields = make_enode_fields(); ExprListRef values = make_enode_list(); PredRef where; }
    : #("update" name=identifier_text set_clause_list[fields, values] ( where=search_condition )?
        { RefuseLeftover(_t); }
      )
      { r = make_update(String::fromUtf8(name), fields, values, smart_ptr<I_ENode>(where)); }
    ;

delete_statement_searched returns [SqlNodeRef r]
{ std::string name; PredRef where; }
    : #("delete" name=identifier_text ( where=search_condition )? { RefuseLeftover(_t); })
      {
          if (where) r = make_delete(String::fromUtf8(name), smart_ptr<I_ENode>(where));
          else r = make_delete(String::fromUtf8(name));
      }
    ;

zext_truncate_statement returns [SqlNodeRef r]
{ std::string name; }
    : #("truncate" name=identifier_text { RefuseLeftover(_t); })
      { r = make_truncate(String::fromUtf8(name)); }
    ;
