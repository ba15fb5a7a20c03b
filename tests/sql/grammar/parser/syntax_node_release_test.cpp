// A parsed tree that outlives its thread's storage: the parser pool keeps
// its parsers, and with them the last tree each parsed, until the process
// ends, after the main thread's storage has gone. Releasing such a tree
// must need nothing of that storage.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kernel/process/startup.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_connection.h"
#include "sql/local_connection.h"
#include "support/child_process.h"

namespace orx::zsql::test {
namespace {

TEST(SyntaxNodeRelease, AProcessEndingWithParsedTreesInItsPoolEndsCleanly) {
    int code = orx::test::RunInChild([] {
        ZephrineInit(8u << 20);
        SetSqlGrammarMaker(&MakeSqlGrammar);
        {
            smart_ptr<I_SqlConnection> connection = GetLocalConnection();
            for (char const* text : {"SELECT 1 + 2, 'a' || 'b'", "SELECT 1 WHERE 2 > 1", "COMMIT"})
                try {
                    connection->SqlSelect(String(text));
                } catch (...) {
                    // Only the tree matters.
                }
        }
        // Not _exit: the thread's storage goes, then the pool with its trees.
        std::exit(0);
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace orx::zsql::test
