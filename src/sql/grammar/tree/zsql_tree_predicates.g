// Tree rules: search conditions. OR, AND, NOT and IS levels with a single
// operand and no keyword give no node of their own, so a = 1 is the
// comparison alone; a NOT inside a predicate (NOT IN, IS NOT NULL) is the
// predicate's own flag, a NOT before a condition a NOT node. Each
// predicate's operands are walked as rows: the factories choose the
// single-value predicate by the row's length. EXISTS, UNIQUE, IN, MATCH and
// the quantified comparisons over a query are subquery nodes; OVERLAPS has
// no node in this system and is refused naming the form, never built as if
// the condition were absent.

boolean_value_expression returns [PredRef r]
{ ENodeListRef terms = make_enode_list(); PredRef t; }
    : #(PRED_BOOL_OR ( t=boolean_term { terms->AddItem(smart_ptr<I_ENode>(t)); } )+ )
      { r = terms->get_Count() == 1 ? t : AsPred(make_enode_pred_or(terms), "OR"); }
    ;

boolean_term returns [PredRef r]
{ ENodeListRef factors = make_enode_list(); PredRef f; }
    : #(PRED_BOOL_AND ( f=boolean_factor { factors->AddItem(smart_ptr<I_ENode>(f)); } )+ )
      { r = factors->get_Count() == 1 ? f : AsPred(make_enode_pred_and(factors), "AND"); }
    ;

boolean_factor returns [PredRef r]
    : #(PRED_BOOL_NOT
        ( r=boolean_test
        | "not" r=boolean_test { r = AsPred(make_enode_pred_not(r), "NOT"); }
        ) )
    ;

// p IS [NOT] truth: the truth-value node is itself a predicate; IS NOT
// tests against NOT of it.
boolean_test returns [PredRef r]
{ TruthRef truth; bool negated = false; }
    : #(PRED_BOOL_TEST r=boolean_primary
        ( "is" ( "not" { negated = true; } )? truth=truth_value
          {
              smart_ptr<I_ENode> against(truth);
              if (negated) against = make_enode_pred_not(against);
              r = AsPred(make_enode_pred_test(r, against), "IS");
          }
        )? )
    ;

boolean_primary returns [PredRef r]
    : r=predicate
    | r=boolean_predicand
    ;

predicate returns [PredRef r]
    : r=comparision_predicate
    | r=quantified_comparison_predicate
    | r=null_predicate
    | r=distinct_predicate
    | r=between_predicate
    | r=in_predicate
    | r=exists_predicate
    | r=unique_predicate
    | r=like_predicate
    | r=ilike_predicate
    | r=regex_predicate
    | r=match_predicate
    | r=overlaps_predicate
    ;

// A parenthesised condition, or a value standing as a condition (WHERE
// flag, WHERE TRUE).
boolean_predicand returns [PredRef r]
{ ENodeRef e; }
    : r=boolean_value_expression
    | e=value_expression_primary { r = AsPred(make_enode_pred_expr(e), "condition"); }
    ;

truth_value_or_var returns [smart_ptr<I_ENode> r]
{ TruthRef truth; }
    : truth=truth_value { r = truth; }
    | i:IDENTIFIER { r = make_field(toString(i->getText())); }
    ;

exists_predicate returns [PredRef r]
{ QueryExprRef q; }
    : #("exists" q=query_expression) { r = AsPred(make_enode_pred_exists(q), "EXISTS"); }
    ;

unique_predicate returns [PredRef r]
{ QueryExprRef q; }
    : #("unique" q=query_expression) { r = AsPred(make_enode_pred_unique(q), "UNIQUE"); }
    ;

comparision_predicate returns [PredRef r]
{ ENodeListRef left = make_enode_list(); ENodeListRef right = make_enode_list(); std::uint32_t op = 0; }
    : #(PRED_COMPARE op=comp_op row_value_expression[left] row_value_expression[right])
      { r = AsPred(make_enode_pred_cmp(left, right, op), "comparison"); }
    ;

quantified_comparison_predicate returns [PredRef r]
{ ENodeListRef left = make_enode_list(); std::uint32_t op = 0; std::uint32_t k = 0; QueryExprRef q; }
    : #(PRED_COMPARE_QUANTIFIED op=comp_op row_value_expression[left] k=quantifier q=query_expression)
      {
          r = AsPred(make_enode_pred_quantified(left, op, static_cast<EQuantifier>(k), q),
                     "quantified comparison");
      }
    ;

null_predicate returns [PredRef r]
{ ENodeListRef row = make_enode_list(); bool negated = false; }
    : #(PRED_NULL row_value_expression[row] ( "not" { negated = true; } )? )
      { r = AsPred(make_enode_pred_isnull(row, negated), "IS NULL"); }
    ;

distinct_predicate returns [PredRef r]
{ ENodeListRef left = make_enode_list(); ENodeListRef right = make_enode_list(); bool negated = false; }
    : #(PRED_DISTINCT row_value_expression[left] ( "not" { negated = true; } )? row_value_expression[right])
      { r = AsPred(make_enode_pred_distinct(left, right, negated), "IS DISTINCT FROM"); }
    ;

