// Value expressions: the operators by precedence, the primaries with their
// one subscript, slice or field name, parameters and special values, and
// the choice between a value, a condition and a row where any may stand.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "sql/grammar_rule_support.h"
#include "sql/grammar/lexer/expression_token_sets.h"

namespace orx::zsql {
namespace {

using Case = test::DetailCase;
using P = ZSQL_Parser;

// Checks the value expression rules with fixed tables, with generated expressions and with extreme
// nesting. The tables pin trees, error kinds and columns; the generator builds a text together
// with the tree it must parse to, which covers combinations of operators nobody listed. Further
// tests count the token sets behind the parser's decisions and check how they contain each other.
// The last one sends malformed expressions through the SQL layer, where the same faults show up at
// shifted columns.
TEST(ValueExpressionRules, OperatorsGroupByPrecedenceFromTheLeft) {
    // Operators of one level group from the left, and || shares its level with + and -, so "a || b
    // + c" has '+' at the root. A unary plus leaves no node. A cast does not wrap its operand but
    // follows it as a sibling, and binds tighter than a sign: in "-x::int" both x and PG_CAST sit
    // under UNARY_MINUS. "?" has its own counter, which an explicit ":2" does not move, hence
    // BINDING=2 beside BINDING=1.
    Case const cases[] = {
        {&P::expr, "1 + 2 * 3", "(EXPR ('+' CONST_UINT=1 ('*' CONST_UINT=2 CONST_UINT=3)))"},
        {&P::expr, "(1 + 2) * 3", "(EXPR ('*' (EXPR ('+' CONST_UINT=1 CONST_UINT=2)) CONST_UINT=3))"},
        {&P::expr, "a - b - c", "(EXPR ('-' ('-' (COLUMN_REFERENCE identifier=a) (COLUMN_REFERENCE identifier=b)) (COLUMN_REFERENCE identifier=c)))"},
        {&P::expr, "a || b + c", "(EXPR ('+' ('||' (COLUMN_REFERENCE identifier=a) (COLUMN_REFERENCE identifier=b)) (COLUMN_REFERENCE identifier=c)))"},
        {&P::expr, "a + b << 2", "(EXPR ('<<' ('+' (COLUMN_REFERENCE identifier=a) (COLUMN_REFERENCE identifier=b)) CONST_UINT=2))"},
        {&P::expr, "-5", "(EXPR (UNARY_MINUS=- CONST_UINT=5))"},
        {&P::expr, "+5", "(EXPR CONST_UINT=5)"},
        {&P::expr, "-(-5)", "(EXPR (UNARY_MINUS=- (EXPR (UNARY_MINUS=- CONST_UINT=5))))"},
        {&P::expr, "x::int", "(EXPR (COLUMN_REFERENCE identifier=x) (PG_CAST (PREDEFINED_TYPE ALTER_TYPE=TypeValue)))"},
        {&P::expr, "-x::int", "(EXPR (UNARY_MINUS=- (COLUMN_REFERENCE identifier=x) (PG_CAST (PREDEFINED_TYPE ALTER_TYPE=TypeValue))))"},
        {&P::expr, "a::varchar(10)", "(EXPR (COLUMN_REFERENCE identifier=a) (PG_CAST (PREDEFINED_TYPE BIT_AND_AGGR=TypeValue MAX_LENGTH=10)))"},
        {&P::expr, "f(1)", "(EXPR (FUNC identifier=f (EXPR CONST_UINT=1)))"},
        {&P::expr, "f", "(EXPR (COLUMN_REFERENCE identifier=f))"},
        {&P::expr, "log(10)", "(EXPR (FUNC identifier=log (EXPR CONST_UINT=10)))"},
        {&P::expr, "not(a)", "(EXPR (FUNC identifier=not (EXPR (COLUMN_REFERENCE identifier=a))))"},
        {&P::expr, ":2 + ?", "(EXPR ('+' BINDING=2 BINDING=1))"},
        // One sign, one cast.
        {&P::expr, "- - 5", "NoViableAlt: line 1:3: unexpected token: -"},
        // A type ends only where what follows may follow a type: the second
        // cast is refused at the first one's type.
        {&P::expr, "x::int::text", "NoViableAlt: line 1:4: unexpected token: int"},
        {&P::expr, "x + ", "NoViableAlt: line 1:5: unexpected end of file"},
        {&P::expr, "* 2", "NoViableAlt: line 1:1: unexpected token: *"},
    };
    test::ExpectDetailResults(cases);
}

TEST(ValueExpressionRules, PrimariesTakeOneSubscriptSliceOrFieldName) {
    // Like a cast, a subscript or field name is a sibling after its operand. A slice keeps its ':'
    // as a child because a bound may be missing on either side: "a[1:]" and "a[:1]" differ just by
    // where the ':' stands. The unclosed "a[1" is refused at the 1, not at the end of the input.
    Case const cases[] = {
        {&P::expr, "a[1]", "(EXPR (COLUMN_REFERENCE identifier=a) (ARRAY_BOUNDS (ARRAY_BOUND (EXPR CONST_UINT=1))))"},
        {&P::expr, "a[1:3]", "(EXPR (COLUMN_REFERENCE identifier=a) (ARRAY_BOUNDS (ARRAY_SLICE (EXPR CONST_UINT=1) ':' (EXPR CONST_UINT=3))))"},
        {&P::expr, "a[:3]", "(EXPR (COLUMN_REFERENCE identifier=a) (ARRAY_BOUNDS (ARRAY_SLICE ':' (EXPR CONST_UINT=3))))"},
        {&P::expr, "a[1:]", "(EXPR (COLUMN_REFERENCE identifier=a) (ARRAY_BOUNDS (ARRAY_SLICE (EXPR CONST_UINT=1) ':')))"},
        {&P::expr, "a[:]", "(EXPR (COLUMN_REFERENCE identifier=a) (ARRAY_BOUNDS (ARRAY_SLICE ':')))"},
        {&P::expr, "a[:1]", "(EXPR (COLUMN_REFERENCE identifier=a) (ARRAY_BOUNDS (ARRAY_SLICE ':' (EXPR CONST_UINT=1))))"},
        {&P::expr, "a[?]", "(EXPR (COLUMN_REFERENCE identifier=a) (ARRAY_BOUNDS (ARRAY_BOUND (EXPR BINDING=1))))"},
        {&P::expr, "(x).name", "(EXPR (EXPR (COLUMN_REFERENCE identifier=x)) (FIELD_REFERENCE identifier=name))"},
        {&P::expr, "new.col", "(EXPR (COLUMN_REFERENCE \"new\" identifier=col))"},
        {&P::expr, "(select x from t)", "(EXPR (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=x)))) (\"from\" (NON_JOIN_TABLE identifier=t)))))"},
        {&P::expr, "(select x from t) + 1",
         "(EXPR ('+' (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=x)))) (\"from\" (NON_JOIN_TABLE identifier=t)))) CONST_UINT=1))"},
        // Only one postfix form, and no "->" after a parenthesis.
        {&P::expr, "a[1][2]", "NoViableAlt: line 1:5: unexpected token: ["},
        {&P::expr, "(x)->y", "NoViableAlt: line 1:4: unexpected token: ->"},
        {&P::expr, "a[1", "NoViableAlt: line 1:3: unexpected token: 1"},
        {&P::expr, "a[:1:2]", "Mismatched: line 1:5: expecting ']', found ':'"},
    };
    test::ExpectDetailResults(cases);
}

TEST(ValueExpressionRules, ParametersAndSpecialValuesAreLeaves) {
    // A numbered parameter keeps its digits as written, so ":007" stays 007. In the two-call row
    // the second statement starts again at BINDING=1. If trial parsing counted as well, "? + ?"
    // would not come out as 1 and 2.
    Case const cases[] = {
        {&P::expr, ":007", "(EXPR BINDING=007)"},
        {&P::expr, ":name", "Mismatched: line 1:2: expecting UINT, found 'name'"},
        {&P::expr, "user", "(EXPR \"user\")"},
        {&P::expr, "CURRENT_USER", "(EXPR \"current_user\")"},
        {&P::expr, "session_user", "(EXPR \"session_user\")"},
        {&P::expr, "system_user", "(EXPR \"system_user\")"},
        {&P::expr, "value", "(EXPR \"value\")"},
        {&P::expr, "true", "(EXPR \"true\")"},
        {&P::expr, "unknown", "(EXPR \"unknown\")"},
        {&P::expr, "date '2020-01-02'", "(EXPR CONST_DATE=2020-01-02)"},
        {&P::contextually_typed_value_specification, "ARRAY[]", "\"array\""},
        {&P::contextually_typed_value_specification, "MULTISET[]", "\"multiset\""},
        {&P::contextually_typed_value_specification, "DEFAULT", "\"default\""},
        {&P::contextually_typed_value_specification, "NULL", "\"null\""},
        {&P::contextually_typed_value_specification, "ARRAY[1]", "Mismatched: line 1:7: expecting ']', found '1'"},
        {&P::contextually_typed_value_specification, "x", "NoViableAlt: line 1:1: unexpected token: x"},
        // "?" is numbered per statement in the real parse only: the trial
        // of a value expression does not count it.
        {&P::sql, "call p(?, ?); call p(?)",
         "(SQL_STATEMENT (QUERY_EXPRESSION (\"call\" identifier=p (EXPR BINDING=1) (EXPR BINDING=2)))) "
         "(SQL_STATEMENT (QUERY_EXPRESSION (\"call\" identifier=p (EXPR BINDING=1))))"},
        {&P::value_expression, "? + ?", "(EXPR ('+' BINDING=1 BINDING=2))"},
        {&P::value_expression, "? = ?", "(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '=' (ROW_VALUE_EXPR (EXPR BINDING=1)) (ROW_VALUE_EXPR (EXPR BINDING=2)))))))"},
    };
    test::ExpectDetailResults(cases);
}

// One token of lookahead past the first decides which form is tried, so a comparison behind a
// longer operand is not recognised as a condition.
TEST(ValueExpressionRules, AValueAConditionOrARowByTheSecondToken) {
    // In "a = b" the second token is '=', which selects a condition. In "a + b = c" it is '+',
    // which selects a plain value; the rule then stops after b, and the part behind " | " shows
    // '=' as the token still waiting.
    Case const cases[] = {
        {&P::value_expression, "a = b", "(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '=' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=b))))))))"},
        // (The rows that call value_expression end their elements with "," or ")".)
        {&P::value_expression, "a)", "(EXPR (COLUMN_REFERENCE identifier=a)) | ')'"},
        {&P::value_expression, "a + b = c", "(EXPR ('+' (COLUMN_REFERENCE identifier=a) (COLUMN_REFERENCE identifier=b))) | '='"},
        {&P::value_expression, "(1, 2)", "(ROW_VALUE_EXPR (EXPR CONST_UINT=1) (EXPR CONST_UINT=2))"},
        {&P::value_expression, "row (1, 2)", "(ROW_VALUE_EXPR (EXPR CONST_UINT=1) (EXPR CONST_UINT=2))"},
        {&P::value_expression, "null", "NoViableAlt: line 1:1: unexpected token: null"},
    };
    test::ExpectDetailResults(cases);
}

// Random expressions over every operator level, signs, casts, calls and
// subscripts, written with the fewest parentheses their grouping needs: the
// parser must give the tree they were made from.
class RandomExpression {
public:
    // The same seed gives the same expression on every platform: the C++ standard fixes the output
    // of mt19937, and each draw happens in a statement of its own, so evaluation order cannot
    // change it.
    explicit RandomExpression(unsigned seed) : mRandom(seed) {}

