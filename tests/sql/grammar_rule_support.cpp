/*
 * Runs single rules of the generated parser, or the whole SQL parser object, over test texts and
 * compares the outcome as plain strings. ParseRule and ParseRuleInDetail both go through Run,
 * which turns exceptions into data, and differ only in how they render the result. ExpandExpected
 * calls ParseRule again to fill placeholders in expected strings, so those parts follow the
 * grammar as it now stands. ExpectParserErrors takes another path, through SqlParser, and checks
 * the exception it throws. The fixture swaps the process's grammar maker for the length of a test.
 */
#include "grammar_rule_support.h"

#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/RecognitionException.hpp>
#include <map>

#include "kernel/errors/exceptions.h"
#include "sql/grammar/parser/ast_dump.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "sql/sql_parser.h"
#include "zshared/strings/string.h"

namespace orx::zsql::test {

namespace {

// What a rule did over a whole text: its tree and the token it left, or
// the error it raised.
struct Outcome {
    // Can be filled even when errorKind is set, because reading the token after the rule may
    // itself throw.
    std::string tree;
    // Keeps this default when the rule throws, so it means something only once errorKind is known
    // to be empty.
    int nextType = antlr::Token::EOF_TYPE;
    std::string nextText;
    std::string error;  // "" when the rule succeeded
    // Callers test this, not error, to tell failure from success.
    std::string errorKind;
};

// Lexer, factory and parser are new on each call, so no case sees state left by another. The
// outcome holds only strings and an int, and nothing in it points into the parser.
Outcome Run(GrammarRule rule, std::string const& text) {
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    // Declared before the parser, which keeps a pointer to it, so it is destroyed after the
    // parser.
    antlr::ASTFactory factory;
    ZSQL_Parser parser(lexer);
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    parser.DoAllCommands = true;
    parser.Reset(text.data());
    Outcome out;
    try {
        (parser.*rule)();
        // Dumped before the lookahead below, which may pull a further token from the lexer and
        // throw.
        out.tree = DumpTree(parser.getAST());
        out.nextType = parser.LA(1);
        out.nextText = parser.LT(1)->getText();
    } catch (antlr::NoViableAltException const& e) {
        // The handlers go from derived to base: were RecognitionException caught first, this kind
        // and Mismatched would both be reported as Recognition.
        out.error = e.toString();
        out.errorKind = "NoViableAlt";
    } catch (antlr::MismatchedTokenException const& e) {
        out.error = e.toString();
        out.errorKind = "Mismatched";
    } catch (antlr::RecognitionException const& e) {
        out.error = e.toString();
        out.errorKind = "Recognition";
    } catch (antlr::ANTLRException const& e) {
        // An invalid token from the lexer.
        out.error = e.toString();
        out.errorKind = "TokenStream";
    }
    return out;
}

}  // namespace

std::string ParseRule(GrammarRule rule, std::string const& text) {
    Outcome out = Run(rule, text);
    // Must come first: a failed run still has EOF as its next type and would otherwise pass for a
    // success with an empty tree.
    if (!out.errorKind.empty()) return "error: " + out.error;
    if (out.nextType != antlr::Token::EOF_TYPE) return "rest: " + out.nextText;
    return out.tree;
}

std::string ParseRuleInDetail(GrammarRule rule, std::string const& text) {
    Outcome out = Run(rule, text);
    if (!out.errorKind.empty()) return out.errorKind + ": " + out.error;
    // Unlike ParseRule, keeps the tree when tokens are left, and names the token by its type
    // rather than its text.
    if (out.nextType != antlr::Token::EOF_TYPE) return out.tree + " | " + kParserTokenNames[out.nextType];
    return out.tree;
}

// Copies the text through and swaps each known placeholder for its rule's result. For
// "f({expr:a})", open is 2, colon 7 and close 9: "f(" is copied, expr runs over "a", and the scan
// resumes at 10 with ")".
std::string ExpandExpected(std::string const& expected) {
    // Built once, on the first call. A rule missing here is not expanded: its placeholder stays in
    // the expected string as written.
    static std::map<std::string, GrammarRule> const rules = {
        {"expr", &ZSQL_Parser::expr},
        {"search_condition", &ZSQL_Parser::search_condition},
        {"column_reference", &ZSQL_Parser::column_reference},
        {"query_expression", &ZSQL_Parser::query_expression},
        {"query_specification", &ZSQL_Parser::query_specification},
        {"select_list", &ZSQL_Parser::select_list},
        {"where_clause", &ZSQL_Parser::where_clause},
        {"group_by_clause", &ZSQL_Parser::group_by_clause},
        {"having_clause", &ZSQL_Parser::having_clause},
        {"literal", &ZSQL_Parser::literal},
        {"character_string_literal", &ZSQL_Parser::character_string_literal},
        {"signed_numeric_literal", &ZSQL_Parser::signed_numeric_literal},
        {"dynamic_parameter_specification", &ZSQL_Parser::dynamic_parameter_specification},
        {"column_name_list", &ZSQL_Parser::column_name_list},
        {"variable_name_list", &ZSQL_Parser::variable_name_list},
        {"zext_select_limit", &ZSQL_Parser::zext_select_limit},
        {"order_by_clause", &ZSQL_Parser::order_by_clause},
        {"transaction_mode", &ZSQL_Parser::transaction_mode},
        {"statement_in_cs", &ZSQL_Parser::statement_in_cs},
        {"exception_part", &ZSQL_Parser::exception_part},
        {"contextually_typed_table_value_constructor", &ZSQL_Parser::contextually_typed_table_value_constructor},
        {"zext_attach_list", &ZSQL_Parser::zext_attach_list},
        {"truth_value_or_var", &ZSQL_Parser::truth_value_or_var},
        {"uint_or_var", &ZSQL_Parser::uint_or_var},
        {"character_string_literal_or_var", &ZSQL_Parser::character_string_literal_or_var},
        {"zext_copy_links", &ZSQL_Parser::zext_copy_links},
        {"zext_compact", &ZSQL_Parser::zext_compact},
        {"zext_database_use", &ZSQL_Parser::zext_database_use},
        {"zext_database_create", &ZSQL_Parser::zext_database_create},
        {"zext_zsrv_admin", &ZSQL_Parser::zext_zsrv_admin},
        {"zext_zsrv_events", &ZSQL_Parser::zext_zsrv_events},
        {"insert_statement", &ZSQL_Parser::insert_statement},
        {"update_statement_searched", &ZSQL_Parser::update_statement_searched},
        {"delete_statement_searched", &ZSQL_Parser::delete_statement_searched},
        {"merge_statement", &ZSQL_Parser::merge_statement},
        {"call_statement", &ZSQL_Parser::call_statement},
        {"zext_truncate_statement", &ZSQL_Parser::zext_truncate_statement},
        {"zext_link_records", &ZSQL_Parser::zext_link_records},
        {"zext_unlink_records", &ZSQL_Parser::zext_unlink_records},
        {"zext_keyvalue_action", &ZSQL_Parser::zext_keyvalue_action},
        {"assign_statement", &ZSQL_Parser::assign_statement},
        {"zext_set_property", &ZSQL_Parser::zext_set_property},
        {"set_transaction_statement", &ZSQL_Parser::set_transaction_statement},
        {"begin_transaction_statement", &ZSQL_Parser::begin_transaction_statement},
        {"commit_statement", &ZSQL_Parser::commit_statement},
        {"rollback_statement", &ZSQL_Parser::rollback_statement},
        {"compound_statement", &ZSQL_Parser::compound_statement},
        {"zext_mail", &ZSQL_Parser::zext_mail},
        {"zext_report", &ZSQL_Parser::zext_report},
        {"zext_channels", &ZSQL_Parser::zext_channels},
        {"zext_print_expr", &ZSQL_Parser::zext_print_expr},
        {"zext_for_xml", &ZSQL_Parser::zext_for_xml},
        {"zext_for_json", &ZSQL_Parser::zext_for_json},
        {"zext_for_report", &ZSQL_Parser::zext_for_report},
    };
    std::string out;
    std::size_t at = 0;
    for (;;) {
        std::size_t open = expected.find('{', at);
        if (open == std::string::npos) break;
        std::size_t colon = expected.find(':', open);
        // The first closing brace ends the placeholder, so its text cannot contain one. It may
        // contain colons, since only the first one splits.
        std::size_t close = expected.find('}', open);
        // A missing colon is npos, the largest value, so the comparison fails and the brace counts
        // as plain text.
        auto rule = colon < close ? rules.find(expected.substr(open + 1, colon - open - 1)) : rules.end();
        if (rule == rules.end()) {
            // Only the brace is passed over, so a placeholder further on is still found: in "{x
            // {expr:a}" the name "x {expr" is unknown, and the next round starts at index 1 and
            // finds the inner one.
            out += expected.substr(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        out += expected.substr(at, open - at);
        // The result is not scanned again, so braces in a tree stay as they are. If the rule
        // fails, its "error: " text goes in instead.
        out += ParseRule(rule->second, expected.substr(colon + 1, close - colon - 1));
        at = close + 1;
    }
    return out + expected.substr(at);
}

void ExpectRuleResults(GrammarRule rule, RuleCase const* begin, RuleCase const* end) {
    for (RuleCase const* c = begin; c != end; ++c)
        EXPECT_EQ(ParseRule(rule, c->text), ExpandExpected(c->result)) << c->text;
}

// The expected text is compared as written, with no placeholders expanded.
void ExpectDetailResults(DetailCase const* begin, DetailCase const* end) {
    for (DetailCase const* c = begin; c != end; ++c) EXPECT_EQ(ParseRuleInDetail(c->rule, c->text), c->tree) << c->text;
}

void SqlGrammarTest::SetUp() {
    // Saved before the new maker is set, or the earlier one would be lost to TearDown.
    mOld = GetSqlGrammarMaker();
    SetSqlGrammarMaker(&MakeSqlGrammar);
}

void SqlGrammarTest::TearDown() { SetSqlGrammarMaker(mOld); }

// Expected messages are compared literally, without ExpandExpected.
void ExpectParserErrors(RuleCase const* begin, RuleCase const* end) {
    for (RuleCase const* c = begin; c != end; ++c) {
        SqlParser parser;
        String text(c->text.c_str());
        try {
            parser.Parse_UTF16(nullptr, text.c_str(), text.c_str() + text.length());
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the later cases still run.
            ADD_FAILURE() << c->text << " parsed";
        } catch (xZSQLException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x71000u) << c->text;
            // A null argument is read as an empty message rather than passed to String.
            EXPECT_EQ(e.get_Arg(0) ? String(e.get_Arg(0)).toUtf8() : std::string(), c->result) << c->text;
        }
    }
}

}  // namespace orx::zsql::test
