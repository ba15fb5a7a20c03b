// The transaction statements and the BEGIN ... END block with its EXCEPTION
// section.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// Feeds short statements straight to single parser rules and compares each outcome, written as
// text, with the expected one. An accepted statement shows its tree, root first inside the
// parentheses; a refused one shows "error:" with line and column, both counted from 1. The block
// cases add a third outcome, "rest:", for input the rule left unread.
TEST(TransactionRules, EachStatementGivesItsTree) {
    // TRAN and TRANSACTION give the same root, and the optional name becomes its child without its
    // quotes. WORK is refused here, although COMMIT and ROLLBACK take it.
    ExpectRuleResults(&ZSQL_Parser::begin_transaction_statement,
                      {{"BEGIN TRAN", "BEGIN_TRAN"},
                       {"BEGIN TRANSACTION", "BEGIN_TRAN"},
                       {"BEGIN TRANSACTION t1", "(BEGIN_TRAN identifier=t1)"},
                       {"BEGIN TRAN \"my tran\"", "(BEGIN_TRAN identifier=my tran)"},
                       {"BEGIN WORK", "error: line 1:7: unexpected token: WORK"},
                       {"BEGIN TRAN 5", "error: line 1:12: unexpected token: 5"}});
    // WORK leaves no trace in the tree, so later stages cannot tell COMMIT from COMMIT WORK.
    ExpectRuleResults(&ZSQL_Parser::commit_statement, {{"COMMIT", "\"commit\""},
                                                       {"COMMIT WORK", "\"commit\""},
                                                       {"COMMIT TRAN", "error: line 1:8: unexpected token: TRAN"}});
    ExpectRuleResults(&ZSQL_Parser::rollback_statement,
                      {{"ROLLBACK", "\"rollback\""}, {"rollback work", "\"rollback\""}});
    // Each mode is a child in source order; the parser accepts READ WRITE next to READ ONLY
    // without judging the contradiction.
    ExpectRuleResults(&ZSQL_Parser::set_transaction_statement,
                      {{"SET TRANSACTION READ ONLY", "(\"set\" {transaction_mode:READ ONLY})"},
                       {"SET TRANSACTION READ WRITE, READ ONLY",
                        "(\"set\" {transaction_mode:READ WRITE} {transaction_mode:READ ONLY})"},
                       {"SET TRAN READ ONLY", "error: line 1:5: expecting \"transaction\", found 'TRAN'"}});
}

TEST(TransactionRules, BlocksAndTheirExceptionSections) {
    // Braces hold a rule name and the source text it covers, semicolon included, in place of the
    // full subtree.
    std::string const s1 = "{statement_in_cs:SELECT 1;}";
    std::string const s2 = "{statement_in_cs:SELECT 2;}";
    // The input "BEGIN SELECT 1;" has 15 characters, so its missing END is reported at column 16,
    // one past the text. In the last row the first END closes the block and the second stays
    // unread.
    RuleCase const cases[] = {
        {"BEGIN END", "\"begin\""},
        {"BEGIN SELECT 1; SELECT 2; END", "(\"begin\" " + s1 + " " + s2 + ")"},
        {"BEGIN SELECT 1; EXCEPTION WHEN OTHERS THEN SELECT 2; END",
         "(\"begin\" " + s1 + " (\"exception\" \"others\" " + s2 + "))"},
        {"BEGIN EXCEPTION WHEN 5 THEN SELECT 1; WHEN 6 THEN WHEN OTHERS THEN END",
         "(\"begin\" (\"exception\" {exception_part:WHEN 5 THEN SELECT 1;} {exception_part:WHEN 6 THEN} \"others\"))"},
        {"BEGIN EXCEPTION END", "(\"begin\" \"exception\")"},
        // After OTHERS only END may follow.
        {"BEGIN EXCEPTION WHEN OTHERS THEN WHEN 5 THEN END", "error: line 1:34: expecting \"end\", found 'WHEN'"},
        {"BEGIN SELECT 1;", "error: line 1:16: unexpected end of file"},
        {"BEGIN EXCEPTION WHEN 'x' THEN END", "error: line 1:22: expecting \"others\", found 'x'"},
        {"BEGIN EXCEPTION WHEN OTHERS SELECT 1; END", "error: line 1:29: expecting \"then\", found 'SELECT'"},
        {"BEGIN EXCEPTION WHEN 5 THEN END END", "rest: END"},
    };
    ExpectRuleResults(&ZSQL_Parser::compound_statement, cases);
}

}  // namespace
}  // namespace orx::zsql::test
