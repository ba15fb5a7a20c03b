// Rules of the expression share: search conditions and their predicates.
// A condition always has the four levels OR, AND, NOT and the truth test,
// each its own node also over one operand, so that the tree builder meets
// one shape. A predicate is read in two halves: its left operand once, as
// a row value, then the rest by the rule the next token picks, which puts
// the left operand (and a NOT before the predicate's word) into its tree.

boolean_value_expression
    : boolean_term ( options { greedy = true; } : "or"! boolean_term )*
      { ## = #(#[PRED_BOOL_OR, "PRED_BOOL_OR"], ##); }
    ;

boolean_term
    : boolean_factor ( options { greedy = true; } : "and"! boolean_factor )*
      { ## = #(#[PRED_BOOL_AND, "PRED_BOOL_AND"], ##); }
    ;

// At most one NOT: a second one is read by the primary, as the function
// NOT when "(" follows it.
boolean_factor
    { NestingGuard nesting(*this); }
    : ( { LA(1) == LITERAL_not && IsBooleanStart(LA(2)) }? "not" boolean_test
      | { IsBooleanStart(LA(1)) }? boolean_test
      )
      { ## = #(#[PRED_BOOL_NOT, "PRED_BOOL_NOT"], ##); }
    ;

boolean_test
    : boolean_primary
      ( options { generateAmbigWarnings = false; } :
        "is" ( "not" )? truth_value
      | { IsConditionFollow(LA(1)) }?
      )
      { ## = #(#[PRED_BOOL_TEST, "PRED_BOOL_TEST"], ##); }
    ;

// A predicate is tried before a plain value, so that "a IS TRUE" is the
// value a under a truth test while "a IS NULL" is a predicate.
boolean_primary
    : { (LA(1) == LITERAL_true || LA(1) == LITERAL_false || LA(1) == LITERAL_unknown) && IsConditionFollow(LA(2)) }?
      truth_value
    | { IsBooleanStart(LA(1)) && Trial(kTrialPredicate, [this] { predicate(); }) }? predicate
    | { IsExpressionStart(LA(1)) && Trial(kTrialNumericValue, [this] { numeric_value_expression(); }) }?
      numeric_value_expression
    | { IsPrimaryStart(LA(1)) }? boolean_predicand
    ;

boolean_predicand
    : { LA(1) == LEFT_PAREN && IsBooleanStart(LA(2)) }? parenthesized_boolean_value_expression
    | { IsPrimaryStart(LA(1)) }? nonparenthesized_value_expression_primary
    ;

parenthesized_boolean_value_expression
    : LEFT_PAREN! boolean_value_expression RIGHT_PAREN!
    ;

predicate
    : exists_predicate
    | unique_predicate
    | { IsPredicandStart(LA(1)) }? predicates_on_row_value
    ;

exists_predicate
    : "exists"^ subquery
    ;

unique_predicate
    : "unique"^ subquery
    ;

predicates_on_row_value
    { antlr::RefAST notNode; }
    : left:row_value_predicand!
      ( "is"! ( n1:"not"! { notNode = astFactory->create(n1); } )? predicates_on_row_value_is[#left, notNode]
      | n2:"not"! { notNode = astFactory->create(n2); } predicates_on_row_value_2[#left, notNode]
      | predicates_on_row_value_2[#left, notNode]
      | match_predicate_part2[#left]
      | overlaps_predicate_part2[#left]
      | { IsComparisonOperator(LA(1)) && IsPredicandStart(LA(2)) }? comparision_predicate_part2[#left]
      | { IsComparisonOperator(LA(1)) }? quantified_comparison_predicate_part2[#left]
      )
    ;

predicates_on_row_value_is [antlr::RefAST left, antlr::RefAST notNode]
    : null_predicate_part2[left, notNode]
    | distinct_predicate_part2[left, notNode]
    | type_predicate_part2[left, notNode]
    ;

predicates_on_row_value_2 [antlr::RefAST left, antlr::RefAST notNode]
    : between_predicate_part2[left, notNode]
    | in_predicate_part2[left, notNode]
    | character_like_predicate_part2[left, notNode]
    | similar_predicate_part2[left, notNode]
    | regex_like_predicate_part2[left, notNode]
    | member_predicate_part2[left, notNode]
    | submultiset_predicate_part2[left, notNode]
    ;

truth_value_or_var
    : truth_value
    | variable_name
    ;

// ---- comparison, quantified comparison, NULL, BETWEEN and IN

// "*=", "=*" and "*=*" are the outer-join comparisons.
comp_op
    : EQUALS_OP | NOT_EQUALS_OP | NOT_EQUALS_OP_2 | LESS_THAN_OP | GREATER_THAN_OP | LESS_OR_EQUALS_OP
    | GREATER_OR_EQUALS_OP | LEFT_OUTER_JOIN_OP | RIGHT_OUTER_JOIN_OP | FULL_OUTER_JOIN_OP
    ;

quantifier
    : "all" | "some" | "any"
    ;

comparision_predicate_part2 [antlr::RefAST left]
    : o:comp_op! r:row_value_predicand!
      { ## = #(#[PRED_COMPARE, "PRED_COMPARE"], #o, left, #r); }
    ;

quantified_comparison_predicate_part2 [antlr::RefAST left]
    : o:comp_op! q:quantifier! s:subquery!
      { ## = #(#[PRED_COMPARE_QUANTIFIED, "PRED_COMPARE_QUANTIFIED"], #o, left, #q, #s); }
    ;

null_predicate_part2 [antlr::RefAST left, antlr::RefAST notNode]
    : "null"!
      { ## = #(#[PRED_NULL, "PRED_NULL"], left, notNode); }
    ;

// The bounds are row values, never conditions: the AND between them is
// the predicate's own.
between_predicate_part2 [antlr::RefAST left, antlr::RefAST notNode]
    : "between"! ( "symmetric" | "asymmetric" )? row_value_predicand "and"! row_value_predicand
      { ## = #(#[PRED_BETWEEN, "PRED_BETWEEN"], left, notNode, ##); }
    ;

in_predicate_part2 [antlr::RefAST left, antlr::RefAST notNode]
    : "in"! in_predicate_value
      { ## = #(#[PRED_IN, "PRED_IN"], left, notNode, ##); }
    ;

// A list of values is tried first, so that a IN (b) and a IN ((SELECT ...))
// are lists of one value; a query word right after "(" gives the query.
// NULL may stand among the values (it matches nothing: a miss is unknown).
in_predicate_value
    : (   { LA(1) == LEFT_PAREN && (IsExpressionStart(LA(2)) || LA(2) == LITERAL_null) &&
            Trial(kTrialInValueList, [this] {
                match(LEFT_PAREN);
                in_list_value();
                while (LA(1) == COMMA) {
                    match(COMMA);
                    in_list_value();
                }
                match(RIGHT_PAREN);
            }) }?
          LEFT_PAREN! in_list_value ( COMMA! in_list_value )* RIGHT_PAREN!
          // A list of rows, (a, b) IN ((1, 2), (3, 4)): each a ROW_VALUE_EXPR.
      |   { LA(1) == LEFT_PAREN && (LA(2) == LEFT_PAREN || LA(2) == LITERAL_row) && Trial(kTrialInRowList, [this] {
                match(LEFT_PAREN);
                table_row_value_expr();
                while (LA(1) == COMMA) {
                    match(COMMA);
                    table_row_value_expr();
                }
                match(RIGHT_PAREN);
            }) }?
          LEFT_PAREN! table_row_value_expr ( COMMA! table_row_value_expr )* RIGHT_PAREN!
      |   { LA(1) == LEFT_PAREN && IsQueryStart(LA(2)) }? subquery
      )
      { ## = #(#[IN_PREDICATE_VALUE, "IN_PREDICATE_VALUE"], ##); }
    ;

in_list_value
    : { LA(1) == LITERAL_null && (LA(2) == COMMA || LA(2) == RIGHT_PAREN) }? "null"
    | expr
    ;

// ---- pattern matching and the special predicates

// REGEX and REGEXP are one predicate.
character_like_predicate_part2 [antlr::RefAST left, antlr::RefAST notNode]
    { int kind = PRED_LIKE; char const* name = "PRED_LIKE"; }
    : ( "like"!
      | "ilike"! { kind = PRED_ILIKE; name = "PRED_ILIKE"; }
      | ( "regex"! | "regexp"! ) { kind = PRED_REGEX; name = "PRED_REGEX"; }
      )
      expr pattern_escape
      { ## = #(astFactory->create(kind, name), left, notNode, ##); }
    ;

similar_predicate_part2 [antlr::RefAST left, antlr::RefAST notNode]
    : "similar"! "to"! expr pattern_escape
      { ## = #(#[PRED_SIMILAR, "PRED_SIMILAR"], left, notNode, ##); }
    ;

// ESCAPE and its operand, or nothing before what may follow a condition.
pattern_escape
    : "escape"! expr
    | { IsConditionFollow(LA(1)) }?
    ;

// The FLAG clause is required.
regex_like_predicate_part2 [antlr::RefAST left, antlr::RefAST notNode]
    : "like_regex"! expr "flag" expr
      { ## = #(#[PRED_LIKE_REGEX, "PRED_LIKE_REGEX"], left, notNode, ##); }
    ;

// Nothing after OF belongs to these two.
member_predicate_part2 [antlr::RefAST left, antlr::RefAST notNode]
    : "member"! "of"! multiset_value_expression
      { ## = #(#[PRED_MEMBER, "PRED_MEMBER"], left, notNode, ##); }
    ;

submultiset_predicate_part2 [antlr::RefAST left, antlr::RefAST notNode]
    : "submultiset"! "of"! multiset_value_expression
      { ## = #(#[PRED_SUBMULTISET, "PRED_SUBMULTISET"], left, notNode, ##); }
    ;

distinct_predicate_part2 [antlr::RefAST left, antlr::RefAST notNode]
    : "distinct"! "from"! row_value_predicand
      { ## = #(#[PRED_DISTINCT, "PRED_DISTINCT"], left, notNode, ##); }
    ;

type_predicate_part2 [antlr::RefAST left, antlr::RefAST notNode]
    : "of"! LEFT_PAREN! type_list RIGHT_PAREN!
      { ## = #(#[PRED_TYPE, "PRED_TYPE"], left, notNode, ##); }
    ;

type_list
    : user_defined_type_specification ( COMMA! user_defined_type_specification )*
    ;

user_defined_type_specification
    : path_resolved_user_defined_type_name
    | "only" path_resolved_user_defined_type_name
    ;

// MATCH and OVERLAPS take no NOT. SIMPLE is no keyword: the word is read
// here and leaves nothing in the tree, being the kind when none is written.
match_predicate_part2 [antlr::RefAST left]
    : "match"! ( "unique" )?
      ( { LA(1) == IDENTIFIER && IsWord(LT(1)->getText(), "simple") }? IDENTIFIER! | "partial" | "full" )?
      subquery
      { ## = #(#[PRED_MATCH, "PRED_MATCH"], left, ##); }
    ;

overlaps_predicate_part2 [antlr::RefAST left]
    : "overlaps"! row_value_predicand
      { ## = #(#[PRED_OVERLAPS, "PRED_OVERLAPS"], left, ##); }
    ;
