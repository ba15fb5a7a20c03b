// Rules of the expression share: the operands that are not calls
// (parenthesised expressions, subqueries, literals, parameters, names,
// CASE, IF, CAST, aggregates, arrays) with at most one subscript, slice or
// field name after them; and the parameters and special values.

value_expression_primary
    : value_expression_primary_body
      ( options { greedy = true; } : array_element_reference | field_reference )?
    ;

// "(" before what may begin an expression is a parenthesised expression
// and stays one; any other "(" begins a subquery.
value_expression_primary_body
    : { LA(1) == LEFT_PAREN && IsExpressionStart(LA(2)) }? parenthesized_value_expression_primary
    | nonparenthesized_value_expression_primary
    ;

parenthesized_value_expression_primary : LEFT_PAREN! expr RIGHT_PAREN! ;

nonparenthesized_value_expression_primary
    : truth_value
    | set_function_specification
    | unsigned_value_specification
    | subquery
    | collection_value_constructor
    | case_expression
    | if_expression
    | cast_specification
    | current_timestamp_value_function
    | column_reference
    ;

// The query holds the nesting guard of its level.
subquery : LEFT_PAREN! query_expression RIGHT_PAREN! ;

collection_value_constructor : array_value_constructor ;

array_element_reference
    : indirection_elem { ## = #(#[ARRAY_BOUNDS, "ARRAY_BOUNDS"], ##); }
    ;

field_reference
    : DOT! identifier { ## = #(#[FIELD_REFERENCE, "FIELD_REFERENCE"], ##); }
    ;

// [e] is a subscript; [e1:e2], [:e2], [e1:] and [:] are slices. A leading
// ":" always begins a slice, never a numbered parameter.
indirection_elem
    : LEFT_BRACKET!
      ( { LA(2) == RIGHT_BRACKET || IsExpressionStart(LA(2)) }?
        COLON ( expr )? RIGHT_BRACKET! { ## = #(#[ARRAY_SLICE, "ARRAY_SLICE"], ##); }
      | expr
        ( RIGHT_BRACKET! { ## = #(#[ARRAY_BOUND, "ARRAY_BOUND"], ##); }
        | COLON ( expr )? RIGHT_BRACKET! { ## = #(#[ARRAY_SLICE, "ARRAY_SLICE"], ##); }
        )
      )
    ;

unsigned_value_specification
    : unsigned_literal
    | general_value_specification
    ;

general_value_specification
    : "user"
    | "current_user"
    | "session_user"
    | "system_user"
    | "value"
    | dynamic_parameter_specification
    ;

// "?" takes the next number of the statement (counted in the real parse
// only, so trial parses do not move it); ":n" names the n-th value itself.
dynamic_parameter_specification
    : QUESTION_MARK! { std::string number = std::to_string(++ParamCounter); ## = #[BINDING, number]; }
    | COLON! u:UINT! { ## = #[BINDING, u->getText()]; }
    ;

truth_value : "true" | "false" | "unknown" ;

contextually_typed_value_specification
    : implicitly_typed_value_specification
    | default_specification
    ;

implicitly_typed_value_specification
    : null_specification
    | empty_specification
    ;

default_specification : "default" ;

null_specification : "null" ;

empty_specification
    : "array" LEFT_BRACKET! RIGHT_BRACKET!
    | "multiset" LEFT_BRACKET! RIGHT_BRACKET!
    ;
