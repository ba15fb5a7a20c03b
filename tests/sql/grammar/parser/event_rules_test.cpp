// The scheduled-event statements' syntax trees: CREATE, ALTER and DROP
// EVENT with their schedules, the clauses in their fixed orders, and the
// text of the DO part beside the tree of its statement.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// Feeds one event statement per row to a single parser rule and compares the printed tree, or the
// error, with the expected text. Accepted and refused texts share the table, and no row depends on
// another. Words that carry a choice stay in the tree as nodes, while filler such as ON SCHEDULE,
// AT, DO and TO is dropped, so the remaining children are told apart by their markers and their
// order.
TEST(EventRules, EachStatementBuildsItsTree) {
    // An AT schedule has no marker and is known by the absence of "every". PRESERVE is
    // "completion" alone; NOT PRESERVE adds "not". The state word and COMMENT swap places: CREATE
    // takes DISABLED before COMMENT, ALTER takes COMMENT before DISABLED, and the other order
    // fails in both. The unit is a plain identifier, so fortnight passes, but the count must be a
    // UINT. Columns count from 1 and the end of input lies one past the last character: the 39
    // characters ending in "EVERY 1 hour" fail at 40.
    RuleCase const cases[] = {
        {"CREATE EVENT e ON SCHEDULE AT CURRENT_TIMESTAMP DO DELETE FROM t", "(EVENT_CREATE identifier=e \"current_timestamp\" (EXPR_RANGE=DELETE FROM t (\"delete\" identifier=t)))"},
        {"CREATE EVENT e ON SCHEDULE AT TIMESTAMP '2030-01-01 00:00:00' + INTERVAL 2 day DO SELECT 1", "(EVENT_CREATE identifier=e CONST_TIMESTAMP=2030-01-01 00:00:00 '+' UINT=2 identifier=day (EXPR_RANGE=SELECT 1 (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))))"},
        {"CREATE OR REPLACE EVENT IF NOT EXISTS e FOR DATABASE d ON SCHEDULE EVERY 1 hour STARTS CURRENT_TIMESTAMP "
         "ENDS TIMESTAMP '2031-01-01 00:00:00' ON COMPLETION NOT PRESERVE DISABLED COMMENT 'c' DO SELECT 1",
         "(EVENT_CREATE \"replace\" \"exists\" identifier=e identifier=d \"every\" UINT=1 identifier=hour \"starts\" \"current_timestamp\" \"ends\" CONST_TIMESTAMP=2031-01-01 00:00:00 \"completion\" \"not\" \"disabled\" \"comment\" CONST_STR=c (EXPR_RANGE=SELECT 1 (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))))"},
        {"CREATE EVENT e FOR d ON SCHEDULE EVERY 1 HOUR ON COMPLETION PRESERVE ENABLED DO SELECT 1", "(EVENT_CREATE identifier=e identifier=d \"every\" UINT=1 identifier=HOUR \"completion\" \"enabled\" (EXPR_RANGE=SELECT 1 (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))))"},
        {"CREATE EVENT e ON SCHEDULE EVERY 1 hour STARTS CURRENT_TIMESTAMP(3) DO SELECT 1", "(EVENT_CREATE identifier=e \"every\" UINT=1 identifier=hour \"starts\" \"current_timestamp\" (EXPR_RANGE=SELECT 1 (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))))"},
        {"CREATE EVENT e ON SCHEDULE EVERY 2 fortnight DO SELECT 1", "(EVENT_CREATE identifier=e \"every\" UINT=2 identifier=fortnight (EXPR_RANGE=SELECT 1 (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))))"},
        {"CREATE EVENT e ON SCHEDULE EVERY 1 hour", "error: line 1:40: unexpected end of file"},
        {"CREATE EVENT e ON SCHEDULE EVERY 1 hour COMMENT 'c' ENABLED DO SELECT 1", "error: line 1:53: expecting \"do\", found 'ENABLED'"},
        {"CREATE EVENT e ON SCHEDULE EVERY 1.5 hour DO SELECT 1", "error: line 1:34: expecting UINT, found '1.5'"},
        {"CREATE EVENT e ON SCHEDULE EVERY 1 day ENDS CURRENT_TIMESTAMP STARTS CURRENT_TIMESTAMP DO SELECT 1", "error: line 1:63: unexpected token: STARTS"},
        {"CREATE EVENT e SCHEDULE EVERY 1 day DO SELECT 1", "error: line 1:16: unexpected token: SCHEDULE"},
        {"DROP EVENT IF EXISTS e", "(EVENT_DROP \"exists\" identifier=e)"},
        {"DROP EVENT e", "(EVENT_DROP identifier=e)"},
        {"ALTER EVENT e", "(EVENT_ALTER identifier=e)"},
        {"ALTER EVENT e RENAME TO f", "(EVENT_ALTER identifier=e \"rename\" identifier=f)"},
        {"ALTER EVENT e ON COMPLETION PRESERVE", "(EVENT_ALTER identifier=e \"completion\")"},
        {"ALTER EVENT e ON SCHEDULE EVERY 5 MINUTE RENAME TO f ON COMPLETION NOT PRESERVE COMMENT 'x' DISABLED DO SELECT 2",
         "(EVENT_ALTER identifier=e \"every\" UINT=5 identifier=MINUTE \"rename\" identifier=f \"completion\" \"not\" \"comment\" CONST_STR=x \"disabled\" (EXPR_RANGE=SELECT 2 (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2)))))))"},
        {"ALTER EVENT e ENABLED COMMENT 'c'", "error: line 1:15: unexpected token: ENABLED"},
    };
    // One rule takes all three statements, which lets their rows share the table. It accepts a
    // bare ALTER EVENT e too, so an ALTER that changes nothing is not a syntax error.
    ExpectRuleResults(&ZSQL_Parser::zext_zsrv_events, cases);
}

}  // namespace
}  // namespace orx::zsql::test
