// Crash safety of the writes in place that the journalled volumes' files
// hold in memory until the journal's flush, over several files, volumes and
// databases: a child process opens two filled databases (a key, an indexed
// VARCHAR, a long TEXT and a BLOB, on small segments) and interleaves their
// work: in A a transaction that grows every file, rewrites rows and deletes
// every row (each file cut page by page) and rolls back, while B's open
// transaction rewrites half of its rows; A commits a DELETE of a quarter, B
// its transaction; A deletes every row and fills the table anew in one
// transaction (each file shrunk and grown again before its commit); B rolls
// back a DELETE and then deletes every row; A's last transaction is still
// open when A closes, and B fills a few rows. The run is ended at its
// changing calls, as a kill and as a power cut. Each reopen holds, in each
// database, the rows of its last finished commit (or of the commit under
// way), every value whole, every key found through the index as the scan
// finds it, and the diagnose passes.
#include <gtest/gtest.h>

#include <algorithm>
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

#ifdef ZK_SANITIZED
constexpr std::uint64_t kPoints = 15;
constexpr std::uint64_t kNear = 0;
#else
constexpr std::uint64_t kPoints = 50;
constexpr std::uint64_t kNear = 2;
#endif
constexpr int kRows = 400;

// The values a generation of rows holds: s = gen || id, g = gen || id ||
// gen repeated, bl of its own length.
struct Generation {
    char letter;
    int textLength;
    int blobBytes;
};
constexpr Generation kF{'f', 3000, 1500};
constexpr Generation kH{'h', 2000, 2500};
constexpr Generation kK{'k', 4500, 700};

// Rows first..last of one generation.
struct Rows {
    int first;
    int last;
    Generation gen;
};
using State = std::vector<Rows>;

std::string Blob(Generation const& gen) {
    return "x'" + std::string(static_cast<std::size_t>(gen.blobBytes) * 2, gen.letter == 'f' ? 'F' : 'A') + "'";
}

// The columns of rows first..last set to a generation's values.
std::string Rewrite(int first, int last, Generation const& gen) {
    std::string const l(1, gen.letter);
    return "UPDATE t SET s = '" + l + "' || id, g = '" + l + "' || id || repeat('" + l + "', " +
           std::to_string(gen.textLength) + "), bl = " + Blob(gen) + " WHERE id BETWEEN " + std::to_string(first) +
           " AND " + std::to_string(last);
}

class HeldWritesCrash : public DatabaseTest {
protected:
    std::string In(std::string const& name) const { return (folder.path() / name).string(); }

    static void Run(zsql::I_SqlDatabase& sql, std::string const& text) { sql.SqlExecute(String::fromUtf8(text)); }

    // Rows first..last of a generation, each by its own INSERT.
    static void Add(zsql::I_SqlDatabase& sql, int first, int last, Generation const& gen) {
        std::string const l(1, gen.letter);
        smart_ptr<zsql::I_SqlStatement> add = sql.CreateStatement(String::fromUtf8(
            "INSERT INTO t (id, s, g, bl) VALUES (?, ?, ?, " + Blob(gen) + ")"));
        for (int id = first; id <= last; ++id) {
            std::string const n = std::to_string(id);
            add->Bind_int32(0, id);
            add->Bind_string(1, String::fromUtf8(l + n));
            add->Bind_string(2, String::fromUtf8(l + n + std::string(static_cast<std::size_t>(gen.textLength), gen.letter)));
            add->SqlExecute();
        }
        sql.RemoveStatement(*add);
    }

    void Fill() {
        std::filesystem::create_directories(folder.path() / "filled");
        smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
        zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        db->put_Location(CreateDiskLocation(String::fromUtf8(In("filled/db"))));
        db->put_SegmentSize(4096);
        db->Create();
        Run(*sql, "CREATE TABLE t (id INTEGER PRIMARY KEY, s VARCHAR(40), g TEXT, bl BLOB)");
        Run(*sql, "CREATE INDEX t_s ON t (s)");
        Run(*sql, "BEGIN TRANSACTION");
        Add(*sql, 1, kRows, kF);
        Run(*sql, "COMMIT");
        db->Close();
    }

    // Two copies of the filled database in place of what a run left.
    void Restore() {
        for (char const* name : {"a", "b"}) {
            std::filesystem::remove_all(folder.path() / name);
            std::filesystem::copy(folder.path() / "filled", folder.path() / name);
        }
    }