    // Text and expected tree grow together, with the level telling the enclosing step whether
    // parentheses are needed; a higher level binds tighter.
    struct Made {
        std::string text;
        std::string tree;  // a run of sibling trees
        int level;         // 1 shifts, 2 + - ||, 3 * / %, 4 sign, 5 cast, 6 primary
    };

    // Builds an expression from smaller ones. Each recursive call lowers the depth by one, which
    // bounds the recursion.
    Made Make(int depth) {
        // At depth 0 the draw is limited to 0, 1 and 2, which are the leaves. Otherwise 3 to 6
        // choose sign, cast, call and subscript, and 7 to 9 fall through to the binary operators.
        int const pick = depth <= 0 ? Pick(3) : Pick(10);
        if (pick == 0) {
            // Names run from a to e, so they stay apart from the function f and the array v used
            // below.
            std::string name(1, static_cast<char>('a' + Pick(5)));
            return {name, "(COLUMN_REFERENCE identifier=" + name + ")", 6};
        }
        if (pick < 3) {
            // Numbers are 0 to 99 without a sign; a negative value arises just through the sign
            // case.
            std::string n = std::to_string(Pick(100));
            return {n, "CONST_UINT=" + n, 6};
        }
        if (pick == 3) {  // a sign over a primary or a cast
            // A signed operand has level 4 and is put in parentheses here, because the grammar
            // takes one sign. This also keeps the text from starting with two minus characters.
            Made m = AtLeast(Make(depth - 1), 5);
            return {"-" + m.text, "(UNARY_MINUS=- " + m.tree + ")", 4};
        }
        if (pick == 4) {  // one cast after a primary
            // Level 6 forces parentheses around an operand that already has a cast, giving
            // "(a::int)::int", since a second cast in a row is refused.
            Made m = AtLeast(Make(depth - 1), 6);
            return {m.text + "::int", m.tree + " (PG_CAST (PREDEFINED_TYPE ALTER_TYPE=TypeValue))", 5};
        }
        if (pick == 5) {
            // No parentheses are needed whatever the argument's level, as the call's own pair
            // delimits it; the same holds for the subscript brackets.
            Made m = Make(depth - 1);
            return {"f(" + m.text + ")", "(FUNC identifier=f (EXPR " + m.tree + "))", 6};
        }
        if (pick == 6) {
            Made m = Make(depth - 1);
            return {"v[" + m.text + "]",
                    "(COLUMN_REFERENCE identifier=v) (ARRAY_BOUNDS (ARRAY_BOUND (EXPR " + m.tree + ")))", 6};
        }
        // The row is the level less one. There are two shift operators but three columns, so "<<"
        // is repeated to keep the draw uniform in width.
        static char const* const ops[3][3] = {{"<<", ">>", "<<"}, {"+", "-", "||"}, {"*", "/", "%"}};
        int const level = 1 + Pick(3);
        char const* op = ops[level - 1][Pick(3)];
        // The left operand may have the operator's own level, the right one must bind tighter. For
        // '-' at level 2, a left "a - b" stays bare, but a right "b - c" becomes "(b - c)"; this
        // matches grouping from the left.
        Made left = AtLeast(Make(depth - 1), level);
        Made right = AtLeast(Make(depth - 1), level + 1);
        // The blanks matter: a right operand such as "-5" needs no parentheses, and without them
        // "a - -5" would contain "--", which starts a comment in SQL.
        return {left.text + " " + op + " " + right.text,
                "('" + std::string(op) + "' " + left.tree + " " + right.tree + ")", level};
    }

private:
    // Takes the remainder rather than a library distribution, whose results may differ between
    // implementations. The result lies in 0 to n - 1.
    int Pick(int n) { return n <= 1 ? 0 : static_cast<int>(mRandom() % static_cast<unsigned>(n)); }

