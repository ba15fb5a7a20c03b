// Stand-ins for rules not written yet. Each real rule replaces its stand-in
// here: the build refuses a rule defined twice or used and not defined.
// A stand-in recognises the least of its rule (its first words) so that the
// rules calling it can be written and tested; who writes which rule is kept
// in the team's coordination notes.

// ---- what the statements need of the definition, privilege, procedure
// and administration grammar
// The statements are their first words and a name.
zext_attach_list
    : character_string_literal_or_var "as"! character_string_literal_or_var
      ( options { greedy = true; } : COMMA! character_string_literal_or_var "as"! character_string_literal_or_var )*
      { ## = #(#[ATTACH_LIST, "ATTACH_LIST"], ##); }
    ;
data_source : character_string_literal_or_var ;
data_source_query : character_string_literal_or_var ;
cte_query_definition : query_expression ;
// The XML parts of a definition: values are primaries, each optionally
// named with AS (kept in front of a forest element's name, dropped from an
// attribute's).
xml_attributes
    : "xmlattributes"^ LEFT_PAREN! primary ( "as"! identifier )? ( COMMA! primary ( "as"! identifier )? )* RIGHT_PAREN!
    ;
xml_element_content : primary ;
forest_element_list : primary ( "as" identifier )? ( COMMA! primary ( "as" identifier )? )* ;

