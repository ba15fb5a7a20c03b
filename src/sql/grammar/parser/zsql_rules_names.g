// Rules of the statements share: identifiers, the one-token names of every
// kind of object, schema-qualified type names and the lists of names. A
// name is the identifier's own node, never changed; a list is one node of
// its list type over the names.

regular_identifier : IDENTIFIER ;
delimited_identifier : DELIMITED ;
actual_identifier : regular_identifier | delimited_identifier ;
identifier : actual_identifier ;

// Variables are identifiers whose text begins with "@" or "@@": the
// expression engine tells them apart by that prefix, not the grammar.
variable_name : identifier ;

// The names say what a statement names; the tree builder reads the node
// where the statement expects it.
attribute_name : identifier ;
authorization_identifier : role_name ;
collation_name : identifier ;
column_name : identifier ;
constraint_name : identifier ;
correlation_name : identifier ;
cursor_name : identifier ;
db_name : identifier ;
domain_name : identifier ;
event_name : identifier ;
expression_name : identifier ;
field_name : identifier ;
index_name : identifier ;
label_name : identifier ;
method_name : identifier ;
name : identifier ;
new_row_name : identifier ;
old_col_name : identifier ;
old_row_name : identifier ;
param_name : identifier ;
project_name : identifier ;
// A property's name may also be a keyword of the dialect ("Type", "Size",
// "Owner"): it stands as a name of the text written. "of" and "to", which
// end a list of names, stay words.
property_name
    {
        int const type = LA(1);
        if (IsKeywordToken(type) && type != LITERAL_of && type != LITERAL_to) LT(1)->setType(IDENTIFIER);
    }
    : identifier
    ;
// One identifier without dots: a DOT after it is the caller's.
qualified_identifier : identifier ;
role_name : identifier ;
schema_name : identifier ;
secuence_name : identifier ;
table_or_view_name : identifier ;
trigger_name : identifier ;
user_identifier : identifier ;
view_name : identifier ;
zext_project_name : identifier ;
zext_report_name : identifier ;

// [schema DOT] type: the schema's node and the type's node as siblings. The
// schema part is taken at a name followed by DOT; a lone name only when the
// token after it can follow a type name.
schema_qualified_type_name
    : ( schema_name DOT! )? qualified_identifier
    ;
user_defined_type_name : schema_qualified_type_name ;
schema_resolved_user_defined_type_name : user_defined_type_name ;

// A "," not followed by a name ends the column list and is the caller's
// ("(a, 5)" in a values row); the other lists always want a name after ",".
column_name_list
    : column_name
      ( options { greedy = true; } :
        { LA(2) == IDENTIFIER || LA(2) == DELIMITED }? COMMA! column_name )*
      { ## = #(#[COLUMN_NAME_LIST, "COLUMN_NAME_LIST"], ##); }
    ;
view_name_list
    : name ( options { greedy = true; } : COMMA! name )*
      { ## = #(#[VIEW_NAME_LIST, "VIEW_NAME_LIST"], ##); }
    ;
table_name_list
    : table_name ( options { greedy = true; } : COMMA! table_name )*
      { ## = #(#[TABLE_NAME_LIST, "TABLE_NAME_LIST"], ##); }
    ;
link_name_list
    : link_name ( options { greedy = true; } : COMMA! link_name )*
      { ## = #(#[LINK_NAME_LIST, "LINK_NAME_LIST"], ##); }
    ;
table_dot_column_list
    : table_dot_column ( options { greedy = true; } : COMMA! table_dot_column )*
      { ## = #(#[TABLE_DOT_COLUMN_LIST, "TABLE_DOT_COLUMN_LIST"], ##); }
    ;
table_dot_column
    : table_name DOT! column_name
      { ## = #(#[TABLE_DOT_COLUMN, "TABLE_DOT_COLUMN"], ##); }
    ;
