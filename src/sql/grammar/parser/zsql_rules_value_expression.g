// Rules of the expression share: operator expressions and their precedence,
// loosest first: shifts (expr), + - ||, * / %, a sign, one "::" cast, the
// primary. Every binary level groups from the left. value_expression is
// where a value, a condition or a row may stand.

// The first reading that applies: a value when the second token may
// continue an operand and a trial reads one; a condition when the second
// token may continue a condition and a trial reads one; else a row.
value_expression
    { NestingGuard nesting(*this); int choice = ValueExpressionChoice(); }
    : { choice == 1 }? common_value_expression
    | { choice == 2 }? boolean_value_expression
    | { choice == 3 }? row_value_expression
    ;

common_value_expression : numeric_value_expression ;

numeric_value_expression : expr ;

expr2 : term ( options { greedy = true; } : ( PLUS^ | MINUS^ | CONCAT_OP^ ) term )* ;

term : factor ( options { greedy = true; } : ( ASTERISK^ | SOLIDUS^ | PERCENT^ ) factor )* ;

// At most one sign: "+" leaves nothing, "-" becomes the root over the
// operand (and its cast).
factor
    : ( PLUS! | m:MINUS^ { #m->setType(UNARY_MINUS); } )? primary_with_cast
    ;

// One cast at most; the PG_CAST tree follows the primary's as a sibling.
primary_with_cast : primary ( options { greedy = true; } : pg_cast )? ;

// A name directly followed by "(" is a call, the eight keyword-named
// functions included; a name alone is a column reference. Every level of
// nesting passes here, so deep nesting ends in a recognition error.
primary
    { NestingGuard nesting(*this); }
    : xml_value_function
    | numeric_value_function
    | string_value_function
    | { IsFunctionName(LA(1)) && LA(2) == LEFT_PAREN }? zephrine_func
    | value_expression_primary
    ;

row_value_expression
    : ( { (LA(1) == LEFT_PAREN || LA(1) == LITERAL_row) && IsRowConstructorSecond(LA(2)) }?
        explicit_row_value_constructor
      | { IsPrimaryStart(LA(1)) && IsRowSecond(LA(2)) }? row_value_special_case
      )
      { ## = #(#[ROW_VALUE_EXPR, "ROW_VALUE_EXPR"], ##); }
    ;
