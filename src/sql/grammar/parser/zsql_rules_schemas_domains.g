// Rules of the schema and domain statements. The trees, for the tree
// builder:
//   CREATE_SCHEMA("exists"? name? ("authorization" owner)?)
//   DROP_SCHEMA(name ("cascade"|"restrict")?)
//   ALTER_SCHEMA(name ("owner" owner | "rename" new-name))
//   CREATE_DOMAIN(name PREDEFINED_TYPE "default"(...)? constraint...)
//   ALTER_DOMAIN(name, "set" "default"(...) | "add" constraint
//     | DROP_DOMAIN_DEFAULT | DROP_DOMAIN_CONSTRAINT(name))
//   DROP_DOMAIN(name ("cascade"|"restrict")?)
// A domain constraint is ("constraint"(name))? "check"(...) and its
// deferral words, as siblings.

schema_definition
    : "create"! "schema"! ( "if"! "not"! "exists" )? schema_name_clause
      { ## = #(#[CREATE_SCHEMA, "CREATE_SCHEMA"], ##); }
    ;

schema_name_clause
    : schema_name ( "authorization" authorization_identifier )?
    | "authorization" authorization_identifier
    ;

drop_schema
    : "drop"! "schema"! schema_name ( drop_behavior )?
      { ## = #(#[DROP_SCHEMA, "DROP_SCHEMA"], ##); }
    ;

alter_schema_statement
    : "alter"! "schema"! schema_name ( "owner" "to"! identifier | "rename" identifier )
      { ## = #(#[ALTER_SCHEMA, "ALTER_SCHEMA"], ##); }
    ;

domain_definition
    : "create"! "domain"! domain_name "as"! predefined_type ( default_clause )? ( domain_constraint )*
      { ## = #(#[CREATE_DOMAIN, "CREATE_DOMAIN"], ##); }
    ;

domain_constraint
    : ( constraint_name_definition )? check_constraint_definition ( constraint_charachteristics )?
    ;

alter_domain
    : "alter"! "domain"! domain_name alter_domain_action
      { ## = #(#[ALTER_DOMAIN, "ALTER_DOMAIN"], ##); }
    ;

alter_domain_action
    : set_domain_default_clause
    | add_domain_constraint_definition
    | ( "drop" "default" )=> drop_domain_default_clause
    | drop_domain_constraint_definition
    ;

set_domain_default_clause
    : "set" default_clause
    ;

add_domain_constraint_definition
    : "add" domain_constraint
    ;

drop_domain_default_clause
    : "drop"! "default"!
      { ## = #[DROP_DOMAIN_DEFAULT, "DROP_DOMAIN_DEFAULT"]; }
    ;

drop_domain_constraint_definition
    : "drop"! "constraint"! constraint_name
      { ## = #(#[DROP_DOMAIN_CONSTRAINT, "DROP_DOMAIN_CONSTRAINT"], ##); }
    ;

drop_domain_statement
    : "drop"! "domain"! domain_name ( drop_behavior )?
      { ## = #(#[DROP_DOMAIN, "DROP_DOMAIN"], ##); }
    ;
