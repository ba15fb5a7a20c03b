// Tree rules: ALTER TABLE, one Node_AlterTable with its actions in the
// order written. A column an action names becomes an unresolved field
// reference the action finds in the table; ADD of columns collects the
// constraints of their own clauses beside them, as CREATE TABLE does.
// Other ALTER statements whose rules are not written yet still reach here
// as flat runs of words ("alter" "type" t): named by their words and
// refused.

alter_table_statement returns [SqlNodeRef r]
{ smart_ptr<AlterActionArray> actions = make_alter_action_list(); smart_ptr<Node_AlterAction> a; }
    : #(w:"alter"
        ( n:IDENTIFIER ( a=alter_table_action { actions->AddItem(a); } )+ { RefuseLeftover(_t); } )?
      )
      {
          if (!n) RefuseStatementWords(#w);
          r = make_alter_table(String::fromUtf8(n->getText()), actions);
      }
    ;

alter_table_action returns [smart_ptr<Node_AlterAction> r]
{
    FieldDefArrayRef fields = NewFieldDefArray(); ConstraintArrayRef constraints = NewConstraintArray();
    FieldDefRef f; bool ifExists = false; EDropBehavior behavior = kDropCascade;
}
    : #("alter" c:IDENTIFIER r=alter_column_action[make_field(String::fromUtf8(c->getText()))] { RefuseLeftover(_t); })
    | #("change" o:IDENTIFIER f=column_definition[constraints] { RefuseLeftover(_t); })
      { r = make_alter_change(String::fromUtf8(o->getText()), f, constraints); }
    | #("modify" f=column_definition[constraints] { RefuseLeftover(_t); })
      { r = make_alter_modify(f, constraints); }
    | #("rename" t:IDENTIFIER { RefuseLeftover(_t); })
      { r = make_alter_rename(String::fromUtf8(t->getText())); }
    | #("add"
        ( ( f=column_definition[constraints] { fields->AddItem(f); } )+
          { r = make_alter_addcolumns(fields, constraints); }
        | ( table_constraint_definition[constraints] )+
          { r = make_alter_addconstraint(constraints); }
        )
        { RefuseLeftover(_t); }
      )
    | #("drop"
        ( ( "exists" { ifExists = true; } )? d:IDENTIFIER ( behavior=drop_behavior )?
          { r = make_alter_dropcolumn(make_field(String::fromUtf8(d->getText())), behavior, ifExists); }
        | "constraint" ( "exists" { ifExists = true; } )? k:IDENTIFIER
          { r = make_alter_dropconstraint(String::fromUtf8(k->getText()), ifExists); }
        | "index" i:IDENTIFIER
          { r = make_alter_dropindex(String::fromUtf8(i->getText())); }
        | "primary"
          { r = make_alter_dropprimary(); }
        )
        { RefuseLeftover(_t); }
      )
    ;

// The nodes after the column's name: RENAME with the new name, DROP
// DEFAULT, or SET with the default tree.
alter_column_action [smart_ptr<ENode_Field_Desc> column] returns [smart_ptr<Node_AlterAction> r]
{ ENodeRef value; }
    : "rename" n:IDENTIFIER { r = make_alter_column_rename(column, String::fromUtf8(n->getText())); }
    | "drop" { r = make_alter_dropdefault(column); }
    | #("set" value=default_clause { RefuseLeftover(_t); }) { r = make_alter_setdefault(column, value); }
    ;
