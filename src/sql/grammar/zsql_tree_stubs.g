// Stand-ins for tree rules not written yet. Each real rule replaces its
// stand-in here (the build refuses a rule defined twice or used and not
// defined). A stand-in takes the roots its rule starts at, so that the
// rules around it dispatch as they will, and refuses the form with
// xFeatureError 0xA000 naming it. Who writes which rule is kept in the
// team's coordination notes.

// ---- CASE, IF and CAST
case_expression returns [ENodeRef r]
{ antlr::RefAST at = _t; }
    : ( "nullif" | "coalesce" | "case" ) { RefuseTreeForm(at); }
    ;
if_expression returns [ENodeRef r]
{ antlr::RefAST at = _t; }
    : "if" { RefuseTreeForm(at); }
    ;
cast_specification returns [ENodeRef r]
{ antlr::RefAST at = _t; }
    : "cast" { RefuseTreeForm(at); }
    ;
cast_target returns [TypeDefRef r]
{ antlr::RefAST at = _t; }
    : PREDEFINED_TYPE { RefuseTreeForm(at); }
    ;

// ---- aggregates
set_function_specification returns [ENodeRef r]
{ antlr::RefAST at = _t; }
    : ( "last" | "count" | "group_concat" | "first" | "avg" | "max" | "min" | "sum" | "std" | "stddev"
      | "stddev_pop" | "corr" | "covar" | "xmlagg" )
      { RefuseTreeForm(at); }
    ;

// ---- function calls
zephrine_func returns [ENodeRef r]
{ antlr::RefAST at = _t; }
    : FUNC { RefuseTreeForm(at); }
    ;
string_value_function returns [ENodeRef r]
{ antlr::RefAST at = _t; }
    : ( "substring" | "upper" | "lower" | "trim" ) { RefuseTreeForm(at); }
    ;
numeric_value_function returns [ENodeRef r]
{ antlr::RefAST at = _t; }
    : ( "position" | "char_length" | "chararacter_length" | "octet_length" | "bit_length" | "bit_and"
      | "bit_or" | "bit_xor" | BIT_AND_AGGR | BIT_OR_AGGR | BIT_XOR_AGGR )
      { RefuseTreeForm(at); }
    ;

// ---- XML value functions
xml_value_function [SelectListRef sl, XNodeRef xn]
{ antlr::RefAST at = _t; }
    : ( "xmlelement" | "xmlforest" ) { RefuseTreeForm(at); }
    ;
