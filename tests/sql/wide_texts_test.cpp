// Texts as wide or as deep as outside input can make them: a list of
// hundreds of thousands of items, a chain of one operator, a script of
// empty statements. Each parses, fails or is refused at its limit, and its
// syntax tree is freed, in bounded stack and memory: the release build's
// stack of 8 MB overflowed on each of them while trees were freed by
// recursion.
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>
#include <cstdio>
#include <string>

#include "expressions/expression_depth.h"
#include "kernel/objects/compile_expression.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "sql/sql_node.h"
#include "support/thread_stack.h"
#include "tree_walk_support.h"
#include "zshared/errors/exception.h"

namespace orx::zsql {
namespace {

using test::CompiledConditionAnswer;

// head, then n items joined by sep, then tail.
std::string Joined(std::string const& head, std::string const& item, std::string const& sep, std::size_t n,
                   std::string const& tail) {
    std::string s = head;
    s.reserve(head.size() + n * (item.size() + sep.size()) + tail.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += sep;
        s += item;
    }
    return s + tail;
}


TEST(WideTexts, ConditionsParseOrAreRefusedWithoutOverflowing) {
    struct Case {
        char const* shape;
        std::string text;
        char const* answer;
    } const kCases[] = {
        // 65,535 operands at most to one node: the wider list fails when built.
        {"IN list of 60,000", Joined("7 IN (", "1", ",", 60000, ", 7)"), "1"},
        {"IN list of 300,000", Joined("1 IN (", "1", ",", 300000, ")"), "no tree"},
        {"OR chain of 60,000", Joined("", "1 = 2", " OR ", 60000, " OR 1 = 1"), "1"},
        {"AND chain of 150,000", Joined("", "1=1", " AND ", 150000, ""), "no tree"},
        // Deeper than 1000 levels, refused before the walk.
        {"+ chain of 300,000", Joined("", "1", "+", 300000, " = 1"), "no tree"},
        {"|| chain of 100,000", Joined("", "'a'", "||", 100000, " = 'a'"), "no tree"},
        {"+ chain of 500", Joined("", "1", "+", 500, " = 500"), "1"},
        // Longer than the compiler takes.
        {"OR chain of 10^6", Joined("", "1 = 1", " OR ", 1000000, ""), "no tree"},
        {"+ chain of 10^6", Joined("", "1", "+", 1000000, ""), "no tree"},
        // A wide list that ends in a syntax error is freed as the parse unwinds.
        {"IN list of 300,000 cut short", Joined("1 IN (", "1", ",", 300000, ","), "no tree"},
    };
    for (Case const& c : kCases) EXPECT_EQ(CompiledConditionAnswer(c.text), c.answer) << c.shape;
}

TEST(WideTexts, TheTreeBuilderRefusesADeepOperatorChainBeforeItsLeaves) {
    for (std::size_t terms : {1200u, 100000u}) {
        SCOPED_TRACE(terms);
        try {
            test::BuildExpression(Joined("", "1", "+", terms, ""), nullptr);
            ADD_FAILURE() << "built";
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), kErrExpressionTooDeep);
        }
    }
    EXPECT_TRUE(test::BuildExpression(Joined("", "1", "+", 900, ""), nullptr));
}

TEST(WideTexts, TheCompilerTakesTextsUpToItsLimit) {
    // Blanks are one token: the texts differ only in length.
    std::string const condition = "1 = 1";
    std::string atLimit = condition + std::string(kMaxExpressionTextBytes - condition.size(), ' ');
    EXPECT_EQ(CompiledConditionAnswer(atLimit), "1");
    EXPECT_EQ(CompiledConditionAnswer(atLimit + " "), "no tree");
    // The limit counts bytes of UTF-8: the text of two units fewer than the
    // limit is over it.
    std::string wide = "'\xC3\xA9' = '\xC3\xA9'" + std::string(kMaxExpressionTextBytes - 11, ' ');
    EXPECT_EQ(CompiledConditionAnswer(wide), "1");
    EXPECT_EQ(CompiledConditionAnswer(wide + " "), "no tree");
}

