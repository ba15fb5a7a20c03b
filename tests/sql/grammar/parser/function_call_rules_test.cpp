// Calls of functions: by name (FUNC), the eight reserved words that name
// functions, and the standard forms with words of their own.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql {
namespace {

using Case = test::DetailCase;
using P = ZSQL_Parser;

// Parses each text by the rule named in its row and compares the printed tree, the unread token or
// the error with the expected text. A call by name becomes FUNC, whose first child is the name as
// written and whose other children are the arguments. The standard forms get a node of their own
// and lose inner words such as IN, FROM and FOR. An argument is wrapped in EXPR, except NULL,
// which is a bare "null"; a call that is an operand of || or * has no EXPR round it.
TEST(FunctionCallRules, EachCallBuildsItsTree) {
    // TRIM_ARGS holds the string to trim before the characters to remove, the reverse of the
    // source: TRIM('x' FROM s) gives s, then 'x'. One-argument BIT_AND gets the type BIT_AND_AGGR,
    // while two-argument BIT_XOR keeps "bit_xor". NoViableAlt means that no alternative fits the
    // token, Mismatched that one given token was due: in BIT_AND(x, y, z) the second argument ends
    // at column 12, so the comma at 13 meets "expecting ')'". A bar in a result comes before the
    // token the rule left unread.
    Case const cases[] = {
        {&P::expr, "LEFT('abc', 2)", "(EXPR (FUNC identifier=LEFT (EXPR CONST_STR=abc) (EXPR CONST_UINT=2)))"},
        {&P::expr, "f()", "(EXPR (FUNC identifier=f))"},
        {&P::expr, "f(NULL, not null)", "(EXPR (FUNC identifier=f \"null\" \"null\"))"},
        {&P::expr, "Replace(a, 'b', 'c')", "(EXPR (FUNC identifier=Replace (EXPR (COLUMN_REFERENCE identifier=a)) (EXPR CONST_STR=b) (EXPR CONST_STR=c)))"},
        {&P::expr, "POSITION('b' IN 'abc')", "(EXPR (\"position\" (EXPR CONST_STR=b) (EXPR CONST_STR=abc)))"},
        {&P::expr, "SUBSTRING('abc' FROM 2)", "(EXPR (\"substring\" (EXPR CONST_STR=abc) (EXPR CONST_UINT=2)))"},
        {&P::expr, "SUBSTRING('abc' FROM 2 FOR 1)", "(EXPR (\"substring\" (EXPR CONST_STR=abc) (EXPR CONST_UINT=2) (EXPR CONST_UINT=1)))"},
        {&P::expr, "TRIM('  a  ')", "(EXPR (\"trim\" (TRIM_ARGS (EXPR CONST_STR=  a  ))))"},
        {&P::expr, "TRIM('x' FROM s)", "(EXPR (\"trim\" (TRIM_ARGS (EXPR (COLUMN_REFERENCE identifier=s)) (EXPR CONST_STR=x))))"},
        {&P::expr, "TRIM(LEADING 'x' FROM s)", "(EXPR (\"trim\" \"leading\" (TRIM_ARGS (EXPR (COLUMN_REFERENCE identifier=s)) (EXPR CONST_STR=x))))"},
        {&P::expr, "TRIM(TRAILING s)", "(EXPR (\"trim\" \"trailing\" (TRIM_ARGS (EXPR (COLUMN_REFERENCE identifier=s)))))"},
        {&P::expr, "BIT_AND(x)", "(EXPR (BIT_AND_AGGR=BIT_AND (EXPR (COLUMN_REFERENCE identifier=x))))"},
        {&P::expr, "bit_or(x)", "(EXPR (BIT_OR_AGGR=bit_or (EXPR (COLUMN_REFERENCE identifier=x))))"},
        {&P::expr, "BIT_XOR(x, y)", "(EXPR (\"bit_xor\" (EXPR (COLUMN_REFERENCE identifier=x)) (EXPR (COLUMN_REFERENCE identifier=y))))"},
        {&P::expr, "CHAR_LENGTH(s)", "(EXPR (\"char_length\" (EXPR (COLUMN_REFERENCE identifier=s))))"},
        {&P::expr, "CHARACTER_LENGTH(s)",
         "(EXPR (\"chararacter_length\"=CHARACTER_LENGTH (EXPR (COLUMN_REFERENCE identifier=s))))"},
        {&P::expr, "OCTET_LENGTH(s)", "(EXPR (\"octet_length\" (EXPR (COLUMN_REFERENCE identifier=s))))"},
        {&P::expr, "BIT_LENGTH(s)", "(EXPR (\"bit_length\" (EXPR (COLUMN_REFERENCE identifier=s))))"},
        {&P::expr, "UPPER(s) || lower(s)", "(EXPR ('||' (\"upper\" (EXPR (COLUMN_REFERENCE identifier=s))) (\"lower\" (EXPR (COLUMN_REFERENCE identifier=s)))))"},
        {&P::expr, "left('abc', 2)", "(EXPR (FUNC identifier=left (EXPR CONST_STR=abc) (EXPR CONST_UINT=2)))"},
        {&P::expr, "NOT(x)", "(EXPR (FUNC identifier=NOT (EXPR (COLUMN_REFERENCE identifier=x))))"},
        {&P::expr, "truncate(1.5, 0) * repeat('a', 2)",
         "(EXPR ('*' (FUNC identifier=truncate (EXPR CONST_DOUBLE=1.5) (EXPR CONST_UINT=0)) "
         "(FUNC identifier=repeat (EXPR CONST_STR=a) (EXPR CONST_UINT=2))))"},
        {&P::expr, "insert('abc', 1, 1, 'x')",
         "(EXPR (FUNC identifier=insert (EXPR CONST_STR=abc) (EXPR CONST_UINT=1) (EXPR CONST_UINT=1) "
         "(EXPR CONST_STR=x)))"},
        {&P::expr, "f(g(1), h())", "(EXPR (FUNC identifier=f (EXPR (FUNC identifier=g (EXPR CONST_UINT=1))) "
         "(EXPR (FUNC identifier=h))))"},
        // A reserved word without "(" is no call.
        {&P::expr, "left", "NoViableAlt: line 1:1: unexpected token: left"},
        {&P::current_timestamp_value_function, "CURRENT_TIMESTAMP", "\"current_timestamp\""},
        {&P::current_timestamp_value_function, "CURRENT_TIMESTAMP(6)", "\"current_timestamp\""},
        // No precision: the keyword stands alone, and "(" is left to what
        // follows it (a statement refuses it there).
        {&P::current_timestamp_value_function, "CURRENT_TIMESTAMP(x)", "\"current_timestamp\" | '('"},
        {&P::expr, "f(1,)", "NoViableAlt: line 1:5: unexpected token: )"},
        {&P::expr, "POSITION('b', 'abc')", "Mismatched: line 1:13: expecting \"in\", found ','"},
        {&P::expr, "SUBSTRING('abc', 2, 1)", "Mismatched: line 1:16: expecting \"from\", found ','"},
        {&P::expr, "TRIM(BOTH FROM s)", "NoViableAlt: line 1:11: unexpected token: FROM"},
        {&P::expr, "BIT_AND(x, y, z)", "Mismatched: line 1:13: expecting ')', found ','"},
        {&P::expr, "BIT_AND()", "NoViableAlt: line 1:9: unexpected token: )"},
    };
    // The rule travels in each row, so none is passed here. The CURRENT_TIMESTAMP rows enter by
    // their own rule and not by expr, which is why their results have no EXPR.
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
