// Search conditions as the grammar reads them: the four levels OR, AND, NOT
// and the truth test over every condition, the predicates with their left
// operand inside their own node, and the token a refused condition fails
// at. Expected trees name the trees of the value rules they contain by
// "{expr:text}", so that they state only the shapes these rules build.
#include <gtest/gtest.h>

#include <string>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// The levels every condition has above its primary.
std::string Cond(std::string const& primary) {
    return "(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST " + primary + "))))";
}

std::string Row(std::string const& elements) { return "(ROW_VALUE_EXPR " + elements + ")"; }

// A row of one expression.
std::string Val(std::string const& text) { return Row("{expr:" + text + "}"); }

struct Case {
    std::string text;
    std::string expected;  // tree [| next token] or the error
};

void ExpectConditions(Case const* begin, Case const* end) {
    for (Case const* c = begin; c != end; ++c)
        EXPECT_EQ(ParseRuleInDetail(&ZSQL_Parser::search_condition, c->text), ExpandExpected(c->expected)) << c->text;
}

template <std::size_t N>
void ExpectConditions(Case const (&cases)[N]) {
    ExpectConditions(cases, cases + N);
}

std::string const kQuery = "(QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=x)))) (\"from\" (NON_JOIN_TABLE identifier=t))))";

TEST(ConditionRules, OrAndNotAndTheTruthTestStandOverEveryCondition) {
    std::string const a1 = "(PRED_COMPARE '=' " + Val("a") + " " + Val("1") + ")";
    std::string const b2 = "(PRED_COMPARE '=' " + Val("b") + " " + Val("2") + ")";
    std::string const c3 = "(PRED_COMPARE '=' " + Val("c") + " " + Val("3") + ")";
    auto factor = [](std::string const& test, bool negated = false) {
        return std::string("(PRED_BOOL_NOT ") + (negated ? "\"not\" " : "") + "(PRED_BOOL_TEST " + test + "))";
    };
    Case const cases[] = {
        {"a = 1", Cond(a1)},
        // One node over all operands of a chain, in source order.
        {"a = 1 OR b = 2 OR c = 3",
         "(PRED_BOOL_OR (PRED_BOOL_AND " + factor(a1) + ") (PRED_BOOL_AND " + factor(b2) + ") (PRED_BOOL_AND " +
             factor(c3) + "))"},
        {"a = 1 AND b = 2 AND c = 3",
         "(PRED_BOOL_OR (PRED_BOOL_AND " + factor(a1) + " " + factor(b2) + " " + factor(c3) + "))"},
        {"a = 1 OR b = 2 AND c = 3",
         "(PRED_BOOL_OR (PRED_BOOL_AND " + factor(a1) + ") (PRED_BOOL_AND " + factor(b2) + " " + factor(c3) + "))"},
        {"NOT a = 1 AND b = 2", "(PRED_BOOL_OR (PRED_BOOL_AND " + factor(a1, true) + " " + factor(b2) + "))"},
        // NOT before "(" still begins the factor.
        {"NOT(a) = 1", "(PRED_BOOL_OR (PRED_BOOL_AND " + factor(a1, true) + "))"},
        {"NOT (a = 1)", "(PRED_BOOL_OR (PRED_BOOL_AND " + factor(Cond(a1), true) + "))"},
        {"(a = 1 OR b = 2) AND c = 3",
         "(PRED_BOOL_OR (PRED_BOOL_AND " +
             factor("(PRED_BOOL_OR (PRED_BOOL_AND " + factor(a1) + ") (PRED_BOOL_AND " + factor(b2) + "))") + " " +
             factor(c3) + "))"},
        // The lexer hides a redundant pair of parentheses.
        {"((a = 1))", Cond(Cond(a1))},
        // A truth test is on a value; IS NULL is a predicate.
        {"a IS TRUE", Cond("{expr:a} \"is\" \"true\"")},
        {"a IS NOT FALSE", Cond("{expr:a} \"is\" \"not\" \"false\"")},
        {"a = 1 IS UNKNOWN", Cond(a1 + " \"is\" \"unknown\"")},
        {"NOT a IS TRUE", "(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT \"not\" (PRED_BOOL_TEST {expr:a} \"is\" "
                          "\"true\"))))"},
        {"a IS NULL", Cond("(PRED_NULL " + Val("a") + ")")},
        // A value stands as a condition.
        {"active", Cond("{expr:active}")},
        {"a + b * 2", Cond("{expr:a + b * 2}")},
        {"TRUE AND x", "(PRED_BOOL_OR (PRED_BOOL_AND " + factor("\"true\"") + " " + factor("{expr:x}") + "))"},
        // Before an operator TRUE is a value.
        {"TRUE = x", Cond("(PRED_COMPARE '=' " + Val("TRUE") + " " + Val("x") + ")")},
        {"CASE WHEN a = 1 THEN b END = 2", Cond("(PRED_COMPARE '=' " + Val("CASE WHEN a = 1 THEN b END") + " " +
                                                 Val("2") + ")")},
        {"unknown", Cond("\"unknown\"")},
        {"EXISTS (SELECT x FROM t)", Cond("(\"exists\" " + kQuery + ")")},
        {"NOT EXISTS (SELECT x FROM t)",
         "(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT \"not\" (PRED_BOOL_TEST (\"exists\" " + kQuery + ")))))"},
        {"UNIQUE (SELECT x FROM t)", Cond("(\"unique\" " + kQuery + ")")},
        // A parenthesised value that an operator carries on is an operand.
        {"(a + 1) * 2 = 4", Cond("(PRED_COMPARE '=' " + Val("(a + 1) * 2") + " " + Val("4") + ")")},
        {"(a + 1) * -2", Cond("{expr:(a + 1) * -2}")},
        // What may follow a condition ends it.
        {"a = 1)", Cond(a1) + " | ')'"},
        {"a = 1 THEN", Cond(a1) + " | \"then\""},
    };
    ExpectConditions(cases);
}

