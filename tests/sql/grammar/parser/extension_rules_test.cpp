// The dialect's own statements: PRINT, the notification channels, MAIL with
// its parts in their fixed order, REPORT, and the rules that only choose
// among the link, utility, database and server statements.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// Parses the dialect's extension statements rule by rule and compares the printed result with an
// expected text. In that text a group such as {expr:1} names another rule and the source for it,
// so a row can say which rule builds a child without spelling out its tree. Most tables go through
// ExpectRuleResults; the mail cases share a long opening, so their texts are joined from strings
// and compared through ParseRule and ExpandExpected.
TEST(ExtensionRules, PrintAndChannels) {
    ExpectRuleResults(&ZSQL_Parser::zext_print_expr,
                      {{"PRINT 1", "(\"print\" {expr:1})"}, {"PRINT", "error: line 1:6: unexpected end of file"}});
    // CHANNEL and WITH leave no node, so NOTIFY has just two children, the channel and then the
    // message.
    RuleCase const channels[] = {
        {"SUBSCRIBE CHANNEL 'c'", "(\"subscribe\" {expr:'c'})"},
        {"UNSUBSCRIBE CHANNEL c", "(\"unsubscribe\" {expr:c})"},
        {"NOTIFY CHANNEL 'c' WITH 'hello'", "(\"notify\" {expr:'c'} {expr:'hello'})"},
        // A notification needs its message.
        {"NOTIFY CHANNEL 'c'", "error: line 1:19: expecting \"with\", found ''"},
        {"SUBSCRIBE 'c'", "error: line 1:11: expecting \"channel\", found 'c'"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_channels, channels);
}

TEST(ExtensionRules, MailPartsComeInTheirOrder) {
    // The head is 50 characters long with its closing space, so each tail starts at column 51:
    // "__PORT 25" fails at 1:51, and "__SMTP 'h'", ten characters, runs out at 1:61. A change to
    // the head shifts the columns of the error rows.
    std::string const head = "__MAIL __FROM 'f' __TO 't' __SUBJECT 's' __BODY b ";
    // The sender, receiver, subject and body leave no keyword nodes and are known by position
    // alone. The parentheses are added in each case, since the children from the tail must come
    // inside them.
    std::string const tree =
        "\"__mail\" {character_string_literal_or_var:'f'} {character_string_literal_or_var:'t'} "
        "{character_string_literal_or_var:'s'} identifier=b ";
    std::string const smtp = "{character_string_literal_or_var:'h'} {uint_or_var:25}";
    struct Case {
        std::string tail;
        std::string result;
    } const cases[] = {
        // Only the required parts: six children.
        {"__SMTP 'h' __PORT 25", "(" + tree + smtp + ")"},
        {"__ATTACH 'a' AS 'b' __SMTP h __PORT p __TIMEOUT 10 __USER 'u' __PASSWORD 'pw' __SSL TRUE",
         "(" + tree +
             "\"__attach\" {zext_attach_list:'a' AS 'b'} identifier=h identifier=p \"__timeout\" {uint_or_var:10} "
             "\"__user\" "
             "{character_string_literal_or_var:'u'} {character_string_literal_or_var:'pw'} \"__ssl\" "
             "{truth_value_or_var:TRUE})"},
        // SSL without a user is allowed.
        {"__SMTP 'h' __PORT 25 __SSL v", "(" + tree + smtp + " \"__ssl\" identifier=v)"},
        {"__SMTP 'h' __PORT 25 __USER 'u'", "error: line 1:82: expecting \"__password\", found ''"},
        // The optional parts have a fixed order.
        // (No string stands before __TIMEOUT anywhere, so the error is at the
        // string before it.)
        {"__SMTP 'h' __PORT 25 __USER 'u' __PASSWORD 'p' __TIMEOUT 5", "error: line 1:94: unexpected token: p"},
        {"__PORT 25", "error: line 1:51: unexpected token: __PORT"},
        {"__SMTP 'h'", "error: line 1:61: expecting \"__port\", found ''"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ParseRule(&ZSQL_Parser::zext_mail, head + c.tail), ExpandExpected(c.result)) << c.tail;
    // The fault lies inside the head, which the loop puts before each tail, so this text needs a
    // check of its own.
    EXPECT_EQ(ParseRule(&ZSQL_Parser::zext_mail, "__MAIL __TO 't'"),
              "error: line 1:8: expecting \"__from\", found '__TO'");
}

TEST(ExtensionRules, ReportAndItsOutput) {
    // A report is a row of siblings with no root, hence no outer parentheses; the dot of p.r
    // leaves no node.
    std::string const r =
        "\"report\" identifier=p identifier=r \"from\" {character_string_literal_or_var:'db'} "
        "\"using\" {character_string_literal_or_var:'q'}";
    // The optional parts come in the order AS, PAGES, ENCODE. With ENCODE first, the rule ends
    // after BASE64 and succeeds, so that row expects the unread token, "rest: AS", and not an
    // error.
    RuleCase const cases[] = {
        {"REPORT p.r FROM 'db' USING 'q'", r},
        {"REPORT p.r FROM 'db' USING 'q' AS PDF PAGES 2 TO 5 ENCODE BASE64",
         r + " \"pdf\" \"pages\" {uint_or_var:2} {uint_or_var:5} \"encode\" \"base64\""},
        // No format node without AS.
        {"REPORT p.r FROM 'db' USING 'q' PAGES a TO b", r + " \"pages\" identifier=a identifier=b"},
        {"REPORT p.r FROM 'db' USING 'q' AS HTML ENCODE BASE64", r + " \"html\" \"encode\" \"base64\""},
        {"REPORT p.r FROM 'db' USING 'q' AS JPG", r + " \"jpg\""},
        {"REPORT p.r FROM 'db' USING 'q' AS XML", "error: line 1:35: unexpected token: XML"},
        {"REPORT p.r USING 'q'", "error: line 1:12: expecting \"from\", found 'USING'"},
        {"REPORT p r FROM 'db' USING 'q'", "error: line 1:10: expecting DOT, found 'r'"},
        {"REPORT p.r FROM 'db' USING 'q' PAGES 2 5", "error: line 1:40: expecting \"to\", found '5'"},
        {"REPORT p.r FROM 'db' USING 'q' ENCODE BASE64 AS PDF", "rest: AS"},
        {"REPORT p.r FROM 'db' USING 'q' ENCODE HEX", "error: line 1:39: expecting \"base64\", found 'HEX'"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_report, cases);
}

// The expected text is the chosen rule's group with nothing round it: a node added by the choosing
// rule would make these rows fail.
TEST(ExtensionRules, ChoosingRulesPassTheChosenTreeOn) {
    ExpectRuleResults(&ZSQL_Parser::zext_links, {{"COPY LINKS l", "{zext_copy_links:COPY LINKS l}"},
                                                 {"MOVE LINKS l", "error: line 1:1: unexpected token: MOVE"}});
    ExpectRuleResults(&ZSQL_Parser::zext_utilities, {{"COMPACT DATABASE", "{zext_compact:COMPACT DATABASE}"},
                                                     {"VACUUM", "error: line 1:1: unexpected token: VACUUM"}});
    ExpectRuleResults(&ZSQL_Parser::zext_database, {{"CREATE DATABASE d", "{zext_database_create:CREATE DATABASE d}"},
                                                    {"USE DATABASE d", "{zext_database_use:USE DATABASE d}"},
                                                    {"ALTER DATABASE d", "error: line 1:1: unexpected token: ALTER"}});
    // ALTER can open an event statement, yet ALTER DATABASE is refused at column 1 and not at
    // DATABASE: the choice looks past the first word before it enters a rule.
    ExpectRuleResults(&ZSQL_Parser::zext_zserver, {{"REGISTER DATABASE d", "{zext_zsrv_admin:REGISTER DATABASE d}"},
                                                   {"DROP EVENT e", "{zext_zsrv_events:DROP EVENT e}"},
                                                   {"ALTER DATABASE d", "error: line 1:1: unexpected token: ALTER"}});
}

}  // namespace
}  // namespace orx::zsql::test
