// Tree rules: CREATE TABLE (its columns, column and table constraints and
// REFERENCES clauses), DROP TABLE, CREATE INDEX and DROP INDEX. A column
// constraint either sets a setting of its column's definition (NOT NULL,
// DEFAULT, METHOD, the flags) or adds a constraint on that one column to
// the statement's constraints, in written order beside the table's own.
// Every rule reads its whole tree: a node it does not know is refused.

table_definition returns [SqlNodeRef r]
{
    bool orReplace = false; ETmpLocation location = kTmpLocationNone; bool ram = false; bool system = false;
    bool ifNotExists = false; FieldDefArrayRef fields = NewFieldDefArray();
    ConstraintArrayRef constraints = NewConstraintArray();
    Node_TabledDef::EOnCommit onCommit = Node_TabledDef::kOnCommitNone; SqlNodeRef query;
}
    : #(CREATE_TABLE
        ( "replace" { orReplace = true; } )?
        ( "global" "temporary" { location = kTmpLocationGlobal; }
        | "local" "temporary" { location = kTmpLocationLocal; }
        | "temporary" { location = kTmpLocationLocal; }
        )?
        ( "system" { system = true; } | "ram" { ram = true; } )?
        ( "exists" { ifNotExists = true; } )?
        n:IDENTIFIER
        ( query=direct_select_statement_multiple_rows
          { r = make_table_def_fromselect(String::fromUtf8(n->getText()), orReplace, location, ram, ifNotExists, query); }
        | table_element_list[fields, constraints]
          ( "delete" { onCommit = Node_TabledDef::kOnCommitDelete; }
          | "preserve" { onCommit = Node_TabledDef::kOnCommitPreserve; }
          )?
          {
              r = make_table_def(String::fromUtf8(n->getText()), orReplace, location, ram, system, fields,
                                 constraints, onCommit, ifNotExists);
          }
        )
        { RefuseLeftover(_t); }
      )
    ;

table_element_list [FieldDefArrayRef fields, ConstraintArrayRef constraints]
    : #(TBL_ELEM_LIST ( table_element[fields, constraints] )+ { RefuseLeftover(_t); })
    ;

// Columns keep their written order, and so do the constraints, each
// column's at the place of its column.
table_element [FieldDefArrayRef fields, ConstraintArrayRef constraints]
{ FieldDefRef f; }
    : f=column_definition[constraints] { fields->AddItem(f); }
    | table_constraint_definition[constraints]
    ;

// A MULTISET after the type has no field kind: refused, not dropped.
column_definition [ConstraintArrayRef constraints] returns [FieldDefRef r]
{ r = make_node_fielddef(); TypeDefRef type; }
    : #(COLUMN_DEF n:IDENTIFIER { r->mName = String::fromUtf8(n->getText()); }
        type=data_type { r->mType = type; }
        ( "multiset" { RefuseTreeForm(std::string("MULTISET")); } )?
        ( column_constraint_definition[r, constraints] )?
        { RefuseLeftover(_t); }
      )
    ;

column_constraint_definition [FieldDefRef field, ConstraintArrayRef constraints]
    : #(COLUMN_CONSTRAINT_LIST ( column_constraint[field, constraints] )+ { RefuseLeftover(_t); })
    ;