TEST(ConditionRules, ARefusedConditionFailsAtTheTokenNoRuleTakes) {
    Case const cases[] = {
        // Comparisons do not chain.
        {"a = b = c", "NoViableAlt: line 1:7: unexpected token: ="},
        {"a IS 5", "NoViableAlt: line 1:6: unexpected token: 5"},
        {"a IS NOT 5", "NoViableAlt: line 1:10: unexpected token: 5"},
        {"a = EXISTS (SELECT x FROM t)", "NoViableAlt: line 1:1: unexpected token: a"},
        {"a + 1 BETWEEN 2", "NoViableAlt: line 1:7: unexpected token: BETWEEN"},
        // One NOT a factor: the second would be the function NOT.
        {"NOT NOT a = 1", "NoViableAlt: line 1:5: unexpected token: NOT"},
        {"NOT", "NoViableAlt: line 1:1: unexpected token: NOT"},
        {"a = 1 AND", "NoViableAlt: line 1:10: unexpected end of file"},
        {"(a = 1", "Mismatched: line 1:7: expecting ')', found ''"},
        // An operand followed by what cannot follow a value fails its trial.
        {"a = 1 5", "NoViableAlt: line 1:1: unexpected token: a"},
        {"EXISTS a", "NoViableAlt: line 1:1: unexpected token: EXISTS"},
        {")", "NoViableAlt: line 1:1: unexpected token: )"},
    };
    ExpectConditions(cases);
}

