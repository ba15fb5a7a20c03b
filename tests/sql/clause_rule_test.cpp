// The clauses the statements share: column references and their pointer
// steps, expressions with shifts, call arguments beginning with NULL,
// variable lists, LIMIT, the common table expression and bind placeholders.
#include <gtest/gtest.h>

#include "grammar_rule_support.h"

namespace orx::zsql {
namespace {

using Case = test::DetailCase;

// Each row pairs a parser rule, given as a pointer to a ZSQL_Parser member, with an input and one
// expected text, which takes one of two shapes. On success it is the tree, parent first inside
// parentheses, and if the rule stops before the input ends, " | " and the token it stopped at:
// "new.f->g" ends with '->' because that rule takes no step after new.f. On failure it is the
// parser's message, where the column counts from 1: in "f->5" the 5 is the fourth character, hence
// 1:4. Mismatched names the one token wanted, NoViableAlt only the token found.
TEST(ClauseRules, EachClauseBuildsItsTree) {
    using P = ZSQL_Parser;
    // Several rows fix details that are easy to change by accident. "1 << 2 + 3" nests the sum
    // under the shift, so + binds tighter, while "a << b >> c" groups from the left. In "? + ? -
    // :9 + ?" the unnamed marks number 1, 2 and 3, and :9 keeps its own number without moving that
    // count. LIMIT keeps its numbers in written order, so "5, 10" and "10 offset 5" differ in the
    // tree only by order and the "offset" token. A lone condition still passes through every
    // PRED_BOOL level, and a quoted "select" is an identifier, not the keyword.
    Case const cases[] = {
        {&P::column_reference, "f", "(COLUMN_REFERENCE identifier=f)"},
        {&P::column_reference, "t.f", "(COLUMN_REFERENCE identifier=t identifier=f)"},
        // After a single name each step is "->" and its target; after a
        // qualified name the steps leave no "->".
        {&P::column_reference, "f->g", "(COLUMN_REFERENCE identifier=f '->' identifier=g)"},
        {&P::column_reference, "f->g->h", "(COLUMN_REFERENCE identifier=f '->' identifier=g '->' identifier=h)"},
        {&P::column_reference, "f->*", "(COLUMN_REFERENCE identifier=f '->' '*')"},
        {&P::column_reference, "f->**", "(COLUMN_REFERENCE identifier=f '->' '**')"},
        {&P::column_reference, "t.f->g", "(COLUMN_REFERENCE identifier=t identifier=f identifier=g)"},
        {&P::column_reference, "t.f->g->*", "(COLUMN_REFERENCE identifier=t identifier=f identifier=g '*')"},
        {&P::column_reference, "new.f", "(COLUMN_REFERENCE \"new\" identifier=f)"},
        {&P::column_reference, "old.\"f g\"", "(COLUMN_REFERENCE \"old\" identifier=f g)"},
        {&P::column_reference, "new.f->g", "(COLUMN_REFERENCE \"new\" identifier=f) | '->'"},
        // DOT and "*" after a name are the select list's.
        {&P::column_reference, "t.*", "(COLUMN_REFERENCE identifier=t) | DOT"},
        {&P::query_expression, "select t.*, a",
         "(QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST identifier=t '*') (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a))))))"},
        {&P::column_reference, "f->5", "NoViableAlt: line 1:4: unexpected token: 5"},
        {&P::column_reference, "new f", "Mismatched: line 1:5: expecting DOT, found 'f'"},
        {&P::column_reference, "5", "NoViableAlt: line 1:1: unexpected token: 5"},
        {&P::expr, "a", "(EXPR (COLUMN_REFERENCE identifier=a))"},
        {&P::expr, "a << b >> c",
         "(EXPR ('>>' ('<<' (COLUMN_REFERENCE identifier=a) (COLUMN_REFERENCE identifier=b)) "
         "(COLUMN_REFERENCE identifier=c)))"},
        {&P::expr, "1 << 2 + 3", "(EXPR ('<<' CONST_UINT=1 ('+' CONST_UINT=2 CONST_UINT=3)))"},
        {&P::expr, "'a' || 'b'", "(EXPR ('||' CONST_STR=a CONST_STR=b))"},
        {&P::expr, "<< 1", "NoViableAlt: line 1:1: unexpected token: <<"},
        // NULL alone only before what may follow an argument (NOT NULL's
        // second token is "null" itself).
        {&P::call_arg, "null", "NoViableAlt: line 1:1: unexpected token: null"},
        {&P::call_arg, "null in", "\"null\" | \"in\""},
        {&P::call_arg, "not null", "\"null\""},
        {&P::call_arg, "null)", "\"null\" | ')'"},
        {&P::call_arg, "NOT NULL, 1", "\"null\" | ','"},
        // NULL cannot begin an expression argument.
        {&P::call_arg, "null + 1", "NoViableAlt: line 1:1: unexpected token: null"},
        {&P::call_arg, "1 + ?", "(EXPR ('+' CONST_UINT=1 BINDING=1))"},
        {&P::search_condition, "a = 1",
         "(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '=' (ROW_VALUE_EXPR (EXPR "
         "(COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=1)))))))"},
        {&P::search_condition, "a or b",
         "(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (EXPR (COLUMN_REFERENCE identifier=a))))) "
         "(PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (EXPR (COLUMN_REFERENCE identifier=b))))))"},
        {&P::variable_name_list, "@a, @b", "(VARIABLE_NAME_LIST identifier=@a identifier=@b)"},
        {&P::variable_name_list, "@a", "(VARIABLE_NAME_LIST identifier=@a)"},
        {&P::variable_name_list, "@a, 5", "NoViableAlt: line 1:5: unexpected token: 5"},
        {&P::zext_select_limit, "limit 10", "(\"limit\" UINT=10)"},
        {&P::zext_select_limit, "limit 5, 10", "(\"limit\" UINT=5 UINT=10)"},
        {&P::zext_select_limit, "limit 10 offset 5", "(\"limit\" UINT=10 \"offset\" UINT=5)"},
        {&P::zext_select_limit, "limit 10 where", "NoViableAlt: line 1:10: unexpected token: where"},
        {&P::zext_select_limit, "limit x", "Mismatched: line 1:7: expecting UINT, found 'x'"},
        {&P::common_table_expression, "q (a, b) as (select 1) select 2",
         "identifier=q (COLUMN_NAME_LIST identifier=a identifier=b) (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))))) "
         "(QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2)))))"},
        // The column list may be left out; named queries chain with commas.
        {&P::common_table_expression, "q as (select 1) select 2",
         "identifier=q (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))))) "
         "(QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2)))))"},
        {&P::common_table_expression, "q as (select 1), r (b) as (select 2) select 3",
         "identifier=q (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))))) "
         "identifier=r (COLUMN_NAME_LIST identifier=b) "
         "(QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2))))) "
         "(QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=3)))))"},
        {&P::common_table_expression, "q as select 1 select 2", "Mismatched: line 1:6: expecting '(', found 'select'"},
        {&P::dynamic_parameter_specification, ":7", "BINDING=7"},
        {&P::expr, "? + ? - :9 + ?", "(EXPR ('+' ('-' ('+' BINDING=1 BINDING=2) BINDING=9) BINDING=3))"},
        {&P::table_name, "\"select\"", "identifier=select"},
        {&P::proc_name, "p", "identifier=p"},
        {&P::keyvalue_name, "kv", "identifier=kv"},
        {&P::table_alias, "x", "identifier=x"},
        {&P::link_name, "l", "identifier=l"},
    };
    // The table carries every expectation of this test, so a clause gains coverage by a new row
    // alone. No count is passed and no closing row marks the end, so the length has to come from
    // the array's own type; handing over a plain pointer to the first row would lose it. A new row
    // for a rule that leaves input unread needs the " | " part with the next token, as "t.*" has
    // with DOT, while a rule that reads everything shows the tree alone.
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
