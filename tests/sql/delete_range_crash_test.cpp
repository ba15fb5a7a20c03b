// Crash safety of a DELETE by a range that frees the index volume's last
// segments, and of its commit: a child process fills a table on volumes of
// small segments, commits, then deletes the first half of the rows (or all
// of them, which cuts every field's file page by page) by a range of the
// key and commits again, and is ended at each changing call of that DELETE
// and commit, as a kill and as a power cut (several seeds of the writes a
// cut keeps). The index volume's changes, and the writes in place of the
// journalled volumes, wait in memory for the journal's flush; whatever call
// the run ends at, the reopen holds the rows before the DELETE or after it,
// never a mix, every key found through the index as the scan finds it, and
// the diagnose passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/database_fixture.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"
#include "sql/sql_on_disk.h"
#include "support/child_process.h"
#include "support/crash_points.h"
#include "support/diagnose_report.h"
#include "support/file_system_faults.h"

namespace orx::test {
namespace {

#ifdef ZK_SANITIZED
constexpr int kRows = 1500;
constexpr std::uint64_t kPowerCutSeeds = 1;
#else
constexpr int kRows = 5000;
constexpr std::uint64_t kPowerCutSeeds = 3;
#endif

// The rows the DELETE takes: the first ones.
class DeleteRangeCrash : public DatabaseTest, public ::testing::WithParamInterface<int> {
protected:
    int const mDeleted = GetParam();

    std::string File(char const* name) const { return (folder.path() / name).string(); }

    void Workload(FaultPlan const& plan) {
        zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
        smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        db->put_Location(CreateDiskLocation(String::fromUtf8(Path())));
        // Small segments: half the key's index is many of them.
        db->put_SegmentSize(4096);
        db->Create();
        sql->SqlExecute(String("CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, s VARCHAR(20))"));
        smart_ptr<zsql::I_SqlStatement> add = sql->CreateStatement(String("INSERT INTO t (id, a, s) VALUES (?, ?, ?)"));
        for (int i = 1; i <= kRows; ++i) {
            add->Bind_int32(0, i);
            add->Bind_int32(1, i % 100);
            add->Bind_string(2, String::fromUtf8("s" + std::to_string(i)));
            add->SqlExecute();
        }
        sql->RemoveStatement(*add);
        db->Flush();
        InstallFaultInjection(plan);
        smart_ptr<zsql::I_SqlStatement> del = sql->CreateStatement(String("DELETE FROM t WHERE id <= ?"));
        del->Bind_int32(0, mDeleted);
        if (del->SqlExecute() != static_cast<std::uint32_t>(mDeleted)) ::_exit(3);
        db->Flush();
        std::ofstream(File("calls")) << GetFaultCallCount();
        ::_exit(0);
    }

    static std::uint32_t Count(zsql::I_SqlDatabase& sql, std::string const& text) { return CountRows(sql, text); }

    // What a run ended at call n left: the rows before the DELETE or after
    // it, the index answering as the rows are.
    void CheckReopen(std::uint64_t n, bool powerCut) {
        SCOPED_TRACE("call " + std::to_string(n) + (powerCut ? ", power cut" : ", kill"));
        smart_ptr<zsql::I_SqlDatabase> sql;
        ASSERT_NO_THROW(sql = OpenSqlOnDisk(Path(), false));
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        std::uint32_t const rows = Count(*sql, "SELECT id FROM t");
        auto const after = static_cast<std::uint32_t>(kRows - mDeleted);
        ASSERT_TRUE(rows == kRows || rows == after) << rows;
        bool const deleted = rows == after;
        // The key's index: a point search on each side of the range's end,
        // ranges across it, and the unindexed scan of the same rows.
        for (int id : {1, mDeleted / 2, mDeleted, mDeleted + 1, kRows}) {
            bool const stays = id <= kRows && (!deleted || id > mDeleted);
            EXPECT_EQ(Count(*sql, "SELECT id FROM t WHERE id = " + std::to_string(id)), stays ? 1u : 0u) << id;
        }
        int const last = std::min(kRows, mDeleted + 10);
        auto const across = static_cast<std::uint32_t>(deleted ? last - mDeleted : last - 9);
        EXPECT_EQ(Count(*sql, "SELECT id FROM t WHERE id BETWEEN 10 AND " + std::to_string(mDeleted + 10)), across);
        EXPECT_EQ(Count(*sql, "SELECT id FROM t WHERE id + 0 BETWEEN 10 AND " + std::to_string(mDeleted + 10)),
                  across);
        EXPECT_EQ(DiagnoseReport(*db), "");
        db->Close();
    }
};

TEST_P(DeleteRangeCrash, EachReopenAfterAKillOrAPowerCutHoldsTheRowsBeforeOrAfterTheDelete) {
    ASSERT_EQ(RunInChild([&] { Workload(CountOnlyFaults()); }), 0);
    std::uint64_t calls = 0;
    std::ifstream(File("calls")) >> calls;
    ASSERT_GT(calls, 0u);
    EXPECT_NO_THROW(CheckReopen(0, false));
    for (std::uint64_t n = 1; n <= calls; n += kCrashStride) {
        for (std::uint64_t cut = 0; cut <= kPowerCutSeeds; ++cut) {
            bool const powerCut = cut > 0;
            for (auto const& e : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(e);
            int const code = RunInChild([&] { Workload(CrashAtCall(n, powerCut, n * 7 + cut)); });
            ASSERT_TRUE(IsCrashExit(code, n, calls)) << "call " << n << ": " << code;
            EXPECT_NO_THROW(CheckReopen(n, powerCut)) << "call " << n << (powerCut ? ", power cut" : ", kill");
            if (HasFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DeleteRangeCrash, ::testing::Values(kRows / 2, kRows),
                         [](::testing::TestParamInfo<int> const& info) {
                             return info.param == kRows ? std::string("Every") : std::string("Half");
                         });

}  // namespace
}  // namespace orx::test
