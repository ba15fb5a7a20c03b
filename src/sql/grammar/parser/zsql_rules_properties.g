// Rules of the property statements that read: GET PROPERTY, a query
// primary, and SHOW PROPERTIES, a form of SHOW (the caller has matched and
// dropped "show"). The object after OF is props_of_list, as for SET
// PROPERTY (zsql_rules_assignment.g).

zext_get_property
    : "get"^ "property"! props_name_list ( "of"! props_of_list )?
    ;

zext_show_properties
    : "properties"^ ( "of"! props_of_list )?
    ;
