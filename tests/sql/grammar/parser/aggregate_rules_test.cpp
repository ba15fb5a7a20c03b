// Aggregates: their trees, the place in the text each holds (EXPR_RANGE:
// just after the token before it, to its last token), FILTER, the options of
// GROUP_CONCAT and what each refuses.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql {
namespace {

using Case = test::DetailCase;
using P = ZSQL_Parser;

// Runs one table of expression texts through the expr rule and compares the resulting tree dump or
// error text with the string in the row. Starting at expr rather than at an aggregate's own rule
// shows how the aggregate sits inside a larger expression. In "f(1) + count(*)" the '+' is at
// column 6, so the range of count opens at 7, on the space, and closes at 15 on the parenthesis:
// EXPR_RANGE=7:15. LAST, FIRST, GROUP_CONCAT, XMLAGG and GROUPING carry no range in their trees,
// so code that reads EXPR_RANGE must not expect it under them.
TEST(AggregateRules, EachAggregateBuildsItsTree) {
    // Shapes differ between aggregates. Most are a root over their arguments, but XMLAGG lies flat
    // under EXPR and keeps both "order" and "by", where GROUP_CONCAT and FIRST keep a single
    // "order" root. GROUP_CONCAT drops the words SEPARATOR and MAX_LENGTH and leaves only their
    // values, told apart by node type: CONST_STR for the separator, UINT for the length. FILTER
    // follows the aggregate as a sibling. After SUM(x) the range stops at the aggregate's own
    // parenthesis, 1:6, while after COUNT(*) it runs to the end of the FILTER clause, 1:29.
    Case const cases[] = {
        {&P::expr, "COUNT(*)", "(EXPR (\"count\" '*' EXPR_RANGE=1:8))"},
        {&P::expr, "COUNT(x)", "(EXPR (\"count\" (EXPR (COLUMN_REFERENCE identifier=x)) EXPR_RANGE=1:8))"},
        {&P::expr, "COUNT(DISTINCT x)", "(EXPR (\"count\" \"distinct\" (EXPR (COLUMN_REFERENCE identifier=x)) EXPR_RANGE=1:17))"},
        {&P::expr, "COUNT(ALL x)", "(EXPR (\"count\" \"all\" (EXPR (COLUMN_REFERENCE identifier=x)) EXPR_RANGE=1:12))"},
        {&P::expr, "f(1) + count(*)", "(EXPR ('+' (FUNC identifier=f (EXPR CONST_UINT=1)) (\"count\" '*' EXPR_RANGE=7:15)))"},
        {&P::expr, "SUM(x) FILTER (WHERE a > 1)", "(EXPR (\"sum\" (EXPR (COLUMN_REFERENCE identifier=x)) EXPR_RANGE=1:6) \"filter\" \"where\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=1))))))))"},
        {&P::expr, "STD(x)", "(EXPR (\"std\" (EXPR (COLUMN_REFERENCE identifier=x)) EXPR_RANGE=1:6))"},
        {&P::expr, "STDDEV(DISTINCT x)", "(EXPR (\"stddev\" \"distinct\" (EXPR (COLUMN_REFERENCE identifier=x)) EXPR_RANGE=1:18))"},
        {&P::expr, "STDDEV_POP(x)", "(EXPR (\"stddev_pop\" (EXPR (COLUMN_REFERENCE identifier=x)) EXPR_RANGE=1:13))"},
        {&P::expr, "CORR(x, y)", "(EXPR (\"corr\" (EXPR (COLUMN_REFERENCE identifier=x)) (EXPR (COLUMN_REFERENCE identifier=y)) EXPR_RANGE=1:10))"},
        {&P::expr, "LAST(x)", "(EXPR (\"last\" (EXPR (COLUMN_REFERENCE identifier=x))))"},
        {&P::expr, "GROUP_CONCAT(DISTINCT x ORDER BY y SEPARATOR '; ' MAX_LENGTH 100)", "(EXPR (\"group_concat\" \"distinct\" (EXPR (COLUMN_REFERENCE identifier=x)) (\"order\" (COLUMN_REFERENCE identifier=y)) CONST_STR=;  UINT=100))"},
        {&P::expr, "XMLAGG(x ORDER BY y)", "(EXPR \"xmlagg\" (COLUMN_REFERENCE identifier=x) \"order\" \"by\" (COLUMN_REFERENCE identifier=y))"},
        {&P::expr, "XMLAGG(XMLELEMENT(NAME e, x))", "(EXPR \"xmlagg\" (\"xmlelement\" identifier=e (COLUMN_REFERENCE identifier=x)))"},
        {&P::expr, "GROUPING(a, b)", "(EXPR (\"grouping\" (COLUMN_REFERENCE identifier=a) ',' (COLUMN_REFERENCE identifier=b)))"},
        {&P::expr, "FIRST(x ORDER BY y)",
         "(EXPR (\"first\" (EXPR (COLUMN_REFERENCE identifier=x)) (\"order\" (COLUMN_REFERENCE identifier=y))))"},
        {&P::expr, "GROUP_CONCAT(x SEPARATOR 'a' 'b')",
         "(EXPR (\"group_concat\" (EXPR (COLUMN_REFERENCE identifier=x)) CONST_STR=ab))"},
        // A FILTER after COUNT(*) stays in the tree as after any other
        // aggregate, so that it is refused rather than dropped.
        {&P::expr, "COUNT(*) FILTER (WHERE a > 1)", "(EXPR (\"count\" '*' EXPR_RANGE=1:29) \"filter\" \"where\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=1))))))))"},
        // A word of an aggregate always begins one.
        {&P::expr, "COUNT(* x)", "Mismatched: line 1:9: expecting ')', found 'x'"},
        {&P::expr, "COUNT(*, x)", "Mismatched: line 1:8: expecting ')', found ','"},
        {&P::expr, "COUNT(DISTINCT *)", "NoViableAlt: line 1:16: unexpected token: *"},
        {&P::expr, "AVG(*)", "NoViableAlt: line 1:5: unexpected token: *"},
        {&P::expr, "COUNT", "NoViableAlt: line 1:1: unexpected token: COUNT"},
        {&P::expr, "SUM x", "NoViableAlt: line 1:1: unexpected token: SUM"},
        {&P::expr, "FIRST x", "Mismatched: line 1:7: expecting '(', found 'x'"},
        {&P::expr, "GROUPING", "Mismatched: line 1:9: expecting '(', found ''"},
        {&P::expr, "XMLAGG", "Mismatched: line 1:7: expecting '(', found ''"},
        {&P::expr, "CORR(x)", "Mismatched: line 1:7: expecting ',', found ')'"},
        {&P::expr, "CORR(DISTINCT x, y)", "NoViableAlt: line 1:6: unexpected token: DISTINCT"},
        {&P::expr, "COVAR(x, y, z)", "Mismatched: line 1:11: expecting ')', found ','"},
        {&P::expr, "FIRST(DISTINCT x)", "NoViableAlt: line 1:7: unexpected token: DISTINCT"},
        {&P::expr, "GROUP_CONCAT(x SEPARATOR '; ' ORDER BY y)", "NoViableAlt: line 1:31: unexpected token: ORDER"},
        {&P::expr, "GROUP_CONCAT(x MAX_LENGTH -1)", "Mismatched: line 1:27: expecting UINT, found '-'"},
        {&P::expr, "GROUPING(a + 1)", "Mismatched: line 1:12: expecting ')', found '+'"},
        {&P::expr, "XMLAGG(TRIM(x))", "NoViableAlt: line 1:8: unexpected token: TRIM"},
    };
    // The kind of error is part of the expected text. NoViableAlt comes where the parser had to
    // choose a branch and none fitted, so "SUM x" fails at column 1. Mismatched comes inside a
    // branch already taken, so "FIRST x" fails at column 7, where '(' was due. A grammar change
    // that moves a decision can therefore alter these rows even if the same texts are still
    // refused.
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