    // The states each database's commits leave, in order; the first is the
    // filled table.
    static std::vector<State> StatesOfA() {
        return {{{1, kRows, kF}}, {{1, 300, kF}}, {{1, 150, kH}}};
    }
    static std::vector<State> StatesOfB() {
        return {{{1, kRows, kF}}, {{1, 200, kK}, {201, kRows, kF}}, {}, {{1, 50, kH}}};
    }

    // Runs the work of both databases, the calls counted from the open;
    // writes where each commit of each started and ended.
    void Workload(FaultPlan const& plan) {
        smart_ptr<zsql::I_SqlDatabase> a = OpenSqlOnDisk(In("a/db"), false);
        smart_ptr<zsql::I_SqlDatabase> b = OpenSqlOnDisk(In("b/db"), false);
        InstallFaultInjection(plan);
        std::vector<std::uint64_t> marksA, marksB;
        auto commitOf = [](std::vector<std::uint64_t>& marks, auto&& work) {
            marks.push_back(GetFaultCallCount());
            work();
            marks.push_back(GetFaultCallCount());
        };
        // A: every file grown, rows rewritten, every row deleted; rolled back.
        Run(*a, "BEGIN TRANSACTION");
        Run(*a, "INSERT INTO t (id, s, g, bl) SELECT id + 400, s, g, bl FROM t WHERE id <= 300");
        Run(*a, Rewrite(1, 100, kK));
        Run(*a, "DELETE FROM t WHERE id > 0");
        // B: half of the rows rewritten, the transaction left open.
        Run(*b, "BEGIN TRANSACTION");
        Run(*b, Rewrite(1, 200, kK));
        Run(*a, "ROLLBACK");
        commitOf(marksA, [&] {
            Run(*a, "DELETE FROM t WHERE id > 300");
            a->get_BaseDatabase()->Flush();
        });
        commitOf(marksB, [&] { Run(*b, "COMMIT"); });
        // A: every row deleted and the table filled anew in one transaction.
        Run(*a, "BEGIN TRANSACTION");
        Run(*a, "DELETE FROM t WHERE id > 0");
        Add(*a, 1, 150, kH);
        commitOf(marksA, [&] { Run(*a, "COMMIT"); });
        // B: a DELETE rolled back, then every row deleted (outside a
        // transaction a statement is committed by the flush).
        Run(*b, "BEGIN TRANSACTION");
        Run(*b, "DELETE FROM t WHERE id > 100");
        Run(*b, "ROLLBACK");
        commitOf(marksB, [&] {
            Run(*b, "DELETE FROM t");
            b->get_BaseDatabase()->Flush();
        });
        // A: a transaction still open at the close, which rolls it back.
        Run(*a, "BEGIN TRANSACTION");
        Run(*a, Rewrite(1, 50, kK));
        Add(*a, 151, kRows, kK);
        Run(*a, "DELETE FROM t WHERE id <= 20");
        commitOf(marksB, [&] {
            Run(*b, "BEGIN TRANSACTION");
            Add(*b, 1, 50, kH);
            Run(*b, "COMMIT");
        });
        a->get_BaseDatabase()->Close();
        b->get_BaseDatabase()->Close();
        {
            std::ofstream out(In("calls"));
            out << GetFaultCallCount();
            for (auto const* marks : {&marksA, &marksB}) {
                out << ' ' << marks->size();
                for (std::uint64_t m : *marks) out << ' ' << m;
            }
        }
        ::_exit(0);
    }

    // Whether the open table holds this state, its values whole and its
    // index answering as the rows are.
    static bool Holds(zsql::I_SqlDatabase& sql, State const& state) {
        std::uint32_t rows = 0;
        for (Rows const& r : state) rows += static_cast<std::uint32_t>(r.last - r.first + 1);
        if (CountRows(sql, "SELECT id FROM t") != rows) return false;
        for (Rows const& r : state) {
            std::string const range = " id BETWEEN " + std::to_string(r.first) + " AND " + std::to_string(r.last);
            std::string const l(1, r.gen.letter);
            std::string const whole = "SELECT id FROM t WHERE" + range + " AND s = '" + l + "' || id AND g = '" + l +
                                      "' || id || repeat('" + l + "', " + std::to_string(r.gen.textLength) +
                                      ") AND bl = " + Blob(r.gen);
            if (CountRows(sql, whole) != static_cast<std::uint32_t>(r.last - r.first + 1)) return false;
        }
        return true;
    }

