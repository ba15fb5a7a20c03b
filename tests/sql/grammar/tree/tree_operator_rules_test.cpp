// The tree builder's operator rules: expression texts parsed by the
// grammar and walked into nodes, evaluated and compared with SQLite's
// SELECT of the same text; trees the grammar does not make (yet) built by
// hand; malformed trees refused as recognition errors.
#include <gtest/gtest.h>

#include <antlr/ASTFactory.hpp>

#include "ZSQL_TreeParser.hpp"
#include "expressions/iso_database_test.h"
#include "sql/grammar/token_types.h"
#include "sql/tree_walk_support.h"

namespace orx::zsql::test {
namespace {

class TreeOperatorRules : public orx::test::IsoDatabaseTest {};

// Same answer as SQLite, NULLs included.
TEST_F(TreeOperatorRules, AgreeWithSqlite) {
    char const* const kTexts[] = {
        "1 + 2 * 3",       "(1 + 2) * 3",   "10 - 4 - 3",     "10 - (4 - 3)",  "7 % 3",
        "2 * 3 + 4 * 5",   "1 << 4",        "256 >> 2",       "1 << 2 << 3",   "'a' || 'b'",
        "'a' || 'b' || 'c'", "1.5 + 2.25",  "2.5 * 4",        "((((7))))",     "3 - 5",
        "9223372036854775807 - 1", "0x10 + 1", "1 + 2 << 1",   "'x' || 1",
    };
    for (char const* text : kTexts)
        EXPECT_EQ(Outcome(text, Ex()), SqliteOutcome(text)) << text;
}

// Where the engine's own rules differ from SQLite's: both answers named.
TEST_F(TreeOperatorRules, NamedDifferencesFromSqlite) {
    struct Case {
        char const* text;
        char const* ours;
        char const* sqlite;
    } const kCases[] = {
        // SQLite divides integers as integers; the engine's quotient is a double.
        {"7 / 2", "real 3.5", "int 3"},
        {"100 / 4", "real 25", "int 25"},
    };
    for (auto const& c : kCases) {
        EXPECT_EQ(Outcome(c.text, Ex()), c.ours) << c.text;
        EXPECT_EQ(SqliteOutcome(c.text), c.sqlite) << c.text;
    }
}

antlr::RefAST Leaf(antlr::ASTFactory& f, int type, char const* text) { return f.create(type, text); }

antlr::RefAST Tree(antlr::ASTFactory& f, int type, char const* text, std::initializer_list<antlr::RefAST> children) {
    antlr::RefAST root = f.create(type, text);
    for (antlr::RefAST const& c : children) root->addChild(c);
    return root;
}

TEST_F(TreeOperatorRules, HandBuiltTrees) {
    antlr::ASTFactory f;
    f.setMaxNodeType(kTreeTokenCount);
    auto num = [&](char const* digits) { return Leaf(f, tok::CONST_UINT, digits); };
    auto expr = [&](antlr::RefAST inner) { return Tree(f, tok::EXPR, "EXPR", {inner}); };
    struct Case {
        char const* what;
        antlr::RefAST tree;
        char const* outcome;
    } const kCases[] = {
        {"unary minus", expr(Tree(f, tok::UNARY_MINUS, "UNARY_MINUS", {num("5")})), "int -5"},
        {"minus over a sum", expr(Tree(f, tok::PLUS, "+", {Tree(f, tok::UNARY_MINUS, "UNARY_MINUS", {num("5")}), num("2")})),
         "int -3"},
        {"nested EXPR", expr(Tree(f, tok::ASTERISK, "*", {expr(Tree(f, tok::PLUS, "+", {num("1"), num("2")})), num("3")})),
         "int 9"},
        {"an operator without its right operand", expr(Tree(f, tok::PLUS, "+", {num("1")})),
         "recognition: <AST>: unexpected AST node: <ASTNULL>"},
        {"a node that begins no operand", expr(Leaf(f, tok::LITERAL_select, "select")),
         "recognition: <AST>: unexpected AST node: select"},
        {"no EXPR root", num("1"), "recognition: <AST>: expecting EXPR, found '1'"},
        {"EXPR without a child", Leaf(f, tok::EXPR, "EXPR"), "recognition: <AST>: unexpected AST node: <ASTNULL>"},
        {"a negative number is no operand", expr(Leaf(f, tok::CONST_NEG_UINT, "5")),
         "recognition: <AST>: unexpected AST node: 5"},
    };
    for (auto const& c : kCases) {
        EXPECT_EQ(OutcomeOfTree(c.tree, Ex()), c.outcome) << c.what;
    }
}

// The tree builder's vocabulary is the parser's and CONST_BIT after it.
TEST(TreeParserClass, TokenTable) {
    ZSQL_TreeParser walker;
    EXPECT_EQ(walker.getNumTokens(), 718);
    EXPECT_STREQ(walker.getTokenName(717), "CONST_BIT");
    EXPECT_STREQ(walker.getTokenName(tok::EXPR), "EXPR");
    EXPECT_STREQ(walker.getTokenName(tok::LITERAL_case), "\"case\"");
    EXPECT_EQ(walker.getTokenName(718), nullptr);
}

}  // namespace
}  // namespace orx::zsql::test
