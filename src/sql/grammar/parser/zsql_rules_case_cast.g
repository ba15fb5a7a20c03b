// Rules of the expression share: CASE in its two forms, NULLIF, COALESCE,
// IF, CAST and the "::" cast. NULL stands only where a rule names it (a
// result, an IF value, a CAST operand, an argument of NULLIF or
// COALESCE): it is no expression.

case_expression
    : case_abbreviation
    | case_specification
    ;

case_abbreviation
    : "nullif"^ LEFT_PAREN! result COMMA! result RIGHT_PAREN!
    | "coalesce"^ LEFT_PAREN! result ( COMMA! result )* RIGHT_PAREN!
    ;

// Both forms have the root "case": a first child "when" is the searched
// form, an expression the operand of the simple form.
case_specification
    : "case"^ ( searched_case | simple_case ) "end"!
    ;

simple_case : case_operand ( simple_when_clause )+ ( else_clause )? ;

searched_case : ( searched_when_clause )+ ( else_clause )? ;

case_operand : expr ;

simple_when_clause : "when"^ when_operand "then"! result ;

when_operand : expr ;

searched_when_clause : "when"^ search_condition "then"! result ;

else_clause : "else"! result ;

result : "null" | expr ;

// No root: "if", the condition and the two values follow one another.
if_expression
    : "if" LEFT_PAREN! search_condition COMMA! ( "null" | expr ) COMMA! ( "null" | expr ) RIGHT_PAREN!
    ;

cast_specification
    : "cast"^ LEFT_PAREN! cast_operand "as"! cast_target RIGHT_PAREN!
    ;

cast_operand : "null" | expr ;

cast_target : data_type ;

pg_cast
    : DOUBLE_COLON! cast_target { ## = #(#[PG_CAST, "PG_CAST"], ##); }
    ;
