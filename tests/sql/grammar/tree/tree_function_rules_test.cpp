// The tree builder's function-call rules: calls by name through the
// function registry, the keyword forms as operator nodes, the bit
// functions with one and two arguments; compared with SQLite where it has
// the same function.
#include <gtest/gtest.h>

#include "expressions/iso_database_test.h"
#include "sql/tree_walk_support.h"

namespace orx::zsql::test {
namespace {

class TreeFunctionRules : public orx::test::IsoDatabaseTest {};

TEST_F(TreeFunctionRules, AgreeWithSqlite) {
    struct Case {
        char const* tree;
        char const* sql;
    } const kCases[] = {
        {"EXPR(FUNC(identifier:abs, {e:3 - 5}))", "abs(3 - 5)"},
        {"EXPR(FUNC(identifier:ABS, {e:3 - 5}))", "abs(3 - 5)"},
        {"EXPR(FUNC(identifier:ifnull, null, {e:1}))", "ifnull(NULL, 1)"},
        {"EXPR(FUNC(identifier:ifnull, {e:2}, {e:1}))", "ifnull(2, 1)"},
        {"EXPR(position({e:'b'}, {e:'abc'}))", "instr('abc', 'b')"},
        {"EXPR(position({e:'z'}, {e:'abc'}))", "instr('abc', 'z')"},
        {"EXPR(position(null, {e:'abc'}))", "instr('abc', NULL)"},
        {"EXPR(char_length({e:'abc'}))", "length('abc')"},
        {"EXPR(chararacter_length({e:'abcd'}))", "length('abcd')"},
        {"EXPR(char_length(null))", "length(NULL)"},
        {"EXPR(substring({e:'abcdef'}, {e:2}))", "substr('abcdef', 2)"},
        {"EXPR(substring({e:'abcdef'}, {e:2}, {e:3}))", "substr('abcdef', 2, 3)"},
        {"EXPR(substring(null, {e:2}, {e:3}))", "substr(NULL, 2, 3)"},
        {"EXPR(upper({e:'aBc'}))", "upper('aBc')"},
        {"EXPR(lower({e:'aBc'}))", "lower('aBc')"},
        {"EXPR(upper(null))", "upper(NULL)"},
        {"EXPR(trim(TRIM_ARGS({e:'  ab  '})))", "trim('  ab  ')"},
        {"EXPR(trim(TRIM_ARGS({e:'xxabxx'}, {e:'x'})))", "trim('xxabxx', 'x')"},
        {"EXPR(trim(both, TRIM_ARGS({e:'xxabxx'}, {e:'x'})))", "trim('xxabxx', 'x')"},
        {"EXPR(trim(leading, TRIM_ARGS({e:'xxabxx'}, {e:'x'})))", "ltrim('xxabxx', 'x')"},
        {"EXPR(trim(trailing, TRIM_ARGS({e:'xxabxx'}, {e:'x'})))", "rtrim('xxabxx', 'x')"},
        {"EXPR(trim(leading, TRIM_ARGS({e:'  ab  '})))", "ltrim('  ab  ')"},
        {"EXPR(bit_and({e:12}, {e:10}))", "12 & 10"},
        {"EXPR(bit_or({e:12}, {e:10}))", "12 | 10"},
        {"EXPR(+(EXPR(FUNC(identifier:abs, {e:0 - 2})), EXPR(char_length({e:'abc'}))))", "abs(0 - 2) + length('abc')"},
    };
    for (auto const& c : kCases)
        EXPECT_EQ(OutcomeOfTree(TreeOf(c.tree), Ex()), SqliteOutcome(c.sql)) << c.tree;
}

TEST_F(TreeFunctionRules, OwnFormsAndRefusals) {
    struct Case {
        char const* tree;
        char const* outcome;
    } const kCases[] = {
        {"EXPR(FUNC(identifier:LEFT, {e:'abc'}, {e:2}))", "text 'ab'"},
        {"EXPR(FUNC(identifier:left, {e:'abc'}, {e:2}))", "text 'ab'"},
        {"EXPR(octet_length({e:'abc'}))", "int 3"},
        {"EXPR(bit_xor({e:12}, {e:10}))", "int 6"},
        {"EXPR(FUNC(identifier:no_such_function, {e:1}))", "error 0x9050E no_such_function"},
        {"EXPR(FUNC(identifier:abs))", "error 0x9050C abs"},
        {"EXPR(FUNC(identifier:abs, {e:1}, {e:2}))", "error 0x9050D abs"},
        // A delimited name is no function name.
        {"EXPR(FUNC(DELIMITED:abs, {e:1}))", "recognition: <AST>: expecting identifier, found 'abs'"},
        {"EXPR(substring({e:'a'}, {e:1}, CONST_UINT:1))", "recognition: <AST>: unexpected AST node: 1"},
        {"EXPR(trim(CONST_UINT:1, TRIM_ARGS({e:'a'})))", "recognition: <AST>: unexpected AST node: 1"},
        {"EXPR(position({e:'a'}))", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
        // The one-argument bit functions are aggregates.
        {"EXPR(BIT_AND_AGGR({e:1}))", "error 0x42512"},
        {"EXPR(BIT_XOR_AGGR({e:1}))", "error 0x42512"},
        // No argument is built once one fails.
        {"EXPR(FUNC(identifier:abs, EXPR(FUNC(identifier:nope))))", "error 0x9050E nope"},
    };
    for (auto const& c : kCases) EXPECT_EQ(OutcomeOfTree(TreeOf(c.tree), Ex()), c.outcome) << c.tree;
}

}  // namespace
}  // namespace orx::zsql::test
