// Rules of the expression share: row values and lists of rows. Each row is
// a ROW_VALUE_EXPR over its elements (also over one), each list of rows a
// ROW_VALUE_EXPR_LIST; ROW, the parentheses and the commas leave no node.

table_value_constructor
    : "values"^ row_value_expr_list
    ;

row_value_expr_list
    : table_row_value_expr ( options { greedy = true; } : COMMA! table_row_value_expr )*
      { ## = #(#[ROW_VALUE_EXPR_LIST, "ROW_VALUE_EXPR_LIST"], ##); }
    ;

table_row_value_expr
    { RequireNext(IsBooleanStart(LA(1))); }
    : row_value_constructor
      { ## = #(#[ROW_VALUE_EXPR, "ROW_VALUE_EXPR"], ##); }
    ;

// A "(" that begins a row always opens an explicit row.
row_value_constructor
    : { (LA(1) == LEFT_PAREN || LA(1) == LITERAL_row) && IsRowConstructorSecond(LA(2)) }? explicit_row_value_constructor
    | { IsExpressionStart(LA(1)) && !IsPredicateOperator(LA(2)) }? common_value_expression
    | { IsBooleanStart(LA(1)) }? boolean_value_expression
    ;

// The elements as siblings, or the query of a parenthesised subquery.
explicit_row_value_constructor
    { NestingGuard nesting(*this); }
    : "row"! LEFT_PAREN! row_value_constructor_element_list RIGHT_PAREN!
    | { LA(1) == LEFT_PAREN && IsBooleanStart(LA(2)) && Trial(kTrialParenElement, [this] {
            match(LEFT_PAREN);
            row_value_constructor_element();
        }) }?
      LEFT_PAREN! row_value_constructor_element_list RIGHT_PAREN!
    | { LA(1) == LEFT_PAREN && IsQueryStart(LA(2)) }? subquery
    ;

row_value_constructor_element_list
    : row_value_constructor_element ( COMMA! row_value_constructor_element )*
    ;

// A bare NULL stands as an element, as in (a, b) = (1, NULL).
row_value_constructor_element
    : { ValueGoesOnAsCondition() }? boolean_value_expression
    | { LA(1) == LITERAL_null && (LA(2) == COMMA || LA(2) == RIGHT_PAREN) }? "null"
    | value_expression
    ;

// The operand of a predicate, always one row.
row_value_predicand
    { RequireNext(IsPredicandStart(LA(1))); }
    : row_value_constructor_predicand
      { ## = #(#[ROW_VALUE_EXPR, "ROW_VALUE_EXPR"], ##); }
    ;

// A parenthesised value that an operator continues, as in (a + 1) * 2 = 4,
// is an operand of that operator, not a row of its own.
row_value_constructor_predicand
    : { (LA(1) == LEFT_PAREN || LA(1) == LITERAL_row) && IsRowConstructorSecond(LA(2))
        && (LA(1) == LITERAL_row || Trial(kTrialRowNotContinued, [this] {
                explicit_row_value_constructor();
                if (IsValueOperator(LA(1))) throw antlr::RecognitionException("the value goes on");
            })) }?
      explicit_row_value_constructor
    | { IsExpressionStart(LA(1)) && !IsNonValueSecond(LA(2)) }? common_value_expression
    | { IsPrimaryStart(LA(1)) && IsNonValueSecond(LA(2)) }? boolean_predicand
    | "null"
    ;

contextually_typed_table_value_constructor
    : "values"^ contextually_typed_row_value_expr_list
    ;

contextually_typed_row_value_expr_list
    : contextually_typed_row_value_expression
      ( options { greedy = true; } : COMMA! contextually_typed_row_value_expression )*
      { ## = #(#[ROW_VALUE_EXPR_LIST, "ROW_VALUE_EXPR_LIST"], ##); }
    ;

contextually_typed_row_value_expression
    { RequireNext(IsBooleanStart(LA(1)) || LA(1) == LITERAL_multiset || LA(1) == LITERAL_default); }
    : contextually_typed_row_value_constructor
      { ## = #(#[ROW_VALUE_EXPR, "ROW_VALUE_EXPR"], ##); }
    ;

// A row of INSERT ... VALUES may also hold NULL, DEFAULT and the empty
// ARRAY[] and MULTISET[].
contextually_typed_row_value_constructor
    : { LA(1) == LITERAL_row && LA(2) == LEFT_PAREN }?
      "row"! LEFT_PAREN! contextually_typed_row_value_constructor_element_list RIGHT_PAREN!
    | { IsContextualValueWord(LA(1)) && IsInsertRowEnd(LA(2)) }? contextually_typed_value_specification
    | { LA(1) == LEFT_PAREN && IsContextualValueWord(LA(2)) && Trial(kTrialParenValueSpecification, [this] {
            match(LEFT_PAREN);
            contextually_typed_value_specification();
            match(RIGHT_PAREN);
        }) }?
      LEFT_PAREN! contextually_typed_value_specification RIGHT_PAREN!
    | { LA(1) == LEFT_PAREN && (IsBooleanStart(LA(2)) || LA(2) == LITERAL_multiset || LA(2) == LITERAL_default) }?
      LEFT_PAREN! contextually_typed_row_value_constructor_element_list RIGHT_PAREN!
    | { IsExpressionStart(LA(1)) && !IsPredicateOperator(LA(2)) }? common_value_expression
    | { IsBooleanStart(LA(1)) }? boolean_value_expression
    ;

contextually_typed_row_value_constructor_element_list
    : contextually_typed_row_value_constructor_element ( COMMA! contextually_typed_row_value_constructor_element )*
    ;

contextually_typed_row_value_constructor_element
    : { IsContextualValueWord(LA(1)) && (LA(2) == COMMA || LA(2) == RIGHT_PAREN || LA(2) == LEFT_BRACKET)
        && Trial(kTrialEmptyValueSpecification, [this] {
            int word = LA(1);
            match(word);
            if (word == LITERAL_multiset || word == LITERAL_array) {
                match(LEFT_BRACKET);
                match(RIGHT_BRACKET);
            }
        }) }?
      contextually_typed_value_specification
    | { ValueGoesOnAsCondition() }? boolean_value_expression
    | { IsBooleanStart(LA(1)) }? value_expression
    ;

row_value_special_case
    : nonparenthesized_value_expression_primary
    ;
