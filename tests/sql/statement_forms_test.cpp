// The statements of the data-change, transaction, block, extension and
// query-statement rules as the script parses them: each under its
// SQL_STATEMENT node, one statement directly after another without ";", and
// a malformed statement as the SQL layer's parser error 0x71000 with
// "line L:C: message", reported at the faulty word by the statement's rule.
#include <gtest/gtest.h>

#include <string>

#include "grammar_rule_support.h"
#include "kernel/errors/exceptions.h"
#include "sql/grammar/parser/ast_dump.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "sql/sql_parser.h"

namespace orx::zsql::test {
namespace {

std::string ParseScript(std::string const& text) {
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    SqlGrammar grammar;
    grammar.Parse(lexer, text.data());
    return DumpTree(grammar.get_Tree());
}

TEST(StatementForms, EachStatementUnderItsOwnNode) {
    RuleCase const cases[] = {
        {"INSERT INTO t VALUES (1); DELETE FROM t",
         "(SQL_STATEMENT {insert_statement:INSERT INTO t VALUES (1)}) "
         "(SQL_STATEMENT {delete_statement_searched:DELETE FROM t})"},
        // The end-of-statement check lets the next statement follow directly.
        {"INSERT INTO t VALUES (1) UPDATE u SET x = 1",
         "(SQL_STATEMENT {insert_statement:INSERT INTO t VALUES (1)}) "
         "(SQL_STATEMENT {update_statement_searched:UPDATE u SET x = 1})"},
        {"BEGIN TRANSACTION t1 COMMIT", "(SQL_STATEMENT (BEGIN_TRAN identifier=t1)) (SQL_STATEMENT \"commit\")"},
        {"BEGIN TRAN; SELECT 1", "(SQL_STATEMENT BEGIN_TRAN) (SQL_STATEMENT {query_expression:SELECT 1})"},
        {"BEGIN SELECT 1; END", "(SQL_STATEMENT {compound_statement:BEGIN SELECT 1; END})"},
        {"BEGIN END", "(SQL_STATEMENT \"begin\")"},
        {"COMMIT WORK ROLLBACK", "(SQL_STATEMENT \"commit\") (SQL_STATEMENT \"rollback\")"},
        {"SET TRANSACTION READ ONLY", "(SQL_STATEMENT {set_transaction_statement:SET TRANSACTION READ ONLY})"},
        {"SET PROPERTY p TO 1", "(SQL_STATEMENT {zext_set_property:SET PROPERTY p TO 1})"},
        {"SET a = 1; b := 2", "(SQL_STATEMENT {assign_statement:SET a = 1}) (SQL_STATEMENT {assign_statement:b := 2})"},
        {"MERGE t USING s ON l WHEN MATCHED THEN DELETE",
         "(SQL_STATEMENT {merge_statement:MERGE t USING s ON l WHEN MATCHED THEN DELETE})"},
        {"TRUNCATE TABLE t; KEYVALUE kv DELETE (ALL)",
         "(SQL_STATEMENT {zext_truncate_statement:TRUNCATE TABLE t}) "
         "(SQL_STATEMENT {zext_keyvalue_action:KEYVALUE kv DELETE (ALL)})"},
        {"LINK RECORD (1) OF a WITH RECORD (2) OF b",
         "(SQL_STATEMENT {zext_link_records:LINK RECORD (1) OF a WITH RECORD (2) OF b})"},
        {"UNLINK RECORD (1) OF a FROM RECORDS OF b",
         "(SQL_STATEMENT {zext_unlink_records:UNLINK RECORD (1) OF a FROM RECORDS OF b})"},
        {"PRINT 1 NOTIFY CHANNEL 'c' WITH 'm'",
         "(SQL_STATEMENT {zext_print_expr:PRINT 1}) (SQL_STATEMENT {zext_channels:NOTIFY CHANNEL 'c' WITH 'm'})"},
        {"REPORT p.r FROM 'd' USING 'q' PAGES 1 TO 2",
         "(SQL_STATEMENT {zext_report:REPORT p.r FROM 'd' USING 'q' PAGES 1 TO 2})"},
        // A query statement's children: the query, then its result forms.
        {"SELECT 1 FOR JSON FOR REPORT p.r",
         "(SQL_STATEMENT {query_expression:SELECT 1} {zext_for_json:FOR JSON} {zext_for_report:FOR REPORT p.r})"},
        {"SELECT 1 FOR XML RAW WITH CDATA FOR JSON",
         "(SQL_STATEMENT {query_expression:SELECT 1} {zext_for_xml:FOR XML RAW WITH CDATA} {zext_for_json:FOR JSON})"},
        // A WITH that begins the next statement ends FOR XML without CDATA.
        {"SELECT 1 FOR XML AUTO WITH x(a) AS (SELECT 1) SELECT 2",
         "(SQL_STATEMENT {query_expression:SELECT 1} {zext_for_xml:FOR XML AUTO}) (SQL_STATEMENT (\"with\" "
         "identifier=x {column_name_list:a} {query_expression:SELECT 1} {query_expression:SELECT 2}))"},
        {"BEGIN TRAN x SELECT 1",
         "(SQL_STATEMENT (BEGIN_TRAN identifier=x)) (SQL_STATEMENT {query_expression:SELECT 1})"},
        // A name that begins the next statement is no transaction name.
        {"BEGIN TRAN x = 1", "(SQL_STATEMENT BEGIN_TRAN) (SQL_STATEMENT {assign_statement:x = 1})"},
        {"SELECT 1 FOR XML AUTO CDATA",
         "(SQL_STATEMENT {query_expression:SELECT 1} {zext_for_xml:FOR XML AUTO CDATA})"},
    };
    for (RuleCase const& c : cases) EXPECT_EQ(ParseScript(c.text), ExpandExpected(c.result)) << c.text;
}

class StatementErrors : public SqlGrammarTest {};

TEST_F(StatementErrors, AMalformedStatementIsTheParserErrorAtItsFaultyWord) {
    RuleCase const cases[] = {
        {"UPDATE t SET a = 1 LIMIT 5", "line 1:18: unexpected token: 1"},
        {"KEYVALUE kv DELETE ('a') LIMIT 1", "line 1:26: unexpected token: LIMIT"},
        {"LINK RECORDS (1) OF a WITH RECORDS (2) OF b IF NOT EXISTS USING l", "line 1:59: unexpected token: USING"},
        {"INSERT INTO t VALUES (1) ON DUPLICATE KEY", "line 1:42: expecting \"update\", found ''"},
        {"DELETE t", "line 1:8: expecting \"from\", found 't'"},
        {"SELECT 1 FOR XML RAW FOR JSON", "line 1:22: unexpected token: FOR"},
        {"SELECT 1 FOR XML RAW CDATA FOR JSON", "line 1:22: unexpected token: CDATA"},
        {"SELECT 1 FOR JSON FOR XML RAW", "line 1:19: unexpected token: FOR"},
        {"BEGIN EXCEPTION WHEN OTHERS THEN WHEN 5 THEN END", "line 1:34: expecting \"end\", found 'WHEN'"},
        {"__MAIL __FROM 'f' __TO 't' __SUBJECT 's' __BODY 'b' __SMTP 'h' __PORT 25 __USER 'u' __PASSWORD 'p' "
         "__TIMEOUT 5",
         "line 1:96: unexpected token: p"},
        {"ALTER DATABASE d", "line 1:1: unexpected token: ALTER"},
        // ORDER without BY is left to what encloses the query: here nothing.
        {"SELECT 1 ORDER", "line 1:10: unexpected token: ORDER"},
        {"SELECT 1 FOR XML", "line 1:17: unexpected end of file"},
        {"COMMIT TRAN", "line 1:8: unexpected token: TRAN"},
        {"MERGE t USING s ON a = b", "line 1:25: unexpected end of file"},
    };
    ExpectParserErrors(cases);
}

}  // namespace
}  // namespace orx::zsql::test
