// What the grammar's rule tests share: one rule of the generated parser run
// over a whole text, its tree as DumpTree writes it, or the recognition
// error as the runtime renders it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ZSQL_Parser.hpp"
#include "sql/i_sql_grammar.h"

namespace orx::zsql::test {

using GrammarRule = void (ZSQL_Parser::*)();

// The rule's tree; "error: line L:C: message" when the rule fails;
// "rest: <token>" when it succeeds before the end of the text.
std::string ParseRule(GrammarRule rule, std::string const& text);

// The same with more detail, for rules whose cases are about what they
// leave and how they fail: the tree, then " | " and the display name of the
// token left unread (unless that is the end of the text); an error as
// "NoViableAlt: ", "Mismatched: " or "Recognition: " and its text, an
// invalid token as "TokenStream: ".
std::string ParseRuleInDetail(GrammarRule rule, std::string const& text);

// The expected result with each "{rule:text}" replaced by what the rule
// gives for the text, so that a case states the shape its own rule builds
// and takes the trees of the rules it calls as they are.
std::string ExpandExpected(std::string const& expected);

// A table of texts and what ParseRule must give for each (after
// ExpandExpected).
struct RuleCase {
    std::string text;
    std::string result;
};

void ExpectRuleResults(GrammarRule rule, RuleCase const* begin, RuleCase const* end);

template <std::size_t N>
void ExpectRuleResults(GrammarRule rule, RuleCase const (&cases)[N]) {
    ExpectRuleResults(rule, cases, cases + N);
}

// A text, the rule to run over it and what ParseRuleInDetail must give.
struct DetailCase {
    GrammarRule rule;
    char const* text;
    char const* tree;  // or the error
};

void ExpectDetailResults(DetailCase const* begin, DetailCase const* end);

template <std::size_t N>
void ExpectDetailResults(DetailCase const (&cases)[N]) {
    ExpectDetailResults(cases, cases + N);
}

// Installs the SQL grammar for the test and puts the one before it back.
class SqlGrammarTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    SqlGrammarMaker mOld = nullptr;
};

// Each text through the SQL parser object must fail with the parser error
// 0x71000 whose message is the case's result ("line L:C: message").
void ExpectParserErrors(RuleCase const* begin, RuleCase const* end);

template <std::size_t N>
void ExpectParserErrors(RuleCase const (&cases)[N]) {
    ExpectParserErrors(cases, cases + N);
}

}  // namespace orx::zsql::test
