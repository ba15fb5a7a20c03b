// The tree builder's aggregate and XML rules. Aggregate trees are read as
// they stand and become aggregate nodes, whose value outside a grouping
// is no value (0x42512: no group computed); malformed ones are
// recognition errors. XML calls, which would build no XML value, are
// refused by name once read.
#include <gtest/gtest.h>

#include "expressions/iso_database_test.h"
#include "sql/tree_walk_support.h"

namespace orx::zsql::test {
namespace {

class TreeAggregateXmlRules : public orx::test::IsoDatabaseTest {};

TEST_F(TreeAggregateXmlRules, Aggregates) {
    struct Case {
        char const* tree;
        char const* outcome;
    } const kCases[] = {
        {"EXPR(count(*, EXPR_RANGE:7:16))", "error 0x42512"},
        {"EXPR(count({e:1}, EXPR_RANGE:7:9))", "error 0x42512"},
        {"EXPR(count(distinct, {e:1}, EXPR_RANGE:7:9))", "error 0x42512"},
        {"EXPR(count(all, {e:1}, EXPR_RANGE:7:9))", "error 0x42512"},
        {"EXPR(avg({e:1}, EXPR_RANGE:1:2))", "error 0x42512"},
        {"EXPR(max({e:1}, EXPR_RANGE:1:2))", "error 0x42512"},
        {"EXPR(min({e:1}, EXPR_RANGE:1:2))", "error 0x42512"},
        {"EXPR(sum({e:1}, EXPR_RANGE:1:2))", "error 0x42512"},
        {"EXPR(std({e:1}, EXPR_RANGE:1:2))", "error 0x42512"},
        {"EXPR(stddev({e:1}, EXPR_RANGE:1:2))", "error 0x42512"},
        {"EXPR(stddev_pop(distinct, {e:1}, EXPR_RANGE:1:2))", "error 0x42512"},
        {"EXPR(corr({e:1}, {e:2}, EXPR_RANGE:1:2))", "error 0x42512"},
        {"EXPR(covar({e:1}, {e:2}, EXPR_RANGE:1:2))", "error 0x42512"},
        {"EXPR(first({e:1}))", "error 0x42512"},
        {"EXPR(last({e:1}, order))", "error 0x42512"},
        {"EXPR(group_concat({e:1}))", "error 0x42512"},
        {"EXPR(group_concat(distinct, {e:1}, order, CONST_STR:|, UINT:20))", "error 0x42512"},
        // NULL is no argument of the general aggregates; FIRST and CORR
        // expect an EXPR where it stands.
        {"EXPR(count(null, EXPR_RANGE:1:2))", "recognition: <AST>: unexpected AST node: null"},
        {"EXPR(sum(null, EXPR_RANGE:1:2))", "recognition: <AST>: unexpected AST node: null"},
        {"EXPR(group_concat(null))", "recognition: <AST>: unexpected AST node: null"},
        {"EXPR(first(null))", "recognition: <AST>: expecting EXPR, found 'null'"},
        {"EXPR(corr(null, {e:1}, EXPR_RANGE:1:2))", "recognition: <AST>: expecting EXPR, found 'null'"},
        {"EXPR(count({e:1}))", "recognition: <AST>: expecting EXPR_RANGE, found '<empty tree>'"},
        {"EXPR(group_concat({e:1}, CONST_UINT:3))", "recognition: <AST>: unexpected AST node: 3"},
        // XMLAGG keeps no value in its tree; GROUPING begins no operand.
        {"EXPR(xmlagg)", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
        {"EXPR(grouping({e:1}))", "recognition: <AST>: unexpected AST node: grouping"},
    };
    for (auto const& c : kCases) EXPECT_EQ(OutcomeOfTree(TreeOf(c.tree), Ex()), c.outcome) << c.tree;
}

TEST_F(TreeAggregateXmlRules, XmlCallsAreRefusedByNameOnceRead) {
    struct Case {
        char const* tree;
        char const* outcome;
    } const kCases[] = {
        // No XML value comes of a call: its parts would be loose columns,
        // or none for a forest. A call read whole is refused by name.
        {"EXPR(xmlelement(identifier:emp, {e:1}, {e:'b'}))", "error 0xA000 XMLELEMENT (a query builds no XML value)"},
        {"EXPR(xmlelement(identifier:emp))", "error 0xA000 XMLELEMENT (a query builds no XML value)"},
        {"EXPR(xmlelement(identifier:emp, xmlattributes({e:1}, identifier:a), {e:2}))", "error 0xA000 XMLELEMENT (a query builds no XML value)"},
        {"EXPR(xmlelement(identifier:emp, xmlattributes({e:1}, identifier:a, {e:3}), {e:2}))", "error 0xA000 XMLELEMENT (a query builds no XML value)"},
        {"EXPR(xmlforest({e:1}, {e:2}, as, identifier:b))", "error 0xA000 XMLFOREST (a query builds no XML value)"},
        // The innermost call is refused first.
        {"EXPR(xmlelement(identifier:a, xmlforest({e:1})))", "error 0xA000 XMLFOREST (a query builds no XML value)"},
        {"EXPR(xmlforest)", "error 0xA000 XMLFOREST (a query builds no XML value)"},
        // A malformed call is a recognition error still.
        {"EXPR(xmlelement(DELIMITED:emp, {e:1}))", "recognition: <AST>: expecting identifier, found 'emp'"},
        {"EXPR(xmlelement(identifier:emp, CONST_NEG_UINT:1))", "recognition: <AST>: unexpected AST node: 1"},
        {"EXPR(+(xmlforest({e:1}), CONST_UINT:1))", "error 0xA000 XMLFOREST (a query builds no XML value)"},
    };
    for (auto const& c : kCases) {
        SelectListRef list(new SelectList(10, kOwnItems));
        EXPECT_EQ(OutcomeOfTree(TreeOf(c.tree), Ex(), list), c.outcome) << c.tree;
    }
    // Outside a select list the values would be lost: refused.
    EXPECT_EQ(OutcomeOfTree(TreeOf("EXPR(xmlforest({e:1}))"), Ex()),
              "error 0xA000 XML value function outside a select list");
}

}  // namespace
}  // namespace orx::zsql::test
