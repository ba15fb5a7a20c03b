// Crash safety of the data changes by SQL: a child process runs large
// INSERT ... SELECT, UPDATE and DELETE statements (and two refused part
// way, which the change log undoes) over two tables with a primary key, a
// unique index and a foreign key, with a commit after each, and is ended
// at a random changing call, as a kill or as a power cut. Some UPDATEs set
// an unindexed column by a wide range, so each writes runs of cells over
// many pages. The parent reopens: the tables hold what the last completed
// commit held (or the commit under way, when it ended after its last
// write), never a mix, and the diagnose passes.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "links/database_state.h"
#include "schema/i_constraint.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_sql_database.h"
#include "sql/sql_database.h"
#include "sql/sql_on_disk.h"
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
constexpr int kTrials = 16;
constexpr int kRows = 3000;
#endif

std::vector<std::string> const kStatements = {
    "INSERT INTO t (id, g, v) SELECT id + 100000, g, v * 2 FROM t",
    "UPDATE t SET v = v + g WHERE g < 5",
    // refused at its last row (whose key 100001 is there): undone before the commit
    "INSERT INTO t (id, g, v) SELECT id + " + std::to_string(100001 - kRows) + ", g, v FROM t WHERE id <= " +
        std::to_string(kRows),
    "DELETE FROM t WHERE g > 6",
    "UPDATE t SET g = 9, v = 0 WHERE id > 100000",
    "DELETE FROM p WHERE pid < 4",
    "INSERT INTO t (id, g, v) SELECT id + 300000, g, v FROM t WHERE g = 9",
    "UPDATE t SET w = w * 2 + id WHERE id BETWEEN 2 AND 200000",
    "UPDATE t SET w = 7 WHERE id BETWEEN 2 AND " + std::to_string(kRows * 2 / 3),
    // refused part way, at the first row past the ones set to 7, whose w
    // goes past the 64-bit range (at the fewer rows of a sanitized build
    // too): undone before the commit
    "UPDATE t SET w = w * 10000000000000000 WHERE id BETWEEN 1 AND 400000",
};

class DataChangeCrash : public DatabaseTest {
protected:
    std::string File(char const* name) const { return (folder.path() / name).string(); }


    smart_ptr<zsql::I_SqlDatabase> Open(bool create) {
        smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(Path(), create);
        if (create) MakeTables(*sql->get_BaseDatabase());
        return sql;
    }

