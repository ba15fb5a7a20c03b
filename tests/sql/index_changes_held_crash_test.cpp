// Crash safety of the index volume's changes while its file holds them in
// memory until the journal's flush: a child process opens a filled table
// (two indexes, small segments) and runs a rolled back DELETE of a
// sixteenth of the rows, a committed DELETE of another sixteenth, and a
// transaction whose UPDATE of an indexed text over 5/8 of the rows and
// DELETE of an eighth write more index pages than the file holds (1 MiB)
// in its commit. The run is ended, as a kill and as a power cut (a seed of
// the writes a cut keeps), at each changing call near the start, near the
// index volume's first write, near the first commit's end and near the
// end, and at every few between, also counted from the last COMMIT.
// Whatever call it ends at, the reopen holds the rows of one of the three
// commits, a kill never one before an earlier run's, every key found
// through each index as the scan finds it, and the diagnose passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_on_disk.h"
#include "support/child_process.h"
#include "support/crash_points.h"
#include "support/diagnose_report.h"
#include "support/file_system_faults.h"

namespace orx::test {
namespace {

// As many rows under the sanitizers: fewer, the last commit writes less
// than the index volume's file holds in memory, the case the test is for.
#ifdef ZK_SANITIZED
constexpr int kRows = 3200;
constexpr std::uint64_t kPowerCutSeeds = 1;
constexpr std::uint64_t kStride = 191;
constexpr std::uint64_t kNear = 6;
#else
constexpr int kRows = 3200;
constexpr std::uint64_t kPowerCutSeeds = 1;
constexpr std::uint64_t kStride = 37;
constexpr std::uint64_t kNear = 12;
#endif

// The rows each commit leaves: its first and last id, and the last id whose
// text took the UPDATE's suffix.
struct Commit {
    int first;
    int last;
    int suffixed;
};
constexpr int kKept = kRows - kRows / 16;
constexpr int kSuffixed = kRows * 5 / 8;
constexpr Commit kCommits[] = {{1, kRows, 0}, {1, kKept, 0}, {kRows / 8 + 1, kKept, kSuffixed}};

std::string Text(int id, bool suffixed) {
    // Long enough that a quarter of the rows' keys fill well over 1 MiB of
    // index pages.
    std::string s = "key-" + std::to_string(id) + std::string(200, 'k');
    return suffixed ? s + "-x" : s;
}

class IndexChangesHeldCrash : public DatabaseTest {
protected:
    std::string In(char const* name) const { return (folder.path() / name).string(); }

    void Fill() {
        smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
        zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        db->put_Location(CreateDiskLocation(String::fromUtf8(In("filled/db"))));
        db->put_SegmentSize(4096);
        db->Create();
        sql->SqlExecute(String("CREATE TABLE t (id INTEGER PRIMARY KEY, s VARCHAR(300))"));
        sql->SqlExecute(String("CREATE INDEX t_s ON t (s)"));
        smart_ptr<zsql::I_SqlStatement> add = sql->CreateStatement(String("INSERT INTO t (id, s) VALUES (?, ?)"));
        for (int i = 1; i <= kRows; ++i) {
            add->Bind_int32(0, i);
            add->Bind_string(1, String::fromUtf8(Text(i, false)));
            add->SqlExecute();
        }
        sql->RemoveStatement(*add);
        db->Close();
    }

    // The files of the filled database in place of what a run left.
    void Restore() {
        std::filesystem::path const run = folder.path() / "run";
        std::filesystem::remove_all(run);
        std::filesystem::copy(folder.path() / "filled", run);
    }

    // From the open, or (`atCommit`) from the last transaction's COMMIT,
    // the calls are counted and the plan's fault met.
    void Workload(FaultPlan const& plan, bool atCommit) {
        smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(In("run/db"), false);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        InstallFaultInjection(atCommit ? CountOnlyFaults() : plan);
        auto run = [&](std::string const& text) { sql->SqlExecute(String::fromUtf8(text)); };
        run("BEGIN TRANSACTION");
        run("DELETE FROM t WHERE id <= " + std::to_string(kRows / 16));
        run("ROLLBACK");
        run("DELETE FROM t WHERE id > " + std::to_string(kKept));
        db->Flush();
        std::uint64_t const committed = GetFaultCallCount();
        run("BEGIN TRANSACTION");
        run("UPDATE t SET s = s || '-x' WHERE id <= " + std::to_string(kSuffixed));
        run("DELETE FROM t WHERE id <= " + std::to_string(kRows / 8));
        if (atCommit) {
            RemoveFaultInjection();
            InstallFaultInjection(plan);
        }
        run("COMMIT");
        std::uint64_t first = 0, last = 0;
        GetFaultCallRange(".ind", first, last);
        std::ofstream(In("calls")) << GetFaultCallCount() << ' ' << GetFaultBytesWritten(".ind") << ' ' << first << ' '
                            << committed;
        ::_exit(0);
    }

