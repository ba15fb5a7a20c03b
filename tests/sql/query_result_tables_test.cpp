// The internal tables a query fills (its groups, a set operation's rows,
// VALUES, a WITH query's copy) belong to its run: while the host holds the
// cursor they hold its rows, and they go with the cursor. A host that runs
// the same query again and again keeps the database's table count and its
// memory flat, and SHOW TABLES never lists what a finished query left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "database/i_database.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/i_sql_statement.h"
#include "sql/query_result.h"
#include "sql/sql_differential.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// Each kind of query that fills a table of its own, as a text both engines read alike.
struct Kind {
    char const* name;
    char const* text;
};
constexpr Kind kKinds[] = {
    {"COUNT", "SELECT COUNT(*) FROM p"},
    {"GROUP BY", "SELECT p.g, COUNT(*), SUM(p.id) FROM p GROUP BY p.g"},
    {"GROUP BY with ORDER BY", "SELECT p.g, COUNT(*) FROM p GROUP BY p.g ORDER BY 2, 1"},
    {"UNION", "SELECT p.id FROM p UNION SELECT p.g FROM p"},
    {"UNION ALL of counts", "SELECT COUNT(*) FROM p UNION ALL SELECT COUNT(p.g) FROM p"},
    {"INTERSECT", "SELECT p.id FROM p INTERSECT SELECT p.g FROM p"},
    {"EXCEPT", "SELECT p.id FROM p EXCEPT SELECT p.g FROM p"},
    {"VALUES", "VALUES (1, 'a'), (2, 'b')"},
    {"WITH", "WITH w AS (SELECT p.id FROM p WHERE p.id > 3) SELECT w.id FROM w"},
};

// The process's resident memory in KiB.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

// Runs of each kind of query in the long test: ZK_QUERY_RUNS sets them (10^5
// and more on a long run); the default keeps the suite quick, and is still
// enough runs for a table left behind each to show in the memory bound.
int Runs() {
    if (char const* n = std::getenv("ZK_QUERY_RUNS")) return std::max(1, std::atoi(n));
#ifdef ZK_SANITIZED
    return 300;
#else
    return 3000;
#endif
}

class QueryResultTables : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        TableSpec p;
        p.name = "p";
        p.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"g", kTypeLong, 0, false, "INTEGER"}};
        for (long long i = 1; i <= 20; ++i) p.rows.push_back({Cell::Int(i), i % 4 ? Cell::Int(i % 3) : Cell::Null()});
        Load(p);
    }
    void TearDown() override {
        FreeCursorIds();
        SqlDifferential::TearDown();
    }
    std::uint32_t Tables() const { return db->get_BaseDatabase()->get_TableCount(); }
    // Takes every cursor id of the database but `free` of them.
    void TakeCursorIdsBut(std::size_t free) {
        mIds = static_cast<I_SqlDatabaseEx*>(db->QueryInterface(I_SqlDatabaseEx::kIID));
        ASSERT_TRUE(mIds);
        try {
            for (;;) mTaken.push_back(mIds->GetNextCursorID());
        } catch (xException const& e) {
            ASSERT_EQ(e.get_ErrorCode(), 0x56503u);
        }
        ASSERT_GE(mTaken.size(), free);
        for (std::size_t i = 0; i < free; ++i) {
            mIds->FreeCursorID(mTaken.back());
            mTaken.pop_back();
        }
    }
    void FreeCursorIds() {
        for (std::uint16_t id : mTaken) mIds->FreeCursorID(id);
        mTaken.clear();
    }
    static Rows Read(I_Cursor& cursor) {
        Rows rows;
        for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord()) rows.push_back(CursorRow(cursor));
        return rows;
    }

private:
    I_SqlDatabaseEx* mIds = nullptr;
    std::vector<std::uint16_t> mTaken;
};

TEST_F(QueryResultTables, GoWithTheCursorThatReadsThem) {
    std::uint32_t const before = Tables();
    std::size_t const listed = RunOursListing("SHOW TABLES").size();
    for (Kind const& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Rows const expected = RunSqlite(kind.text);
        {
            // Two cursors of the same text at once, each over its own rows,
            // read after the statements that made them are gone.
            smart_ptr<I_Cursor> first = db->SqlSelect(String::fromUtf8(kind.text));
            smart_ptr<I_Cursor> second = db->SqlSelect(String::fromUtf8(kind.text));
            ASSERT_TRUE(first && second);
            EXPECT_GT(Tables(), before);
            EXPECT_EQ(DiffRows(Read(*first), expected, Compare::kMultiset), "");
            first = nullptr;
            EXPECT_EQ(DiffRows(Read(*second), expected, Compare::kMultiset), "");
        }
        EXPECT_EQ(Tables(), before) << "once the cursors are released";
        // Through the other host calls that answer a cursor.
        EXPECT_EQ(DiffRows(RunOursText(kind.text), expected, Compare::kMultiset), "");
        {
            smart_ptr<QueryResult> result = db->SqlQueryEx(String::fromUtf8(kind.text), 0);
            ASSERT_TRUE(result);
        }
        EXPECT_EQ(Tables(), before) << "after a prepared statement and SqlQueryEx";
        EXPECT_EQ(RunOursListing("SHOW TABLES").size(), listed);
    }
    // The tables read back after a reopen are the loaded ones alone.
    Reopen();
    EXPECT_EQ(Tables(), before);
}