TEST(ComparisonRules, EachFormGivesItsPredicateOverRows) {
    Case const cases[] = {
        {"a <> b", Cond("(PRED_COMPARE '<>' " + Val("a") + " " + Val("b") + ")")},
        {"a != b", Cond("(PRED_COMPARE '<>'=!= " + Val("a") + " " + Val("b") + ")")},
        {"a < b", Cond("(PRED_COMPARE '<' " + Val("a") + " " + Val("b") + ")")},
        {"a > b", Cond("(PRED_COMPARE '>' " + Val("a") + " " + Val("b") + ")")},
        {"a <= b", Cond("(PRED_COMPARE '<=' " + Val("a") + " " + Val("b") + ")")},
        {"a >= b", Cond("(PRED_COMPARE '>=' " + Val("a") + " " + Val("b") + ")")},
        // The outer-join comparisons are one token each, never a product.
        {"a *= b", Cond("(PRED_COMPARE '*=' " + Val("a") + " " + Val("b") + ")")},
        {"a=*b", Cond("(PRED_COMPARE '=*' " + Val("a") + " " + Val("b") + ")")},
        {"a*=*b", Cond("(PRED_COMPARE '*=*' " + Val("a") + " " + Val("b") + ")")},
        {"a + 1 < b * 2", Cond("(PRED_COMPARE '<' " + Val("a + 1") + " " + Val("b * 2") + ")")},
        {"x = NULL", Cond("(PRED_COMPARE '=' " + Val("x") + " " + Row("\"null\"") + ")")},
        {"x = (1, 2)", Cond("(PRED_COMPARE '=' " + Val("x") + " " + Row("{expr:1} {expr:2}") + ")")},
        {"(1, (2, 3)) = x",
         Cond("(PRED_COMPARE '=' " + Row("{expr:1} " + Row("{expr:2} {expr:3}")) + " " + Val("x") + ")")},
        {"ROW(a, b) = (1, 2)",
         Cond("(PRED_COMPARE '=' " + Row("{expr:a} {expr:b}") + " " + Row("{expr:1} {expr:2}") + ")")},
        {"a = (SELECT x FROM t)", Cond("(PRED_COMPARE '=' " + Val("a") + " " + Row(kQuery) + ")")},
        {"a = ANY (SELECT x FROM t)",
         Cond("(PRED_COMPARE_QUANTIFIED '=' " + Val("a") + " \"any\" " + kQuery + ")")},
        {"a < SOME (SELECT x FROM t)",
         Cond("(PRED_COMPARE_QUANTIFIED '<' " + Val("a") + " \"some\" " + kQuery + ")")},
        {"a >= ALL (SELECT x FROM t)",
         Cond("(PRED_COMPARE_QUANTIFIED '>=' " + Val("a") + " \"all\" " + kQuery + ")")},
        {"a IS NULL", Cond("(PRED_NULL " + Val("a") + ")")},
        {"a IS NOT NULL", Cond("(PRED_NULL " + Val("a") + " \"not\")")},
        {"NULL IS NULL", Cond("(PRED_NULL " + Row("\"null\"") + ")")},
        // A parenthesised condition is a row of one condition, whether it
        // begins with a value that an operator continues or not.
        {"(a > 1) IS NULL",
         Cond("(PRED_NULL " + Row(Cond("(PRED_COMPARE '>' " + Val("a") + " " + Val("1") + ")")) + ")")},
        {"(a + 1 > 2) IS NULL",
         Cond("(PRED_NULL " + Row(Cond("(PRED_COMPARE '>' " + Val("a + 1") + " " + Val("2") + ")")) + ")")},
        {"(a NOT BETWEEN 1 AND 2) IS NOT NULL",
         Cond("(PRED_NULL " +
              Row(Cond("(PRED_BETWEEN " + Val("a") + " \"not\" " + Val("1") + " " + Val("2") + ")")) + " \"not\")")},
        {"(a * 2, b - 1 IN (1)) IS NULL",
         Cond("(PRED_NULL " + Row("{expr:a * 2} " + Cond("(PRED_IN " + Val("b - 1") + " (IN_PREDICATE_VALUE {expr:1}))")) +
              ")")},
        {"a BETWEEN 1 AND 10", Cond("(PRED_BETWEEN " + Val("a") + " " + Val("1") + " " + Val("10") + ")")},
        {"a NOT BETWEEN 1 AND 10",
         Cond("(PRED_BETWEEN " + Val("a") + " \"not\" " + Val("1") + " " + Val("10") + ")")},
        {"a BETWEEN SYMMETRIC 10 AND 1",
         Cond("(PRED_BETWEEN " + Val("a") + " \"symmetric\" " + Val("10") + " " + Val("1") + ")")},
        {"a NOT BETWEEN SYMMETRIC b - 1 AND b + 1",
         Cond("(PRED_BETWEEN " + Val("a") + " \"not\" \"symmetric\" " + Val("b - 1") + " " + Val("b + 1") + ")")},
        // The AND after the high bound is the condition's.
        {"a BETWEEN 1 AND 2 AND b = 3",
         "(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_BETWEEN " + Val("a") + " " + Val("1") +
             " " + Val("2") + "))) (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '=' " + Val("b") + " " + Val("3") +
             ")))))"},
        {"a IN (1, 2, 3)", Cond("(PRED_IN " + Val("a") + " (IN_PREDICATE_VALUE {expr:1} {expr:2} {expr:3}))")},
        {"a IN (b)", Cond("(PRED_IN " + Val("a") + " (IN_PREDICATE_VALUE {expr:b}))")},
        {"a NOT IN (1, 2)", Cond("(PRED_IN " + Val("a") + " \"not\" (IN_PREDICATE_VALUE {expr:1} {expr:2}))")},
        {"a IN (SELECT x FROM t)", Cond("(PRED_IN " + Val("a") + " (IN_PREDICATE_VALUE " + kQuery + "))")},
        {"a NOT IN (SELECT x FROM t)",
         Cond("(PRED_IN " + Val("a") + " \"not\" (IN_PREDICATE_VALUE " + kQuery + "))")},
        {"(a, b) IN (SELECT x FROM t)",
         Cond("(PRED_IN " + Row("{expr:a} {expr:b}") + " (IN_PREDICATE_VALUE " + kQuery + "))")},
    };
    ExpectConditions(cases);
}

