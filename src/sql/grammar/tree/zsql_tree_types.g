// Tree rules of the user type statements: CREATE TYPE, ALTER TYPE and DROP
// TYPE. Nothing is looked up here; the limits of an enumeration and the
// identifiers are checked when the statement is prepared.

// CREATE_TYPE("replace"? "exists"? [schema] name ("under" UDF_TYPE_NAME)?
// representation TYPE_OPTION* methods*): a statement without a
// representation still hands the node an empty type definition. The type
// takes nothing from its method specifications; the node only learns that
// there were some, to warn of it.
user_defined_type_definition returns [SqlNodeRef r]
{
    bool replace = false, exists = false;
    std::string name;
    TypeCreateRef node;
    TypeDefRef super, def;
}
    : #(CREATE_TYPE ( "replace" { replace = true; } )? ( "exists" { exists = true; } )?
        name=identifier_text ( name=identifier_text )?
        { node = make_type_create(String::fromUtf8(name), replace, exists); r = node; }
        ( "under" { super = make_enode_typedef(); } path_resolved_user_defined_type_name[super]
          { node->SetSuperTypeDef(super); } )?
        def=representation { node->SetNewTypeDef(def); }
        ( user_defined_type_option[node] )*
        { if (IsMethodSpecificationStart(_t)) node->put_HasMethods(true); else RefuseLeftover(_t); }
      )
    ;

representation returns [TypeDefRef r]
{ r = make_enode_typedef(); }
    : predefined_type[r]
    | zext_create_type_enum[r]
    | ( attribute_definition[r] )*
    ;

// An attribute's own type definition gets its name and its default.
attribute_definition [TypeDefRef owner]
{ std::string name; TypeDefRef type; ENodeRef value; }
    : #(ATTRIBUTE_DEF name=identifier_text type=data_type ( value=default_clause )?)
      {
          type->mName = String::fromUtf8(name);
          type->mAttributeDefault = value;
          owner->AddSubType(type);
      }
    ;

// ENUM and ENUM8 hold 255 values at most, ENUM16 65535; the default list
// first, then each locale's, in the statement's order.
zext_create_type_enum [TypeDefRef def]
{ IdentListRef list; String locale; }
    : ( "enum" { def->SetEnumSize(1); } | "enum8" { def->SetEnumSize(1); } | "enum16" { def->SetEnumSize(2); } )
      list=character_string_literal_list { def->SetEnumList(String(), list); }
      ( locale_character_string_literal_list[locale, list] { def->SetEnumList(locale, list); } )*
    ;

character_string_literal_list returns [IdentListRef r]
{ r = NewIdentList(); }
    : ( s:CONST_STR { r->AddItem(new String(String::fromUtf8(s->getText()))); } )*
    ;

locale_character_string_literal_list [String& locale, IdentListRef& list]
    : #(ENUM_LOCALE_DEF l:CONST_STR { locale = String::fromUtf8(l->getText()); } list=character_string_literal_list)
    ;

// A later option of the same kind overrides an earlier one.
user_defined_type_option [TypeCreateRef node]
{ bool value = true; }
    : #(TYPE_OPTION ( "not" { value = false; } )?
        ( "final" { node->put_Final(value); } | "instantiable" { node->put_Instantiable(value); } ))
    ;

// ALTER_TYPE([schema] name action): exactly one action.
alter_type_statement returns [SqlNodeRef r]
{ std::string name; AlterTypeActionRef action; }
    : #(ALTER_TYPE name=identifier_text ( name=identifier_text )? action=alter_type_action { RefuseLeftover(_t); })
      { r = make_alter_type(String::fromUtf8(name), action); }
    ;

alter_type_action returns [AlterTypeActionRef r]
{
    std::string name;
    IdentListRef list;
    String locale;
    smart_ptr<Node_Alter_Type_AddValues> add;
}
    : #("drop" d:CONST_STR) { r = make_alter_type_enum_drop_locale(String::fromUtf8(d->getText())); }
    | #("rename" name=identifier_text ( name=identifier_text )?) { r = make_alter_type_rename(String::fromUtf8(name)); }
    | #("change"
        ( #(COLON cl:CONST_STR co:CONST_STR cn:CONST_STR)
          {
              r = make_alter_type_enum_change_value(String::fromUtf8(cl->getText()), String::fromUtf8(co->getText()),
                                                    String::fromUtf8(cn->getText()));
          }
        | o:CONST_STR n:CONST_STR
          { r = make_alter_type_enum_change_value(String(), String::fromUtf8(o->getText()), String::fromUtf8(n->getText())); }
        ))
    | #("add"
        ( "value" v:CONST_STR { add = make_alter_type_enum_add_value(String::fromUtf8(v->getText())); }
          ( vl:CONST_STR vi:CONST_STR
            { alter_type_enum_add_value_with_locale(add, String::fromUtf8(vl->getText()), String::fromUtf8(vi->getText())); } )*
        | "values" list=character_string_literal_list
          { add = make_alter_type_enum_add_values(list->get_Count() != 0 ? list : nullptr); }
          ( locale_character_string_literal_list[locale, list]
            { alter_type_enum_add_values_with_locale(add, locale, list); } )*
        )
        { r = add; }
      )
    ;

// DROP_TYPE("exists"? [schema] name behaviour?)
drop_data_type_statement returns [SqlNodeRef r]
{ bool ifExists = false; std::string name; EDropBehavior behavior = kDropCascade; }
    : #(DROP_TYPE ( "exists" { ifExists = true; } )? name=identifier_text ( name=identifier_text )?
        ( behavior=drop_behavior )? { RefuseLeftover(_t); })
      { r = make_type_drop(String::fromUtf8(name), ifExists, behavior); }
    ;
