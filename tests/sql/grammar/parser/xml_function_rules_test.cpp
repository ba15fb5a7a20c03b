// XMLELEMENT and XMLFOREST: the word NAME, the attributes right after the
// element's name, contents that nest.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql {
namespace {

using Case = test::DetailCase;
using P = ZSQL_Parser;

// NAME must come first in XMLELEMENT and is matched in any of the three spellings tried, yet it
// leaves no node in the tree: only the element's identifier follows the root. When it is missing
// or misspelt, the error says "expecting identifier", because the word is not reported as a
// keyword of its own.
TEST(XmlFunctionRules, EachCallBuildsItsTree) {
    // Columns in the expected errors count from 1 and point at the token where parsing stopped,
    // which may precede the misplaced part: with XMLATTRIBUTES after f1, the error is at column
    // 24, the comma before it. An alias follows its value as a sibling, and XMLFOREST keeps an
    // "as" node before it while XMLATTRIBUTES drops the word, so code reading these trees must
    // treat the two differently.
    Case const cases[] = {
        {&P::expr, "XMLELEMENT(NAME emp)", "(EXPR (\"xmlelement\" identifier=emp))"},
        {&P::expr, "XMLELEMENT(name emp, f1, f2)", "(EXPR (\"xmlelement\" identifier=emp (COLUMN_REFERENCE identifier=f1) (COLUMN_REFERENCE identifier=f2)))"},
        {&P::expr, "XMLELEMENT(Name emp, f1, f2)", "(EXPR (\"xmlelement\" identifier=emp (COLUMN_REFERENCE identifier=f1) (COLUMN_REFERENCE identifier=f2)))"},
        {&P::expr, "XMLELEMENT(NAME emp, XMLATTRIBUTES(f1 AS a, f2), f3)", "(EXPR (\"xmlelement\" identifier=emp (\"xmlattributes\" (COLUMN_REFERENCE identifier=f1) identifier=a (COLUMN_REFERENCE identifier=f2)) (COLUMN_REFERENCE identifier=f3)))"},
        {&P::expr, "XMLFOREST(f1, f2 AS b)", "(EXPR (\"xmlforest\" (COLUMN_REFERENCE identifier=f1) (COLUMN_REFERENCE identifier=f2) \"as\" identifier=b))"},
        {&P::expr, "XMLELEMENT(emp, f1)", "Mismatched: line 1:12: expecting identifier, found 'emp'"},
        {&P::expr, "XMLELEMENT(NAME emp, f1, XMLATTRIBUTES(f2))", "NoViableAlt: line 1:24: unexpected token: ,"},
        {&P::expr, "XMLELEMENT(NAME emp, XMLELEMENT(NAME sub, f1))",
         "(EXPR (\"xmlelement\" identifier=emp (\"xmlelement\" identifier=sub (COLUMN_REFERENCE identifier=f1))))"},
        {&P::expr, "XMLELEMENT(NAMES emp)", "Mismatched: line 1:12: expecting identifier, found 'NAMES'"},
        {&P::expr, "XMLELEMENT(NAME)", "NoViableAlt: line 1:16: unexpected token: )"},
        {&P::expr, "XMLFOREST()", "NoViableAlt: line 1:11: unexpected token: )"},
        // An attribute's value is one primary; an operator needs parentheses.
        {&P::expr, "XMLELEMENT(NAME e, XMLATTRIBUTES(a + 1))", "NoViableAlt: line 1:36: unexpected token: +"},
        {&P::expr, "XMLELEMENT(NAME e, XMLATTRIBUTES((a + 1) AS s))",
         "(EXPR (\"xmlelement\" identifier=e (\"xmlattributes\" (EXPR ('+' (COLUMN_REFERENCE identifier=a) CONST_UINT=1)) identifier=s)))"},
        {&P::expr, "XMLELEMENT(NAME e, XMLATTRIBUTES(a AS))", "NoViableAlt: line 1:38: unexpected token: )"},
    };
    // Trees and errors share one table, since the expected text itself tells which outcome a row
    // wants; rewording a message or renaming a node therefore changes these rows too.
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