    // Parenthesised when it binds more loosely than its place needs.
    static Made AtLeast(Made m, int level) {
        if (m.level >= level) return m;
        // Parentheses show in the tree as an EXPR node of their own, and the result counts as a
        // primary, so it fits any place.
        return {"(" + m.text + ")", "(EXPR " + m.tree + ")", 6};
    }

    std::mt19937 mRandom;
};

TEST(ValueExpressionRules, RandomExpressionsParseToTheTreeTheyWereMadeFrom) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        RandomExpression random(seed);
        // Depth runs from 2 to 9: seed 8 gives 2, seed 7 gives 9.
        RandomExpression::Made m = random.Make(2 + static_cast<int>(seed % 8));
        // The expr rule adds the outer EXPR. A mismatch ends the test and prints seed and text,
        // enough to rebuild the case.
        ASSERT_EQ(test::ParseRuleInDetail(&P::expr, m.text), "(EXPR " + m.tree + ")")
            << "seed " << seed << ": " << m.text;
    }
}

// The decision sets hold the tokens they are named for, no more, no less.
TEST(ValueExpressionRules, DecisionSetsHaveTheirSizes) {
    // Each entry pairs a token predicate with the number of token types it must accept; a grammar
    // change that alters a set needs its number updated here.
    struct Set {
        bool (*member)(int);
        int size;
    } const sets[] = {
        {&IsExpressionStart, 99}, {&IsPrimaryStart, 75}, {&IsOperandContinuation, 169},
        {&IsBooleanSecond, 198},  {&IsRowSecond, 166},
    };
    for (Set const& s : sets) {
        int n = 0;
        // The range starts below zero and runs past the 0 to 716 used further down, so a predicate
        // that wrongly accepted such a value would change the count.
        for (int type = -1; type <= 720; ++type) n += s.member(type) ? 1 : 0;
        EXPECT_EQ(n, s.size);
    }
    // Each "not A or B" line states that set A lies within set B. Together they form a chain from
    // primary start over expression start and operand continuation to boolean second, in line with
    // the sizes 75, 99, 169 and 198. IsRowSecond is outside the chain.
    for (int type = 0; type < 717; ++type) {
        EXPECT_TRUE(!IsPrimaryStart(type) || IsExpressionStart(type)) << type;
        EXPECT_TRUE(!IsExpressionStart(type) || IsOperandContinuation(type)) << type;
        EXPECT_TRUE(!IsOperandContinuation(type) || IsBooleanSecond(type)) << type;
    }
}

