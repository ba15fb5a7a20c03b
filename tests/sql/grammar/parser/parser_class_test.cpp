// The parser class beyond its rules: the error report to an attached
// stream, and Compare2String, which recognises words that are no keywords.
#include <gtest/gtest.h>

#include <antlr/ASTFactory.hpp>
#include <antlr/RecognitionException.hpp>
#include <string>

#include "ZSQL_Parser.hpp"
#include "sql/grammar/lexer/compare_2_string.h"

namespace orx::zsql {
namespace {

// Checks two things outside the grammar rules: that reportError writes to a stream only while one
// is attached, and that Compare2String ignores letter case but not length. Collect gathers the
// report as UTF-8 text, so that it can be compared with a plain string.
class Collect : public ParserErrorStream {
public:
    void Write(String const& text) override { out += text.toUtf8(); }
    void Put(char16_t c) override { out += static_cast<char>(c); }
    std::string out;
};

TEST(ParserClass, AReportedErrorGoesToTheAttachedStreamOnly) {
    // Column 17 counts characters, not bytes: the first ü takes two bytes in UTF-8, so a byte
    // count would put the second string at 18.
    std::string text = "select 'ü' from 'ü'";
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    antlr::ASTFactory factory;
    ZSQL_Parser parser(lexer);
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    parser.DoAllCommands = true;
    parser.Reset(text.data());
    try {
        parser.sql();
        FAIL() << "parsed";
    } catch (antlr::RecognitionException const& e) {
        parser.reportError(e);  // no stream: nothing happens
        Collect stream;
        parser.put_ErrorStream(&stream);
        parser.reportError(e);
        // Exactly one line shows that the report made before the stream was attached isn't
        // delivered later.
        EXPECT_EQ(stream.out, "line 1:17: unexpected token: ü\n");
        // The stream dies with this block while the parser lives on, so it is detached first.
        parser.put_ErrorStream(nullptr);
    }
}

TEST(ParserClass, Compare2StringMatchesAWordInAnyCase) {
    // Words one letter too short and too long are both listed, so a comparison of prefixes alone
    // would fail.
    struct Case {
        char const* text;
        char const* word;
        bool same;
    } const cases[] = {
        {"first", "first", true}, {"FIRST", "first", true}, {"LaSt", "last", true}, {"", "", true},
        {"firs", "first", false}, {"firsts", "first", false}, {"", "first", false}, {"last", "", false},
        {"fïrst", "first", false}, {"YEAR", "year", true},  {"year ", "year", false},
    };
    for (Case const& c : cases) EXPECT_EQ(Compare2String(c.text, c.word), c.same) << c.text << " / " << c.word;
}

}  // namespace
}  // namespace orx::zsql
