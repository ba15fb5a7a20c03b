// Tree rules of the property statements (the nodes are in
// sql/properties/node_property_statements.h, made through
// sql/properties/property_factories.h): SET PROPERTY, GET PROPERTY and
// SHOW PROPERTIES, and the object after OF that the three share.

zext_set_property returns [SqlNodeRef r]
{
    smart_ptr<PropertyName_List> names;
    PropertyTarget target;
    ExprListRef values;
}
    : #(SET_PROPERTY names=props_name_list ( props_of_list[target] )? "to" values=values_list )
      {
          // A property takes a value, not a column's default.
          if (HoldsDefaultValue(values)) RefuseTreeForm("SET PROPERTY ... TO DEFAULT");
          smart_ptr<Node_SetProperty> node = make_set_property(target);
          node->SetPropNames(names);
          node->SetPropValues(values);
          r = SqlNodeRef(node.get());
      }
    ;

zext_get_property returns [QueryExprRef r]
{ smart_ptr<PropertyName_List> names; PropertyTarget target; }
    : #("get" names=props_name_list ( props_of_list[target] )? )
      {
          // GET reads the connection that runs it, as SET writes it: a
          // number after CONNECTION names another one for SHOW only.
          target.connection = 0;
          smart_ptr<Node_GetProperty> node = make_get_property(target);
          node->SetPropNames(names);
          r = QueryExprRef(node.get());
      }
    ;

zext_show_properties returns [QueryExprRef r]
{ PropertyTarget target; }
    : #("properties" ( props_of_list[target] )? )
      { r = QueryExprRef(make_show_property(target).get()); }
    ;

props_name_list returns [smart_ptr<PropertyName_List> r]
{ std::string name; r = smart_ptr<PropertyName_List>(new PropertyName_List()); }
    : #(PROPERTY_NAME_LIST ( name=identifier_text { r->Add(String::fromUtf8(name)); } )+ )
    ;

// The object's nodes: its kind's word, then its names.
props_of_list [PropertyTarget& target]
{ std::string a; std::string b; ENodeRef f; }
    : "table" a=identifier_text { target = NamedTarget(EPropertyScope::kTable, a); }
    | "link" a=identifier_text { target = NamedTarget(EPropertyScope::kLink, a); }
    | "procedure" a=identifier_text { target = NamedTarget(EPropertyScope::kProcedure, a); }
    | "constraint" a=identifier_text b=identifier_text
      {
          target = NamedTarget(EPropertyScope::kConstraint, a);
          target.second = String::fromUtf8(b);
      }
    | "trigger" a=identifier_text { target = NamedTarget(EPropertyScope::kTrigger, a); }
    | "database" ( a=identifier_text )? { target = NamedTarget(EPropertyScope::kDatabase, a); }
    | "type" a=identifier_text { target = NamedTarget(EPropertyScope::kType, a); }
    | "sequence" a=identifier_text { target = NamedTarget(EPropertyScope::kSequence, a); }
    | "connection" { target = NamedTarget(EPropertyScope::kConnection, a); }
      ( u:UINT { target.connection = CheckedNumber(u->getText(), "OF CONNECTION"); } )?
    | "field" f=column_reference
      {
          target = NamedTarget(EPropertyScope::kField, a);
          target.field = FieldReferenceOf(f);
      }
    | "server" { target = NamedTarget(EPropertyScope::kServer, a); }
    | "index" a=identifier_text { target = NamedTarget(EPropertyScope::kIndex, a); }
    | "style" a=identifier_text { target = NamedTarget(EPropertyScope::kIndexStyle, a); }
    ;