TEST(WideTexts, ScriptsOfWideListsParseAndFree) {
    struct Case {
        char const* shape;
        std::string text;
        bool parses;
    } const kCases[] = {
        {"300,000 empty statements", std::string(300000, ';'), true},
        {"a select list of 300,000 items", Joined("SELECT ", "1", ",", 300000, ""), true},
        {"a VALUES list of 100,000 rows", Joined("INSERT INTO t VALUES ", "(1, 'x')", ",", 100000, ""), true},
        {"an IN list of 300,000", Joined("SELECT * FROM t WHERE a IN (", "1", ",", 300000, ")"), true},
        {"a select list of 300,000 items cut short", Joined("SELECT ", "1", ",", 300000, ", FROM"), false},
        {"a UNION ALL of 40,000 branches", Joined("", "SELECT a FROM t", " UNION ALL ", 40000, ""), true},
        {"40,000 JOINs", Joined("SELECT 1 FROM t", " JOIN t u ON t.a = u.a", "", 40000, ""), true},
        {"a block of 100,000 statements", Joined("BEGIN ", "SET @x = 1;", " ", 100000, " END"), true},
    };
    for (Case const& c : kCases) {
        ZLexerToAntlr lexer(c.text.data(), c.text.data() + c.text.size());
        SqlGrammar grammar;
        bool parsed = false;
        try {
            grammar.Parse(lexer, c.text.c_str());
            parsed = true;
        } catch (antlr::ANTLRException const&) {
        }
        EXPECT_EQ(parsed, c.parses) << c.shape;
    }
}

// Chains the parser builds in a loop, each operator the root over what came
// before: the tree builder walks them in a loop too, on a host thread of
// 1 MB of stack, and what would nest past its depth is refused.
TEST(WideTexts, ChainsBuildAndFreeOnAHostStack) {
    struct Case {
        char const* shape;
        std::string text;
        char const* answer;  // "built", or what the walk was refused with
    } const kCases[] = {
        {"a UNION ALL of 40,000 branches", Joined("", "SELECT a FROM t", " UNION ALL ", 40000, ""), "built"},
        {"a UNION of 40,000 branches", Joined("", "SELECT a FROM t", " UNION ", 40000, ""), "built"},
        {"40,000 JOINs", Joined("SELECT 1 FROM t", " JOIN t u ON t.a = u.a", "", 40000, ""), "built"},
        {"40,000 cross JOINs", Joined("SELECT 1 FROM t", " CROSS JOIN t", "", 40000, ""), "built"},
        {"a block of 100,000 statements", Joined("BEGIN ", "SET @x = 1;", " ", 100000, " END"), "built"},
        {"an EXCEPT chain of 4,000", Joined("", "SELECT 1", " EXCEPT ", 4000, ""), "nested too deeply"},
        {"an INTERSECT chain of 4,000", Joined("", "SELECT 1", " INTERSECT ", 4000, ""), "nested too deeply"},
        {"a PIVOT chain of 4,000", Joined("SELECT * FROM t", " PIVOT (SUM(v) FOR c IN (x)) AS p", "", 4000, ""),
         "error 0xA000"},
    };
    for (Case const& c : kCases) {
        std::string answer;
        orx::test::RunOnStackOf(std::size_t{1} << 20, [&] {
            ZLexerToAntlr lexer(c.text.data(), c.text.data() + c.text.size());
            SqlGrammar grammar;
            grammar.put_DoAllCommands(true);
            try {
                grammar.Parse(lexer, c.text.c_str());
                smart_ptr<SqlNodeList> nodes = grammar.BuildStatements(nullptr);
                answer = nodes && nodes->get_Count() == 1 ? "built" : "no node";
            } catch (antlr::ANTLRException const& e) {
                answer = e.toString();
            } catch (xException const& e) {
                answer = "error 0x" + [&] {
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "%X", e.get_ErrorCode());
                    return std::string(hex);
                }();
            }
        });
        EXPECT_NE(answer.find(c.answer), std::string::npos) << c.shape << ": " << answer.substr(0, 200);
    }
}

}  // namespace
}  // namespace orx::zsql
