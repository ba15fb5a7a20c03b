// Rows and lists of rows as the grammar reads them: one ROW_VALUE_EXPR per
// row (also over one value), one ROW_VALUE_EXPR_LIST per list, ROW, the
// parentheses and the commas leaving no node; the contextually typed rows
// of INSERT ... VALUES with NULL, DEFAULT and the empty ARRAY[] and
// MULTISET[].
#include <gtest/gtest.h>

#include <string>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

struct Case {
    std::string text;
    std::string expected;
};

void Expect(GrammarRule rule, std::initializer_list<Case> cases) {
    for (Case const& c : cases) EXPECT_EQ(ParseRuleInDetail(rule, c.text), ExpandExpected(c.expected)) << c.text;
}

std::string Values(std::string const& rows) { return "(\"values\" (ROW_VALUE_EXPR_LIST " + rows + "))"; }

TEST(RowValueRules, AValuesListIsOneRowNodePerRow) {
    Expect(&ZSQL_Parser::table_value_constructor,
           {
               {"VALUES (1, 2), (3, 4)",
                Values("(ROW_VALUE_EXPR {expr:1} {expr:2}) (ROW_VALUE_EXPR {expr:3} {expr:4})")},
               // Without parentheses each value is a row of its own.
               {"VALUES 1, 2", Values("(ROW_VALUE_EXPR {expr:1}) (ROW_VALUE_EXPR {expr:2})")},
               {"VALUES (5)", Values("(ROW_VALUE_EXPR {expr:5})")},
               {"VALUES ROW(5)", Values("(ROW_VALUE_EXPR {expr:5})")},
               {"VALUES ROW(1, 'a'), 2 + 3",
                Values("(ROW_VALUE_EXPR {expr:1} {expr:'a'}) (ROW_VALUE_EXPR {expr:2 + 3})")},
               // A "(" that begins a row always opens an explicit row.
               {"VALUES (1 + 2) * 3", Values("(ROW_VALUE_EXPR {expr:1 + 2})") + " | '*'"},
               // A condition is a value of a row.
               {"VALUES (a = 1, b)", Values("(ROW_VALUE_EXPR {search_condition:a = 1} {expr:b})")},
               {"VALUES a = 1", Values("(ROW_VALUE_EXPR {search_condition:a = 1})")},
               // also one whose first operand an operator continues
               {"VALUES (a + 1 > 2, b NOT IN (1))",
                Values("(ROW_VALUE_EXPR {search_condition:a + 1 > 2} {search_condition:b NOT IN (1)})")},
               {"VALUES (a + 1, 2)", Values("(ROW_VALUE_EXPR {expr:a + 1} {expr:2})")},
               {"VALUES (SELECT x FROM t)", Values("(ROW_VALUE_EXPR {query_expression:SELECT x FROM t})")},
               {"VALUES ROW()", "NoViableAlt: line 1:12: unexpected token: )"},
               {"VALUES (1 2)", "Mismatched: line 1:11: expecting ')', found '2'"},
               {"VALUES", "NoViableAlt: line 1:7: unexpected end of file"},
               {"VALUES 1,", "NoViableAlt: line 1:10: unexpected end of file"},
           });
}

TEST(RowValueRules, AnInsertRowTakesNullDefaultAndEmptyCollections) {
    Expect(&ZSQL_Parser::contextually_typed_table_value_constructor,
           {
               {"VALUES (DEFAULT, NULL)", Values("(ROW_VALUE_EXPR \"default\" \"null\")")},
               {"VALUES (NULL)", Values("(ROW_VALUE_EXPR \"null\")")},
               {"VALUES NULL, DEFAULT", Values("(ROW_VALUE_EXPR \"null\") (ROW_VALUE_EXPR \"default\")")},
               {"VALUES (ARRAY[], 1)", Values("(ROW_VALUE_EXPR \"array\" {expr:1})")},
               {"VALUES (MULTISET[])", Values("(ROW_VALUE_EXPR \"multiset\")")},
               {"VALUES ROW(1, DEFAULT)", Values("(ROW_VALUE_EXPR {expr:1} \"default\")")},
               {"VALUES (1, 'a'), (2, NULL)",
                Values("(ROW_VALUE_EXPR {expr:1} {expr:'a'}) (ROW_VALUE_EXPR {expr:2} \"null\")")},
               {"VALUES 1 + 2, (3)", Values("(ROW_VALUE_EXPR {expr:1 + 2}) (ROW_VALUE_EXPR {expr:3})")},
               {"VALUES (a * 2 = 4, NULL)", Values("(ROW_VALUE_EXPR {search_condition:a * 2 = 4} \"null\")")},
               // The end of the statement, ON or a name may follow a bare NULL.
               {"VALUES NULL ON", Values("(ROW_VALUE_EXPR \"null\")") + " | \"on\""},
               // Without parentheses ARRAY is only the empty one.
               {"VALUES ARRAY[1]", "Mismatched: line 1:14: expecting ']', found '1'"},
               // In parentheses a non-empty array is a value.
               {"VALUES (ARRAY[1], DEFAULT)", Values("(ROW_VALUE_EXPR {expr:ARRAY[1]} \"default\")")},
               {"VALUES (NULL, ARRAY[])", Values("(ROW_VALUE_EXPR \"null\" \"array\")")},
               {"VALUES ROW()", "NoViableAlt: line 1:12: unexpected token: )"},
               // Inside parentheses DEFAULT stands only before ",", ")" or "[".
               {"VALUES (DEFAULT", "NoViableAlt: line 1:9: unexpected token: DEFAULT"},
           });
    Expect(&ZSQL_Parser::insert_statement,
           {
               {"INSERT INTO t VALUES (DEFAULT, NULL)",
                "(INSERT_INTO_TABLE identifier=t " + Values("(ROW_VALUE_EXPR \"default\" \"null\")") + ")"},
               {"INSERT INTO t (a) VALUES (1), (?)",
                "(INSERT_INTO_TABLE identifier=t {column_name_list:a} " +
                    Values("(ROW_VALUE_EXPR {expr:1}) (ROW_VALUE_EXPR {expr:?})") + ")"},
           });
}

TEST(RowValueRules, APredicandIsOneRow) {
    Expect(&ZSQL_Parser::row_value_predicand,
           {
               {"a", "(ROW_VALUE_EXPR {expr:a})"},
               {"NULL", "(ROW_VALUE_EXPR \"null\")"},
               {"(1, 2)", "(ROW_VALUE_EXPR {expr:1} {expr:2})"},
               {"ROW(a)", "(ROW_VALUE_EXPR {expr:a})"},
               {"a + 1 = 2", "(ROW_VALUE_EXPR {expr:a + 1}) | '='"},
               {"(a + 1) * 2 = 2", "(ROW_VALUE_EXPR {expr:(a + 1) * 2}) | '='"},
               {"(SELECT x FROM t)", "(ROW_VALUE_EXPR {query_expression:SELECT x FROM t})"},
               {"EXISTS (SELECT x FROM t)", "NoViableAlt: line 1:1: unexpected token: EXISTS"},
           });
}

}  // namespace
}  // namespace orx::zsql::test