// Every form that nests an expression in an expression ends in a
// recognition error past the nesting limit, never in a stack overflow, and
// parses below it.
TEST(ValueExpressionRules, DeepNestingOfEachFormEndsInARecognitionError) {
    // A form is repeated as many openings, one innermost operand and equally many closings. The
    // CASE appears twice because the nested expression can stand in the result or in the operand.
    struct Form {
        char const* open;
        char const* inner;
        char const* close;
    } const forms[] = {
        {"f(", "1", ")"},
        {"a[", "1", "]"},
        {"array[", "1", "]"},
        {"case when 1 = 1 then ", "1", " end"},
        {"case ", "1", " when 1 then 2 end"},
        {"cast(", "1", " as int)"},
        {"coalesce(", "1", ")"},
        {"count(", "1", ")"},
        {"substring(", "'a'", " from 1)"},
        {"xmlelement(name e, ", "1", ")"},
        {"(select x from t where x = ", "1", ")"},
        {"1 + (", "1", ")"},
    };
    // For depth 2 and the first form this gives "print f(f(1))", a whole statement, as the text is
    // parsed by the sql rule.
    auto nested = [](int depth, Form const& f) {
        std::string s = "print ";
        for (int i = 0; i < depth; ++i) s += f.open;
        s += f.inner;
        for (int i = 0; i < depth; ++i) s += f.close;
        return s;
    };
    for (Form const& f : forms) {
        // Two depths well apart are tried, an eighth of the limit and twenty times the limit, so
        // the test does not fix how many levels one form uses up. Between them the outcome is left
        // open.
        std::string ok = test::ParseRuleInDetail(&P::sql, nested(ZSQL_Parser::kMaxNesting / 8, f));
        std::string bad = test::ParseRuleInDetail(&P::sql, nested(ZSQL_Parser::kMaxNesting * 20, f));
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test. Failure output is cut to 200 characters because the nested text is very long.
        EXPECT_EQ(ok.rfind("(SQL_STATEMENT", 0), 0u) << f.open << ok.substr(0, 200);
        EXPECT_EQ(bad.rfind("Recognition: line 1:", 0), 0u) << f.open << bad.substr(0, 200);
        // The message is searched for anywhere, since the column before it depends on the form.
        EXPECT_NE(bad.find("statement nested too deeply"), std::string::npos) << f.open;
    }
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ExpressionErrors : public test::SqlGrammarTest {};

// Through the SQL layer a malformed expression is the parser error 0x71000
// at its faulty token.
TEST_F(ExpressionErrors, AMalformedExpressionIsTheParserErrorAtItsFaultyToken) {
    // Messages carry no error kind here, and columns count from the start of the statement. "CALL
    // p(" is 7 characters long, so "- - 5", refused at column 3 by the expr rule alone, is refused
    // at 10. ARRAY[] is a fault here although contextually_typed_value_specification accepts it:
    // inside an ordinary expression the brackets need an element.
    test::RuleCase const cases[] = {
        {"CALL p(- - 5)", "line 1:10: unexpected token: -"},
        {"CALL p(x::int::text)", "line 1:11: unexpected token: int"},
        {"CALL p(a[1][2])", "line 1:12: unexpected token: ["},
        {"CALL p(:name)", "line 1:9: expecting UINT, found 'name'"},
        {"CALL p((x)->y)", "line 1:11: unexpected token: ->"},
        {"CALL p(CASE x END)", "line 1:15: unexpected token: END"},
        {"CALL p(COUNT(*, x))", "line 1:15: expecting ')', found ','"},
        {"CALL p(NULLIF(a))", "line 1:16: expecting ',', found ')'"},
        {"CALL p(TRIM(BOTH FROM s))", "line 1:18: unexpected token: FROM"},
        {"CALL p(ARRAY[])", "line 1:14: unexpected token: ]"},
        {"CALL p(XMLELEMENT(emp))", "line 1:19: expecting identifier, found 'emp'"},
        {"CALL p(f(1,))", "line 1:12: unexpected token: )"},
    };
    test::ExpectParserErrors(cases);
}

}  // namespace
}  // namespace orx::zsql