// A predicate's own errors end the trial that reads it; the condition then
// fails at its one-token left operand, or where the operator stands after
// a longer one.
TEST(ComparisonRules, AMalformedPredicateFailsAtItsOperandOrOperator) {
    Case const cases[] = {
        {"a = ALL 5", "NoViableAlt: line 1:1: unexpected token: a"},
        {"b + 1 = ALL 5", "NoViableAlt: line 1:7: unexpected token: ="},
        {"a = ANY (1, 2)", "NoViableAlt: line 1:1: unexpected token: a"},
        // ASYMMETRIC has no keyword: it is a name there, and the bounds fail.
        {"a BETWEEN ASYMMETRIC 1 AND 2", "NoViableAlt: line 1:1: unexpected token: a"},
        {"a BETWEEN 1", "NoViableAlt: line 1:1: unexpected token: a"},
        {"a BETWEEN 1 OR 2", "NoViableAlt: line 1:1: unexpected token: a"},
        {"a IN ()", "NoViableAlt: line 1:1: unexpected token: a"},
        {"a NOT IN ()", "NoViableAlt: line 1:3: unexpected token: NOT"},
        {"a IN 1", "NoViableAlt: line 1:1: unexpected token: a"},
        {"a IS NOT", "NoViableAlt: line 1:9: unexpected end of file"},
        {"a =", "NoViableAlt: line 1:1: unexpected token: a"},
        {"a NOT = 1", "NoViableAlt: line 1:3: unexpected token: NOT"},
    };
    ExpectConditions(cases);
}

