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
    std::uint32_t Tables() const { return db->get_BaseDatabase()->get_TableCount(); }
    static Rows Read(I_Cursor& cursor) {
        Rows rows;
        for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord()) rows.push_back(CursorRow(cursor));
        return rows;
    }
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
    auto* ex = static_cast<I_SqlDatabaseEx*>(db->QueryInterface(I_SqlDatabaseEx::kIID));
    ASSERT_TRUE(ex);
    std::vector<std::uint16_t> taken;
    try {
        for (;;) taken.push_back(ex->GetNextCursorID());
    } catch (xException const& e) {
        ASSERT_EQ(e.get_ErrorCode(), 0x56503u);
    }
    ASSERT_FALSE(taken.empty());
    ex->FreeCursorID(taken.back());
    taken.pop_back();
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
    for (std::uint16_t id : taken) ex->FreeCursorID(id);
    EXPECT_EQ(DiffRows(rows, RunSqlite(last), Compare::kMultiset), "");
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
