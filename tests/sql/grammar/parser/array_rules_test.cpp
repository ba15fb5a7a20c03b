// Array constructors: bracket lists, nested lists and a query.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql {
namespace {

using Case = test::DetailCase;
using P = ZSQL_Parser;

// Feeds array constructors to the expr rule and checks the tree or the place of failure. A bare
// inner bracket list puts ARRAY_VALUE directly under ARRAY_VALUE, but an inner list with its own
// ARRAY word is an ordinary element and gains an EXPR around it.
TEST(ArrayRules, EachConstructorBuildsItsTree) {
    // NULL is an element of its own, a "null" node with no EXPR. An empty list and a trailing
    // comma both fail at the closing bracket, columns 7 and 10. In the last row the rule takes
    // nothing: the tree before the bar is empty and the identifier stays unread.
    Case const cases[] = {
        {&P::expr, "ARRAY[1, 2, 3]", "(EXPR (ARRAY_VALUE (EXPR CONST_UINT=1) (EXPR CONST_UINT=2) (EXPR CONST_UINT=3)))"},
        {&P::expr, "ARRAY[[1, 2], [3, 4]]", "(EXPR (ARRAY_VALUE (ARRAY_VALUE (EXPR CONST_UINT=1) (EXPR CONST_UINT=2)) (ARRAY_VALUE (EXPR CONST_UINT=3) (EXPR CONST_UINT=4))))"},
        {&P::expr, "ARRAY[NULL, 1]", "(EXPR (ARRAY_VALUE \"null\" (EXPR CONST_UINT=1)))"},
        {&P::expr, "ARRAY(SELECT a FROM t ORDER BY a)", "(EXPR (ARRAY_BY_QUERY (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a)))) (\"from\" (NON_JOIN_TABLE identifier=t))) (\"order\" (COLUMN_REFERENCE identifier=a)))))"},
        {&P::expr, "ARRAY[]", "NoViableAlt: line 1:7: unexpected token: ]"},
        {&P::expr, "ARRAY 1", "NoViableAlt: line 1:1: unexpected token: ARRAY"},
        {&P::expr, "ARRAY[ARRAY[1]]", "(EXPR (ARRAY_VALUE (EXPR (ARRAY_VALUE (EXPR CONST_UINT=1)))))"},
        {&P::expr, "ARRAY[1, ]", "NoViableAlt: line 1:10: unexpected token: ]"},
        {&P::expr, "ARRAY(SELECT a FROM t", "Mismatched: line 1:22: expecting ')', found ''"},
        {&P::multiset_value_expression, "x", " | identifier"},
    };
    // For the query form, ORDER BY belongs to the query, so "order" sits beside "select" under
    // QUERY_EXPRESSION.
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