// SYMMETRIC and ASYMMETRIC stand where the low bound is looked for and are
// refused there.
between_predicate returns [PredRef r]
{
    ENodeListRef row = make_enode_list();
    ENodeListRef low = make_enode_list();
    ENodeListRef high = make_enode_list();
    bool negated = false;
}
    : #(PRED_BETWEEN row_value_expression[row] ( "not" { negated = true; } )?
        row_value_expression[low] row_value_expression[high])
      { r = AsPred(make_enode_pred_between(row, low, high, negated), "BETWEEN"); }
    ;

in_predicate returns [PredRef r]
{
    ENodeListRef row = make_enode_list();
    ENodeListRef values = make_enode_list();
    bool negated = false;
    ENodeRef e;
    QueryExprRef q;
    RowListRef rows;
    ENodeListRef one;
}
    : #(PRED_IN row_value_expression[row] ( "not" { negated = true; } )?
        #(IN_PREDICATE_VALUE
          ( q=query_expression
          | ( { rows = NewRowList(); } ( { one = make_enode_list(); } row_value_expression[one] { rows->AddItem(one); } )+ )
          | ( e=expr[SelectListRef(), XNodeRef()] { values->AddItem(smart_ptr<I_ENode>(e)); }
            | "null" { values->AddItem(smart_ptr<I_ENode>(make_enode_null())); }
            )*
          ) ) )
      {
          r = q      ? AsPred(make_enode_pred_in_subq(row, q, negated), "IN")
              : rows ? AsPred(make_enode_pred_in_rows(row, *rows, negated), "IN")
                     : AsPred(make_enode_pred_in(row, values, negated), "IN");
      }
    ;

like_predicate returns [PredRef r]
{ ENodeListRef row = make_enode_list(); bool negated = false; ENodeRef pattern; ENodeRef escape; }
    : #(PRED_LIKE row_value_expression[row] ( "not" { negated = true; } )?
        pattern=expr[SelectListRef(), XNodeRef()] ( escape=expr[SelectListRef(), XNodeRef()] )? )
      { r = PatternPredicate(make_enode_pred_like(row, pattern, escape, negated), "LIKE"); }
    ;

ilike_predicate returns [PredRef r]
{ ENodeListRef row = make_enode_list(); bool negated = false; ENodeRef pattern; ENodeRef escape; }
    : #(PRED_ILIKE row_value_expression[row] ( "not" { negated = true; } )?
        pattern=expr[SelectListRef(), XNodeRef()] ( escape=expr[SelectListRef(), XNodeRef()] )? )
      { r = PatternPredicate(make_enode_pred_ilike(row, pattern, escape, negated), "ILIKE"); }
    ;

// An ESCAPE after REGEX is read by the grammar and not used.
regex_predicate returns [PredRef r]
{ ENodeListRef row = make_enode_list(); bool negated = false; ENodeRef pattern; }
    : #(PRED_REGEX row_value_expression[row] ( "not" { negated = true; } )? pattern=expr[SelectListRef(), XNodeRef()])
      { r = PatternPredicate(make_enode_pred_regex(row, pattern, negated), "REGEX"); }
    ;

match_predicate returns [PredRef r]
{ ENodeListRef row = make_enode_list(); bool unique = false; EMatch kind = kMatchSimple; QueryExprRef q; }
    : #(PRED_MATCH row_value_expression[row] ( "unique" { unique = true; } )?
        ( "simple" | "partial" { kind = kMatchPartial; } | "full" { kind = kMatchFull; } )? q=query_expression)
      { r = AsPred(make_enode_pred_match(row, unique, kind, q), "MATCH"); }
    ;

overlaps_predicate returns [PredRef r]
{ ENodeListRef left = make_enode_list(); ENodeListRef right = make_enode_list(); }
    : #(PRED_OVERLAPS row_value_expression[left] row_value_expression[right])
      { RefuseTreeForm("OVERLAPS"); }
    ;

comp_op returns [std::uint32_t k = 0]
    : EQUALS_OP { k = kPredEqual; }
    | NOT_EQUALS_OP { k = kPredNotEqual; }
    | NOT_EQUALS_OP_2 { k = kPredNotEqual; }
    | LESS_THAN_OP { k = kPredLess; }
    | GREATER_THAN_OP { k = kPredGreater; }
    | LESS_OR_EQUALS_OP { k = kPredLessEqual; }
    | GREATER_OR_EQUALS_OP { k = kPredGreaterEqual; }
    | LEFT_OUTER_JOIN_OP { k = kPredStarEqual; }
    | RIGHT_OUTER_JOIN_OP { k = kPredEqualStar; }
    | FULL_OUTER_JOIN_OP { k = kPredStarEqualStar; }
    ;

quantifier returns [std::uint32_t k = 0]
    : "all" { k = kQuantifierAll; }
    | "some" { k = kQuantifierSome; }
    | "any" { k = kQuantifierAny; }
    ;
