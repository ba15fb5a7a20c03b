// Tree rules of the schema and domain statements. The system keeps no
// schemas and no domains: each rule reads its tree, which must have its
// statement's shape, and ends in a factory that builds nothing, so that
// the statement runs nothing (an empty statement keeps its place in the
// script).

schema_definition returns [SqlNodeRef r]
{ bool ifNotExists = false; String name; String owner; }
    : #(CREATE_SCHEMA
        ( "exists" { ifNotExists = true; } )?
        ( n:IDENTIFIER { name = String::fromUtf8(n->getText()); }
          ( "authorization" o:IDENTIFIER { owner = String::fromUtf8(o->getText()); } )?
        | "authorization" a:IDENTIFIER { owner = String::fromUtf8(a->getText()); }
        )
        { RefuseLeftover(_t); }
      )
      { r = make_schema_def(name, owner, ifNotExists); }
    ;

alter_schema_statement returns [SqlNodeRef r]
    : #(ALTER_SCHEMA n:IDENTIFIER
        ( "owner" o:IDENTIFIER
          { r = make_schema_alter_chowner(String::fromUtf8(n->getText()), String::fromUtf8(o->getText())); }
        | "rename" t:IDENTIFIER
          { r = make_schema_alter_rename(String::fromUtf8(n->getText()), String::fromUtf8(t->getText())); }
        )
        { RefuseLeftover(_t); }
      )
    ;

drop_schema_statement returns [SqlNodeRef r]
{ EDropBehavior behavior = kDropCascade; }
    : #(DROP_SCHEMA n:IDENTIFIER ( behavior=drop_behavior )? { RefuseLeftover(_t); })
      { r = make_schema_drop(String::fromUtf8(n->getText()), behavior); }
    ;

// The deferral words after a constraint are left unread: a domain keeps
// nothing they could set.
domain_definition returns [SqlNodeRef r]
{ TypeDefRef type; ENodeRef value; ConstraintArrayRef constraints; ConstraintRef c; }
    : #(CREATE_DOMAIN n:IDENTIFIER type=data_type ( value=default_clause )?
        ( c=domain_constraint
          { if (!constraints) constraints = NewConstraintArray(); constraints->AddItem(c); }
        )*
      )
      { r = make_domain_def(String::fromUtf8(n->getText()), type, value, constraints); }
    ;

domain_constraint returns [ConstraintRef r]
{ String name; }
    : ( name=constraint_name_definition )? r=check_constraint_definition[name]
    ;

alter_domain returns [SqlNodeRef r]
{ Node_Alter_Domain_Action* action = nullptr; }
    : #(ALTER_DOMAIN n:IDENTIFIER action=alter_domain_action)
      { r = make_alter_domain(String::fromUtf8(n->getText()), action); }
    ;

alter_domain_action returns [Node_Alter_Domain_Action* r = nullptr]
    : r=set_domain_default_clause
    | r=drop_domain_default_clause
    | r=add_domain_constraint_definition
    | r=drop_domain_constraint_definition
    ;

set_domain_default_clause returns [Node_Alter_Domain_Action* r = nullptr]
{ ENodeRef value; }
    : "set" ( value=default_clause )? { r = make_alter_domain_set_default(value); }
    ;

drop_domain_default_clause returns [Node_Alter_Domain_Action* r = nullptr]
    : DROP_DOMAIN_DEFAULT { r = make_alter_domain_drop_default(); }
    ;

add_domain_constraint_definition returns [Node_Alter_Domain_Action* r = nullptr]
{ ConstraintRef c; }
    : "add" c=domain_constraint { r = make_alter_domain_add_constraint(c); }
    ;

drop_domain_constraint_definition returns [Node_Alter_Domain_Action* r = nullptr]
    : #(DROP_DOMAIN_CONSTRAINT n:IDENTIFIER)
      { r = make_alter_domain_drop_constraint(String::fromUtf8(n->getText())); }
    ;

drop_domain_statement returns [SqlNodeRef r]
{ EDropBehavior behavior = kDropCascade; }
    : #(DROP_DOMAIN n:IDENTIFIER ( behavior=drop_behavior )? { RefuseLeftover(_t); })
      { r = make_domain_drop(String::fromUtf8(n->getText()), behavior); }
    ;
