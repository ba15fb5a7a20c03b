// The trigger rules of the parser: the tree of each event clause, level and
// name part (the contract with the tree builder) and where a malformed
// trigger fails.
#include <gtest/gtest.h>

#include "grammar_rule_support.h"

namespace orx::zsql {
namespace {

using P = ZSQL_Parser;
using Case = test::DetailCase;

TEST(TriggerRules, EventClausesLevelsAndTheirTrees) {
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
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
