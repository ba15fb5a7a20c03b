// A COMMIT that fails at any of its steps: a transaction makes, fills and
// drops tables, columns and indexes and changes rows through an index, then
// each allocation of its COMMIT fails in turn (the throw-outs of what the
// transaction dropped, the journal's flush, the index writes): the COMMIT
// answers 0 or the out-of-memory code, and the process goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "database/database_imp.h"
#include "kernel/errors/error_codes.h"
#include "sql/sql_database.h"
#include "sql/sql_differential.h"
#include "support/failing_allocations.h"
#include "support/file_system_faults.h"
#include "zshared/streams/disk_location.h"

namespace orx::zsql::test {
namespace {

// A statement on both sides: SQLite's text where it differs (null: the same).
struct Change {
    char const* ours;
    char const* sqlite = nullptr;
};

struct CommitCase {
    char const* what;
    std::vector<Change> transaction;
};

std::vector<CommitCase> const& Cases() {
    static std::vector<CommitCase> const cases = {
        {"a table made, filled and indexed; rows changed through an old index",
         {{"CREATE TABLE q (id INTEGER PRIMARY KEY, v INTEGER)"},
          {"INSERT INTO q VALUES (1, 1)"},
          {"INSERT INTO q VALUES (2, 2)"},
          {"INSERT INTO q VALUES (3, 1)"},
          {"CREATE INDEX q_v ON q (v)"},
          {"UPDATE p SET n = 1 WHERE n = 0"}}},
        {"an indexed column dropped after its index; rows changed through another",
         {{"DROP INDEX p_w ON p", "DROP INDEX p_w"},
          {"ALTER TABLE p DROP COLUMN w"},
          {"UPDATE p SET n = n + 1 WHERE n = 2"}}},
        {"a column added, filled and indexed, another dropped",
         {{"ALTER TABLE p ADD COLUMN z INTEGER"},
          {"UPDATE p SET z = id % 2"},
          {"CREATE INDEX p_z ON p (z)"},
          {"ALTER TABLE p DROP COLUMN s"}}},
        {"a table of the last commit dropped; rows deleted through an index",
         {{"DROP TABLE r"}, {"DELETE FROM p WHERE n = 1"}}},
        {"an index made and another dropped; rows added, changed and deleted through them",
         {{"CREATE INDEX p_s ON p (s)"},
          {"DROP INDEX p_n ON p", "DROP INDEX p_n"},
          {"INSERT INTO p VALUES (7, 1, 's7', 70)"},
          {"UPDATE p SET n = 0, s = 'sx' WHERE n = 2"},
          {"DELETE FROM p WHERE w = 30"}}},
        {"a table and a column dropped, a table made, rows changed through an index",
         {{"DROP TABLE r"},
          {"DROP INDEX p_w ON p", "DROP INDEX p_w"},
          {"ALTER TABLE p DROP COLUMN w"},
          {"CREATE TABLE q (id INTEGER PRIMARY KEY, v INTEGER)"},
          {"INSERT INTO q VALUES (1, 1)"},
          {"CREATE INDEX q_v ON q (v)"},
          {"UPDATE p SET n = 1 WHERE id <= 3"},
          {"DELETE FROM p WHERE n = 2"}}},
    };
    return cases;
}

enum class Fault { kAllocation, kWrite };

// A failed allocation that left the host call uncoded.
constexpr std::uint32_t kEscaped = 1;

class TransactionCommitFaults : public SqlDifferentialWithoutSyncs {
protected:
    void TearDown() override {
        orx::test::StopFailingAllocations();
        RemoveFaultInjection();
        SqlDifferentialWithoutSyncs::TearDown();
    }

    std::string Both(Change const& c) {
        if (std::uint32_t code = ExecOurs(c.ours)) return std::string(c.ours) + ": ours refused " + std::to_string(code);
        char const* theirs = c.sqlite ? c.sqlite : c.ours;
        if (ExecSqlite(theirs) != SQLITE_OK) return std::string(theirs) + ": SQLite refused: " + sqlite3_errmsg(peer);
        return {};
    }