    // p(pid primary key), t(id unique indexed, g, v, w) whose g refers to p
    // with a cascade.
    static void MakeTables(I_Database& db) {
        smart_ptr<I_TableEx> p = db.CreateTable(String("p"));
        I_FieldEx* pid = p->CreateField(String("pid"), kTypeLong, 0, nullptr).get();
        smart_ptr<PropertyContainer> pk(new PropertyContainer);
        pk->Add(new Prop_Simple(String("PrimaryKey"), smart_ptr<I_Unknown>(pid)));
        p->CreateConstraint(String("pk_p"), kConstraint_PrimaryKey, false, smart_ptr<I_PropertyContainer const>(pk.get()));
        smart_ptr<I_TableEx> t = db.CreateTable(String("t"));
        t->CreateField(String("id"), kTypeLong, kFieldIndexed | kFieldUnique, nullptr);
        I_FieldEx* g = t->CreateField(String("g"), kTypeLong, kFieldNullable, nullptr).get();
        t->CreateField(String("v"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
        t->CreateField(String("w"), kTypeLLong, kFieldNullable, nullptr);
        smart_ptr<PropertyContainer> fk(new PropertyContainer);
        fk->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(pid)));
        fk->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(g)));
        fk->Add(new Prop_Simple(String("OnDeletion"), 2LL));
        fk->Add(new Prop_Simple(String("OnUpdate"), 2LL));
        t->CreateConstraint(String("fk_t"), kConstraint_ForeignKey, false, smart_ptr<I_PropertyContainer const>(fk.get()));
    }

    // The state before each commit goes to "pending"; once the commit is
    // done it becomes "flushed".
    void Workload(FaultPlan const& plan) {
        InstallFaultInjection(plan);
        smart_ptr<zsql::I_SqlDatabase> sql = Open(true);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        std::string values;
        for (int i = 0; i < 10; ++i) values += std::string(i ? ", " : "") + "(" + std::to_string(i) + ")";
        sql->SqlExecute(String::fromUtf8("INSERT INTO p (pid) VALUES " + values));
        for (int from = 0; from < kRows; from += 500) {
            std::string rows;
            for (int i = from; i < std::min(kRows, from + 500); ++i)
                rows += std::string(i > from ? ", " : "") + "(" + std::to_string(i + 1) + ", " + std::to_string(i % 10) +
                        ", " + std::to_string(i * 7 % 1000) + ", " + (i % 11 ? std::to_string(i * 3) : "NULL") + ")";
            sql->SqlExecute(String::fromUtf8("INSERT INTO t (id, g, v, w) VALUES " + rows));
        }
        db->Flush();
        WriteAll(File("flushed"), DatabaseState(*db));
        for (std::string const& statement : kStatements) {
            std::string const before = DatabaseState(*db);
            try {
                sql->SqlExecute(String::fromUtf8(statement));
            } catch (xException const&) {
                // A refused statement leaves the tables as they were.
                if (DatabaseState(*db) != before) ::_exit(3);
                std::ofstream(File("refused"), std::ios::app) << statement << "\n";
            }
            WriteAll(File("pending"), DatabaseState(*db));
            db->Flush();
            std::filesystem::rename(File("pending"), File("flushed"));
        }
        std::ofstream(File("calls")) << GetFaultCallCount();
        sql = nullptr;
        db = nullptr;
        ::_exit(0);
    }

    int RunChild(FaultPlan const& plan) {
        return RunInChild([&] { Workload(plan); });
    }

    // Ends the workload at random changing calls, as a kill or as a power
    // cut, and checks what each run left.
    void Sweep(bool powerLoss, std::uint64_t seed);
};

void DataChangeCrash::Sweep(bool powerLoss, std::uint64_t seed) {
    FaultPlan count;
    count.fakeSync = true;
    ASSERT_EQ(RunChild(count), 0);
    // The statements meant to be refused part way were, and nothing else.
    EXPECT_EQ(ReadAll(File("refused")), kStatements[2] + "\n" + kStatements.back() + "\n");
    std::uint64_t calls = 0;
    std::ifstream(File("calls")) >> calls;
    ASSERT_GT(calls, 0u);
    std::mt19937_64 random(seed);
    int restored = 0;
    // The sweep goes on past its trials until one reopen has put pages
    // back (at most four times as many): a few random calls may all fall
    // outside a commit, and which do moves with every change of the
    // workload's writes.
    for (int trial = 0; trial < kTrials || (restored == 0 && trial < 4 * kTrials); ++trial) {
        for (auto const& e : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(e);
        FaultPlan plan;
        plan.failAt = 1 + random() % calls;
        plan.fakeSync = true;
        plan.powerLoss = powerLoss;
        plan.seed = seed + static_cast<std::uint64_t>(trial);
        ASSERT_EQ(RunChild(plan), plan.exitCode) << "call " << plan.failAt;
        if (!std::filesystem::exists(File("flushed"))) continue;  // ended before the first commit
        smart_ptr<zsql::I_SqlDatabase> sql;
        ASSERT_NO_THROW(sql = Open(false)) << "call " << plan.failAt;
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        restored += db->get_IsRestored();
        std::string const state = DatabaseState(*db);
        bool const pending = std::filesystem::exists(File("pending")) && state == ReadAll(File("pending"));
        if (!pending) {
            EXPECT_EQ(state, ReadAll(File("flushed"))) << "call " << plan.failAt;
        }
        EXPECT_EQ(orx::test::DiagnoseReport(*db), "") << "call " << plan.failAt;
        db->Close();
        if (HasFailure()) return;
    }
    EXPECT_GT(restored, 0);
}

TEST_F(DataChangeCrash, EachReopenHoldsTheLastCompletedCommit) { Sweep(false, 58); }

TEST_F(DataChangeCrash, EachReopenAfterAPowerCutHoldsTheLastCompletedCommit) { Sweep(true, 59); }

}  // namespace
}  // namespace orx::test
