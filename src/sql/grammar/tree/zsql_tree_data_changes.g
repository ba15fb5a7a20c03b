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

// DEFAULT VALUES (a null column list), or the rest of the data part.
insert_columns_and_source returns [InsertActionRef r]
    : "default" { r = make_insert_action_default(FieldListRef()); }
    | r=from_subquery_or_constructor
    ;

// An optional column list and OVERRIDING clause, then VALUES rows or a
// query; without a column list the factory gets an empty one.
from_subquery_or_constructor returns [InsertActionRef r]
{ FieldListRef columns = make_enode_fields(); RowListRef rows; QueryExprRef q; }
    : ( column_field_list[columns] )?
      ( override_clause )?
      ( rows=table_value_constructor { r = make_insert_action_columns_source(columns, rows); }
      | q=query_expression { r = make_insert_action_columns_source(columns, q); }
      )
    ;

// OVERRIDING USER VALUE or OVERRIDING SYSTEM VALUE: an identity column
// takes the RecID whatever the statement gives, so either makes the
// statement it qualifies.
override_clause
    : "user"
    | "system"
    ;

// One "=" (target, source) per assignment, appended to both lists in
// statement order, the target before its source is built.
set_clause_list [FieldListRef fields, ExprListRef values]
{ FieldRef target; ENodeRef v; }
    : #(SET_CLAUSE_LIST
        ( #(EQUALS_OP target=update_target { fields->AddItem(target); }
             v=update_source { values->AddItem(smart_ptr<I_ENode>(v)); }
           )
        )+
        { RefuseLeftover(_t); }
      )
    ;

// The column assigned: its name, or name "[" index for one element of an
// array column.
update_target returns [FieldRef r]
{ std::string name; ENodeRef index; }
    : name=identifier_text
      ( LEFT_BRACKET index=expr[SelectListRef(), XNodeRef()] )?
      {
          String column = String::fromUtf8(name);
          if (index) r = FieldRef(make_field(column, smart_ptr<I_ENode>(index)).get());
          else r = FieldRef(make_field(column).get());
      }
    ;

// DEFAULT, NULL, VALUES (column) or VALUE (column), an expression or a
// condition.
update_source returns [ENodeRef r]
{ std::string name; PredRef p; }
    : "default" { r = AsENode(make_enode_default()); }
    | "null" { r = make_enode_null(); }
    | "values" name=identifier_text { r = AsENode(make_data_provider_field(String::fromUtf8(name))); }
    | "value" name=identifier_text { r = AsENode(make_data_provider_field(String::fromUtf8(name))); }
    | r=expr[SelectListRef(), XNodeRef()]
    | p=boolean_value_expression { r = AsENode(smart_ptr<I_ENode>(p)); }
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

// MERGE: no root of its own; a run of siblings from "merge" to the last
// WHEN clause. The join specification is the one of FROM's joins; without
// one the two tables meet over the link between them.
merge_statement returns [SqlNodeRef r]
{
    std::string target, targetAlias, source, sourceAlias;
    JoinSpecRef spec;
    MergeActionListRef actions = make_merge_action_list();
    MergeActionRef a;
}
    : "merge" target=identifier_text ( targetAlias=identifier_text )?
      "using" source=identifier_text ( sourceAlias=identifier_text )?
      ( spec=join_specification )?
      ( a=merge_when_clause { actions->AddItem(a); } )+
      {
          r = make_node_merge(String::fromUtf8(target), String::fromUtf8(targetAlias), String::fromUtf8(source),
                              String::fromUtf8(sourceAlias), spec, actions);
      }
    ;

merge_when_clause returns [MergeActionRef r]
    : "matched" r=merge_matched[kMergeMatched]
    | "not" ( r=merge_not_matched | "source" r=merge_matched[kMergeNotMatchedBySource] )
    ;

merge_matched [EMergeActionType kind] returns [MergeActionRef r]
{ FieldListRef fields = make_enode_fields(); ExprListRef values = make_enode_list(); }
    : "delete" { r = make_delete_merge_action(kind); }
    | "update" set_clause_list[fields, values] { r = make_update_merge_action(kind, fields, values); }
    ;

// INSERT [(columns)] VALUES (elements) | DEFAULT VALUES; a row of one
// DEFAULT is the DEFAULT VALUES form. The elements are those of a row of
// INSERT ... VALUES.
merge_not_matched returns [MergeActionRef r]
{ FieldListRef columns = make_enode_fields(); ExprListRef row = make_enode_list(); ENodeRef e; }
    : "insert" ( column_field_list[columns] )?
      ( e=row_list_element { row->AddItem(smart_ptr<I_ENode>(e)); } )+
      {
          bool defaults = row->get_Count() == 1 && dynamic_cast<ENode_Default*>(row->get_ItemAt(1).get());
          if (defaults) r = make_insert_merge_action(kMergeNotMatchedByTarget, make_insert_action_default(columns));
          else r = make_insert_merge_action(kMergeNotMatchedByTarget, make_insert_action_values_list(columns, row));
      }
    ;

// The elements of SET PROPERTY's values, one at least; any other node
// ends the list.
values_list returns [ExprListRef r]
{ r = make_enode_list(); ENodeRef e; std::string name; }
    : ( ( e=signed_numeric_literal
        | b:BINDING { e = make_enode_binding(LeadingNumber(b->getText())); }
        | "null" { e = make_enode_null(); }
        | "default" { e = AsENode(make_enode_default()); }
        | s:CONST_STR { e = make_enode_str(s->getText().c_str()); }
        | name=identifier_text { e = AsENode(smart_ptr<I_ENode>(make_field(String::fromUtf8(name)).get())); }
        )
        { r->AddItem(smart_ptr<I_ENode>(e)); }
      )+
    ;
