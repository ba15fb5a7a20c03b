// The schema and domain statements of the parser: their trees and where a
// malformed statement fails. The system keeps no schemas and no domains:
// the statements are refused by name once parsed.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql {
namespace {

using P = ZSQL_Parser;
using Case = test::DetailCase;

// Runs schema and domain statements through the top rule `sql` and compares each result, written
// out as one string, with the expected text. An accepted statement gives its whole tree under
// SQL_STATEMENT, and a malformed one gives the kind of error with its line and column. Both kinds
// share one table, so a form that parses can sit beside the near miss that does not.
TEST(SchemaDomainRules, TheTreesOfTheSchemaAndDomainStatements) {
    // Columns count from 1: "CREATE SCHEMA" has 13 characters, so its missing name is reported at
    // 14. A NoViableAlt may point before the word that does not fit: "ALTER DOMAIN d DROP c" fails
    // at 16, on DROP, though c stands at 21. OWNER needs TO, while RENAME takes the new name
    // directly and rejects TO. In CREATE DOMAIN the DEFAULT comes before the constraints, so one
    // after a CHECK fails. Each CHECK holds its condition twice, as a tree and as the source text
    // in CHECK_TEXT.
    Case const cases[] = {
        {&P::sql, "CREATE SCHEMA s", "(SQL_STATEMENT (CREATE_SCHEMA identifier=s))"},
        {&P::sql, "CREATE SCHEMA IF NOT EXISTS s AUTHORIZATION u", "(SQL_STATEMENT (CREATE_SCHEMA \"exists\" identifier=s \"authorization\" identifier=u))"},
        {&P::sql, "CREATE SCHEMA AUTHORIZATION u", "(SQL_STATEMENT (CREATE_SCHEMA \"authorization\" identifier=u))"},
        {&P::sql, "CREATE SCHEMA", "NoViableAlt: line 1:14: unexpected end of file"},
        {&P::sql, "DROP SCHEMA s CASCADE", "(SQL_STATEMENT (DROP_SCHEMA identifier=s \"cascade\"))"},
        {&P::sql, "DROP SCHEMA s", "(SQL_STATEMENT (DROP_SCHEMA identifier=s))"},
        {&P::sql, "ALTER SCHEMA s OWNER TO u", "(SQL_STATEMENT (ALTER_SCHEMA identifier=s \"owner\" identifier=u))"},
        {&P::sql, "ALTER SCHEMA s RENAME t", "(SQL_STATEMENT (ALTER_SCHEMA identifier=s \"rename\" identifier=t))"},
        {&P::sql, "ALTER SCHEMA s RENAME TO t", "NoViableAlt: line 1:23: unexpected token: TO"},
        {&P::sql, "ALTER SCHEMA s OWNER u", "Mismatched: line 1:22: expecting \"to\", found 'u'"},
        {&P::sql, "CREATE DOMAIN d AS INTEGER", "(SQL_STATEMENT (CREATE_DOMAIN identifier=d (PREDEFINED_TYPE ALTER_TYPE=TypeValue)))"},
        {&P::sql, "CREATE DOMAIN d INTEGER", "Mismatched: line 1:17: expecting \"as\", found 'INTEGER'"},
        {&P::sql, "CREATE DOMAIN d AS INTEGER DEFAULT 0 CONSTRAINT c CHECK (VALUE > 0) NOT DEFERRABLE CHECK (VALUE < 9)", "(SQL_STATEMENT (CREATE_DOMAIN identifier=d (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (\"default\" CONST_UINT=0) (\"constraint\" identifier=c) (\"check\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR \"value\")) (ROW_VALUE_EXPR (EXPR CONST_UINT=0))))))) CHECK_TEXT=VALUE > 0) \"not\" \"deferrable\" (\"check\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '<' (ROW_VALUE_EXPR (EXPR \"value\")) (ROW_VALUE_EXPR (EXPR CONST_UINT=9))))))) CHECK_TEXT=VALUE < 9)))"},
        {&P::sql, "CREATE DOMAIN d AS INTEGER CHECK (VALUE > 0) DEFAULT 0", "NoViableAlt: line 1:46: unexpected token: DEFAULT"},
        {&P::sql, "ALTER DOMAIN d SET DEFAULT 1", "(SQL_STATEMENT (ALTER_DOMAIN identifier=d \"set\" (\"default\" CONST_UINT=1)))"},
        {&P::sql, "ALTER DOMAIN d ADD CONSTRAINT c CHECK (VALUE > 0)", "(SQL_STATEMENT (ALTER_DOMAIN identifier=d \"add\" (\"constraint\" identifier=c) (\"check\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR \"value\")) (ROW_VALUE_EXPR (EXPR CONST_UINT=0))))))) CHECK_TEXT=VALUE > 0)))"},
        {&P::sql, "ALTER DOMAIN d DROP DEFAULT", "(SQL_STATEMENT (ALTER_DOMAIN identifier=d DROP_DOMAIN_DEFAULT))"},
        {&P::sql, "ALTER DOMAIN d DROP CONSTRAINT c", "(SQL_STATEMENT (ALTER_DOMAIN identifier=d (DROP_DOMAIN_CONSTRAINT identifier=c)))"},
        {&P::sql, "ALTER DOMAIN d DROP c", "NoViableAlt: line 1:16: unexpected token: DROP"},
        {&P::sql, "DROP DOMAIN d CASCADE", "(SQL_STATEMENT (DROP_DOMAIN identifier=d \"cascade\"))"},
        {&P::sql, "DROP DOMAIN IF EXISTS d", "NoViableAlt: line 1:13: unexpected token: IF"},
    };
    // The strings are compared in full, so a change to the shape of a shared subtree, such as the
    // predicate levels under "check", alters several rows at once.
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
