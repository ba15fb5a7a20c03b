// The query expression (its QUERY_EXPRESSION root over the body, ORDER BY
// and LIMIT) and the result forms FOR XML, FOR JSON and FOR REPORT.
#include <gtest/gtest.h>

#include "grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// A clause that is left out leaves no placeholder among the root's children: for SELECT a LIMIT 5
// the limit stands right after the identifier, where ORDER BY would otherwise be. Code walking
// this tree must tell the children apart by kind, not by position.
TEST(QueryExpressionRules, TheBodyOrderAndLimitUnderOneRoot) {
    // Error columns count from 1, and input that ends too early is reported one past its last
    // character: SELECT 1 LIMIT has 14 characters, so the missing number is at 15.
    RuleCase const cases[] = {
        // Without ORDER BY and LIMIT the root has one child.
        {"SELECT 1", "(QUERY_EXPRESSION \"select\" UINT=1)"},
        {"SELECT a ORDER BY b LIMIT 5",
         "(QUERY_EXPRESSION \"select\" identifier=a {order_by_clause:ORDER BY b} "
         "{zext_select_limit:LIMIT 5})"},
        {"SELECT a LIMIT 5", "(QUERY_EXPRESSION \"select\" identifier=a {zext_select_limit:LIMIT 5})"},
        {"SELECT a ORDER BY b", "(QUERY_EXPRESSION \"select\" identifier=a {order_by_clause:ORDER BY b})"},
        {"SELECT 1 LIMIT", "error: line 1:15: expecting UINT, found ''"},
    };
    ExpectRuleResults(&ZSQL_Parser::query_expression, cases);
}

TEST(QueryExpressionRules, ForXml) {
    // WITH, USE and the commas leave no node, so several spellings share one expected tree, while
    // ELEMENT and ELEMENTS each keep their own word. The "rest:" case expects the unread input
    // instead of a tree: the rule stops before the second FOR.
    RuleCase const cases[] = {
        {"FOR XML RAW, ELEMENTS CDATA", "\"xml\" \"raw\" \"elements\" \"cdata\""},
        {"FOR XML AUTO", "\"xml\" \"auto\""},
        {"FOR XML AUTO ,", "\"xml\" \"auto\""},
        {"FOR XML AUTO ELEMENT WITH CDATA", "\"xml\" \"auto\" \"element\" \"cdata\""},
        {"FOR XML RAW USE CDATA", "\"xml\" \"raw\" \"cdata\""},
        // Only a CDATA marked by WITH or USE lets another FOR clause follow.
        {"FOR XML AUTO WITH CDATA FOR JSON", "rest: FOR"},
        {"FOR XML RAW FOR JSON", "error: line 1:13: unexpected token: FOR"},
        {"FOR XML RAW CDATA FOR JSON", "error: line 1:13: unexpected token: CDATA"},
        {"FOR XML", "error: line 1:8: unexpected end of file"},
        {"FOR XML ELEMENTS", "error: line 1:9: unexpected token: ELEMENTS"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_for_xml, cases);
}

TEST(QueryExpressionRules, ForJsonAndForReport) {
    ExpectRuleResults(&ZSQL_Parser::zext_for_json,
                      {{"FOR JSON", "\"json\""}, {"FOR XML", "error: line 1:5: expecting \"json\", found 'XML'"}});
    // AS, TO and the dot leave no node. A page bound written as a number comes as a uint_or_var
    // subtree, a variable as a bare identifier, so PAGES 1 TO n yields one of each.
    RuleCase const cases[] = {
        {"FOR REPORT p.r", "\"report\" identifier=p identifier=r"},
        {"FOR REPORT p.r AS HTML", "\"report\" identifier=p identifier=r \"html\""},
        {"FOR REPORT p.r PAGES 2 TO 5",
         "\"report\" identifier=p identifier=r \"pages\" {uint_or_var:2} {uint_or_var:5}"},
        {"FOR REPORT p.r AS PDF PAGES 1 TO n ENCODE BASE64",
         "\"report\" identifier=p identifier=r \"pdf\" \"pages\" {uint_or_var:1} identifier=n \"encode\" \"base64\""},
        {"FOR REPORT p.r ENCODE BASE64", "\"report\" identifier=p identifier=r \"encode\" \"base64\""},
        {"FOR REPORT p.r AS TXT", "error: line 1:19: unexpected token: TXT"},
        {"FOR REPORT p", "error: line 1:13: expecting DOT, found ''"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_for_report, cases);
}

}  // namespace
}  // namespace orx::zsql::test
