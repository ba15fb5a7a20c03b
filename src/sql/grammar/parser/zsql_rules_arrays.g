// Rules of the expression share: ARRAY[...] with nested bracket lists and
// ARRAY(query). The empty ARRAY[] of a row is no constructor (see
// empty_specification).

array_value_constructor
    : array_value_constructor_by_enumeration
    | array_value_constructor_by_query
    ;

array_value_constructor_by_enumeration : "array"! array_bracket_part ;

// Nested lists nest the rule: deep nesting ends in a recognition error.
array_bracket_part
    { NestingGuard nesting(*this); }
    : LEFT_BRACKET! array_element_list RIGHT_BRACKET!
      { ## = #(#[ARRAY_VALUE, "ARRAY_VALUE"], ##); }
    ;

array_element_list : array_element ( COMMA! array_element )* ;

array_element
    : array_bracket_part
    | "null"
    | expr
    ;

array_value_constructor_by_query
    : "array"! LEFT_PAREN! query_expression RIGHT_PAREN!
      { ## = #(#[ARRAY_BY_QUERY, "ARRAY_BY_QUERY"], ##); }
    ;

// The right operand of MEMBER OF and SUBMULTISET OF: nothing.
multiset_value_expression : ;
