// The trigger rules of the parser: the tree of each event clause, level and
// name part (the contract with the tree builder) and where a malformed
// trigger fails.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql {
namespace {

using P = ZSQL_Parser;
using Case = test::DetailCase;

// Parses whole trigger statements through the sql rule and compares the printed tree, or the kind
// and place of the failure, with a fixed string. The first table is mostly accepted forms, the
// second mostly refused ones. Failures come in three kinds: Mismatched names the one word that was
// expected, NoViableAlt names the token that fits no alternative, and Recognition carries a
// message of its own. Since the strings are compared as text, a change to a node, a child's order
// or an error column shows up here.
TEST(TriggerRules, EventClausesLevelsAndTheirTrees) {
    // The first event settles the family and with it the node: TRIGGER_DML for table events,
    // TRIGGER_DDL for CREATE or DROP, TRIGGER_DB for LOGON or SHUTDOWN. Separators are dropped, so
    // "INSERT OR DELETE" and "INSERT, DELETE" print the same tree. A row trigger leaves "for"
    // "row" but a statement trigger just "for", so a tree reader tells the levels apart by the
    // missing "row". WHEN is taken after FOR EACH ROW; after FOR EACH STATEMENT the parser already
    // wants BEGIN and stops at column 56.
    Case const cases[] = {
        {&P::sql, "CREATE TRIGGER tr BEFORE INSERT OR UPDATE OF a, b ON t FOR EACH ROW WHEN (a > 0) BEGIN END", "(SQL_STATEMENT (CREATE_TRIGGER identifier=tr \"before\" (TRIGGER_DML \"insert\" \"update\" (COLUMN_NAME_LIST identifier=a identifier=b) identifier=t \"for\" \"row\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=0)))))))))))) \"begin\"))"},
        {&P::sql, "CREATE TRIGGER tr AFTER INSERT, UPDATE OF a, b, DELETE ON t FOR EACH ROW BEGIN END", "(SQL_STATEMENT (CREATE_TRIGGER identifier=tr \"after\" (TRIGGER_DML \"insert\" \"update\" (COLUMN_NAME_LIST identifier=a identifier=b) \"delete\" identifier=t \"for\" \"row\") \"begin\"))"},
        {&P::sql, "CREATE TRIGGER tr AFTER INSERT OR DELETE ON t FOR EACH ROW BEGIN END", "(SQL_STATEMENT (CREATE_TRIGGER identifier=tr \"after\" (TRIGGER_DML \"insert\" \"delete\" identifier=t \"for\" \"row\") \"begin\"))"},
        {&P::sql, "CREATE TRIGGER tr AFTER INSERT, DELETE ON t FOR EACH ROW BEGIN END", "(SQL_STATEMENT (CREATE_TRIGGER identifier=tr \"after\" (TRIGGER_DML \"insert\" \"delete\" identifier=t \"for\" \"row\") \"begin\"))"},
        {&P::sql, "CREATE TRIGGER tr AFTER INSERT ON t FOR EACH STATEMENT BEGIN END", "(SQL_STATEMENT (CREATE_TRIGGER identifier=tr \"after\" (TRIGGER_DML \"insert\" identifier=t \"for\") \"begin\"))"},
        {&P::sql, "CREATE TRIGGER tr AFTER INSERT ON t FOR EACH STATEMENT WHEN (1 = 1) BEGIN END", "Mismatched: line 1:56: expecting \"begin\", found 'WHEN'"},
        {&P::sql, "CREATE TRIGGER tr AFTER UPDATE ON t REFERENCING OLD AS o NEW n FOR EACH ROW BEGIN END", "(SQL_STATEMENT (CREATE_TRIGGER identifier=tr \"after\" (TRIGGER_DML \"update\" identifier=t \"referencing\" \"old\" identifier=o \"new\" identifier=n \"for\" \"row\") \"begin\"))"},
        {&P::sql, "CREATE TRIGGER tr AFTER UPDATE ON t REFERENCING FOR EACH ROW BEGIN END", "NoViableAlt: line 1:49: unexpected token: FOR"},
        {&P::sql, "CREATE TRIGGER tr AFTER LOGON OR SHUTDOWN ON DATABASE BEGIN END", "(SQL_STATEMENT (CREATE_TRIGGER identifier=tr \"after\" (TRIGGER_DB \"logon\" \"shutdown\") \"begin\"))"},
        {&P::sql, "CREATE TRIGGER tr BEFORE CREATE, DROP ON DATABASE BEGIN END", "(SQL_STATEMENT (CREATE_TRIGGER identifier=tr \"before\" (TRIGGER_DDL \"create\" \"drop\") \"begin\"))"},
        {&P::sql, "CREATE TRIGGER tr INSTEAD OF LOGOFF ON DATABASE BEGIN END", "(SQL_STATEMENT (CREATE_TRIGGER identifier=tr \"instead\" (TRIGGER_DB \"logoff\") \"begin\"))"},
        {&P::sql, "CREATE TRIGGER tr INSTEAD OF DELETE ON v FOR EACH ROW BEGIN END", "(SQL_STATEMENT (CREATE_TRIGGER identifier=tr \"instead\" (TRIGGER_DML \"delete\" identifier=v \"for\" \"row\") \"begin\"))"},
        {&P::sql, "CREATE OR REPLACE TRIGGER IF NOT EXISTS tr AFTER INSERT ON t FOR EACH ROW BEGIN END", "(SQL_STATEMENT (CREATE_TRIGGER \"replace\" \"exists\" identifier=tr \"after\" (TRIGGER_DML \"insert\" identifier=t \"for\" \"row\") \"begin\"))"},
        {&P::sql, "CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW INSERT INTO a VALUES (1)", "NoViableAlt: line 1:50: unexpected token: INSERT"},
        {&P::sql, "DROP TRIGGER IF EXISTS tr", "(SQL_STATEMENT (DROP_TRIGGER \"exists\" identifier=tr))"},
        {&P::sql, "ALTER TRIGGER tr DISABLE", "(SQL_STATEMENT (ALTER_TRIGGER identifier=tr \"disable\"))"},
    };
    // Each row names its own rule, so one call can serve tables that mix rules; here every row
    // goes through P::sql, which adds the SQL_STATEMENT root.
    test::ExpectDetailResults(cases);
}

// INSTEAD OF stands before every kind of event; a missing fixed word is
// named, a word no alternative takes is the unexpected token.
TEST(TriggerRules, AMalformedTriggerFailsWhereItGoesWrong) {
    // The kind of error depends on how far the level clause got. With no FOR at all the message
    // names both full clauses (column 37), "FOR ROW" misses the fixed word EACH (column 41), and
    // "FOR EACH BEGIN" has two possible words left, so BEGIN itself is the unexpected token
    // (column 46). Families do not mix: after "LOGON," the table event INSERT is refused at column
    // 32, and LOGON needs ON DATABASE, so a table name fails at column 34. Existence clauses are
    // strict too: CREATE wants IF NOT EXISTS, DROP wants IF EXISTS.
    Case const cases[] = {
        {&P::sql, "CREATE TRIGGER tr INSTEAD OF GRANT OR DDL ON DATABASE BEGIN END", "(SQL_STATEMENT (CREATE_TRIGGER identifier=tr \"instead\" (TRIGGER_DDL \"grant\" \"ddl\") \"begin\"))"},
        {&P::sql, "CREATE TRIGGER tr INSTEAD INSERT ON t FOR EACH ROW BEGIN END", "Mismatched: line 1:27: expecting \"of\", found 'INSERT'"},
        {&P::sql, "CREATE TRIGGER tr DURING INSERT ON t FOR EACH ROW BEGIN END", "NoViableAlt: line 1:19: unexpected token: DURING"},
        {&P::sql, "CREATE TRIGGER tr AFTER TRUNCATE ON t FOR EACH ROW BEGIN END", "NoViableAlt: line 1:25: unexpected token: TRUNCATE"},
        {&P::sql, "CREATE TRIGGER tr AFTER LOGON ON t BEGIN END", "Mismatched: line 1:34: expecting \"database\", found 't'"},
        {&P::sql, "CREATE TRIGGER tr AFTER LOGON, INSERT ON DATABASE BEGIN END", "NoViableAlt: line 1:32: unexpected token: INSERT"},
        {&P::sql, "CREATE TRIGGER tr AFTER INSERT t FOR EACH ROW BEGIN END", "Mismatched: line 1:32: expecting \"on\", found 't'"},
        // A record trigger names its level: the clause is named where it is missing.
        {&P::sql, "CREATE TRIGGER tr AFTER INSERT ON t EACH ROW BEGIN END", "Recognition: line 1:37: FOR EACH ROW or FOR EACH STATEMENT expected, found 'EACH'"},
        {&P::sql, "CREATE TRIGGER tr AFTER INSERT ON t FOR ROW BEGIN END", "Mismatched: line 1:41: expecting \"each\", found 'ROW'"},
        {&P::sql, "CREATE TRIGGER tr AFTER INSERT ON t FOR EACH BEGIN END", "NoViableAlt: line 1:46: unexpected token: BEGIN"},
        {&P::sql, "CREATE TRIGGER tr AFTER UPDATE x ON t FOR EACH ROW BEGIN END", "NoViableAlt: line 1:32: unexpected token: x"},
        {&P::sql, "CREATE TRIGGER tr AFTER UPDATE ON t REFERENCING NEW 5 FOR EACH ROW BEGIN END", "NoViableAlt: line 1:53: unexpected token: 5"},
        {&P::sql, "CREATE TRIGGER tr AFTER UPDATE ON t REFERENCING NEW n WHEN FOR EACH ROW BEGIN END", "Recognition: line 1:55: FOR EACH ROW or FOR EACH STATEMENT expected, found 'WHEN'"},
        {&P::sql, "CREATE OR TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN END", "Mismatched: line 1:11: expecting \"replace\", found 'TRIGGER'"},
        {&P::sql, "CREATE TRIGGER IF EXISTS tr AFTER INSERT ON t FOR EACH ROW BEGIN END", "Mismatched: line 1:19: expecting \"not\", found 'EXISTS'"},
        {&P::sql, "CREATE TRIGGER 5 AFTER INSERT ON t FOR EACH ROW BEGIN END", "NoViableAlt: line 1:16: unexpected token: 5"},
        {&P::sql, "DROP TRIGGER tr CASCADE", "NoViableAlt: line 1:17: unexpected token: CASCADE"},
        {&P::sql, "DROP TRIGGER tr ON t", "NoViableAlt: line 1:17: unexpected token: ON"},
        {&P::sql, "DROP TRIGGER IF tr", "Mismatched: line 1:17: expecting \"exists\", found 'tr'"},
        {&P::sql, "ALTER TRIGGER tr", "NoViableAlt: line 1:17: unexpected end of file"},
        {&P::sql, "ALTER TRIGGER tr RENAME u", "NoViableAlt: line 1:18: unexpected token: RENAME"},
    };
    // Columns are part of the expected text and count from 1 at the start of the statement. When a
    // row's input is edited, the column has to be counted again: "ALTER TRIGGER tr" has 16
    // characters, so its end of file stands at 17, while RENAME after a blank stands at 18.
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
