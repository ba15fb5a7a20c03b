// The generated parser's script rules: which statements a text holds, the
// tree of each, and where each one starts and ends (in UTF-16 units for the
// statement run, in bytes for the dump loader), with and without a final
// ";", around comments and non-ASCII text. Until the statement rules exist a
// statement is "select" and one name or literal.
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>
#include <antlr/RecognitionException.hpp>
#include <string>
#include <vector>

#include "sql/grammar_rule_support.h"
#include "kernel/errors/exceptions.h"
#include "sql/grammar/parser/ast_dump.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "sql/sql_parser.h"

namespace orx::zsql {
namespace {

struct Parsed {
    std::string tree;
    std::vector<std::uint32_t> starts;
    std::vector<StatementBounds> bounds;
};

Parsed ParseText(std::string const& text, bool all = true) {
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    SqlGrammar grammar;
    grammar.put_DoAllCommands(all);
    grammar.Parse(lexer, text.data());
    return {DumpTree(grammar.get_Tree()), grammar.get_StartsArray(), grammar.get_Statements()};
}

std::string Show(std::vector<std::uint32_t> const& v) {
    std::string s;
    for (std::uint32_t x : v) s += std::to_string(x) + " ";
    return s;
}

std::string Show(std::vector<StatementBounds> const& v) {
    std::string s;
    for (StatementBounds const& b : v)
        s += "[" + std::to_string(b.start) + "," + std::to_string(b.end) + " b" + std::to_string(b.startByte) + "," +
             std::to_string(b.endByte) + "]";
    return s;
}

TEST(ScriptRules, EachStatementGetsItsTreeAndItsOffsets) {
    std::string const one = "(SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))))))";
    struct Case {
        char const* text;
        std::string tree;
        std::vector<std::uint32_t> starts;
        char const* bounds;
    } const cases[] = {
        {"", "", {}, ""},
        {"  -- only a comment\n /* and another */ ", "", {}, ""},
        {";", "SQL_STATEMENT_EMPTY", {1, 2}, "[1,2 b1,2]"},
        {"  ;", "SQL_STATEMENT_EMPTY", {3, 4}, "[3,4 b3,4]"},
        {"select 1", one, {1, 9}, "[1,9 b1,9]"},
        {"select 1;", one, {1, 10}, "[1,10 b1,10]"},
        {"select 1 ;  ", one, {1, 11}, "[1,11 b1,11]"},
        {"select 1;;", one + " SQL_STATEMENT_EMPTY", {1, 10, 10, 11}, "[1,10 b1,10][10,11 b10,11]"},
        // A statement followed directly by the next has no end of its own.
        {"select a select b",
         "(SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a))))))) (SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=b)))))))",
         {1, 10, 18},
         "[1,0 b1,0][10,18 b10,18]"},
        {"select a; select b;",
         "(SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a))))))) (SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=b)))))))",
         {1, 10, 11, 20},
         "[1,10 b1,10][11,20 b11,20]"},
        {"select a select b;",
         "(SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a))))))) (SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=b)))))))",
         {1, 10, 19},
         "[1,0 b1,0][10,19 b10,19]"},
        // Comments lie outside the statements: before, between and after.
        {"/* lead */ select 1 -- tail\n; select 2 /* end */",
         one + " (SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2))))))",
         {12, 30, 31, 39},
         "[12,30 b12,30][31,39 b31,39]"},
        {"select 1\n--;\nselect 2",
         one + " (SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2))))))",
         {1, 14, 22},
         "[1,0 b1,0][14,22 b14,22]"},
        // "ü" is one UTF-16 unit and two bytes, the emoji two units and four bytes.
        {"select 'ü'; select 2",
         "(SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_STR=ü)))))) (SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2))))))",
         {1, 12, 13, 21},
         "[1,12 b1,13][13,21 b14,22]"},
        {"select \"t😀\" ;select 3;",
         "(SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=t😀))))))) (SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=3))))))",
         {1, 15, 15, 24},
         "[1,15 b1,17][15,24 b17,26]"},
        {"/* é */select 1", one, {8, 16}, "[8,16 b9,17]"},
    };
    for (Case const& c : cases) {
        Parsed p = ParseText(c.text);
        EXPECT_EQ(p.tree, c.tree) << c.text;
        EXPECT_EQ(p.starts, c.starts) << c.text << ": " << Show(p.starts);
        EXPECT_EQ(Show(p.bounds), c.bounds) << c.text;
    }
}

TEST(ScriptRules, OneStatementAtATimeWhenNotParsingTheWholeText) {
    struct Case {
        char const* text;
        std::string tree;
        std::vector<std::uint32_t> starts;
    } const cases[] = {
        {"select 1; select 2;", "(SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))))))", {1, 10}},
        {"select 1;; select 2", "(SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))))))", {1, 10}},
        {"; select 2", "SQL_STATEMENT_EMPTY", {1, 2}},
        // The rest of the text is never read: a fault after the first ";" waits.
        {"select 1; select select", "(SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))))))", {1, 10}},
    };
    for (Case const& c : cases) {
        Parsed p = ParseText(c.text, false);
        EXPECT_EQ(p.tree, c.tree) << c.text;
        EXPECT_EQ(p.starts, c.starts) << c.text << ": " << Show(p.starts);
    }
    // No complete statement yet: an error at the end of the text.
    for (char const* text : {"select 1", "", "select 1 select 2"}) {
        try {
            ParseText(text, false);
            ADD_FAILURE() << text << " parsed";
        } catch (antlr::RecognitionException const& e) {
            EXPECT_NE(e.toString().find("unexpected"), std::string::npos) << text << ": " << e.toString();
        }
    }
}

TEST(ScriptRules, OneParserParsesTextAfterTextAfterAnError) {
    ZLexerToAntlr lexer;
    SqlGrammar grammar;
    std::string texts[] = {"select 1; select 2", "select select", "; select x"};
    lexer.reset(texts[0].data(), texts[0].data() + texts[0].size());
    grammar.Parse(lexer, texts[0].data());
    EXPECT_EQ(grammar.get_StartsArray(), (std::vector<std::uint32_t>{1, 10, 11, 19}));
    lexer.reset(texts[1].data(), texts[1].data() + texts[1].size());
    EXPECT_THROW(grammar.Parse(lexer, texts[1].data()), antlr::ANTLRException);
    // What was recorded before the error stays until the next text.
    EXPECT_EQ(grammar.get_StartsArray(), (std::vector<std::uint32_t>{1}));
    lexer.reset(texts[2].data(), texts[2].data() + texts[2].size());
    grammar.Parse(lexer, texts[2].data());
    EXPECT_EQ(DumpTree(grammar.get_Tree()),
              "SQL_STATEMENT_EMPTY (SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=x)))))))");
    EXPECT_EQ(grammar.get_StartsArray(), (std::vector<std::uint32_t>{1, 2, 3, 11}));
}

// Malformed texts through the SQL parser object: 0x71000 carrying the
// runtime's rendering of the recognition error, "line L:C: message"
// (empty for an invalid token).
class ScriptErrors : public test::SqlGrammarTest {};

TEST_F(ScriptErrors, AMalformedTextIsParserErrorWithLineAndColumn) {
    struct Case {
        char const* text;
        char const* message;
    } const cases[] = {
        {"x", "line 1:1: unexpected token: x"},
        // A select list is missing: the error is where it should begin.
        {"select", "line 1:7: unexpected end of file"},
        {"select 1 2", "line 1:10: unexpected token: 2"},
        {"select 1;\n  select ;", "line 2:10: unexpected token: ;"},
        {"select 1 select", "line 1:16: unexpected end of file"},
        // A ";" before a token that cannot start a statement is an empty one.
        {"select 1; 5", "line 1:11: expecting EOF, found '5'"},
        // A name begins a statement, and no statement is a name alone.
        {"select 1; x", "line 1:11: unexpected token: x"},
        // After an empty statement the list ends and EOF is missing.
        {";;\n\n   1", "line 3:4: expecting EOF, found '1'"},
        // A column is non-ASCII text in units, not bytes.
        {"select 'ü' from 'ü'", "line 1:17: unexpected token: ü"},
        // The lexer ends the text at an open string: "select" and nothing.
        {"select 'open", "line 1:8: unexpected end of file"},
        {"select 1; select {", ""},
    };
    for (Case const& c : cases) {
        SqlParser parser;
        String text(c.text);
        try {
            parser.Parse_UTF16(nullptr, text.c_str(), text.c_str() + text.length());
            ADD_FAILURE() << c.text << " parsed";
        } catch (xZSQLException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x71000u) << c.text;
            std::string arg = e.get_Arg(0) ? String(e.get_Arg(0)).toUtf8() : std::string();
            EXPECT_EQ(arg, c.message) << c.text;
        }
    }
}

TEST_F(ScriptErrors, DeepNestingIsAParserErrorNotAStackOverflow) {
    std::string deep = "print ";
    for (int i = 0; i < 20000; ++i) deep += "(1+";
    deep += "1";
    for (int i = 0; i < 20000; ++i) deep += ")";
    std::string nots = "print 1; update t set a = 1 where ";
    for (int i = 0; i < 20000; ++i) nots += "not (";
    nots += "a = 1";
    for (int i = 0; i < 20000; ++i) nots += ")";
    for (std::string const& t : {deep, nots}) {
        SqlParser parser;
        String text(t.c_str());
        try {
            parser.Parse_UTF16(nullptr, text.c_str(), text.c_str() + text.length());
            ADD_FAILURE() << "parsed";
        } catch (xZSQLException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x71000u);
            std::string arg = e.get_Arg(0) ? String(e.get_Arg(0)).toUtf8() : std::string();
            EXPECT_EQ(arg.rfind("line 1:", 0), 0u) << arg;
            EXPECT_NE(arg.find(": statement nested too deeply"), std::string::npos) << arg;
        }
    }
}

TEST_F(ScriptErrors, WithoutDoAllCommandsTheRecognitionErrorReachesTheCaller) {
    SqlParser parser;
    parser.put_DoAllCommands(false);
    std::string text = "select 1 2;";
    EXPECT_THROW(parser.Parse_UTF8(nullptr, text.data(), text.data() + text.size(), true), antlr::RecognitionException);
    text = "select 1";
    EXPECT_THROW(parser.Parse_UTF8(nullptr, text.data(), text.data() + text.size(), true), antlr::RecognitionException);
    text = "select 1; select";
    EXPECT_NO_THROW(parser.Parse_UTF8(nullptr, text.data(), text.data() + text.size(), true));
}

}  // namespace
}  // namespace orx::zsql