// NULL after NOT NULL changes nothing; UNIQUE or INDEXED written again is
// one constraint; a later DEFAULT or METHOD replaces
// an earlier one; a name given to a setting is dropped.
column_constraint [FieldDefRef field, ConstraintArrayRef constraints]
{ String name; ENodeRef value; FldReferencesRef target; ConstraintRef check; }
    : #(COLUMN_CONSTRAINT
        ( name=constraint_name_definition )?
        ( "null"
        | "not" { field->mNotNull = true; }
        | value=default_clause { field->mDefault = value; }
        | "method" m:STRING_LITERAL { field->mMethod = String::fromUtf8(m->getText()); }
        | "temporary" { field->mTemporary = true; }
        | "words" { field->mWords = true; }
        | "hash" { field->mHashed = true; }
        | "compressed" { field->mCompressed = true; }
        | ( "autoincrement" | "auto_increment" | "identity" ) { field->mAutoincrement = true; }
        | "unique"
          { AddColumnKeyConstraint(*constraints, make_tbl_constraint_unique(name, kIndexTypeNone, OneColumn(*field), kConstraintLevel_Field), *field); }
        | "primary"
          { constraints->AddItem(make_tbl_constraint_primary(name, kIndexTypeNone, OneColumn(*field), kConstraintLevel_Table)); }
        | "indexed"
          { AddColumnKeyConstraint(*constraints, make_tbl_constraint_index(name, kIndexTypeNone, OneColumn(*field), kConstraintLevel_Field), *field); }
        | target=references_specification
          { constraints->AddItem(ColumnReference(name, *field, target)); }
        | check=check_constraint_definition[name] { constraints->AddItem(check); }
        | "on" ol:UINT oc:UINT { field->mOnUpdateAt = PlaceText(ol->getText(), oc->getText()); }
        | "collate" collation:IDENTIFIER cl:UINT cc:UINT
          {
              field->mCollation = String::fromUtf8(collation->getText());
              field->mCollationAt = PlaceText(cl->getText(), cc->getText());
          }
        )?
        { RefuseLeftover(_t); }
      )
    ;

constraint_name_definition returns [String s]
    : #("constraint" n:IDENTIFIER { s = String::fromUtf8(n->getText()); })
    ;

default_clause returns [ENodeRef r]
    : #("default" r=default_option { RefuseLeftover(_t); })
    ;

// TRUE, FALSE and UNKNOWN are the integers 1, 0 and 2; METHOD's text is
// evaluated for each new record.
default_option returns [ENodeRef r]
    : r=literal
    | r=array_value_constructor_by_enumeration
    | r=implicitly_typed_value_specification
    | "user" { r = make_enode_user(); }
    | "current_user" { r = make_enode_current_user(); }
    | "session_user" { r = make_enode_session_user(); }
    | "system_user" { r = make_enode_system_user(); }
    | "true" { r = make_enode_int(1); }
    | "false" { r = make_enode_int(0); }
    | "unknown" { r = make_enode_int(2); }
    | "method" m:STRING_LITERAL { r = make_enode_method_str(String::fromUtf8(m->getText())); }
    ;

table_constraint_definition [ConstraintArrayRef constraints]
    : table_constraint[constraints]
    ;

table_constraint [ConstraintArrayRef constraints]
{ String name; ConstraintRef check; }
    : #(TBL_CONSTRAINT_DEF
        ( name=constraint_name_definition )?
        ( index_constraint_definition[name, constraints]
        | unique_constraint_definition[name, constraints]
        | referential_constraint_definition[name, constraints]
        | check=check_constraint_definition[name] { constraints->AddItem(check); }
        )
        { RefuseLeftover(_t); }
      )
    ;

// The index's own name replaces the CONSTRAINT name of UNIQUE, but over one
// column when both are given (make_tbl_constraint_unique_named).
unique_constraint_definition [String name, ConstraintArrayRef constraints]
{ EIndexType type = kIndexTypeNone; IndexColumnsRef columns; String indexName; }
    : #("primary" ( type=index_method )? columns=index_column_list { RefuseLeftover(_t); })
      { constraints->AddItem(make_tbl_constraint_primary(name, type, columns, kConstraintLevel_Table)); }
    | #("unique" ( i:IDENTIFIER { indexName = String::fromUtf8(i->getText()); } )? ( type=index_method )?
        columns=index_column_list { RefuseLeftover(_t); })
      { constraints->AddItem(make_tbl_constraint_unique_named(name, indexName, type, columns, kConstraintLevel_Field)); }
    ;

index_constraint_definition [String name, ConstraintArrayRef constraints]
{ EIndexType type = kIndexTypeNone; IndexColumnsRef columns; }
    : #(INDEX_CONSTRAINT_DEF ( i:IDENTIFIER { name = String::fromUtf8(i->getText()); } )? ( type=index_method )?
        columns=index_column_list { RefuseLeftover(_t); })
      { constraints->AddItem(make_tbl_constraint_index(name, type, columns, kConstraintLevel_Field)); }
    ;

index_method returns [EIndexType r = kIndexTypeNone]
    : "default" { r = kIndexTypeDefault; }
    | "hash" { r = kIndexTypeHash; }
    ;

