// Tree rules of the view statements: CREATE VIEW and ALTER VIEW make a
// Node_ViewDef over the query, DROP VIEW a Node_ViewDrop over the names.

view_definition returns [SqlNodeRef r]
{ bool orReplace = false; bool temporary = false; bool ifNotExists = false; ColumnNamesRef columns; QueryExprRef q; }
    : #(CREATE_VIEW
        ( "replace" { orReplace = true; } )?
        ( "temporary" { temporary = true; } )?
        n:IDENTIFIER
        ( "exists" { ifNotExists = true; } )?
        ( columns=column_name_list )?
        q=query_expression
        { RefuseLeftover(_t); }
      )
      { r = make_view_definition(String::fromUtf8(n->getText()), columns, q, orReplace, temporary, ifNotExists); }
    ;

alter_view_statement returns [SqlNodeRef r]
{ ColumnNamesRef columns; QueryExprRef q; }
    : #(ALTER_VIEW n:IDENTIFIER ( columns=column_name_list )? q=query_expression { RefuseLeftover(_t); })
      { r = make_alter_view(String::fromUtf8(n->getText()), columns, q); }
    ;

drop_view_statement returns [SqlNodeRef r]
{ bool ifExists = false; EDropBehavior behavior = kDropCascade; ViewNamesRef names; }
    : #(DROP_VIEW
        ( "exists" { ifExists = true; } )?
        names=view_name_list
        ( behavior=drop_behavior )?
        { RefuseLeftover(_t); }
      )
      { r = make_view_drop(names, behavior, ifExists); }
    ;