    // The committed state every trial starts from, in both engines.
    std::string Fresh() {
        if (!db->get_BaseDatabase()->get_IsOpen()) {
            try {
                db->get_BaseDatabase()->Open();
            } catch (xException const& e) {
                return std::string("the open after a closed database: ") + e.what();
            }
        }
        for (char const* t : {"p", "r", "q"}) {
            ExecOurs(std::string("DROP TABLE IF EXISTS ") + t);
            ExecSqlite(std::string("DROP TABLE IF EXISTS ") + t);
        }
        std::vector<Change> const setup = {
            {"CREATE TABLE p (id INTEGER PRIMARY KEY, n INTEGER, s VARCHAR(20), w INTEGER)",
             "CREATE TABLE p (id INTEGER PRIMARY KEY, n INTEGER, s TEXT, w INTEGER)"},
            {"CREATE INDEX p_n ON p (n)"},
            {"CREATE INDEX p_w ON p (w)"},
            {"CREATE TABLE r (id INTEGER PRIMARY KEY, v INTEGER)"},
            {"CREATE INDEX r_v ON r (v)"},
        };
        for (Change const& c : setup)
            if (std::string d = Both(c); !d.empty()) return d;
        for (int i = 1; i <= 6; ++i) {
            std::string const id = std::to_string(i);
            if (std::string d = Both({("INSERT INTO p VALUES (" + id + ", " + std::to_string(i % 3) + ", 's" + id + "', " +
                                       std::to_string(i * 10) + ")")
                                          .c_str()});
                !d.empty())
                return d;
            if (std::string d = Both({("INSERT INTO r VALUES (" + id + ", " + std::to_string(i % 2) + ")").c_str()});
                !d.empty())
                return d;
        }
        if (std::uint32_t code = ExecOurs("COMMIT")) return "the setup's COMMIT: " + std::to_string(code);
        return {};
    }

    std::string Begin(CommitCase const& c) {
        if (std::string d = Both({"BEGIN TRANSACTION", "BEGIN"}); !d.empty()) return d;
        for (Change const& change : c.transaction)
            if (std::string d = Both(change); !d.empty()) return d;
        return {};
    }

    // The COMMIT with the fault armed at `n`: its code, and whether the
    // fault was met.
    std::uint32_t Commit(Fault fault, long n, bool& met) {
        if (fault == Fault::kAllocation) {
            // Armed inside the host call alone: the text is made before.
            String const commit("COMMIT");
            std::uint32_t code = 0;
            orx::test::FailAllocationAfter(n);
            try {
                db->SqlExecute(commit, smart_ptr<BindValues>());
            } catch (xException const& e) {
                code = e.get_ErrorCode();
            } catch (std::bad_alloc const&) {
                code = kEscaped;
            }
            met = orx::test::StopFailingAllocations();
            return code;
        }
        FaultPlan plan;
        plan.fakeSync = true;
        plan.failAt = static_cast<std::uint64_t>(n);
        plan.action = EFaultAction::kFailOnce;
        InstallFaultInjection(plan);
        std::uint32_t const code = ExecOurs("COMMIT");
        met = GetFaultCallCount() >= static_cast<std::uint64_t>(n);
        RemoveFaultInjection();
        return code;
    }

    // A database of its own for the next trial: what a failed COMMIT left
    // is not what the next one starts from.
    void Renew() {
        if (db->get_BaseDatabase()->get_IsOpen()) {
            try {
                db->get_BaseDatabase()->Close();
            } catch (xException const&) {
            }
        }
        ExecSqlite("ROLLBACK");
        db = CreateSqlDatabase(kStorage_Disk, false);
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        base->put_Location(smart_ptr<I_Location>(
            CreateDiskLocation(String::fromUtf8(folder->str() + "/ours" + std::to_string(++renewed) + ".zdb")).get()));
        base->Create();
        UseDateFormat(dateFormat);
    }

    // Each allocation of the case's COMMIT fails in turn, in a database of
    // its own each time: the COMMIT answers 0 or the out-of-memory code.
    // Past the first 64 (the change log's keep and the throw-outs) every
    // fifth, every one with ZK_EVERY_FAILING_CALL set.
    void SweepForCodes() {
        long const stride = std::getenv("ZK_EVERY_FAILING_CALL") ? 1 : 5;
        for (CommitCase const& c : Cases()) {
            long n = 0;
            for (; n < 100000; n += n < 64 ? 1 : stride) {
                Renew();
                ASSERT_EQ(Fresh(), "") << c.what;
                ASSERT_EQ(Begin(c), "") << c.what;
                bool met = false;
                std::uint32_t const code = Commit(Fault::kAllocation, n, met);
                ExecSqlite("ROLLBACK");
                if (!met) break;
                EXPECT_TRUE(code == 0 || code == kErrOutOfMemory)
                    << c.what << ": the COMMIT failing at allocation " << n << " answered " << code;
            }
            EXPECT_GT(n, 0) << c.what << ": no allocation failed";
        }
    }

    int renewed = 0;
};

// A failed allocation while the COMMIT marked a dropped table gone again,
// or while its flush started its helper threads, ended the process
// (std::terminate from a destructor, a thread let go unjoined).
TEST_F(TransactionCommitFaults, NoFailedAllocationOfACommitEndsTheProcess) {
#ifdef ZK_SANITIZED
    GTEST_SKIP() << "the sanitizers keep their own allocator: no allocation can be made to fail";
#endif
    SweepForCodes();
}

}  // namespace
}  // namespace orx::zsql::test