// Names, each with an optional length after it (0 when none).
index_column_list returns [IndexColumnsRef r]
{ r = make_indexcolumn_list(); }
    : #(COLUMNS_LENS_LIST
        ( n:IDENTIFIER { std::uint32_t length = 0; }
          ( u:UINT { length = CheckedNumber(u->getText(), "Index length"); } )?
          { r->AddPair(String::fromUtf8(n->getText()), length); }
        )+
        { RefuseLeftover(_t); }
      )
    ;

check_constraint_definition [String name] returns [ConstraintRef r]
{ PredRef condition; }
    : #("check" condition=search_condition t:CHECK_TEXT
        { r = make_tbl_constraint_check(name, condition, String::fromUtf8(t->getText()), kConstraintLevel_Field); }
        { RefuseLeftover(_t); }
      )
    ;

// ---- REFERENCES

// Without actions both rules stay RESTRICT and are marked unwritten.
references_specification returns [FldReferencesRef r]
{ r = make_node_fld_references_specification(); ColumnNamesRef columns; }
    : #("references" n:IDENTIFIER { r->mTable = String::fromUtf8(n->getText()); }
        ( columns=column_name_list { r->mColumns = columns; } )?
        ( "full" | "partial" { r->mMatchFull = false; } )?
        referential_triggered_action[r]
        { RefuseLeftover(_t); }
      )
    ;

// Either order; a later action of one kind replaces the earlier.
referential_triggered_action [FldReferencesRef spec]
{ std::uint16_t code = 0; }
    : ( "delete" code=referential_action { spec->mOnDeleteGiven = true; spec->mOnDelete = static_cast<EOnDeletion>(code); }
      | "update" code=referential_action { spec->mOnUpdateGiven = true; spec->mOnUpdate = static_cast<EOnUpdate>(code); }
      )*
    ;

// SET NULL and NO CASCADE 1, CASCADE 2, RESTRICT and NO ACTION 3, SET
// DEFAULT 4.
referential_action returns [std::uint16_t r = 0]
    : ( "null" | "no" ) { r = kOnDelete_SetNull; }
    | "cascade" { r = kOnDelete_Cascade; }
    | ( "restrict" | "action" ) { r = kOnDelete_Restrict; }
    | "default" { r = kOnDelete_SetDefault; }
    ;

referential_constraint_definition [String name, ConstraintArrayRef constraints]
{ TblReferencesRef spec = make_node_tbl_references_specification(); ColumnNamesRef columns; FldReferencesRef target; }
    : #("foreign" columns=column_name_list target=references_specification { RefuseLeftover(_t); })
      {
          spec->mColumns = columns;
          spec->mTarget = target;
          constraints->AddItem(make_tbl_constraint_reference(name, spec, kConstraintLevel_Field));
      }
    ;

// ---- DROP TABLE, CREATE INDEX, DROP INDEX

// The other DROP statements still reach here as flat runs of words
// ("drop" "schema" s): named by their words and refused.
drop_table_statement returns [SqlNodeRef r]
{ bool ifExists = false; EDropBehavior behavior = kDropCascade; }
    : #(w:"drop"
        ( ( "exists" { ifExists = true; } )? n:IDENTIFIER ( behavior=drop_behavior )? { RefuseLeftover(_t); } )?
      )
      {
          if (!n) RefuseStatementWords(#w);
          r = make_drop_table(String::fromUtf8(n->getText()), behavior, ifExists);
      }
    ;

drop_behavior returns [EDropBehavior r = kDropCascade]
    : "cascade" { r = kDropCascade; }
    | "restrict" { r = kDropRestrict; }
    ;

create_index returns [SqlNodeRef r]
{ bool unique = false; EIndexType type = kIndexTypeNone; IndexColumnsRef columns; }
    : #(CREATE_INDEX ( "unique" { unique = true; } )? i:IDENTIFIER t:IDENTIFIER ( type=index_method )?
        columns=index_column_list { RefuseLeftover(_t); })
      { r = make_create_index(type, unique, String::fromUtf8(i->getText()), String::fromUtf8(t->getText()), columns); }
    ;

drop_index returns [SqlNodeRef r]
    : #(DROP_INDEX i:IDENTIFIER t:IDENTIFIER { RefuseLeftover(_t); })
      { r = make_drop_index(String::fromUtf8(i->getText()), String::fromUtf8(t->getText())); }
    ;
