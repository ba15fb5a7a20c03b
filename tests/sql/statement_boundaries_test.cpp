// Every ordered pair of statement forms, written one directly after the
// other, with ";" between and with a comment and a line break between: the
// first must end where it ends (its optional clauses at its end take nothing
// of the second), both keep the tree each has alone, and the bounds of each
// are where its text lies, also where the lexer hides parentheses at the
// statement's edges.
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>
#include <string>
#include <vector>

#include "sql/grammar/parser/ast_dump.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"

namespace orx::zsql {
namespace {

struct Parsed {
    std::string tree;
    std::vector<StatementBounds> bounds;
};

Parsed ParseScript(std::string const& text) {
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    SqlGrammar grammar;
    try {
        grammar.Parse(lexer, text.data());
    } catch (antlr::ANTLRException const& e) {
        return {"error: " + e.toString(), {}};
    }
    return {DumpTree(grammar.get_Tree()), grammar.get_Statements()};
}

// Statements that end in an optional part or in a name or value, where the
// next statement could be taken for more of them. None begins with "(",
// which after a name would continue it as a call.
char const* const kStatements[] = {
    "INSERT INTO t VALUES (1)",
    "INSERT t DEFAULT VALUES",
    "INSERT INTO t (a) SELECT a FROM s",
    "INSERT INTO t VALUES (1) ON DUPLICATE KEY UPDATE a = b",
    "UPDATE t SET a = b",
    "UPDATE t SET a = 1 WHERE b = c",
    "DELETE FROM t",
    "DELETE FROM t WHERE a = b",
    "MERGE t USING s ON l WHEN MATCHED THEN DELETE",
    "MERGE t USING s ON a = b WHEN NOT MATCHED THEN INSERT DEFAULT VALUES",
    "MERGE t USING s ON l WHEN MATCHED THEN UPDATE SET a = b",
    "TRUNCATE t",
    "LINK RECORD (1) OF a WITH RECORD (2) OF b",
    "LINK RECORD (1) OF a WITH RECORD (2) OF b USING l",
    "UNLINK RECORDS (1) OF a FROM RECORDS OF b IF EXISTS",
    "KEYVALUE kv INSERT ('a' : 1) FOR RECORD 5",
    "KEYVALUE kv GET ('a')",
    "KEYVALUE kv GET (ALL) LIMIT 5",
    "KEYVALUE kv DELETE (ALL)",
    "SET a = b",
    "a := 5",
    "SET a, b = SELECT x FROM t",
    "SET PROPERTY p OF DATABASE TO 1",
    "SET PROPERTY p OF CONNECTION TO v",
    "SET TRANSACTION READ ONLY",
    "BEGIN TRAN",
    "BEGIN TRANSACTION t1",
    "COMMIT",
    "ROLLBACK WORK",
    "BEGIN SELECT 1; END",
    "PRINT a",
    "NOTIFY CHANNEL c WITH m",
    "REPORT p.r FROM d USING q",
    "REPORT p.r FROM d USING q PAGES 1 TO n",
    "SELECT 1",
    "SELECT a FROM t ORDER BY a LIMIT 5",
    "SELECT 1 FOR XML RAW",
    "SELECT 1 FOR XML AUTO WITH CDATA",
    "SELECT 1 FOR JSON",
    "SELECT 1 FOR REPORT p.r AS PDF",
    "__MAIL __FROM f __TO t __SUBJECT s __BODY b __SMTP h __PORT 25",
    "__MAIL __FROM f __TO t __SUBJECT s __BODY b __SMTP h __PORT p __SSL v",
};

TEST(StatementBoundaries, EachPairEndsWhereItsFirstStatementEnds) {
    std::vector<std::string> alone;
    for (char const* s : kStatements) {
        Parsed p = ParseScript(s);
        ASSERT_EQ(p.tree.rfind("(SQL_STATEMENT", 0), 0u) << s << ": " << p.tree;
        alone.push_back(p.tree);
    }
    std::size_t const n = std::size(kStatements);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            std::string const a = kStatements[i], b = kStatements[j];
            std::string const both = alone[i] + " " + alone[j];
            auto const la = static_cast<std::uint32_t>(a.size());
            auto const lb = static_cast<std::uint32_t>(b.size());
            Parsed glued = ParseScript(a + " " + b);
            ASSERT_EQ(glued.tree, both) << a << " | " << b;
            // Without ";" the first statement has no end of its own.
            ASSERT_EQ(glued.bounds.size(), 2u);
            EXPECT_EQ(glued.bounds[0].start, 1u);
            EXPECT_EQ(glued.bounds[0].end, 0u);
            EXPECT_EQ(glued.bounds[1].start, la + 2) << a << " | " << b;
            EXPECT_EQ(glued.bounds[1].end, la + lb + 2) << a << " | " << b;
            Parsed separated = ParseScript(a + "; " + b + ";");
            ASSERT_EQ(separated.tree, both) << a << " ; " << b;
            ASSERT_EQ(separated.bounds.size(), 2u);
            EXPECT_EQ(separated.bounds[0].end, la + 2) << a << " ; " << b;
            EXPECT_EQ(separated.bounds[1].start, la + 3);
            EXPECT_EQ(separated.bounds[1].end, la + lb + 4);
            EXPECT_EQ(ParseScript(a + " -- x\n" + b).tree, both) << a << " -- | " << b;
        }
}

// The lexer hands a pair of parentheses that only wraps another on as that
// one ("((a))" as "(a)"): a statement that begins or ends with such pairs
// still spans them, alone, before another statement and before ";".
TEST(StatementBoundaries, AStatementSpansTheParenthesesTheLexerHides) {
    char const* const statements[] = {
        "SELECT a FROM t WHERE ((a < 2))",
        "SELECT a FROM t WHERE (((a < 2)))",
        "SELECT a FROM t WHERE a < ((2))",
        "SELECT a FROM t WHERE ((a < 2)) AND ((b))",
        "DELETE FROM t WHERE ((a = 1) OR (b = 2))",
        "UPDATE t SET a = ((1))",
        "CREATE VIEW v AS SELECT a FROM t WHERE ((a < 2))",
        "((SELECT a FROM t))",
        "(((SELECT a FROM t)))",
    };
    for (std::string const a : statements) {
        auto const la = static_cast<std::uint32_t>(a.size());
        Parsed alone = ParseScript(a);
        ASSERT_EQ(alone.tree.rfind("(SQL_STATEMENT", 0), 0u) << a << ": " << alone.tree;
        ASSERT_EQ(alone.bounds.size(), 1u) << a;
        EXPECT_EQ(alone.bounds[0].start, 1u) << a;
        EXPECT_EQ(alone.bounds[0].end, la + 1) << a;
        EXPECT_EQ(alone.bounds[0].endByte, la + 1) << a;
        Parsed spaced = ParseScript("  " + a + "  ");
        ASSERT_EQ(spaced.bounds.size(), 1u) << a;
        EXPECT_EQ(spaced.bounds[0].start, 3u) << a;
        EXPECT_EQ(spaced.bounds[0].end, la + 3) << a;
        for (std::string const& b : {std::string("SELECT 1"), a}) {
            auto const lb = static_cast<std::uint32_t>(b.size());
            Parsed glued = ParseScript(a + " " + b);
            ASSERT_EQ(glued.bounds.size(), 2u) << a << " | " << b;
            EXPECT_EQ(glued.bounds[1].start, la + 2) << a << " | " << b;
            EXPECT_EQ(glued.bounds[1].end, la + lb + 2) << a << " | " << b;
            Parsed separated = ParseScript(a + "; " + b);
            ASSERT_EQ(separated.bounds.size(), 2u) << a << " ; " << b;
            EXPECT_EQ(separated.bounds[0].end, la + 2) << a << " ; " << b;
            EXPECT_EQ(separated.bounds[1].start, la + 3) << a << " ; " << b;
            EXPECT_EQ(separated.bounds[1].end, la + lb + 3) << a << " ; " << b;
        }
    }
}

}  // namespace
}  // namespace orx::zsql
