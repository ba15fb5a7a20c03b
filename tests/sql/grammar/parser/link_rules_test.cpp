// The link statements' syntax trees: CREATE BINARY LINK, ALTER LINK, DROP
// LINK, COPY LINKS and CONVERT RDBLINK, each under its root with a node
// for every clause that says something.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// Checks the link statements rule by rule: each table pairs a statement's text with the tree or
// the error message that the named ZSQL_Parser rule must give, and ExpectRuleResults gets the rule
// together with its table. Words that carry no choice, such as BINARY, AS or TABLES, leave no
// node, so the order of the nodes carries meaning and a changed order breaks these strings.
// Refused statements pin the line and column, counted from 1, of the token the rule stopped at.
// The tests share no state and may run in any order.
TEST(LinkRules, CreateBinaryLink) {
    // Identifiers come without labels, so position tells them apart: link, first table, second
    // table, then the owner after the cardinality and any delete action. ON DELETE leaves just its
    // last word, so NO ACTION gives "action" and SET NULL gives "null"; no event node is needed
    // because ON UPDATE is refused here. The cardinality keeps its spelling: ONE gives "one" but 1
    // gives UINT=1, so whoever reads the tree meets both. OWNER must come last, hence the error at
    // the ON that follows it.
    RuleCase const cases[] = {
        {"CREATE BINARY LINK l ON TABLES (A, B) AS ONE TO MANY",
         "(CREATE_BINARY_LINK identifier=l identifier=A identifier=B \"one\" \"many\")"},
        {"CREATE OR REPLACE LOCAL TEMPORARY RAM BINARY LINK WITH ORDER IF NOT EXISTS l ON TABLES (A, B) AS 1 TO MANY "
         "ON DELETE CASCADE OWNER A",
         "(CREATE_BINARY_LINK \"replace\" \"local\" \"temporary\" \"ram\" \"order\" \"exists\" identifier=l "
         "identifier=A identifier=B UINT=1 \"many\" \"cascade\" identifier=A)"},
        {"CREATE GLOBAL TEMPORARY SYSTEM BINARY LINK l ON TABLES (A, B) AS MANY TO MANY ON DELETE SET NULL",
         "(CREATE_BINARY_LINK \"global\" \"temporary\" \"system\" identifier=l identifier=A identifier=B \"many\" "
         "\"many\" \"null\")"},
        {"CREATE BINARY LINK l ON TABLES (A, B) AS ONE TO ONE ON DELETE NO ACTION",
         "(CREATE_BINARY_LINK identifier=l identifier=A identifier=B \"one\" \"one\" \"action\")"},
        {"CREATE BINARY LINK l ON TABLES (A, B) AS ONE TO ONE OWNER B",
         "(CREATE_BINARY_LINK identifier=l identifier=A identifier=B \"one\" \"one\" identifier=B)"},
        {"CREATE GLOBAL BINARY LINK l ON TABLES (A, B) AS ONE TO MANY",
         "error: line 1:15: expecting \"temporary\", found 'BINARY'"},
        {"CREATE BINARY LINK l ON TABLES (A, B) AS ONE TO MANY ON UPDATE CASCADE",
         "error: line 1:57: expecting \"delete\", found 'UPDATE'"},
        {"CREATE BINARY LINK l ON TABLES (A, B) AS ONE TO MANY OWNER A ON DELETE CASCADE",
         "error: line 1:62: unexpected token: ON"},
        {"CREATE BINARY LINK l ON TABLES (A) AS ONE TO MANY", "error: line 1:34: expecting ',', found ')'"},
        {"CREATE BINARY LINK l ON (A, B) AS ONE TO MANY", "error: line 1:25: expecting \"tables\", found '('"},
        {"CREATE BINARY LINK l ON TABLES (A, B) AS ONE MANY", "error: line 1:46: expecting \"to\", found 'MANY'"},
        {"CREATE BINARY LINK l ON TABLES (A, B) AS SOME TO MANY", "error: line 1:42: unexpected token: SOME"},
        // The words in any letter case; elsewhere they are names.
        {"CREATE BINARY LINK one ON TABLES (many, one) AS One TO mAnY",
         "(CREATE_BINARY_LINK identifier=one identifier=many identifier=one \"one\" \"many\")"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_create_binary_link, cases);
}

TEST(LinkRules, AlterAndDropLink) {
    // The three spellings of RENAME give one tree, so a reader of it can't tell AS, TO and the
    // bare name apart. Unlike in CREATE, the event stays as a node before its action, because both
    // ON UPDATE and ON DELETE can occur: "update" "null" "delete" "restrict" reads as two pairs.
    // ALTER LINK l is 12 characters long, so its end of file is reported at column 13.
    RuleCase const alters[] = {
        {"ALTER LINK l RENAME AS m", "(ALTER_LINK identifier=l (\"rename\" identifier=m))"},
        {"ALTER LINK l RENAME m", "(ALTER_LINK identifier=l (\"rename\" identifier=m))"},
        {"ALTER LINK l RENAME TO m", "(ALTER_LINK identifier=l (\"rename\" identifier=m))"},
        {"ALTER LINK l ALTER ON DELETE CASCADE", "(ALTER_LINK identifier=l (\"alter\" \"delete\" \"cascade\"))"},
        {"ALTER LINK l ALTER ON UPDATE SET NULL ON DELETE RESTRICT",
         "(ALTER_LINK identifier=l (\"alter\" \"update\" \"null\" \"delete\" \"restrict\"))"},
        {"ALTER LINK l", "error: line 1:13: unexpected end of file"},
        {"ALTER LINK l DROP", "error: line 1:14: unexpected token: DROP"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_alter_link_statement, alters);
    // The "exists" node here stands for IF EXISTS, while in CREATE BINARY LINK the same node
    // stands for IF NOT EXISTS; the root decides which is meant.
    RuleCase const drops[] = {
        {"DROP LINK l", "(DROP_LINK identifier=l)"},
        {"DROP LINK IF EXISTS l", "(DROP_LINK \"exists\" identifier=l)"},
        {"DROP LINK IF NOT EXISTS l", "error: line 1:14: expecting \"exists\", found 'NOT'"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_drop_link_statement, drops);
}

TEST(LinkRules, CopyLinksAndConvertRdbLink) {
    // The "to" node is kept because both sides may hold one or two names: without it, a AND b TO c
    // and a TO b AND c would give the same tree. AND is the separator, so a comma is refused.
    RuleCase const copies[] = {
        {"COPY LINKS FROM a TO b", "(\"links\" identifier=a \"to\" identifier=b)"},
        {"COPY LINKS FROM a AND b TO c", "(\"links\" identifier=a identifier=b \"to\" identifier=c)"},
        {"COPY LINKS FROM a TO b AND c", "(\"links\" identifier=a \"to\" identifier=b identifier=c)"},
        {"COPY LINKS FROM a AND b TO c AND d", "(\"links\" identifier=a identifier=b \"to\" identifier=c identifier=d)"},
        {"COPY LINKS FROM a, b TO c", "error: line 1:18: unexpected token: ,"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_copy_links, copies);
    // Neither '=' nor INTO leaves a node; the three children are told apart by order. The braces
    // stand for the tree that the rule named before the colon gives for the text after it.
    RuleCase const converts[] = {
        {"CONVERT RDBLINK t1.id = t2.p INTO t2.ptr",
         "(\"rdblink\" (TABLE_DOT_COLUMN identifier=t1 identifier=id) (TABLE_DOT_COLUMN identifier=t2 identifier=p) "
         "{column_reference:t2.ptr})"},
        {"CONVERT RDBLINK t1.id t2.p INTO t2.ptr", "error: line 1:23: expecting '=', found 't2'"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_convertRDBLink, converts);
}

}  // namespace
}  // namespace orx::zsql::test
