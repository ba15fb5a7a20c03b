// INSERT and its upsert form: the INSERT_INTO_TABLE tree over the table,
// the column list, the one row source and, for the upsert, the "update" node
// and the assignments; the plain list of values.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// Runs INSERT texts through insert_statement and bare value lists through values_list, and
// compares the printed tree or the error with the expected text. The children of a statement keep
// the source order: the table, the columns if given, the OVERRIDING word, the row source, then for
// an upsert "update" and its SET_CLAUSE_LIST. Accepted and refused statements have separate
// tables, while the value lists mix both. A group in braces names the rule that builds a child and
// the source for it.
TEST(InsertRules, EachFormGivesItsTree) {
    // The row with (1, 2), (3, 4) is written out without brace groups for its values: each pair is
    // a ROW_VALUE_EXPR under one shared list. The children of an assignment's '=' are flat: a =
    // VALUES(a) gives three, the column, "values" and the column named in the parentheses, while b
    // = DEFAULT gives two.
    RuleCase const cases[] = {
        // INTO is optional and leaves no trace.
        {"INSERT t VALUES (1)",
         "(INSERT_INTO_TABLE identifier=t {contextually_typed_table_value_constructor:VALUES (1)})"},
        {"INSERT INTO t VALUES (1)",
         "(INSERT_INTO_TABLE identifier=t {contextually_typed_table_value_constructor:VALUES (1)})"},
        {"INSERT INTO t DEFAULT VALUES", "(INSERT_INTO_TABLE identifier=t \"default\")"},
        {"INSERT INTO t (a, b) VALUES (1, 2)",
         "(INSERT_INTO_TABLE identifier=t {column_name_list:a, b} "
         "{contextually_typed_table_value_constructor:VALUES (1, 2)})"},
        {"INSERT INTO t SELECT a", "(INSERT_INTO_TABLE identifier=t {query_expression:SELECT a})"},
        {"INSERT INTO t (a, b) VALUES (1, 2), (3, 4)",
         "(INSERT_INTO_TABLE identifier=t (COLUMN_NAME_LIST identifier=a identifier=b) (\"values\" "
         "(ROW_VALUE_EXPR_LIST (ROW_VALUE_EXPR (EXPR CONST_UINT=1) (EXPR CONST_UINT=2)) "
         "(ROW_VALUE_EXPR (EXPR CONST_UINT=3) (EXPR CONST_UINT=4)))))"},
        {"INSERT INTO t SELECT a FROM s", "(INSERT_INTO_TABLE identifier=t {query_expression:SELECT a FROM s})"},
        {"INSERT INTO t (a, b) SELECT a",
         "(INSERT_INTO_TABLE identifier=t {column_name_list:a, b} {query_expression:SELECT a})"},
        {"INSERT INTO t (a) VALUES (1) ON DUPLICATE KEY UPDATE a = 2",
         "(INSERT_INTO_TABLE identifier=t {column_name_list:a} {contextually_typed_table_value_constructor:VALUES (1)} "
         "\"update\" (SET_CLAUSE_LIST ('=' identifier=a {expr:2})))"},
        // OVERRIDING leaves its second word; a column may still be named
        // overriding.
        {"INSERT INTO t OVERRIDING USER VALUE VALUES (1)",
         "(INSERT_INTO_TABLE identifier=t \"user\" {contextually_typed_table_value_constructor:VALUES (1)})"},
        {"insert into t (a, b) overriding system value select a",
         "(INSERT_INTO_TABLE identifier=t {column_name_list:a, b} \"system\" {query_expression:SELECT a})"},
        {"INSERT INTO t (overriding) VALUES (1)",
         "(INSERT_INTO_TABLE identifier=t {column_name_list:overriding} "
         "{contextually_typed_table_value_constructor:VALUES (1)})"},
        {"INSERT INTO t VALUES (1) ON DUPLICATE KEY UPDATE a = VALUES(a), b = DEFAULT",
         "(INSERT_INTO_TABLE identifier=t {contextually_typed_table_value_constructor:VALUES (1)} \"update\" "
         "(SET_CLAUSE_LIST ('=' identifier=a \"values\" identifier=a) ('=' identifier=b \"default\")))"},
    };
    ExpectRuleResults(&ZSQL_Parser::insert_statement, cases);
}

TEST(InsertRules, AMalformedInsertFailsAtTheFaultyToken) {
    // The end of input is reported in two ways. Where one given word is due, it is named: DEFAULT
    // ends at column 21, so "values" is expected at 22. Where several things could follow, as
    // after the table name, the text is "unexpected end of file". OVERRIDING USER VALUES fails at
    // USER, column 26, and not at VALUES, column 31, because without VALUE the words do not form
    // the clause.
    RuleCase const cases[] = {
        {"INSERT INTO t VALUES (1) ON DUPLICATE KEY", "error: line 1:42: expecting \"update\", found ''"},
        {"INSERT INTO 5 VALUES (1)", "error: line 1:13: unexpected token: 5"},
        {"INSERT INTO t", "error: line 1:14: unexpected end of file"},
        {"INSERT INTO t VALUES (1) ON KEY UPDATE a = 1", "error: line 1:29: expecting \"duplicate\", found 'KEY'"},
        {"INSERT INTO t VALUES (1) ON DUPLICATE KEY UPDATE", "error: line 1:49: unexpected end of file"},
        {"INSERT INTO t DEFAULT", "error: line 1:22: expecting \"values\", found ''"},
        {"INSERT INTO t WHERE a = 1", "error: line 1:15: unexpected token: WHERE"},
        // Without its two words OVERRIDING is a name, where a query may begin.
        {"INSERT INTO t OVERRIDING VALUE VALUES (1)", "error: line 1:26: unexpected token: VALUE"},
        {"INSERT INTO t OVERRIDING USER VALUES (1)", "error: line 1:26: unexpected token: USER"},
        {"INSERT INTO t OVERRIDING USER VALUE", "error: line 1:36: unexpected end of file"},
    };
    ExpectRuleResults(&ZSQL_Parser::insert_statement, cases);
}

TEST(InsertRules, AValuesListIsItsValuesAsSiblings) {
    // The list has no root, so its values print side by side. It needs at least one value, and
    // another after each comma: "1," runs out at column 3. The parentheses of a row are not part
    // of it, so (1) fails at its first character.
    RuleCase const cases[] = {
        {"1, 'a', NULL", "{signed_numeric_literal:1} {character_string_literal:'a'} \"null\""},
        // TRUE and FALSE are the numbers they stand for.
        {"TRUE, FALSE, DEFAULT, ?, v",
         "CONST_UINT=1 CONST_UINT=0 \"default\" {dynamic_parameter_specification:?} identifier=v"},
        {"-5", "{signed_numeric_literal:-5}"},
        {"1,", "error: line 1:3: unexpected end of file"},
        {"", "error: line 1:1: unexpected end of file"},
        {"(1)", "error: line 1:1: unexpected token: ("},
    };
    ExpectRuleResults(&ZSQL_Parser::values_list, cases);
}

}  // namespace
}  // namespace orx::zsql::test
