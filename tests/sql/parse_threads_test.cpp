// Parses on threads at once: conditions through the grammar's compiler and
// scripts through the statement grammar, each thread with its own parser,
// every answer the same as one thread alone gives. The syntax trees and
// their walks share no reference count between parses, so this runs clean
// under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "expressions/iso_database_test.h"
#include "sql/grammar/parser/ast_dump.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "tree_walk_support.h"

namespace orx::zsql {
namespace {

using test::CompiledConditionAnswer;

// Conditions whose walks take many rules: CASE, IF, casts, IN, BETWEEN,
// calls, NULL tests; and texts that fail in the parser or the walk.
char const* const kConditions[] = {
    "1 + 2 * 3 = 7",
    "CASE WHEN 1 > 2 THEN 0 WHEN 3 > 2 THEN 1 ELSE 2 END = 1",
    "CASE 2 WHEN 1 THEN 'a' WHEN 2 THEN 'b' END = 'b'",
    "IF(1 < 2, 3, 4) = 3",
    "CAST('42' AS INTEGER) + 1 = 43",
    "5 IN (1, 2, 3, 4, 5) AND 7 NOT IN (1, 2)",
    "3 BETWEEN 1 AND 5 OR 2 NOT BETWEEN 1 AND 3",
    "upper('abc') = 'ABC' AND length('abcd') = 4",
    "NULLIF(1, 1) IS NULL",
    "COALESCE(NULLIF(1, 1), 2) = 2",
    "'abc' LIKE 'a%'",
    "NOT (1 = 2)",
    "1 +",
    "CASE WHEN THEN END",
    "no_such_function(1) = 1",
};


char const* const kScripts[] = {
    "SELECT a, b + 1 FROM t WHERE a IN (1, 2, 3) AND b BETWEEN 1 AND 9; UPDATE t SET a = CASE WHEN a > 1 THEN 0 END",
    "INSERT INTO t VALUES (1, 'x'), (2, NULL); DELETE FROM t WHERE s LIKE 'x%'",
    "SELECT 1 +; SELECT",
};

// What a script gives: the dump of its syntax tree, or the error.
std::string Tree(char const* text) {
    std::string copy(text);
    ZLexerToAntlr lexer(copy.data(), copy.data() + copy.size());
    SqlGrammar grammar;
    try {
        grammar.Parse(lexer, copy.c_str());
        return DumpTree(grammar.get_Tree());
    } catch (antlr::ANTLRException const& e) {
        return "error " + e.toString();
    }
}

class ParseThreads : public orx::test::IsoDatabaseTest {};

TEST_F(ParseThreads, ConditionsAndScriptsParseOnManyThreadsAsOnOne) {
    std::vector<std::string> conditions, scripts;
    for (char const* c : kConditions) conditions.push_back(CompiledConditionAnswer(c));
    for (char const* s : kScripts) scripts.push_back(Tree(s));
    EXPECT_EQ(conditions[0], "1");
    EXPECT_EQ(conditions[12], "no tree");
    // Fewer threads than the machine has cores, and more.
    unsigned const cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned threads : {2u, cores, 2 * cores + 3}) {
        SCOPED_TRACE(threads);
        std::atomic<int> wrong{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                for (int round = 0; round < 20; ++round) {
                    // Each thread starts at another text, so that different rules overlap.
                    for (std::size_t i = 0; i < std::size(kConditions); ++i) {
                        std::size_t k = (i + t) % std::size(kConditions);
                        if (CompiledConditionAnswer(kConditions[k]) != conditions[k]) ++wrong;
                    }
                    std::size_t k = (round + t) % std::size(kScripts);
                    if (Tree(kScripts[k]) != scripts[k]) ++wrong;
                }
            });
        go = true;
        for (std::thread& th : pool) th.join();
        EXPECT_EQ(wrong.load(), 0);
    }
}

}  // namespace
}  // namespace orx::zsql