TEST(PatternRules, EachFormGivesItsPredicate) {
    Case const cases[] = {
        {"name LIKE 'a%'", Cond("(PRED_LIKE " + Val("name") + " {expr:'a%'})")},
        {"name NOT LIKE 'a%' ESCAPE '!'", Cond("(PRED_LIKE " + Val("name") + " \"not\" {expr:'a%'} {expr:'!'})")},
        {"name ILIKE 'a%'", Cond("(PRED_ILIKE " + Val("name") + " {expr:'a%'})")},
        {"name NOT ILIKE s || '%'", Cond("(PRED_ILIKE " + Val("name") + " \"not\" {expr:s || '%'})")},
        // REGEX and REGEXP are one predicate; the escape stays in its tree.
        {"name REGEXP '^a'", Cond("(PRED_REGEX " + Val("name") + " {expr:'^a'})")},
        {"name REGEX '^a'", Cond("(PRED_REGEX " + Val("name") + " {expr:'^a'})")},
        {"name REGEX '^a' ESCAPE '!'", Cond("(PRED_REGEX " + Val("name") + " {expr:'^a'} {expr:'!'})")},
        {"name SIMILAR TO 'a%'", Cond("(PRED_SIMILAR " + Val("name") + " {expr:'a%'})")},
        {"name NOT SIMILAR TO 'a%' ESCAPE '!'",
         Cond("(PRED_SIMILAR " + Val("name") + " \"not\" {expr:'a%'} {expr:'!'})")},
        {"name LIKE_REGEX '^a' FLAG 'i'",
         Cond("(PRED_LIKE_REGEX " + Val("name") + " {expr:'^a'} \"flag\" {expr:'i'})")},
        {"name NOT LIKE_REGEX '^a' FLAG 'i'",
         Cond("(PRED_LIKE_REGEX " + Val("name") + " \"not\" {expr:'^a'} \"flag\" {expr:'i'})")},
        // Nothing after OF belongs to MEMBER and SUBMULTISET.
        {"x MEMBER OF", Cond("(PRED_MEMBER " + Val("x") + ")")},
        {"x NOT MEMBER OF y", Cond("(PRED_MEMBER " + Val("x") + " \"not\")") + " | identifier"},
        {"x SUBMULTISET OF", Cond("(PRED_SUBMULTISET " + Val("x") + ")")},
        {"x IS DISTINCT FROM y", Cond("(PRED_DISTINCT " + Val("x") + " " + Val("y") + ")")},
        {"x IS NOT DISTINCT FROM y", Cond("(PRED_DISTINCT " + Val("x") + " \"not\" " + Val("y") + ")")},
        {"x IS OF (t1)", Cond("(PRED_TYPE " + Val("x") + " (UDF_TYPE_NAME identifier=t1))")},
        {"x IS NOT OF (ONLY t1, s.t2)",
         Cond("(PRED_TYPE " + Val("x") +
              " \"not\" \"only\" (UDF_TYPE_NAME identifier=t1) (UDF_TYPE_NAME identifier=s identifier=t2))")},
        {"(a, b) MATCH UNIQUE FULL (SELECT x FROM t)",
         Cond("(PRED_MATCH " + Row("{expr:a} {expr:b}") + " \"unique\" \"full\" " + kQuery + ")")},
        {"a MATCH (SELECT x FROM t)", Cond("(PRED_MATCH " + Val("a") + " " + kQuery + ")")},
        {"a MATCH PARTIAL (SELECT x FROM t)", Cond("(PRED_MATCH " + Val("a") + " \"partial\" " + kQuery + ")")},
        {"a MATCH UNIQUE (SELECT x FROM t)", Cond("(PRED_MATCH " + Val("a") + " \"unique\" " + kQuery + ")")},
        // SIMPLE, no keyword, is the kind when none is written.
        {"a MATCH SIMPLE (SELECT x FROM t)", Cond("(PRED_MATCH " + Val("a") + " " + kQuery + ")")},
        {"a MATCH UNIQUE simple (SELECT x FROM t)", Cond("(PRED_MATCH " + Val("a") + " \"unique\" " + kQuery + ")")},
        {"(s1, e1) OVERLAPS (s2, e2)",
         Cond("(PRED_OVERLAPS " + Row("{expr:s1} {expr:e1}") + " " + Row("{expr:s2} {expr:e2}") + ")")},
        {"name LIKE 'a%' AND name NOT LIKE '%z'",
         "(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_LIKE " + Val("name") +
             " {expr:'a%'}))) (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_LIKE " + Val("name") + " \"not\" {expr:'%z'})))))"},
    };
    ExpectConditions(cases);
    Case const refused[] = {
        // FLAG is required.
        {"name LIKE_REGEX '^a'", "NoViableAlt: line 1:1: unexpected token: name"},
        {"a MATCH UNIQUE UNIQUE (SELECT x FROM t)", "NoViableAlt: line 1:1: unexpected token: a"},
        {"a MATCH FULL PARTIAL (SELECT x FROM t)", "NoViableAlt: line 1:1: unexpected token: a"},
        {"a MATCH SIMPLE FULL (SELECT x FROM t)", "NoViableAlt: line 1:1: unexpected token: a"},
        {"a MATCH other (SELECT x FROM t)", "NoViableAlt: line 1:1: unexpected token: a"},
        // MATCH and OVERLAPS take no NOT.
        {"a NOT MATCH (SELECT x FROM t)", "NoViableAlt: line 1:3: unexpected token: NOT"},
        {"a NOT OVERLAPS b", "NoViableAlt: line 1:3: unexpected token: NOT"},
        {"name LIKE 'a' ESCAPE", "NoViableAlt: line 1:1: unexpected token: name"},
        // After the pattern: ESCAPE or what may follow a condition.
        {"name LIKE 'a' 5", "NoViableAlt: line 1:1: unexpected token: name"},
        {"name SIMILAR 'a'", "NoViableAlt: line 1:1: unexpected token: name"},
        // After IS a value goes on to the truth test, which refuses the word.
        {"x IS OF t1", "NoViableAlt: line 1:6: unexpected token: OF"},
        {"x IS OF ()", "NoViableAlt: line 1:6: unexpected token: OF"},
        {"x IS DISTINCT y", "NoViableAlt: line 1:6: unexpected token: DISTINCT"},
    };
    ExpectConditions(refused);
}

