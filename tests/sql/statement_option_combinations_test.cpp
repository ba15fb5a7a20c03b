// The statements whose optional parts come in a fixed order, over every
// combination of the parts: MAIL, REPORT and FOR REPORT, FOR XML (and what
// may follow it), LINK and UNLINK RECORDS. Each text is parsed as a script
// with a second statement directly after it, so that every combination also
// passes the end of the statement.
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>
#include <string>
#include <vector>

#include "grammar_rule_support.h"
#include "sql/grammar/parser/ast_dump.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"

namespace orx::zsql::test {
namespace {

// Returns the dump of the parsed tree, or "error: " followed by the exception's own text when the
// parse throws an ANTLR exception. A rejected text can thus be compared as a plain string just
// like an accepted one, which the FOR XML test relies on for its error cases. Exceptions of other
// types pass through and fail the test.
std::string ParseScript(std::string const& text) {
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    SqlGrammar grammar;
    try {
        grammar.Parse(lexer, text.data());
    } catch (antlr::ANTLRException const& e) {
        return "error: " + e.toString();
    }
    return DumpTree(grammar.get_Tree());
}

// An optional part: its text and the nodes it adds.
struct Part {
    // Both strings begin with a space, so a chosen part can be appended straight to the text and
    // the expected tree without a separator.
    std::string text;
    std::string nodes;
};

// Every subset of the parts, kept in their order.
std::vector<std::vector<Part>> Subsets(std::vector<Part> const& parts) {
    std::vector<std::vector<Part>> out;
    for (unsigned mask = 0; mask < (1u << parts.size()); ++mask) {
        std::vector<Part> chosen;
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (mask & (1u << i)) chosen.push_back(parts[i]);
        // Mask 0 pushes an empty list, so the statement without any optional part is covered too.
        out.push_back(chosen);
    }
    return out;
}

// The text starts with a space and has no ";", so the statement before it must end by itself. The
// expected tree likewise starts with the space that separates two SQL_STATEMENT nodes.
std::string const kNext = " SELECT 1";
std::string const kNextTree = " (SQL_STATEMENT {query_expression:SELECT 1})";

// The attachment stands before __SMTP and the other options after the port, so the two groups are
// varied separately and the required text is added in two pieces: 2 * 8 = 16 statements.
TEST(StatementOptionCombinations, MailTakesEachSetOfItsOptionalParts) {
    std::vector<Part> const before_smtp = {{" __ATTACH 'a' AS 'b'", " \"__attach\" {zext_attach_list:'a' AS 'b'}"}};
    // __USER and __PASSWORD form a single part, so they are tried only together.
    std::vector<Part> const after_port = {{" __TIMEOUT 9", " \"__timeout\" {uint_or_var:9}"},
                                          {" __USER u __PASSWORD pw", " \"__user\" identifier=u identifier=pw"},
                                          {" __SSL TRUE", " \"__ssl\" {truth_value_or_var:TRUE}"}};
    for (auto const& a : Subsets(before_smtp))
        for (auto const& b : Subsets(after_port)) {
            std::string text = "__MAIL __FROM f __TO t __SUBJECT s __BODY b";
            std::string tree = "(SQL_STATEMENT (\"__mail\" identifier=f identifier=t identifier=s identifier=b";
            // Text and tree grow in the same step, which keeps the expected nodes in the order of
            // the words.
            for (Part const& p : a) text += p.text, tree += p.nodes;
            text += " __SMTP h __PORT 25";
            tree += " identifier=h {uint_or_var:25}";
            for (Part const& p : b) text += p.text, tree += p.nodes;
            EXPECT_EQ(ParseScript(text + kNext), ExpandExpected(tree + "))" + kNextTree)) << text;
        }
}

// Shared by REPORT and FOR REPORT, which are expected to add the same nodes for these parts. PAGES
// takes a number and a name here to cover both kinds of bound.
std::vector<Part> const kReportOutput = {{" AS PDF", " \"pdf\""},
                                         {" PAGES 2 TO n", " \"pages\" {uint_or_var:2} identifier=n"},
                                         {" ENCODE BASE64", " \"encode\" \"base64\""}};

TEST(StatementOptionCombinations, ReportAndForReportTakeEachSetOfTheirOutputParts) {
    for (auto const& parts : Subsets(kReportOutput)) {
        std::string report = "REPORT p.r FROM d USING q";
        std::string report_tree =
            "(SQL_STATEMENT \"report\" identifier=p identifier=r \"from\" identifier=d \"using\" "
            "identifier=q";
        std::string query = "SELECT 1 FOR REPORT p.r";
        // FOR REPORT adds its nodes beside the query's within one SQL_STATEMENT, with no node of
        // its own around them, so a single ")" closes the tree.
        std::string query_tree = "(SQL_STATEMENT {query_expression:SELECT 1} \"report\" identifier=p identifier=r";
        for (Part const& p : parts) {
            report += p.text, report_tree += p.nodes;
            query += p.text, query_tree += p.nodes;
        }
        EXPECT_EQ(ParseScript(report + kNext), ExpandExpected(report_tree + ")" + kNextTree)) << report;
        EXPECT_EQ(ParseScript(query + kNext), ExpandExpected(query_tree + ")" + kNextTree)) << query;
    }
}

// 2 modes, 2 comma forms, 3 element forms and 4 CDATA forms make 48 clauses, each parsed once
// before a new statement and once before FOR JSON. The comma leaves no trace in the expected tree.
TEST(StatementOptionCombinations, ForXmlInEveryFormAndWhatMayFollowIt) {
    struct Cdata {
        std::string text;
        std::string nodes;
        // True where FOR JSON may follow the clause: only when WITH or USE introduces the CDATA.
        bool lets_more_follow;
    };
    Cdata const cdatas[] = {{"", "", false},
                            {" CDATA", " \"cdata\"", false},
                            {" WITH CDATA", " \"cdata\"", true},
                            {" USE CDATA", " \"cdata\"", true}};
    for (char const* mode : {"AUTO", "RAW"})
        for (char const* comma : {"", ","})
            for (char const* element : {"", " ELEMENT", " ELEMENTS"})
                for (Cdata const& cdata : cdatas) {
                    std::string clause = std::string("SELECT 1 FOR XML ") + mode + comma + element + cdata.text;
                    std::string tree = std::string("(SQL_STATEMENT {query_expression:SELECT 1} \"xml\" \"") +
                                       (std::string(mode) == "AUTO" ? "auto" : "raw") + "\"";
                    // An empty element adds no node; the others are compared with their leading
                    // space.
                    if (*element)
                        tree +=
                            std::string(" \"") + (std::string(element) == " ELEMENT" ? "element" : "elements") + "\"";
                    tree += cdata.nodes;
                    EXPECT_EQ(ParseScript(clause + kNext), ExpandExpected(tree + ")" + kNextTree)) << clause;
                    std::string json = clause + " FOR JSON";
                    if (cdata.lets_more_follow) {
                        EXPECT_EQ(ParseScript(json), ExpandExpected(tree + " \"json\")")) << json;
                    } else {
                        // A bare CDATA before FOR is no CDATA part: the fault is the CDATA.
                        std::size_t at = cdata.text.empty() ? clause.size() + 2 : clause.size() - 5 + 1;
                        // Columns count from 1. "SELECT 1 FOR XML AUTO" has 21 characters, so
                        // after one space FOR stands at 21 + 2 = 23. With " CDATA" the clause has
                        // 27, and its last word starts at 27 - 5 + 1 = 23.
                        std::string word = cdata.text.empty() ? "FOR" : "CDATA";
                        EXPECT_EQ(ParseScript(json),
                                  "error: line 1:" + std::to_string(at) + ": unexpected token: " + word)
                            << json;
                    }
                }
}

// LINK gives one form and UNLINK two, with or without the second list; times 2 words, 2 EACH
// choices and 4 tails, that makes 48 statements.
TEST(StatementOptionCombinations, LinkAndUnlinkTakeEachSetOfTheirOptions) {
    for (char const* word : {"RECORD", "RECORDS"})
        for (bool unlink : {false, true})
            for (bool second_list : {true, false}) {
                if (!unlink && !second_list) continue;  // LINK needs both lists
                std::vector<Part> const options = {{" EACH", " \"each\""}};
                // IF EXISTS and IF NOT EXISTS both expect just "exists"; the link or unlink node
                // above tells them apart.
                std::vector<Part> const tail = {{" USING l", " \"using\" identifier=l"},
                                                {unlink ? " IF EXISTS" : " IF NOT EXISTS", " \"exists\""}};
                for (auto const& each : Subsets(options))
                    for (auto const& t : Subsets(tail)) {
                        std::string text = std::string(unlink ? "UNLINK " : "LINK ") + word + " (1, ?) OF a " +
                                           (unlink ? "FROM" : "WITH");
                        // The number and the ? of the first list appear as UINT=1 and BINDING=1.
                        // RECORD or RECORDS and WITH or FROM add nothing, so both spellings expect
                        // the same tree.
                        std::string tree = std::string("(SQL_STATEMENT (") + (unlink ? "\"unlink\"" : "\"link\"") +
                                           " UINT=1 BINDING=1 identifier=a";
                        for (Part const& p : each) text += p.text, tree += p.nodes;
                        text += std::string(" ") + word;
                        if (second_list) text += " (LAST)", tree += " \"last\"";
                        text += " OF b";
                        tree += " identifier=b";
                        for (Part const& p : t) text += p.text, tree += p.nodes;
                        // The first ")" closes the link or unlink node, the second its
                        // SQL_STATEMENT.
                        EXPECT_EQ(ParseScript(text + kNext), ExpandExpected(tree + "))" + kNextTree)) << text;
                    }
            }
}

}  // namespace
}  // namespace orx::zsql::test
