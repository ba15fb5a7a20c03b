// Expression texts through the whole road: the grammar's expr rule, the
// tree builder, the node prepared and read; against SQLite's SELECT of the
// same text, NULLs included. Where the engine's own rules answer otherwise
// the case is named with both answers.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "expressions/functions/enode_func.h"
#include "expressions/iso_database_test.h"
#include "sql/enode_const_bind.h"
#include "sql/tree_walk_support.h"

namespace orx::zsql::test {
namespace {

class TreeExpressionTexts : public orx::test::IsoDatabaseTest {};

TEST_F(TreeExpressionTexts, AgreeWithSqlite) {
    char const* const kTexts[] = {
        // operators, signs and precedence
        "-5", "-(2 + 3)", "- 2 * 3", "2 * -3", "1 - -1", "-2.5 * 2", "1 + 2 * 3 - 4 % 3", "(1 + 2) * (3 + 4)",
        "1 << 2 + 1", "'a' || 'b' || 'c'", "-(-(-1))", "2 - 3 - 4 - 5", "(((1)))",
        // CASE, NULLIF, COALESCE
        "CASE 2 WHEN 1 THEN 'one' WHEN 2 THEN 'two' ELSE 'many' END", "CASE 5 WHEN 1 THEN 'one' END",
        "CASE 1 + 1 WHEN 2 THEN 20 END * 2", "NULLIF(3, 3)", "NULLIF(3, 4)", "NULLIF('a', 'a')",
        "COALESCE(NULLIF(1, 1), 2)", "COALESCE(NULLIF(1, 1), NULLIF(2, 2), 3)", "COALESCE(NULLIF(1, 1), NULLIF(2, 2))",
        "CASE NULLIF(1, 1) WHEN 1 THEN 'x' ELSE 'y' END",
        "CASE NULLIF(1, 1) WHEN NULLIF(2, 2) THEN 'match' ELSE 'none' END",
        "CASE NULLIF(1, 1) WHEN 0 THEN 'match' ELSE 'none' END",
        // built-in functions
        "abs(-3)", "ABS(-3)", "abs(NULL)", "upper('abc')", "lower('ABC')", "length('abcd')", "ifnull(NULL, 'x')",
        "ifnull('y', 'x')", "substr('abcdef', 2, 3)", "replace('abcabc', 'b', 'x')", "trim('  x  ')",
        "UPPER('aBc') || LOWER('aBc')", "abs(-2) + length('abc') * 2", "upper(NULL)", "length(NULLIF('a', 'a'))",
        // conditions inside values
        "CASE WHEN 1 > 2 THEN 'a' WHEN 3 > 2 THEN 'b' END", "CASE WHEN 1 = 1 THEN 10 ELSE 20 END + 1",
        "CASE WHEN 1 > 2 OR 2 > 1 THEN 'or' END", "CASE WHEN 1 < 2 AND NOT 2 < 1 THEN 'and' END",
        "CASE WHEN NULLIF(1, 1) = 1 THEN 'x' ELSE 'y' END", "CASE WHEN 2 BETWEEN 1 AND 3 THEN 'in' END",
        "CASE WHEN 'abc' LIKE 'a%' THEN 1 ELSE 0 END", "CASE WHEN 3 IN (1, 2, 3) THEN 'yes' END",
        "CASE WHEN NULLIF(1, 1) IS NULL THEN 'null' END",
        // NULL results before typed ones
        "CASE WHEN 1 > 2 THEN NULL ELSE 0 END", "CASE WHEN 1 < 2 THEN NULL ELSE 0 END",
        "CASE 1 WHEN 1 THEN NULL END", "CASE 3 WHEN 1 THEN NULL WHEN 2 THEN NULL ELSE 'c' END",
        "CASE WHEN 1 > 2 THEN NULL WHEN 2 > 1 THEN 2.5 END * 2",
        // hexadecimal numbers
        "0x1F + 1", "0xff * 2",
        // casts
        "CAST('42' AS INTEGER)", "CAST(2.5 AS DOUBLE) * 2", "CAST(7 AS VARCHAR(10)) || 'x'", "CAST(NULL AS INTEGER)",
        "CAST('7' AS INTEGER) + CAST('0.5' AS DOUBLE)", "CAST(NULLIF(1, 1) AS VARCHAR(5))",
        // truth values as values
        "TRUE", "FALSE", "TRUE + 1",
    };
    for (char const* text : kTexts) EXPECT_EQ(Outcome(text, Ex()), SqliteOutcome(text)) << text;
}

// The dialect's own forms (SQLite has them not) and where the answers part.
TEST_F(TreeExpressionTexts, NamedDifferencesFromSqlite) {
    struct Case {
        char const* text;
        char const* ours;
    } const kCases[] = {
        {"SUBSTRING('abcdef' FROM 2)", "text 'bcdef'"},
        {"SUBSTRING('abcdef' FROM 2 FOR 3)", "text 'bcd'"},
        {"CHAR_LENGTH('abc')", "int 3"},
        {"POSITION('c' IN 'abcd')", "int 3"},
        {"TRIM(LEADING 'x' FROM 'xxaxx')", "text 'axx'"},
        {"TRIM(TRAILING 'x' FROM 'xxaxx')", "text 'xxa'"},
        {"TRIM(BOTH 'x' FROM 'xxaxx')", "text 'a'"},
        {"TRIM('x' FROM 'xxaxx')", "text 'a'"},
        {"BIT_AND(12, 10)", "int 8"},
        {"IF(1 < 2, 'a', 'b')", "text 'a'"},
        {"IF(1 > 2, 'a', NULL)", "NULL"},
        {"IF(NULLIF(1, 1) = 1, 'a', 'b')", "text 'b'"},
        {"LEFT('abc', 2)", "text 'ab'"},
        {"'12'::INTEGER + 1", "int 13"},
        {"CHARACTER_LENGTH('abcde')", "int 5"},
        {"character_length(NULLIF('a', 'a'))", "NULL"},
        // Only a lower-case x makes a hexadecimal number (SQLite takes 0X too).
        {"0X1F + 1", "recognition: "},
        // A bare CURRENT_DATE is today's date where no field has the name,
        // as in SQLite; the call is the same date function.
        {"length(CURRENT_DATE)", "int 10"},
        {"length(CURRENT_DATE())", "int 10"},
        // UNKNOWN as a value is false.
        {"UNKNOWN", "int 0"},
        // A bare NULL is no operand of the grammar (SQLite answers NULL).
        {"NULL + 1", "recognition: line 1:1: unexpected token: NULL"},
        // A NULL second operand of NULLIF equals nothing: the first comes
        // back, as in SQLite and the standard.
        {"NULLIF(5, NULLIF(1, 1))", "int 5"},
        {"NULLIF(NULLIF(1, 1), 5)", "NULL"},
        // An aggregate outside a grouping has no group to answer for (SQLite: one row of one group).
        {"COUNT(*)", "error 0x42512"},
        {"SUM(1)", "error 0x42512"},
        {"BIT_AND(12)", "error 0x42512"},
        // Unknown functions and wrong argument counts are coded errors.
        {"no_such_function(1)", "error 0x9050E no_such_function"},
        {"abs()", "error 0x9050C abs"},
        {"abs(1, 2)", "error 0x9050D abs"},
        // No value of the system is a slice or has named parts.
        {"a[1:2]", "error 0xA000 array slice"},
        {"(1).x", "error 0xA000 field reference"},
        // Outside a select list an XML call has nowhere to put its values.
        {"XMLFOREST(1)", "error 0xA000 XML value function outside a select list"},
    };
    for (auto const& c : kCases) EXPECT_EQ(Outcome(c.text, Ex()), c.ours) << c.text;
}

// Random integer expressions of operators, signs, parentheses, both CASE
// forms (comparisons as conditions), NULLIF and COALESCE (NULL reached through NULLIF), many seeds; the
// values stay far inside 64 bits, and no division is made (the engine's
// quotient is a double); NULLIF's second operand is never NULL.
struct RandomText {
    std::mt19937 rng;
    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    bool noNull = false;  // set while making what must not be NULL
    std::string Leaf() {
        if (!noNull && Pick(8) == 0) return "NULLIF(1, 1)";
        return std::to_string(Pick(19) - 9);
    }
    // The CASE operand and WHEN values never NULL: their comparison is a
    // named difference (below).
    std::string NotNull(int depth) {
        bool const was = noNull;
        noNull = true;
        std::string text = Make(depth);
        noNull = was;
        return text;
    }
    std::string Make(int depth) {
        if (depth == 0) return Leaf();
        switch (Pick(10)) {
            case 0: return "-(" + Make(depth - 1) + ")";
            case 1: return "(" + Make(depth - 1) + ")";
            case 2:
                return "CASE " + NotNull(depth - 1) + " WHEN " + NotNull(depth - 1) + " THEN " + Make(depth - 1) +
                       " ELSE " + Make(depth - 1) + " END";
            // A NULL second operand is a named difference (below).
            case 3:
                return noNull ? Make(depth - 1)
                              : "NULLIF(" + Make(depth - 1) + ", " + std::to_string(Pick(19) - 9) + ")";
            case 4: return noNull ? Make(depth - 1) : "COALESCE(" + Make(depth - 1) + ", " + Make(depth - 1) + ")";
            case 5: {
                static char const* const kCmp[] = {" < ", " <= ", " = ", " <> ", " > ", " >= "};
                return "CASE WHEN " + NotNull(depth - 1) + kCmp[Pick(6)] + NotNull(depth - 1) + " THEN " +
                       Make(depth - 1) + " ELSE " + Make(depth - 1) + " END";
            }
            default: {
                static char const* const kOps[] = {" + ", " - ", " * ", " + ", " - "};
                return Make(depth - 1) + kOps[Pick(5)] + Make(depth - 1);
            }
        }
    }
};

// "?" parameters are numbered in the order they stand, ":n" keeps its n;
// without bound values they fail when prepared, not when built.
TEST_F(TreeExpressionTexts, ParametersKeepTheirNumbers) {
    struct Case {
        char const* text;
        std::uint32_t first;
        std::uint32_t second;
    } const kCases[] = {{"? + ?", 1, 2}, {":3 * :1", 3, 1}, {"? || ?", 1, 2}};
    for (auto const& c : kCases) {
        ENodeRef node = BuildExpression(c.text, Ex());
        ASSERT_TRUE(node) << c.text;
        auto* op = dynamic_cast<ENode_Func*>(node.get());
        ASSERT_TRUE(op && op->get_ChildCount() == 2) << c.text;
        auto* a = dynamic_cast<ENode_Const_Bind*>(op->Arg(1));
        auto* b = dynamic_cast<ENode_Const_Bind*>(op->Arg(2));
        ASSERT_TRUE(a && b) << c.text;
        EXPECT_EQ(a->get_Number(), c.first) << c.text;
        EXPECT_EQ(b->get_Number(), c.second) << c.text;
        EXPECT_EQ(Outcome(c.text, Ex()).substr(0, 8), "error 0x") << c.text;
    }
}

TEST_F(TreeExpressionTexts, RandomIntegerExpressionsAgreeWithSqlite) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        RandomText gen{std::mt19937(seed)};
        std::string text = gen.Make(1 + static_cast<int>(seed % 4));
        ASSERT_EQ(Outcome(text, Ex()), SqliteOutcome(text)) << "seed " << seed << ": " << text;
    }
}

}  // namespace
}  // namespace orx::zsql::test
