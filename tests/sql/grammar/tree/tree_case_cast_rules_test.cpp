// The tree builder's CASE, NULLIF, COALESCE, IF and CAST rules (and the
// "::" cast of the operator rules), over the trees the grammar gives these
// forms, evaluated and compared with SQLite's SELECT of the same form.
#include <gtest/gtest.h>

#include "expressions/iso_database_test.h"
#include "sql/tree_walk_support.h"

namespace orx::zsql::test {
namespace {

class TreeCaseCastRules : public orx::test::IsoDatabaseTest {};

// A field type code as the type-value node's type: 8 long, 19 string.
TEST_F(TreeCaseCastRules, AgreeWithSqlite) {
    struct Case {
        char const* tree;
        char const* sql;
    } const kCases[] = {
        {"EXPR(case({e:2}, when({e:1}, {e:10}), when({e:2}, {e:20})))", "CASE 2 WHEN 1 THEN 10 WHEN 2 THEN 20 END"},
        {"EXPR(case({e:3}, when({e:1}, {e:10}), when({e:2}, {e:20})))", "CASE 3 WHEN 1 THEN 10 WHEN 2 THEN 20 END"},
        {"EXPR(case({e:3}, when({e:1}, {e:10}), {e:99}))", "CASE 3 WHEN 1 THEN 10 ELSE 99 END"},
        {"EXPR(case({e:1}, when({e:2}, {e:1}), null))", "CASE 1 WHEN 2 THEN 1 ELSE NULL END"},
        {"EXPR(case(when({c:1 > 2}, {e:'a'}), when({c:2 > 1}, {e:'b'})))",
         "CASE WHEN 1 > 2 THEN 'a' WHEN 2 > 1 THEN 'b' END"},
        {"EXPR(case(when({c:1 > 2}, {e:'a'})))", "CASE WHEN 1 > 2 THEN 'a' END"},
        {"EXPR(nullif({e:1}, {e:1}))", "NULLIF(1, 1)"},
        {"EXPR(nullif({e:1}, {e:2}))", "NULLIF(1, 2)"},
        {"EXPR(nullif({e:'a'}, {e:'b'}))", "NULLIF('a', 'b')"},
        {"EXPR(coalesce(EXPR(nullif({e:1}, {e:1})), {e:5}))", "COALESCE(NULLIF(1, 1), 5)"},
        {"EXPR(coalesce({e:4}, {e:5}))", "COALESCE(4, 5)"},
        {"EXPR(coalesce(EXPR(nullif({e:1}, {e:1})), EXPR(nullif({e:2}, {e:2}))))",
         "COALESCE(NULLIF(1, 1), NULLIF(2, 2))"},
        // A NULL result before a typed one.
        {"EXPR(case(when({c:1 > 2}, null), {e:0}))", "CASE WHEN 1 > 2 THEN NULL ELSE 0 END"},
        {"EXPR(case(when({c:1 < 2}, null), {e:0}))", "CASE WHEN 1 < 2 THEN NULL ELSE 0 END"},
        {"EXPR(case({e:1}, when({e:1}, null), {e:99}))", "CASE 1 WHEN 1 THEN NULL ELSE 99 END"},
        {"EXPR(case({e:2}, when({e:1}, null), when({e:2}, {e:'b'})))", "CASE 2 WHEN 1 THEN NULL WHEN 2 THEN 'b' END"},
        {"EXPR(if, {c:1 < 2}, {e:'a'}, null)", "CASE WHEN 1 < 2 THEN 'a' ELSE NULL END"},
        {"EXPR(if, {c:1 > 2}, {e:'a'}, null)", "CASE WHEN 1 > 2 THEN 'a' ELSE NULL END"},
        {"EXPR(if, {c:1 > 2}, null, {e:7 * 6})", "CASE WHEN 1 > 2 THEN NULL ELSE 7 * 6 END"},
        {"EXPR(+(EXPR(if, {c:1 < 2}, {e:1}, {e:2}), CONST_UINT:10))", "CASE WHEN 1 < 2 THEN 1 ELSE 2 END + 10"},
        {"EXPR(cast({e:'12'}, PREDEFINED_TYPE(#8:TypeValue)))", "CAST('12' AS INTEGER)"},
        {"EXPR(cast(null, PREDEFINED_TYPE(#19:TypeValue, MAX_LENGTH:10)))", "CAST(NULL AS VARCHAR(10))"},
        {"EXPR(cast({e:42}, PREDEFINED_TYPE(#19:TypeValue, MAX_LENGTH:10)))", "CAST(42 AS VARCHAR(10))"},
        {"EXPR(CONST_STR:12, PG_CAST(PREDEFINED_TYPE(#8:TypeValue)))", "CAST('12' AS INTEGER)"},
        {"EXPR(*(CONST_STR:12, PG_CAST(PREDEFINED_TYPE(#8:TypeValue)), CONST_UINT:2))", "CAST('12' AS INTEGER) * 2"},
        {"EXPR(UNARY_MINUS(CONST_STR:12, PG_CAST(PREDEFINED_TYPE(#8:TypeValue))))", "-CAST('12' AS INTEGER)"},
    };
    for (auto const& c : kCases)
        EXPECT_EQ(OutcomeOfTree(TreeOf(c.tree), Ex()), SqliteOutcome(c.sql)) << c.tree;
}

// Forms SQLite has not, and trees the grammar never makes: what the rules
// answer or how they refuse.
TEST_F(TreeCaseCastRules, OwnFormsAndRefusals) {
    struct Case {
        char const* tree;
        char const* outcome;
    } const kCases[] = {
        // The first result that is not NULL types a CASE: a result of another
        // type after it is refused by the node when prepared.
        {"EXPR(case(when({c:1 > 2}, null), when({c:1 < 2}, {e:5}), {e:'x'}))", "error 0x9050B SearchedCase"},
        {"EXPR(case({e:1}, when({e:2}, null), when({e:1}, {e:'a'}), {e:9}))", "error 0x9050B SimpleCase"},
        {"EXPR(case(when({c:1 > 2}, null), null))", "NULL"},
        // One argument makes the node; the node wants two when prepared.
        {"EXPR(coalesce({e:5}))", "error 0x9050C Coalesce"},
        {"EXPR(case(CONST_UINT:1))", "recognition: <AST>: unexpected AST node: 1"},
        {"EXPR(case({e:1}))", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
        {"EXPR(case({e:1}, when({e:1}, {e:2}), CONST_UINT:3))", "recognition: <AST>: unexpected AST node: 3"},
        {"EXPR(case(when({c:1 < 2}, CONST_UINT:3)))", "recognition: <AST>: unexpected AST node: 3"},
        {"EXPR(nullif({e:1}))", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
        {"EXPR(if, {c:1 < 2}, {e:1})", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
        {"EXPR(cast({e:1}))", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
        {"EXPR(cast({e:1}, PREDEFINED_TYPE))", "recognition: <AST>: expecting anything but NULL_TREE_LOOKAHEAD; got it anyway"},
        {"EXPR(cast({e:1}, CONST_UINT:8))", "recognition: <AST>: unexpected AST node: 8"},
        // A cast over an XML call, which answers no value, is refused.
        {"EXPR(xmlforest({e:1}), PG_CAST(PREDEFINED_TYPE(#8:TypeValue)))",
         "error 0xA000 XML value function outside a select list"},
    };
    for (auto const& c : kCases) EXPECT_EQ(OutcomeOfTree(TreeOf(c.tree), Ex()), c.outcome) << c.tree;
}

}  // namespace
}  // namespace orx::zsql::test