// Parentheses, NOTs, rows and subqueries nested past the parser's depth
// limit end in its recognition error, not in a stack overflow; every level
// is tried more than once, so a depth well inside the limit parsing at all
// shows that those trials are not repeated at each level again.
TEST(ConditionRules, DeepConditionsParseUpToTheLimitAndFailPastIt) {
    struct Form {
        char const* open;
        char const* inner;
        char const* close;
    } const forms[] = {
        // (The lexer hides redundant parentheses, so each level holds more.)
        {"NOT (", "a = 1", ")"},
        {"(a = 1 OR ", "b = 2", ")"},
        {"x = (1, ", "2", ")"},
        {"a = 1 AND (b = 2 OR ", "c", ")"},
        {"EXISTS (SELECT x FROM t WHERE ", "a = 1", ")"},
    };
    auto nested = [](Form const& f, int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += f.open;
        s += f.inner;
        for (int i = 0; i < depth; ++i) s += f.close;
        return s;
    };
    for (Form const& f : forms) {
        std::string ok = ParseRuleInDetail(&ZSQL_Parser::search_condition, nested(f, ZSQL_Parser::kMaxNesting / 5));
        std::string bad = ParseRuleInDetail(&ZSQL_Parser::search_condition, nested(f, ZSQL_Parser::kMaxNesting * 20));
        EXPECT_EQ(ok.find("line 1:"), std::string::npos) << f.open << ok.substr(0, 200);
        EXPECT_NE(bad.find("statement nested too deeply"), std::string::npos) << f.open << bad.substr(0, 200);
    }
}

using ConditionErrors = SqlGrammarTest;

TEST_F(ConditionErrors, AMalformedConditionInAStatementIsTheParserError) {
    RuleCase const cases[] = {
        {"DELETE FROM t WHERE a = b = c", "line 1:27: unexpected token: ="},
        {"DELETE FROM t WHERE a IS 5", "line 1:26: unexpected token: 5"},
        {"UPDATE t SET a = 1 WHERE a BETWEEN 1", "line 1:26: unexpected token: a"},
        {"DELETE FROM t WHERE NOT NOT a = 1", "line 1:25: unexpected token: NOT"},
        {"DELETE FROM t WHERE (a = 1", "line 1:27: expecting ')', found ''"},
        {"DELETE FROM t WHERE a LIKE 'x' ESCAPE; SELECT 1", "line 1:21: unexpected token: a"},
    };
    ExpectParserErrors(cases);
}

}  // namespace
}  // namespace orx::zsql::test