    // Which commit the reopen holds (-1: none), every index answering as the
    // rows are.
    int CheckReopen() {
        smart_ptr<zsql::I_SqlDatabase> sql;
        EXPECT_NO_THROW(sql = OpenSqlOnDisk(In("run/db"), false));
        if (!sql) return -1;
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        std::uint32_t const rows = CountRows(*sql, "SELECT id FROM t");
        int found = -1;
        for (int c = 0; c < 3; ++c)
            if (rows == static_cast<std::uint32_t>(kCommits[c].last - kCommits[c].first + 1)) found = c;
        EXPECT_NE(found, -1) << rows << " rows";
        if (found < 0) return -1;
        Commit const& at = kCommits[found];
        for (int id : {1, kRows / 16, kRows / 8, kRows / 8 + 1, kSuffixed, kSuffixed + 1, kRows / 2, kKept,
                       kKept + 1, kRows}) {
            bool const stays = id >= at.first && id <= at.last;
            std::string const n = std::to_string(id);
            EXPECT_EQ(CountRows(*sql, "SELECT id FROM t WHERE id = " + n), stays ? 1u : 0u) << id;
            // The text as this commit holds it, through the index and not.
            std::string const s = "'" + Text(id, id <= at.suffixed) + "'";
            EXPECT_EQ(CountRows(*sql, "SELECT id FROM t WHERE s = " + s), stays ? 1u : 0u) << id;
            EXPECT_EQ(CountRows(*sql, "SELECT id FROM t WHERE s || '' = " + s), stays ? 1u : 0u) << id;
            std::string const other = "'" + Text(id, id > at.suffixed) + "'";
            EXPECT_EQ(CountRows(*sql, "SELECT id FROM t WHERE s = " + other), 0u) << id;
        }
        EXPECT_EQ(CountRows(*sql, "SELECT id FROM t WHERE s >= 'key-' AND s < 'key-:'"), rows);
        EXPECT_EQ(CountRows(*sql, "SELECT id FROM t WHERE id BETWEEN 1 AND " + std::to_string(kRows)), rows);
        EXPECT_EQ(DiagnoseReport(*db), "");
        db->Close();
        return found;
    }
};

// The calls a sweep ends the run at: every kStride-th, and every one
// within kNear of the start, of each mark and of the end.
std::vector<std::uint64_t> CrashCalls(std::uint64_t calls, std::vector<std::uint64_t> const& marks) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t n = 1; n <= calls; ++n) {
        bool near = n <= kNear || n + kNear >= calls;
        for (std::uint64_t m : marks) near = near || (n + kNear >= m && n <= m + kNear);
        if (near || n % kStride == 0) out.push_back(n);
    }
    return out;
}

TEST_F(IndexChangesHeldCrash, EachReopenAfterAKillOrAPowerCutHoldsTheRowsOfACommit) {
    std::filesystem::create_directories(folder.path() / "filled");
    ASSERT_EQ(RunInChild([&] {
                  Fill();
                  ::_exit(0);
              }),
              0);
    // The sweep from the open, near where the index volume's file is first
    // written and where the first DELETE's commit ends, and the one from
    // the last COMMIT, whose index pages pass what the file holds in
    // memory: where the first of them reaches the file, the held ones went
    // out past that room.
    for (bool const atCommit : {false, true}) {
        SCOPED_TRACE(atCommit ? "from the COMMIT" : "from the open");
        Restore();
        ASSERT_EQ(RunInChild([&] { Workload(CountOnlyFaults(), atCommit); }), 0);
        std::uint64_t calls = 0, indexBytes = 0, firstIndexCall = 0, committed = 0;
        std::ifstream(In("calls")) >> calls >> indexBytes >> firstIndexCall >> committed;
        ASSERT_GT(calls, 0u);
        if (atCommit) {
            ASSERT_GT(indexBytes, std::uint64_t{1} << 20);
        }
        EXPECT_EQ(CheckReopen(), 2);
        int lastKilled = atCommit ? 1 : 0;
        for (std::uint64_t n : CrashCalls(calls, {firstIndexCall, committed})) {
            for (std::uint64_t cut = 0; cut <= kPowerCutSeeds; ++cut) {
                bool const powerCut = cut > 0;
                SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls) +
                             (powerCut ? ", power cut" : ", kill"));
                Restore();
                int const code = RunInChild([&] { Workload(CrashAtCall(n, powerCut, n * 7 + cut), atCommit); });
                ASSERT_TRUE(IsCrashExit(code, n, calls)) << code;
                int const found = CheckReopen();
                EXPECT_GE(found, atCommit ? 1 : 0);
                if (!powerCut) {
                    EXPECT_GE(found, lastKilled);
                    lastKilled = std::max(lastKilled, found);
                }
                if (HasFailure()) return;
            }
        }
    }
}

}  // namespace
}  // namespace orx::test
