// The ALTER TABLE rules of the parser: the tree of each action (the
// contract with the tree builder) and where a malformed statement fails.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql {
namespace {

using P = ZSQL_Parser;
using Case = test::DetailCase;

// Parses whole statements through the sql rule, so every tree is wrapped in SQL_STATEMENT and a
// word left after the last action is an error: WHERE after DROP COLUMN a fails at column 29. A
// semicolon ends the statement, and a second one gives a sibling SQL_STATEMENT. The outer "alter"
// holds the table name and then one child per action, in the order written. A column action nests
// a second "alter" under it, so a reader of the tree must tell the two apart by depth.
TEST(AlterTableRules, ActionsAndTheirTrees) {
    // Without parentheses a comma starts the next action, which is why "ADD a INT, b INT" fails at
    // b, column 26, while "ADD a INT, DROP COLUMN b" gives two actions. A parenthesised ADD takes
    // several columns or several constraints but refuses a constraint after a column. Optional
    // words such as COLUMN and AS leave no node, so both spellings share a tree. IF EXISTS shrinks
    // to "exists", and PRIMARY KEY, DROP DEFAULT and NOT NULL keep just their first word. DROP
    // COLUMN accepts IF EXISTS and CASCADE, DROP CONSTRAINT refuses CASCADE, and DROP INDEX
    // refuses IF EXISTS.
    Case const cases[] = {
        {&P::sql, "ALTER TABLE t ADD a INT, DROP COLUMN b", "(SQL_STATEMENT (\"alter\" identifier=t (\"add\" (COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue))) (\"drop\" identifier=b)))"},
        {&P::sql, "ALTER TABLE t ADD a INT, b INT", "NoViableAlt: line 1:26: unexpected token: b"},
        {&P::sql, "ALTER TABLE t ADD (a INT, b INT)", "(SQL_STATEMENT (\"alter\" identifier=t (\"add\" (COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue)) (COLUMN_DEF identifier=b (PREDEFINED_TYPE ALTER_TYPE=TypeValue)))))"},
        {&P::sql, "ALTER TABLE t ADD COLUMN (a INT, b INT)", "(SQL_STATEMENT (\"alter\" identifier=t (\"add\" (COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue)) (COLUMN_DEF identifier=b (PREDEFINED_TYPE ALTER_TYPE=TypeValue)))))"},
        {&P::sql, "ALTER TABLE t ADD COLUMN a INT UNIQUE", "(SQL_STATEMENT (\"alter\" identifier=t (\"add\" (COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT \"unique\"))))))"},
        {&P::sql, "ALTER TABLE t ADD (a INT, PRIMARY KEY (a))", "NoViableAlt: line 1:27: unexpected token: PRIMARY"},
        {&P::sql, "ALTER TABLE t ADD CONSTRAINT c UNIQUE (a)", "(SQL_STATEMENT (\"alter\" identifier=t (\"add\" (TBL_CONSTRAINT_DEF (\"constraint\" identifier=c) (\"unique\" (COLUMNS_LENS_LIST identifier=a))))))"},
        {&P::sql, "ALTER TABLE t ADD (UNIQUE (a), CHECK (a > 0))", "(SQL_STATEMENT (\"alter\" identifier=t (\"add\" (TBL_CONSTRAINT_DEF (\"unique\" (COLUMNS_LENS_LIST identifier=a))) (TBL_CONSTRAINT_DEF (\"check\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=0))))))) CHECK_TEXT=a > 0)))))"},
        {&P::sql, "ALTER TABLE t ADD COLUMN UNIQUE (a)", "NoViableAlt: line 1:26: unexpected token: UNIQUE"},
        {&P::sql, "ALTER TABLE t DROP a", "(SQL_STATEMENT (\"alter\" identifier=t (\"drop\" identifier=a)))"},
        {&P::sql, "ALTER TABLE t DROP COLUMN IF EXISTS a CASCADE", "(SQL_STATEMENT (\"alter\" identifier=t (\"drop\" \"exists\" identifier=a \"cascade\")))"},
        {&P::sql, "ALTER TABLE t DROP CONSTRAINT IF EXISTS c", "(SQL_STATEMENT (\"alter\" identifier=t (\"drop\" \"constraint\" \"exists\" identifier=c)))"},
        {&P::sql, "ALTER TABLE t DROP CONSTRAINT c CASCADE", "NoViableAlt: line 1:33: unexpected token: CASCADE"},
        {&P::sql, "ALTER TABLE t DROP INDEX i", "(SQL_STATEMENT (\"alter\" identifier=t (\"drop\" \"index\" identifier=i)))"},
        {&P::sql, "ALTER TABLE t DROP INDEX IF EXISTS i", "NoViableAlt: line 1:26: unexpected token: IF"},
        {&P::sql, "ALTER TABLE t DROP PRIMARY KEY", "(SQL_STATEMENT (\"alter\" identifier=t (\"drop\" \"primary\")))"},
        {&P::sql, "ALTER TABLE t DROP PRIMARY", "Mismatched: line 1:27: expecting \"key\", found ''"},
        {&P::sql, "ALTER TABLE t RENAME AS u", "(SQL_STATEMENT (\"alter\" identifier=t (\"rename\" identifier=u)))"},
        {&P::sql, "ALTER TABLE t RENAME u", "(SQL_STATEMENT (\"alter\" identifier=t (\"rename\" identifier=u)))"},
        {&P::sql, "ALTER TABLE t ALTER COLUMN c SET DEFAULT 0", "(SQL_STATEMENT (\"alter\" identifier=t (\"alter\" identifier=c (\"set\" (\"default\" CONST_UINT=0)))))"},
        {&P::sql, "ALTER TABLE t ALTER c DROP DEFAULT", "(SQL_STATEMENT (\"alter\" identifier=t (\"alter\" identifier=c \"drop\")))"},
        {&P::sql, "ALTER TABLE t ALTER c DROP", "Mismatched: line 1:27: expecting \"default\", found ''"},
        {&P::sql, "ALTER TABLE t ALTER c RENAME AS d", "(SQL_STATEMENT (\"alter\" identifier=t (\"alter\" identifier=c \"rename\" identifier=d)))"},
        {&P::sql, "ALTER TABLE t CHANGE COLUMN a b INT", "(SQL_STATEMENT (\"alter\" identifier=t (\"change\" identifier=a (COLUMN_DEF identifier=b (PREDEFINED_TYPE ALTER_TYPE=TypeValue)))))"},
        {&P::sql, "ALTER TABLE t MODIFY a BIGINT NOT NULL", "(SQL_STATEMENT (\"alter\" identifier=t (\"modify\" (COLUMN_DEF identifier=a (PREDEFINED_TYPE ARRAY_BOUND=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT \"not\"))))))"},
        {&P::sql, "ALTER TABLE t DROP COLUMN a WHERE", "NoViableAlt: line 1:29: unexpected token: WHERE"},
        {&P::sql, "ALTER TABLE t DROP COLUMN a; SELECT 1", "(SQL_STATEMENT (\"alter\" identifier=t (\"drop\" identifier=a))) (SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))))))"},
        {&P::sql, "ALTER TABLE t", "NoViableAlt: line 1:14: unexpected end of file"},
        {&P::sql, "ALTER TABLE t ADD", "NoViableAlt: line 1:18: unexpected end of file"},
    };
    // The name before TypeValue is no property of the type. The node's type number is the field
    // type code, and the dump prints whichever token has that number: INT is code 8 and shows as
    // ALTER_TYPE, BIGINT is 10 and shows as ARRAY_BOUND. Renumbering the tokens changes these
    // strings although the trees mean the same. CHECK keeps its condition twice, as a predicate
    // tree and as the source text in CHECK_TEXT.
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
