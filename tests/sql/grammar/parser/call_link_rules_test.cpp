// CALL, TRUNCATE, LINK RECORDS and UNLINK RECORDS: the statement's token as
// root over its names, record lists and option markers.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// A CALL needs its parentheses even with no arguments, and its arguments follow the procedure name
// as direct children of "call". TABLE is optional after TRUNCATE and leaves no node.
TEST(CallLinkRules, CallAndTruncate) {
    // An unclosed list fails at its last value, not at the end of the text: "CALL p(1" reports
    // column 8, where the 1 stands, because an argument is chosen together with the token after
    // it.
    RuleCase const calls[] = {
        {"CALL p()", "(\"call\" identifier=p)"},
        {"CALL p(1, a, ?)", "(\"call\" identifier=p {expr:1} {expr:a} {expr:?})"},
        // NULL and NOT NULL give the same "null" node; NULL cannot begin a value.
        {"CALL p(1, NULL, a + b, NOT NULL)", "(\"call\" identifier=p {expr:1} \"null\" {expr:a + b} \"null\")"},
        {"CALL p(NULL + 1)", "error: line 1:8: unexpected token: NULL"},
        {"CALL p", "error: line 1:7: expecting '(', found ''"},
        {"CALL p(1,)", "error: line 1:10: unexpected token: )"},
        {"CALL p(1", "error: line 1:8: unexpected token: 1"},
        {"CALL 5()", "error: line 1:6: unexpected token: 5"},
    };
    ExpectRuleResults(&ZSQL_Parser::call_statement, calls);
    RuleCase const truncates[] = {
        {"TRUNCATE t", "(\"truncate\" identifier=t)"},
        {"TRUNCATE TABLE t", "(\"truncate\" identifier=t)"},
        {"TRUNCATE TABLE", "error: line 1:15: unexpected end of file"},
        {"TRUNCATE 'x'", "error: line 1:10: unexpected token: x"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_truncate_statement, truncates);
}

// Record values and table names are siblings under "link", with no node around a list, so the
// identifier of the table marks where its records end. A variable used as a record value stays
// distinct because it is a COLUMN_REFERENCE.
TEST(CallLinkRules, LinkRecords) {
    // RECORD and RECORDS give the same tree, and only EACH leaves a marker. In the ":1" row the
    // first colon ends the rule's name and the second belongs to the parameter. An empty list is
    // refused at its opening parenthesis, column 14.
    RuleCase const cases[] = {
        {"LINK RECORD (1) OF t1 WITH RECORD (5) OF t2", "(\"link\" UINT=1 identifier=t1 UINT=5 identifier=t2)"},
        {"LINK RECORDS (1, 2) OF t1 WITH EACH RECORDS (SELECT id) OF t2 USING l IF NOT EXISTS",
         "(\"link\" UINT=1 UINT=2 identifier=t1 \"each\" {query_expression:SELECT id} identifier=t2 \"using\" "
         "identifier=l \"exists\")"},
        // Each kind of record value makes a one-value list.
        {"LINK RECORD (LAST) OF a WITH RECORD (:1) OF b",
         "(\"link\" \"last\" identifier=a {dynamic_parameter_specification::1} identifier=b)"},
        {"LINK RECORD (?) OF a WITH RECORD (v) OF b",
         "(\"link\" {dynamic_parameter_specification:?} identifier=a {column_reference:v} identifier=b)"},
        {"LINK RECORD (t.f) OF a WITH RECORD (new.f) OF b",
         "(\"link\" (COLUMN_REFERENCE identifier=t identifier=f) identifier=a (COLUMN_REFERENCE \"new\" identifier=f) "
         "identifier=b)"},
        // LINK needs its second list.
        {"LINK RECORDS (1) OF t1 WITH RECORDS OF t2", "error: line 1:37: unexpected token: OF"},
        {"LINK RECORDS (1) OF t1 WITH RECORDS (2) OF t2 IF EXISTS",
         "error: line 1:50: expecting \"not\", found 'EXISTS'"},
        // USING comes before IF: a USING after IF is left to what follows.
        {"LINK RECORDS (1) OF t1 WITH RECORDS (2) OF t2 IF NOT EXISTS USING l", "rest: USING"},
        {"LINK ROWS (1) OF t1 WITH RECORDS (2) OF t2", "error: line 1:6: unexpected token: ROWS"},
        {"LINK RECORDS () OF t1 WITH RECORDS (2) OF t2", "error: line 1:14: unexpected token: ("},
        {"LINK RECORDS (1) OF t1 RECORDS (2) OF t2", "error: line 1:24: expecting \"with\", found 'RECORDS'"},
        {"LINK RECORDS (1) t1 WITH RECORDS (2) OF t2", "error: line 1:18: expecting \"of\", found 't1'"},
    };
    // An expected text that begins with "rest:" means the rule ended normally and left that token
    // unread.
    ExpectRuleResults(&ZSQL_Parser::zext_link_records, cases);
}

// Unlike LINK, UNLINK may omit the second record list, and then "each" is followed directly by the
// table name.
TEST(CallLinkRules, UnlinkRecords) {
    // The same "exists" node has opposite senses: under "link" it stands for IF NOT EXISTS, under
    // "unlink" for IF EXISTS. The root must be consulted before it is read, and each statement
    // refuses the other's wording.
    RuleCase const cases[] = {
        {"UNLINK RECORDS (1) OF t1 FROM EACH RECORDS OF t2",
         "(\"unlink\" UINT=1 identifier=t1 \"each\" identifier=t2)"},
        {"UNLINK RECORD (1) OF t1 FROM RECORD (2) OF t2 USING l IF EXISTS",
         "(\"unlink\" UINT=1 identifier=t1 UINT=2 identifier=t2 \"using\" identifier=l \"exists\")"},
        {"UNLINK RECORDS (1) OF t1 FROM RECORDS (2) OF t2 IF NOT EXISTS",
         "error: line 1:52: expecting \"exists\", found 'NOT'"},
        {"UNLINK RECORDS (1) OF t1 WITH RECORDS (2) OF t2", "error: line 1:26: expecting \"from\", found 'WITH'"},
        {"UNLINK RECORDS (1) OF t1 FROM RECORDS 2 OF t2", "error: line 1:39: unexpected token: 2"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_unlink_records, cases);
}

}  // namespace
}  // namespace orx::zsql::test
