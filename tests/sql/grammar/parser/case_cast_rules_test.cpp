// CASE in both forms, NULLIF, COALESCE, IF, CAST and the "::" cast: their
// trees, and NULL only where a rule names it.
#include <gtest/gtest.h>

#include <antlr/ASTFactory.hpp>
#include <string>

#include "sql/grammar_rule_support.h"
#include "sql/grammar/parser/ast_dump.h"
#include "sql/grammar/lexer/token_type_set.h"

namespace orx::zsql {
namespace {

using Case = test::DetailCase;
using P = ZSQL_Parser;

TEST(CaseCastRules, EachFormBuildsItsTree) {
    Case const cases[] = {
        {&P::expr, "CASE WHEN a > 1 THEN NULL ELSE 0 END", "(EXPR (\"case\" (\"when\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=1))))))) \"null\") (EXPR CONST_UINT=0)))"},
        {&P::expr, "CASE x WHEN 1 THEN 2 WHEN 3 THEN 4 ELSE 5 END", "(EXPR (\"case\" (EXPR (COLUMN_REFERENCE identifier=x)) (\"when\" (EXPR CONST_UINT=1) (EXPR CONST_UINT=2)) (\"when\" (EXPR CONST_UINT=3) (EXPR CONST_UINT=4)) (EXPR CONST_UINT=5)))"},
        {&P::expr, "coalesce(a)", "(EXPR (\"coalesce\" (EXPR (COLUMN_REFERENCE identifier=a))))"},
        {&P::expr, "coalesce(a, b, 1)", "(EXPR (\"coalesce\" (EXPR (COLUMN_REFERENCE identifier=a)) (EXPR (COLUMN_REFERENCE identifier=b)) (EXPR CONST_UINT=1)))"},
        {&P::expr, "nullif(a, b)", "(EXPR (\"nullif\" (EXPR (COLUMN_REFERENCE identifier=a)) (EXPR (COLUMN_REFERENCE identifier=b))))"},
        {&P::expr, "IF(a > 1, NULL, 'x')", "(EXPR \"if\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=1))))))) \"null\" (EXPR CONST_STR=x))"},
        {&P::expr, "CAST(NULL AS INTEGER)", "(EXPR (\"cast\" \"null\" (PREDEFINED_TYPE ALTER_TYPE=TypeValue)))"},
        {&P::expr, "CAST(a AS varchar(10))", "(EXPR (\"cast\" (EXPR (COLUMN_REFERENCE identifier=a)) (PREDEFINED_TYPE BIT_AND_AGGR=TypeValue MAX_LENGTH=10)))"},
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
    test::ExpectDetailResults(cases);
}

// A cast's type is the type tree: PREDEFINED_TYPE over the node whose type is
// the field type code, then the length (written or the type's default) or
// the precision and scale.
TEST(CaseCastRules, ACastTypeIsTheFieldTypeCodeAndItsNumbers) {
    struct TypeCase {
        char const* type;
        int code;
        char const* numbers;  // the dump of the nodes after the type-value node
    } const cases[] = {
        {"int", 8, ""},
        {"INTEGER unsigned", 9, ""},
        {"bigint(20)", 10, ""},
        {"smallint unsigned", 5, ""},
        {"tinyint", 3, ""},
        {"boolean", 2, ""},
        {"double", 13, ""},
        {"float(7)", 12, " PRECISION=7"},
        {"decimal(10, 2)", 15, " PRECISION=10 SCALE=2"},
        {"money", 37, ""},
        {"varchar", 20, " MAX_LENGTH=2044"},
        {"varchar(0010)", 20, " MAX_LENGTH=0010"},
        {"char", 19, " MAX_LENGTH=1"},
        {"string", 19, " MAX_LENGTH=20"},
        {"text", 24, " MAX_LENGTH=512"},
        {"blob(64)", 23, " MAX_LENGTH=64"},
        {"fixedbinary", 21, " MAX_LENGTH=20"},
        {"date", 16, ""},
        {"time(3)", 17, " PRECISION=3"},
        {"timestamp", 18, ""},
        {"objectptr", 30, ""},
    };
    antlr::ASTFactory factory;
    factory.setMaxNodeType(kTokenTypes);
    for (TypeCase const& c : cases) {
        std::string const value = DumpTree(factory.create(c.code, "TypeValue"));
        EXPECT_EQ(test::ParseRuleInDetail(&P::expr, std::string("a::") + c.type),
                  "(EXPR (COLUMN_REFERENCE identifier=a) (PG_CAST (PREDEFINED_TYPE " + value + c.numbers + ")))")
            << c.type;
    }
    Case const refused[] = {
        // No numbers after DATE; one number at most for a length.
        {&P::expr, "CAST(a AS date(3))", "Mismatched: line 1:15: expecting ')', found '('"},
        {&P::expr, "CAST(a AS varchar(10, 2))", "Mismatched: line 1:21: expecting ')', found ','"},
        // A name is a user type's, resolved when the cast is prepared.
        {&P::expr, "CAST(a AS nosuch)",
         "(EXPR (\"cast\" (EXPR (COLUMN_REFERENCE identifier=a)) (UDF_TYPE_NAME identifier=nosuch)))"},
    };
    test::ExpectDetailResults(refused);
}

}  // namespace
}  // namespace orx::zsql
