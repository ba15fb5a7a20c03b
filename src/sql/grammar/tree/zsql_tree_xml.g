// Tree rules: XML value functions. XMLELEMENT and XMLFOREST answer no
// expression node: the values they hold (attribute values, contents,
// forest elements) become columns of the select list the caller passes,
// and the elements go under the XML node it passes. The XML node factory
// makes none, so no XML value would come of the call: only loose columns,
// or nothing for a forest. Once its tree is read, each call is therefore
// refused by name with xFeatureError 0xA000 rather than answered wrongly;
// outside a select list it is refused before.

xml_value_function [SelectListRef sl, XNodeRef xn]
{ if (!sl) RefuseTreeForm("XML value function outside a select list"); }
    : xml_forest[sl, xn]
    | xml_element[sl, xn]
    ;

xml_element [SelectListRef sl, XNodeRef xn]
{ XNodeRef element; }
    : #("xmlelement" name:IDENTIFIER
        {
            element = create_xml_element(xn, String::fromUtf8(name->getText()), smart_ptr<I_ENode>());
            if (xn && element) xn->AddChild(element);
        }
        ( xml_attributes[sl, element] )?
        ( xml_element_content[sl, element] )* )
        { RefuseXmlConstructor("XMLELEMENT"); }
    ;

xml_forest [SelectListRef sl, XNodeRef xn]
    : #("xmlforest" forest_element_list[sl, xn])
        { RefuseXmlConstructor("XMLFOREST"); }
    ;

// An XML call, or a value read and let go (the argument of XMLAGG).
xml_value_expression [SelectListRef sl, XNodeRef xn]
{ ENodeRef dropped; }
    : xml_value_function[sl, xn]
    | dropped=value_expression_primary
    ;

// "xmlattributes"(value [name], ...): one attribute per value; each value
// not null becomes a column without a name.
xml_attributes [SelectListRef sl, XNodeRef xn]
{ ENodeRef value; std::string name; }
    : #("xmlattributes"
        ( value=primary[sl, xn] { name.clear(); }
          ( n:IDENTIFIER { name = n->getText(); } )?
          { AddXmlAttribute(sl, xn, name, value); }
        )+ )
    ;

xml_element_content [SelectListRef sl, XNodeRef xn]
{ ENodeRef value; }
    : value=primary[sl, xn] { AddXmlContent(sl, xn, value); }
    ;

// value ["as" name], ...: each value becomes an element under the parent
// and a column named as the element; without a parent, nothing.
forest_element_list [SelectListRef sl, XNodeRef xn]
{ ENodeRef value; std::string name; }
    : ( value=primary[sl, xn] { name.clear(); }
        ( "as" n:IDENTIFIER { name = n->getText(); } )?
        { AddForestElement(sl, xn, name, value); }
      )*
    ;
