// Rules of the user type statements: CREATE TYPE (an enumeration with its
// value lists per locale, a predefined type, a list of attributes; UNDER a
// supertype; the INSTANTIABLE and FINAL options), ALTER TYPE and DROP TYPE.

user_defined_type_definition
    : "create"! ( "or"! "replace" )? "type"! ( "if"! "not"! "exists" )? user_defined_type_body
      { ## = #(#[CREATE_TYPE, "CREATE_TYPE"], ##); }
    ;

// The parts keep this order; what follows them must end the statement.
user_defined_type_body
    : schema_resolved_user_defined_type_name ( subtype_clause )? ( "as"! representation )?
      ( user_defined_type_option_list )? ( method_specification_list )?
      { RequireNext(IsStatementEnd(LA(1))); }
    ;

subtype_clause : "under" supertype_name ;

supertype_name : path_resolved_user_defined_type_name ;

representation
    : ( "enum" | "enum8" | "enum16" ) character_string_literal_list ( COMMA! locale_character_string_literal_lists )?
    | predefined_type
    | member_list
    ;

character_string_literal_list
    : LEFT_PAREN! ( character_string_literal ( COMMA! character_string_literal )* )? RIGHT_PAREN!
    ;

locale_character_string_literal_lists
    : locale_character_string_literal_list ( options { greedy = true; } : COMMA! locale_character_string_literal_list )*
    ;

locale_character_string_literal_list
    : locale_name COLON! character_string_literal_list
      { ## = #(#[ENUM_LOCALE_DEF, "ENUM_LOCALE_DEF"], ##); }
    ;

member_list
    : LEFT_PAREN! ( attribute_definition ( COMMA! attribute_definition )* )? RIGHT_PAREN!
    ;

attribute_definition
    : attribute_name data_type ( default_clause )?
      { ## = #(#[ATTRIBUTE_DEF, "ATTRIBUTE_DEF"], ##); }
    ;

user_defined_type_option_list : ( user_defined_type_option )+ ;

user_defined_type_option
    : ( ( ( "not" )? "instantiable" ) => instantiable_clause | finality )
      { ## = #(#[TYPE_OPTION, "TYPE_OPTION"], ##); }
    ;

instantiable_clause : ( "not" )? "instantiable" ;

finality : ( "not" )? "final" ;

// Method specifications: flat runs of nodes after the options, one run a
// method (its kind, "method", the name, the parameters as a procedure
// declares them, "returns" and the result type).
method_specification_list : method_specification ( COMMA! method_specification )* ;

method_specification : original_method_specification | overriding_method_specification ;

original_method_specification : partial_method_specification ;

overriding_method_specification : "overriden" partial_method_specification ;

partial_method_specification
    : ( "instance" | "static" | "constructor" )? "method" method_name sql_parameter_declaration_list returns_clause
    ;

returns_clause : "returns" returns_type ;

returns_type : data_type ;

alter_type_statement
    : "alter"! "type"! schema_resolved_user_defined_type_name alter_type_action
      { ## = #(#[ALTER_TYPE, "ALTER_TYPE"], ##); }
    ;

// CHANGE VALUE's root is a "change" node made here, so its text is the
// same however the statement writes the word; a locale is told from a
// value by the ":" after it.
alter_type_action
    : "drop"^ "values"! locale_name
    | "rename"^ ( "as"! | "to"! ) schema_resolved_user_defined_type_name
    | "change"! "value"!
      ( ( locale_name COLON ) => locale_name COLON^ character_string_literal "to"! character_string_literal
      | character_string_literal "to"! character_string_literal
      )
      { ## = #(#[LITERAL_change, "change"], ##); }
    | ( "add" "value" ) => "add"^ "value" character_string_literal
      ( COMMA! locale_name COLON! character_string_literal )*
    | "add"^ "values"
      ( character_string_literal_list ( COMMA! locale_character_string_literal_lists )?
      | locale_character_string_literal_lists
      )
    ;

drop_data_type_statement
    : "drop"! "type"! ( "if"! "exists" )? schema_resolved_user_defined_type_name ( drop_behavior )?
      { ## = #(#[DROP_TYPE, "DROP_TYPE"], ##); }
    ;
