// Crash safety of CREATE TABLE: a child process makes tables of ten
// columns (a primary key, NOT NULL, a DEFAULT, a CHECK, a UNIQUE column,
// texts of two lengths, a date, a boolean) by SQL, each committed on its
// own, beside a table with records made before, and is ended at a changing
// call inside a statement or its commit, as a kill or as a power cut. A
// table's making writes the volumes' own records (new files, their
// segments, the files table, the volume's length and header) besides the
// schema's records, so the sweep crosses every write of it. The parent
// reopens: the database holds the tables as the last completed commit
// left them, or as the one under way when it ended after its last write;
// the diagnose passes; a table that came back takes a row and refuses
// what its constraints refuse, and one that did not can be made again.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_sql_database.h"
#include "sql/schema_state.h"
#include "sql/sql_on_disk.h"
#include "sql/sql_database.h"
#include "support/child_process.h"
#include "support/crash_points.h"
#include "support/diagnose_report.h"
#include "support/file_system_faults.h"
#include "support/state_files.h"

namespace orx::test {
namespace {

constexpr int kTables = 2;
// Points spread over each statement and its commit; every call of the
// first statement's commit comes into the sweep at this density.
#ifdef ZK_SANITIZED
constexpr std::uint64_t kPointsPerTable = 16;
#else
constexpr std::uint64_t kPointsPerTable = 90;
#endif

std::string CreateText(std::string const& name) {
    return "CREATE TABLE " + name +
           " (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b BIGINT DEFAULT 7, c SMALLINT, "
           "d DOUBLE CHECK (d >= 0), e VARCHAR(20) UNIQUE, f VARCHAR(200), g TEXT, h DATE, k BOOLEAN)";
}

std::string TableName(int i) { return "t" + std::to_string(i); }

class CreateTableCrash : public DatabaseTest {
protected:
    std::string File(char const* name) const { return (folder.path() / name).string(); }

    smart_ptr<zsql::I_SqlDatabase> Open(bool create) { return OpenSqlOnDisk(Path(), create); }

    // The state before each commit goes to "pending"; once the commit is
    // done it becomes "flushed". With `record`, the changing-call count at
    // the end of each commit goes to "ends".
    void Workload(FaultPlan const& plan, bool record) {
        InstallFaultInjection(plan);
        std::ofstream ends;
        if (record) ends.open(File("ends"));
        smart_ptr<zsql::I_SqlDatabase> sql = Open(true);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        sql->SqlExecute(String("CREATE TABLE base (id INTEGER PRIMARY KEY, s VARCHAR(30))"));
        std::string rows;
        for (int i = 1; i <= 200; ++i) rows += (i > 1 ? ", (" : "(") + std::to_string(i) + ", 'r" + std::to_string(i) + "')";
        sql->SqlExecute(String::fromUtf8("INSERT INTO base (id, s) VALUES " + rows));
        db->Flush();
        WriteAll(File("flushed"), SchemaState(*db));
        if (record) ends << GetFaultCallCount() << std::endl;
        for (int i = 1; i <= kTables; ++i) {
            sql->SqlExecute(String::fromUtf8(CreateText(TableName(i))));
            WriteAll(File("pending"), SchemaState(*db));
            db->Flush();
            std::filesystem::rename(File("pending"), File("flushed"));
            if (record) ends << GetFaultCallCount() << std::endl;
        }
        sql = nullptr;
        db = nullptr;
        ::_exit(0);
    }

    // A table made by the workload is whole: it takes a row, with its
    // default, and refuses a repeated primary key or UNIQUE value, a
    // missing NOT NULL value and a value its CHECK refuses. One that is not
    // there can be made again. Both outlive a commit and a reopen.
    void ExpectTablesWork(std::string const& when) {
        {
            smart_ptr<zsql::I_SqlDatabase> sql = Open(false);
            smart_ptr<I_Database> db = sql->get_BaseDatabase();
            for (int i = 1; i <= kTables; ++i) {
                std::string const name = TableName(i);
                if (!db->get_Table(String::fromUtf8(name))) {
                    EXPECT_NO_THROW(sql->SqlExecute(String::fromUtf8(CreateText(name)))) << when << ": " << name;
                }
                std::string const into = "INSERT INTO " + name + " (id, a, d, e) VALUES ";
                EXPECT_NO_THROW(sql->SqlExecute(String::fromUtf8(into + "(1, 10, 1.5, 'x')"))) << when << ": " << name;
                for (char const* refused : {"(1, 11, 1.0, 'y')", "(2, 12, 1.0, 'x')", "(3, NULL, 1.0, 'z')",
                                            "(4, 13, -1.0, 'w')"})
                    EXPECT_ANY_THROW(sql->SqlExecute(String::fromUtf8(into + refused))) << when << ": " << name << " " << refused;
            }
            db->Flush();
            db->Close();
        }
        smart_ptr<zsql::I_SqlDatabase> sql = Open(false);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        for (int i = 1; i <= kTables; ++i) {
            smart_ptr<I_TableEx> t = db->get_Table(String::fromUtf8(TableName(i)));
            ASSERT_TRUE(t) << when;
            EXPECT_EQ(t->get_FieldCount(), 10u) << when;
            ASSERT_EQ(t->get_RecordCount(), 1u) << when;
            t->put_RecID(1);
            EXPECT_EQ(Get(t.get(), "b"), "7") << when;
        }
        EXPECT_EQ(orx::test::DiagnoseReport(*db), "") << when;
        db->Close();
    }
};

// Every statement and commit is swept at some 90 points (every call of a
// short one), taking turns at a kill and a power cut, each cut with a seed
// of its own.
TEST_F(CreateTableCrash, EachReopenHoldsTheTablesOfACommitAndTheyWork) {
    ASSERT_EQ(RunInChild([&] { Workload(CountOnlyFaults(), true); }), 0);
    std::vector<std::uint64_t> ends;
    {
        std::ifstream in(File("ends"));
        for (std::uint64_t n; in >> n;) ends.push_back(n);
    }
    ASSERT_EQ(ends.size(), static_cast<std::size_t>(kTables + 1));
    int restored = 0, runs = 0;
    for (int i = 1; i <= kTables; ++i) {
        std::uint64_t const from = ends[i - 1] + 1, to = ends[i];
        std::uint64_t const step = std::max<std::uint64_t>(kCrashStride, (to - from) / kPointsPerTable);
        for (std::uint64_t n = from; n <= to; n += step) {
            bool const powerCut = (n / step) % 2;
            std::string const when = TableName(i) + " call " + std::to_string(n) + (powerCut ? " (power cut)" : " (kill)");
            for (auto const& e : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(e);
            int const code = RunInChild([&] { Workload(CrashAtCall(n, powerCut, 70 + n), false); });
            ASSERT_TRUE(IsCrashExit(code, n, ends.back())) << when << " exit " << code;
            {
                smart_ptr<zsql::I_SqlDatabase> sql;
                ASSERT_NO_THROW(sql = Open(false)) << when;
                smart_ptr<I_Database> db = sql->get_BaseDatabase();
                restored += db->get_IsRestored();
                std::string const state = SchemaState(*db);
                bool const pending = std::filesystem::exists(File("pending")) && state == ReadAll(File("pending"));
                if (!pending) {
                    EXPECT_EQ(state, ReadAll(File("flushed"))) << when;
                }
                EXPECT_EQ(orx::test::DiagnoseReport(*db), "") << when;
                db->Close();
            }
            ExpectTablesWork(when);
            ++runs;
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(restored, 0);
    EXPECT_GT(runs, restored);
}

}  // namespace
}  // namespace orx::test
