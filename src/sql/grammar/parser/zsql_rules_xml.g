// Rules of the expression share: XMLELEMENT and XMLFOREST, and the value
// of XMLAGG. Their parts (attributes, contents, forest elements) are
// primaries, so XML calls nest.

xml_value_function
    : xml_element
    | xml_forest
    ;

// NAME is no reserved word: an identifier spelt NAME in any letter case.
// The attributes may stand only right after the element's name.
xml_element
    : "xmlelement"^ LEFT_PAREN!
      { if (LA(1) == IDENTIFIER && !IsWordName(LT(1)->getText()))
            throw antlr::MismatchedTokenException(getTokenNames(), getNumTokens(), LT(1), IDENTIFIER, false,
                                                  getFilename()); }
      IDENTIFIER! identifier
      ( COMMA! xml_attributes )?
      ( COMMA! xml_element_content )*
      RIGHT_PAREN!
    ;

xml_forest : "xmlforest"^ LEFT_PAREN! forest_element_list RIGHT_PAREN! ;

xml_value_expression
    : xml_value_function
    | value_expression_primary
    ;
