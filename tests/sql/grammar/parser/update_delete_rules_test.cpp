// The searched UPDATE and DELETE: the statement's token as root over the
// table, the assignments and the WHERE condition; the shapes of an
// assignment's target and source.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// Checks the searched UPDATE and DELETE rules by comparing printed trees and errors. An UPDATE
// tree holds the table, a SET_CLAUSE_LIST with one '=' node per assignment and, if written, the
// condition; a DELETE tree lacks the list. Expected subtrees are written either in full or as a
// rule name with its source text in braces.
TEST(UpdateDeleteRules, EachFormGivesItsTree) {
    // In an assignment the target comes first and the source last. A subscripted target adds '['
    // and its index, but the closing bracket is dropped. VALUES(b) and VALUE(d) keep their own
    // keyword with the column name as its sibling. In "a = 1 LIMIT 5" the error falls on the 1 at
    // column 18, since the token after a value helps decide whether it can be one.
    RuleCase const updates[] = {
        {"UPDATE t SET a = 1, b = NULL WHERE c = 0",
         "(\"update\" identifier=t (SET_CLAUSE_LIST ('=' identifier=a {expr:1}) ('=' identifier=b \"null\")) "
         "{search_condition:c = 0})"},
        {"UPDATE t SET arr[2] = 5",
         "(\"update\" identifier=t (SET_CLAUSE_LIST ('=' identifier=arr '[' {expr:2} "
         "{expr:5})))"},
        {"UPDATE t SET a = DEFAULT", "(\"update\" identifier=t (SET_CLAUSE_LIST ('=' identifier=a \"default\")))"},
        {"UPDATE t SET a = VALUES(b), c = VALUE(d)",
         "(\"update\" identifier=t (SET_CLAUSE_LIST ('=' identifier=a \"values\" identifier=b) ('=' identifier=c "
         "\"value\" identifier=d)))"},
        {"UPDATE t SET a = 1, b = NULL WHERE c > 0",
         "(\"update\" identifier=t (SET_CLAUSE_LIST ('=' identifier=a (EXPR CONST_UINT=1)) ('=' identifier=b "
         "\"null\")) "
         "(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR "
         "(COLUMN_REFERENCE identifier=c))) (ROW_VALUE_EXPR (EXPR CONST_UINT=0))))))))"},
        {"UPDATE t SET a = b", "(\"update\" identifier=t (SET_CLAUSE_LIST ('=' identifier=a {expr:b})))"},
        // Neither WHERE nor the end of the statement.
        {"UPDATE t SET a = 1 LIMIT 5", "error: line 1:18: unexpected token: 1"},
        // The target table takes no alias.
        {"UPDATE t AS x SET a = 1", "error: line 1:10: expecting \"set\", found 'AS'"},
        {"UPDATE t SET arr[2 = 5", "error: line 1:20: expecting ']', found '='"},
        {"UPDATE t SET", "error: line 1:13: unexpected end of file"},
        {"UPDATE t SET a = VALUES b", "error: line 1:25: expecting '(', found 'b'"},
    };
    ExpectRuleResults(&ZSQL_Parser::update_statement_searched, updates);
    // FROM is required. Here the stray ORDER is itself the faulty token, unlike LIMIT after an
    // assigned value, because nothing before it depends on what follows.
    RuleCase const deletes[] = {
        {"DELETE FROM t", "(\"delete\" identifier=t)"},
        {"DELETE FROM t WHERE a = 1", "(\"delete\" identifier=t {search_condition:a = 1})"},
        {"DELETE t", "error: line 1:8: expecting \"from\", found 't'"},
        {"DELETE FROM t ORDER BY a", "error: line 1:15: unexpected token: ORDER"},
        {"DELETE FROM t WHERE", "error: line 1:20: unexpected end of file"},
    };
    ExpectRuleResults(&ZSQL_Parser::delete_statement_searched, deletes);
}

}  // namespace
}  // namespace orx::zsql::test
