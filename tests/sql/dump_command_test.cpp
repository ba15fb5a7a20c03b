// Dump statements run one at a time: each call runs the first statement of
// the rest of the piece and says where the next begins; a failing statement
// is a warning and the load goes on; a USE moves the later statements.
#include <gtest/gtest.h>

#include <string>

#include "kernel/logs/logs.h"
#include "sql/i_sql_database.h"
#include "sql/sql_parser.h"
#include "sql/sql_parser_pool.h"
#include "sql/sql_test_support.h"

namespace orx::zsql::test {
namespace {

using DumpCommands = SqlTest;

// Runs the piece statement by statement as the loader does; the starts of
// the statements, as byte offsets into the piece.
std::vector<std::size_t> Load(I_SqlDatabase* db, std::string const& piece) {
    auto* ex = static_cast<I_SqlDatabaseEx*>(db->QueryInterface(I_SqlDatabaseEx::kIID));
    SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
    parser->put_DoAllCommands(false);
    std::vector<std::size_t> starts;
    char const* begin = piece.data();
    char const* end = begin + piece.size();
    for (char const* p = begin; p < end;) {
        starts.push_back(static_cast<std::size_t>(p - begin));
        char const* next = parser->SqlExecuteDumpCommand(ex, p, end, static_cast<unsigned long>(p - begin));
        EXPECT_GT(next, p);
        if (next <= p) break;
        p = next;
    }
    parser->put_DoAllCommands(true);
    return starts;
}

TEST_F(DumpCommands, EachCallRunsOneStatementAndFindsTheNext) {
    std::string const piece =
        "LOG caf\xC3\xA9;\n"
        "LOG \xF0\x9F\x98\x80\xF0\x9F\x98\x80 /* \xE4\xB8\xAD */;\n"
        "ADD T;\n"
        "LOG last;";
    std::vector<std::size_t> starts = Load(db.get(), piece);
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 10, 34, 41}));  // in bytes, each after a ";"
    EXPECT_EQ(Log(), (std::vector<std::string>{"caf\xC3\xA9", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "last"}));
    EXPECT_EQ(RecordCount(db.get()), 1u);
}

TEST_F(DumpCommands, AFailingStatementIsAWarningAndTheLoadGoesOn) {
    LogArrayPtr warnings(new LogArray(10, kOwnItems));
    InitQueryOptions(warnings, nullptr, nullptr);
    Load(db.get(), "LOG a; FAIL 0x70503; ADD Missing; LOG b;");
    InitQueryOptions(nullptr, nullptr, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"a", "b"}));
    std::vector<std::string> dumpWarnings;
    for (std::uint32_t i = 1; i <= warnings->get_Count(); ++i) {
        std::string w = warnings->get_ItemAt(i).toUtf8();
        if (w.find("Load SQL Dump: Unexpected SqlExecute() exception:") != std::string::npos) dumpWarnings.push_back(w);
    }
    ASSERT_EQ(dumpWarnings.size(), 2u);
    // The statement's own text, then the failure's message.
    EXPECT_NE(dumpWarnings[0].find(" FAIL 0x70503; :: "), std::string::npos) << dumpWarnings[0];
    EXPECT_NE(dumpWarnings[1].find(" ADD Missing; :: Table 'Missing' not found."), std::string::npos) << dumpWarnings[1];
}

TEST_F(DumpCommands, AUseMovesTheLaterStatementsToItsDatabase) {
    smart_ptr<I_SqlDatabase> other = NewDatabase("other");
    Load(db.get(), "DB; ADD T; USE other; DB; ADD T; ADD T;");
    EXPECT_EQ(Log(), (std::vector<std::string>{"main", "other"}));
    EXPECT_EQ(RecordCount(db.get()), 1u);
    EXPECT_EQ(RecordCount(other.get()), 2u);
    // The next load starts on the database it is given again.
    Log().clear();
    Load(db.get(), "DB;");
    EXPECT_EQ(Log(), (std::vector<std::string>{"main"}));
}

}  // namespace
}  // namespace orx::zsql::test
