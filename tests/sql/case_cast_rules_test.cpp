// CASE in both forms, NULLIF, COALESCE, IF, CAST and the "::" cast: their
// trees, and NULL only where a rule names it.
#include <gtest/gtest.h>

#include "grammar_rule_support.h"

namespace orx::zsql {
namespace {

using Case = test::DetailCase;
using P = ZSQL_Parser;

// Each case pairs a grammar rule and an input with one expected string: the tree for input the
// rule accepts, or the error's kind, line, column and message for input it refuses. NULL stands in
// a tree as a bare "null" node, where an ordinary value is wrapped in EXPR.
TEST(CaseCastRules, EachFormBuildsItsTree) {
    // ELSE gets no node of its own: its value is the last child, after the "when" nodes, and a
    // simple CASE puts its operand first. IF differs from the others, since "if" is a sibling of
    // its three arguments under EXPR, not their parent. Columns count from 1: in "CASE x END" the
    // word END starts at the eighth character, so 1:8. A NULL operand is reported at CASE itself,
    // 1:1, not at the NULL.
    Case const cases[] = {
        {&P::expr, "CASE WHEN a > 1 THEN NULL ELSE 0 END", "(EXPR (\"case\" (\"when\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=1))))))) \"null\") (EXPR CONST_UINT=0)))"},
        {&P::expr, "CASE x WHEN 1 THEN 2 WHEN 3 THEN 4 ELSE 5 END", "(EXPR (\"case\" (EXPR (COLUMN_REFERENCE identifier=x)) (\"when\" (EXPR CONST_UINT=1) (EXPR CONST_UINT=2)) (\"when\" (EXPR CONST_UINT=3) (EXPR CONST_UINT=4)) (EXPR CONST_UINT=5)))"},
        {&P::expr, "coalesce(a)", "(EXPR (\"coalesce\" (EXPR (COLUMN_REFERENCE identifier=a))))"},
        {&P::expr, "coalesce(a, b, 1)", "(EXPR (\"coalesce\" (EXPR (COLUMN_REFERENCE identifier=a)) (EXPR (COLUMN_REFERENCE identifier=b)) (EXPR CONST_UINT=1)))"},
        {&P::expr, "nullif(a, b)", "(EXPR (\"nullif\" (EXPR (COLUMN_REFERENCE identifier=a)) (EXPR (COLUMN_REFERENCE identifier=b))))"},
        {&P::expr, "IF(a > 1, NULL, 'x')", "(EXPR \"if\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=1))))))) \"null\" (EXPR CONST_STR=x))"},
        {&P::expr, "CAST(NULL AS INTEGER)", "(EXPR (\"cast\" \"null\" (PREDEFINED_TYPE \"integer\")))"},
        {&P::expr, "CAST(a AS varchar(10))", "(EXPR (\"cast\" (EXPR (COLUMN_REFERENCE identifier=a)) (PREDEFINED_TYPE \"varchar\" UINT=10)))"},
        // No WHEN; NULL as an operand; a value where WHEN, ELSE or END belong.
        {&P::expr, "CASE x END", "NoViableAlt: line 1:8: unexpected token: END"},
        {&P::expr, "CASE NULL WHEN 1 THEN 2 END", "NoViableAlt: line 1:1: unexpected token: CASE"},
        {&P::expr, "CASE x WHEN NULL THEN 1 END", "NoViableAlt: line 1:13: unexpected token: NULL"},
        {&P::expr, "CASE x WHEN 1 THEN 2 3 END", "NoViableAlt: line 1:22: unexpected token: 3"},
        {&P::expr, "nullif(a)", "Mismatched: line 1:9: expecting ',', found ')'"},
        {&P::expr, "nullif(a, b, c)", "Mismatched: line 1:12: expecting ')', found ','"},
        {&P::expr, "IF(a > 1, 2)", "Mismatched: line 1:12: expecting ',', found ')'"},
        {&P::expr, "CAST(a INTEGER)", "NoViableAlt: line 1:8: unexpected token: INTEGER"},
    };
    // Trees and error texts share this one table, so a new form needs only a row with its exact
    // expected string.
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