// A script hands back its last statement's cursor alone: each earlier
// query's cursor and tables go before the next statement runs, so that a
// script of any length holds one query's run at a time. With one cursor id
// left free, a script of several queries still runs.
TEST_F(QueryResultTables, AScriptKeepsOnlyItsLastQuerysCursor) {
    TakeCursorIdsBut(1);
    if (HasFatalFailure()) return;
    std::uint32_t const before = Tables();
    char const* const last = "SELECT p.g, COUNT(*) FROM p GROUP BY p.g";
    std::string const script = std::string("SELECT COUNT(*) FROM p; SELECT p.id FROM p WHERE p.id > 3; ") +
                               kKinds[1].text + "; SELECT 1; " + last;
    Rows rows;
    {
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(script));
        ASSERT_TRUE(cursor);
        EXPECT_EQ(Tables(), before + 1) << "the last query's table alone";
        rows = Read(*cursor);
    }
    EXPECT_EQ(Tables(), before);
    FreeCursorIds();
    EXPECT_EQ(DiffRows(rows, RunSqlite(last), Compare::kMultiset), "");
}

// A UNION lets each branch of few rows go once it has run, its rows copied:
// a chain of thousands of one-row branches held a cursor, a table and its
// fields for each until every branch had run. With two cursor ids left
// free, chains of branches of numbers, of texts of different widths and of
// both (the result's columns told only once every branch ran), beside a
// branch of many rows, which waits in its cursor, still answer as SQLite.
TEST_F(QueryResultTables, AUnionHoldsOneFewRowBranchsCursorAtATime) {
    TakeCursorIdsBut(2);
    if (HasFatalFailure()) return;
    char const* const cases[] = {
        "SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 2.5 UNION ALL SELECT 1 UNION ALL SELECT NULL UNION ALL SELECT 3",
        "SELECT 1 UNION SELECT 1.0 UNION SELECT 2 UNION SELECT p.g FROM p UNION ALL SELECT 2 UNION ALL SELECT 7",
        "SELECT 'a' UNION ALL SELECT 'bbb' UNION SELECT 'a' UNION ALL SELECT 'cc' UNION ALL SELECT 'bbb'",
        "SELECT 1, 'x' UNION SELECT 2, 'yy' UNION SELECT 1, 'x' UNION ALL SELECT p.id, 'zzz' FROM p WHERE p.id < 4",
        // The first branch's text column turns the numbers after it into
        // texts, where SQLite keeps each value's own type: both read as texts.
        ("SELECT u.x || '' FROM (SELECT 'w' AS x UNION ALL SELECT 1 UNION ALL SELECT 2.5 UNION ALL SELECT 'longer "
         "text' UNION ALL SELECT NULL UNION SELECT 'w') AS u"),
    };
    for (char const* text : cases) {
        SCOPED_TRACE(text);
        Rows rows;
        try {
            smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(text));
            ASSERT_TRUE(cursor);
            rows = Read(*cursor);
        } catch (xException const& e) {
            ADD_FAILURE() << "error " << std::hex << e.get_ErrorCode();
        }
        EXPECT_EQ(DiffRows(rows, RunSqlite(text), Compare::kMultiset), "");
    }
    FreeCursorIds();
    // A branch of more rows than are copied keeps its cursor until the
    // rows are read, among branches that let theirs go.
    for (std::string const many : {"a.id * 100 + b.id", "'r' || a.id"}) {
        std::string chain = "SELECT " + many + " FROM p a CROSS JOIN p b";
        for (int i = 0; i < 30; ++i)
            chain += " UNION ALL SELECT " + (many[0] == '\'' ? "'r" + std::to_string(i % 7) + "'" : std::to_string(i % 7));
        chain += " UNION SELECT " + many + " FROM p a CROSS JOIN p b WHERE a.id < 5 UNION ALL SELECT " + many +
                 " FROM p a CROSS JOIN p b WHERE b.id = 1";
        SCOPED_TRACE(chain);
        EXPECT_EQ(DiffRows(RunOursText(chain), RunSqlite(chain), Compare::kMultiset), "");
    }
}

TEST_F(QueryResultTables, ManyRunsHoldTheTableCountAndMemoryFlat) {
    int const runs = Runs();
    for (Kind const& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        String const query = String::fromUtf8(kind.text);
        // A few runs first, so that the caches and pools have their size.
        for (int i = 0; i < 50; ++i) db->SqlSelect(query);
        std::uint32_t const tables = Tables();
        long const resident = ResidentKiB();
        for (int i = 0; i < runs; ++i) {
            smart_ptr<I_Cursor> cursor = db->SqlSelect(query);
            if (i % 100 == 0) {
                ASSERT_TRUE(cursor && cursor->FirstRecord());
                ASSERT_EQ(Tables(), tables + 1) << "run " << i;
            }
        }
        EXPECT_EQ(Tables(), tables);
#ifndef ZK_SANITIZED
        // A table left behind a run held some KiB, so 3,000 runs of a leaking
        // query passed the bound by far. Under a sanitizer, whose quarantine
        // keeps freed memory resident, the count of tables alone tells (and
        // the leak checker sees what stays).
        EXPECT_LT(ResidentKiB() - resident, 4 * 1024) << runs << " runs";
#else
        (void)resident;
#endif
    }
}

}  // namespace
}  // namespace orx::zsql::test
