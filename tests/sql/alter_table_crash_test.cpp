// Crash safety of ALTER TABLE: a child process runs statements of several
// actions each (columns added with defaults, renamed, changed and dropped,
// constraints added and dropped, the table renamed) over a table of some
// thousands of records, and is ended at a random changing call. The
// parent reopens: the database holds the tables as they were before one of
// the statements or after it (the state after each statement is recorded
// by a run without faults), never a mix, and the diagnose passes.
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_sql_database.h"
#include "sql/schema_state.h"
#include "sql/sql_on_disk.h"
#include "sql/sql_database.h"
#include "support/child_process.h"
#include "support/diagnose_report.h"
#include "support/file_system_faults.h"
#include "support/state_files.h"

namespace orx::test {
namespace {

#ifdef ZK_SANITIZED
constexpr int kTrials = 4;
constexpr int kRows = 300;
#else
constexpr int kTrials = 24;
constexpr int kRows = 2000;
#endif

std::vector<std::string> const kStatements = {
    "ALTER TABLE t ADD c INTEGER DEFAULT 7, ADD d VARCHAR(20) DEFAULT 'dd', ALTER v SET DEFAULT 3",
    "ALTER TABLE t ALTER g RENAME AS grp, MODIFY v BIGINT, ADD CONSTRAINT ck CHECK (c IS NULL OR c > 0)",
    "ALTER TABLE t ADD CONSTRAINT uid UNIQUE (id), DROP COLUMN d, RENAME AS t2",
    "ALTER TABLE t2 DROP CONSTRAINT ck, CHANGE c cc DOUBLE, ADD e INTEGER DEFAULT 1",
    // refused at its last action (a CHECK the records break): the ones before are undone
    "ALTER TABLE t2 ADD f INTEGER DEFAULT 5, ALTER grp RENAME AS g2, ADD CONSTRAINT bad CHECK (v > 100000)",
};

class AlterTableCrash : public DatabaseTest {
protected:
    std::string File(std::string const& name) const { return (folder.path() / name).string(); }

    smart_ptr<zsql::I_SqlDatabase> Open(bool create) { return OpenSqlOnDisk(Path(), create); }

    // The state after the load is "state-0"; after statement i, "state-i"
    // (written by the run without faults only).
    void Workload(FaultPlan const& plan, bool record) {
        InstallFaultInjection(plan);
        smart_ptr<zsql::I_SqlDatabase> sql = Open(true);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        sql->SqlExecute(String("CREATE TABLE t (id INTEGER, g INTEGER, v INTEGER, s VARCHAR(30))"));
        for (int from = 0; from < kRows; from += 500) {
            std::string rows;
            for (int i = from; i < std::min(kRows, from + 500); ++i)
                rows += std::string(i > from ? ", " : "") + "(" + std::to_string(i + 1) + ", " + std::to_string(i % 10) +
                        ", " + std::to_string(i * 7 % 1000) + ", 'r" + std::to_string(i) + "')";
            sql->SqlExecute(String::fromUtf8("INSERT INTO t (id, g, v, s) VALUES " + rows));
        }
        db->Flush();
        if (record) {
            WriteAll(File("state-0"), SchemaState(*db));
            std::ofstream(File("loadcalls")) << GetFaultCallCount();
        }
        WriteAll(File("loaded"), "1");
        for (std::size_t i = 0; i < kStatements.size(); ++i) {
            std::string const before = SchemaState(*db);
            try {
                sql->SqlExecute(String::fromUtf8(kStatements[i]));
            } catch (xException const& e) {
                // A refused statement leaves the tables as they were.
                if (SchemaState(*db) != before) {
                    std::ofstream(File("changed")) << i << " " << e.get_ErrorCode() << "\n"
                                                   << before.substr(0, 400) << "\n----\n" << SchemaState(*db).substr(0, 400);
                    ::_exit(3);
                }
                if (record) std::ofstream(File("refused"), std::ios::app) << i << "\n";
            }
            db->Flush();
            if (record) WriteAll(File("state-" + std::to_string(i + 1)), SchemaState(*db));
        }
        std::ofstream(File("calls")) << GetFaultCallCount();
        sql = nullptr;
        db = nullptr;
        ::_exit(0);
    }
};

TEST_F(AlterTableCrash, EachReopenHoldsTheTablesBeforeOrAfterAStatement) {
    FaultPlan count;
    count.fakeSync = true;
    ASSERT_EQ(RunInChild([&] { Workload(count, true); }), 0)
        << (std::filesystem::exists(File("changed")) ? ReadAll(File("changed")) : "");
    EXPECT_EQ(ReadAll(File("refused")), std::to_string(kStatements.size() - 1) + "\n");
    std::set<std::string> states;
    for (std::size_t i = 0; i <= kStatements.size(); ++i) states.insert(ReadAll(File("state-" + std::to_string(i))));
    // Every statement but the refused one changed something.
    EXPECT_EQ(states.size(), kStatements.size());
    std::uint64_t calls = 0, loadCalls = 0;
    std::ifstream(File("calls")) >> calls;
    std::ifstream(File("loadcalls")) >> loadCalls;
    ASSERT_GT(calls, loadCalls + 1);
    std::mt19937_64 random(60);
    int checked = 0, restored = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        for (auto const& e : std::filesystem::directory_iterator(folder.path()))
            if (e.path().filename().string().rfind("state-", 0) != 0 && e.path().filename() != "loadcalls")
                std::filesystem::remove_all(e);
        FaultPlan plan;
        // Inside the ALTER statements (and their flushes), past the load.
        plan.failAt = loadCalls + 1 + random() % (calls - loadCalls);
        plan.fakeSync = true;
        ASSERT_EQ(RunInChild([&] { Workload(plan, false); }), plan.exitCode) << "call " << plan.failAt;
        if (!std::filesystem::exists(File("loaded"))) continue;  // ended before the load was flushed
        smart_ptr<zsql::I_SqlDatabase> sql;
        ASSERT_NO_THROW(sql = Open(false)) << "call " << plan.failAt;
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        restored += db->get_IsRestored();
        std::string const state = SchemaState(*db);
        EXPECT_TRUE(states.count(state)) << "call " << plan.failAt << ":\n" << state.substr(0, 2000);
        ++checked;
        EXPECT_EQ(orx::test::DiagnoseReport(*db), "") << "call " << plan.failAt;
        db->Close();
        if (HasFailure()) return;
    }
    EXPECT_EQ(checked, kTrials);
    EXPECT_GT(restored, 0);
}

}  // namespace
}  // namespace orx::test
