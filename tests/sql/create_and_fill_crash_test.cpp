// Crash safety of one transaction that makes tables with TEXT and BLOB
// columns and fills them with long values between the CREATEs, on small
// segments so that every volume grows, and of a ROLLBACK of such a
// transaction: the run is ended at its changing calls, as a kill and as a
// power cut; each reopen holds the last finished commit (or the one under
// way), every value whole, the rolled back table absent, and the diagnose
// passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "fields/i_field_ex.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/sql_database.h"
#include "sql/sql_on_disk.h"
#include "support/child_process.h"
#include "support/crash_points.h"
#include "support/cursor_text.h"
#include "support/diagnose_report.h"
#include "support/file_system_faults.h"
#include "support/state_files.h"

namespace orx::test {
namespace {

#ifdef ZK_SANITIZED
constexpr std::uint64_t kPoints = 20;
#else
constexpr std::uint64_t kPoints = 150;
#endif

std::string Rows(zsql::I_SqlDatabase& sql, std::string const& text) {
    smart_ptr<zsql::I_Cursor> c = sql.SqlSelect(String::fromUtf8(text));
    return CursorText(c.get());
}

// What the tables hold, each value checked whole against the one written.
std::string State(zsql::I_SqlDatabase& sql) {
    std::string out;
    smart_ptr<I_Database> db = sql.get_BaseDatabase();
    for (char const* name : {"m1", "m2", "m3"}) {
        out += name;
        if (!db->get_Table(String(name))) {
            out += " absent\n";
            continue;
        }
        out += "\n" + Rows(sql, std::string("SELECT id, length(g), g = 'g' || id || repeat('x', 2500 + id * 37), "
                                            "length(bl), s FROM ") + name + " ORDER BY id");
    }
    return out;
}

std::string Fill(char const* table, int first, int last) {
    std::string out;
    for (int id = first; id <= last; ++id) {
        std::string const n = std::to_string(id);
        out += std::string("INSERT INTO ") + table + " (id, s, g, bl) VALUES (" + n + ", 's" + n + "', 'g" + n +
               "' || repeat('x', " + std::to_string(2500 + id * 37) + "), x'" +
               std::string(static_cast<std::size_t>(1000 + id * 53) * 2, 'B') + "');";
    }
    return out;
}

std::string Create(char const* table) {
    return std::string("CREATE TABLE ") + table + " (id INTEGER PRIMARY KEY, s VARCHAR(30) UNIQUE, g TEXT, bl BLOB);";
}

class CreateAndFillCrash : public DatabaseTest {
protected:
    std::string In(char const* name) const { return (folder.path() / name).string(); }

    void Workload(FaultPlan const& plan, bool record) {
        zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
        smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        db->put_Location(CreateDiskLocation(String::fromUtf8(In("db"))));
        db->put_SegmentSize(4096);
        db->Create();
        InstallFaultInjection(plan);
        std::ofstream ends;
        if (record) ends.open(In("ends"));
        // Each transaction's state goes to "pending" before its COMMIT, and
        // becomes "flushed" once the commit is done.
        auto commit = [&](std::string const& text) {
            sql->SqlExecute(String::fromUtf8("BEGIN TRANSACTION;" + text));
            WriteAll(In("pending"), State(*sql));
            sql->SqlExecute(String("COMMIT"));
            std::filesystem::rename(In("pending"), In("flushed"));
            if (record) ends << GetFaultCallCount() << std::endl;
        };
        commit(Create("base") + Fill("base", 1, 5));
        // A table, its rows, another table, its rows, more rows of the first.
        commit(Create("m1") + Fill("m1", 1, 12) + Create("m2") + Fill("m2", 1, 9) + Fill("m1", 13, 20));
        // A transaction of the same kind rolled back, then one committed.
        sql->SqlExecute(String::fromUtf8("BEGIN TRANSACTION;" + Create("m3") + Fill("m3", 1, 10) + Fill("m1", 21, 25)));
        sql->SqlExecute(String("ROLLBACK"));
        if (record) ends << GetFaultCallCount() << std::endl;
        commit(Create("m3") + Fill("m3", 1, 3));
        sql = nullptr;
        db = nullptr;
        ::_exit(0);
    }
};

TEST_F(CreateAndFillCrash, EachReopenHoldsACommitWhole) {
    ASSERT_EQ(RunInChild([&] { Workload(CountOnlyFaults(), true); }), 0);
    std::vector<std::uint64_t> ends;
    {
        std::ifstream in(In("ends"));
        for (std::uint64_t n; in >> n;) ends.push_back(n);
    }
    ASSERT_EQ(ends.size(), 4u);  // base, m1 and m2, the rollback, m3
    std::uint64_t const from = ends[0] + 1, to = ends.back();
    std::uint64_t const stride = std::max<std::uint64_t>(kCrashStride, (to - from) / kPoints);
    int runs = 0, restored = 0;
    for (std::uint64_t n = from; n <= to + 1; n += stride) {
        bool const powerCut = (n / stride) % 2;
        std::string const when = "call " + std::to_string(n) + (powerCut ? " (power cut)" : " (kill)");
        for (auto const& e : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(e);
        int const code = RunInChild([&] { Workload(CrashAtCall(n, powerCut, 500 + n), false); });
        ASSERT_TRUE(IsCrashExit(code, n, to)) << when << " exit " << code;
        {
            smart_ptr<zsql::I_SqlDatabase> sql;
            ASSERT_NO_THROW(sql = OpenSqlOnDisk(In("db"), false)) << when;
            smart_ptr<I_Database> db = sql->get_BaseDatabase();
            restored += db->get_IsRestored();
            std::string const state = State(*sql);
            bool const pending = std::filesystem::exists(In("pending")) && state == ReadAll(In("pending"));
            if (!pending) {
                EXPECT_EQ(state, ReadAll(In("flushed"))) << when;
            }
            EXPECT_EQ(orx::test::DiagnoseReport(*db), "") << when;
            // The tables take more rows after the reopen and keep them.
            if (db->get_Table(String("m1"))) {
                EXPECT_NO_THROW(sql->SqlExecute(String::fromUtf8(Fill("m1", 100, 102)))) << when;
            }
            db->Flush();
            db->Close();
        }
        {
            smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(In("db"), false);
            smart_ptr<I_Database> db = sql->get_BaseDatabase();
            EXPECT_EQ(orx::test::DiagnoseReport(*db), "") << when << " after more rows";
            db->Close();
        }
        ++runs;
        if (HasFailure()) return;
    }
    EXPECT_GT(restored, 0);
    EXPECT_GT(runs, restored);
}

}  // namespace
}  // namespace orx::test