    // Which of the states the database at `path` holds (-1: none); its index
    // and diagnose checked.
    int StateAt(std::string const& path, std::vector<State> const& states) {
        smart_ptr<zsql::I_SqlDatabase> sql;
        EXPECT_NO_THROW(sql = OpenSqlOnDisk(path, false)) << path;
        if (!sql) return -1;
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        int found = -1;
        for (std::size_t i = 0; i < states.size() && found < 0; ++i)
            if (Holds(*sql, states[i])) found = static_cast<int>(i);
        if (found >= 0) {
            for (Rows const& r : states[static_cast<std::size_t>(found)])
                for (int id : {r.first, (r.first + r.last) / 2, r.last}) {
                    std::string const key = "'" + std::string(1, r.gen.letter) + std::to_string(id) + "'";
                    EXPECT_EQ(CountRows(*sql, "SELECT id FROM t WHERE s = " + key), 1u) << path << " " << key;
                }
            EXPECT_EQ(CountRows(*sql, "SELECT id FROM t WHERE s >= 'a'"), CountRows(*sql, "SELECT id FROM t"));
        }
        EXPECT_EQ(DiagnoseReport(*db), "") << path;
        db->Close();
        return found;
    }
};

// The states a run ended at call n may leave: that of the last commit that
// ended before n, and that of a commit under way at n.
std::vector<int> Allowed(std::vector<std::uint64_t> const& marks, std::uint64_t n) {
    int last = 0;
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < marks.size(); i += 2) {
        int const state = static_cast<int>(i / 2) + 1;
        if (marks[i + 1] < n) last = state;
        else if (marks[i] < n) out.push_back(state);
    }
    out.push_back(last);
    return out;
}

TEST_F(HeldWritesCrash, EachReopenHoldsInEachDatabaseTheRowsOfACommit) {
    ASSERT_EQ(RunInChild([&] {
                  Fill();
                  ::_exit(0);
              }),
              0);
    Restore();
    ASSERT_EQ(RunInChild([&] { Workload(CountOnlyFaults()); }), 0);
    std::uint64_t calls = 0;
    std::vector<std::uint64_t> marks[2];
    {
        std::ifstream in(In("calls"));
        in >> calls;
        for (auto& m : marks) {
            std::size_t count = 0;
            in >> count;
            m.resize(count);
            for (auto& x : m) in >> x;
        }
    }
    ASSERT_GT(calls, 0u);
    ASSERT_EQ(marks[0].size(), 4u);
    ASSERT_EQ(marks[1].size(), 6u);
    EXPECT_EQ(StateAt(In("a/db"), StatesOfA()), 2);
    EXPECT_EQ(StateAt(In("b/db"), StatesOfB()), 3);
    // Every call near a commit's start and end, and kPoints more spread
    // over the run.
    std::vector<std::uint64_t> points;
    std::uint64_t const stride = std::max<std::uint64_t>(1, calls / kPoints);
    for (std::uint64_t n = 1; n <= calls; ++n) {
        bool near = n % stride == 0 || n + kNear >= calls;
        for (auto const& m : marks)
            for (std::uint64_t at : m) near = near || (n + kNear >= at && n <= at + kNear);
        if (near) points.push_back(n);
    }
    for (std::uint64_t n : points) {
        for (bool const powerCut : {false, true}) {
            SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls) +
                         (powerCut ? ", power cut" : ", kill"));
            Restore();
            int const code = RunInChild([&] { Workload(CrashAtCall(n, powerCut, n * 13 + powerCut)); });
            ASSERT_TRUE(IsCrashExit(code, n, calls)) << code;
            std::vector<int> const allowedA = Allowed(marks[0], n), allowedB = Allowed(marks[1], n);
            int const a = StateAt(In("a/db"), StatesOfA()), b = StateAt(In("b/db"), StatesOfB());
            EXPECT_NE(std::find(allowedA.begin(), allowedA.end(), a), allowedA.end()) << "A holds state " << a;
            EXPECT_NE(std::find(allowedB.begin(), allowedB.end(), b), allowedB.end()) << "B holds state " << b;
            if (HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace orx::test
