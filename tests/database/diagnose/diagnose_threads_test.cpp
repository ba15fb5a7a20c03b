// A diagnose on worker tasks of tables of every size up to past the pool's
// thread count, for pools of one, two, four and the machine's threads: each
// ends and answers as the diagnose on one thread does, also in the open that
// restores a database from its journal (it diagnoses on tasks).
#include <fstream>
#include <set>
#include <thread>

#include "database/database_fixture.h"
#include "kernel/logs/logs.h"
#include "support/case_time_limit.h"
#include "support/child_process.h"
#include "support/file_system_faults.h"
#include "zshared/threads/thread_count.h"

namespace orx::test {
namespace {

std::uint32_t ThreadsOf(std::uint32_t param) {
    return param ? param : std::max(1u, std::thread::hardware_concurrency());
}

class DiagnoseThreads : public DatabaseTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    // The pool is made at start-up with the count then in force.
    void SetUp() override {
        SetOptimalThreadCountOverride(ThreadsOf(GetParam()));
        DatabaseTest::SetUp();
    }
    void TearDown() override {
        DatabaseTest::TearDown();
        SetOptimalThreadCountOverride(0);
    }
    // Table T<n> with n Long fields, every other one indexed, 3 records.
    static void AddTable(I_Database& db, int fields) {
        smart_ptr<I_TableEx> t = db.CreateTable(String("T") << fields);
        for (int f = 1; f <= fields; ++f)
            AddField(t.get(), ("f" + std::to_string(f)).c_str(), kTypeLong, f % 2 ? kFieldIndexed : 0);
        for (int r = 0; r < 3; ++r) {
            t->SetBlank(kValueAccessNew);
            for (int f = 1; f <= fields; ++f) Put(t.get(), ("f" + std::to_string(f)).c_str(), std::to_string(r * f));
            t->AddRecord();
        }
    }
    static bool Diagnose(I_Database& db, bool onTasks) {
        Imp(smart_ptr<I_Database>(&db)).put_DiagnoseMTFlag(onTasks);
        return db.Diagnose(nullptr, kVerbose_None);
    }
    std::string Counts() const { return (folder.path() / "counts").string(); }
};

TEST_P(DiagnoseThreads, EndsForTablesOfOneToFortyFields) {
    CaseTimeLimit limit;
    limit.Start("diagnose of tables of 1 to 40 fields");
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    for (int fields = 1; fields <= 40; ++fields) AddTable(*db, fields);
    EXPECT_TRUE(Diagnose(*db, true));
    EXPECT_TRUE(Diagnose(*db, false));
    // A defect in the widest table is found on tasks as on one thread.
    smart_ptr<I_TableEx> widest = db->get_Table(String("T40"));
    widest->put_RecID(2);
    widest->get_FieldEx(39)->DeleteFromIndex(2, false);
    EXPECT_FALSE(Diagnose(*db, true));
    EXPECT_FALSE(Diagnose(*db, false));
    db->Close();
}

TEST_P(DiagnoseThreads, TheOpenThatRestoresFromTheJournalEnds) {
    std::uint32_t const n = ThreadsOf(GetParam());
    // Tables around the pool's size: the wait after a full batch of fields.
    std::set<int> const widths{1, static_cast<int>(n), static_cast<int>(n) + 1, 2 * static_cast<int>(n)};
    auto work = [&](FaultPlan const& plan) {
        return RunInChild([&] {
            InstallFaultInjection(plan);
            smart_ptr<I_Database> db = NewDatabase();
            db->Create();
            for (int w : widths) AddTable(*db, w);
            db->Flush();
            std::ofstream(Counts()) << GetFaultCallCount() << std::endl;
            for (int w : widths) {
                smart_ptr<I_TableEx> t = db->get_Table(String("T") << w);
                for (RecID r = 1; r <= 3; ++r) {
                    t->put_RecID(r);
                    Put(t.get(), "f1", std::to_string(100 + r));
                    t->UpdateRecord(r);
                }
            }
            db->Flush();
            std::ofstream(Counts(), std::ios::app) << GetFaultCallCount() << std::endl;
            db = nullptr;
            ::_exit(0);
        });
    };
    FaultPlan count;
    count.fakeSync = true;
    ASSERT_EQ(work(count), 0);
    std::vector<std::uint64_t> ends;
    {
        std::ifstream in(Counts());
        for (std::uint64_t c; in >> c;) ends.push_back(c);
    }
    ASSERT_EQ(ends.size(), 2u);
    // Killed half-way through the second flush: its pages are in the journal.
    for (auto const& e : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(e);
    FaultPlan kill;
    kill.fakeSync = true;
    kill.failAt = (ends[0] + ends[1]) / 2;
    ASSERT_EQ(work(kill), kill.exitCode);
    CaseTimeLimit limit;
    limit.Start("the open that restores from the journal");
    smart_ptr<I_Database> db = NewDatabase();
    ASSERT_NO_THROW(db->Open());
    EXPECT_TRUE(db->get_IsRestored());
    for (int w : widths) {
        smart_ptr<I_TableEx> t = db->get_Table(String("T") << w);
        ASSERT_TRUE(t) << w;
        ASSERT_TRUE(t->put_RecID(2));
        EXPECT_EQ(Get(t.get(), "f1"), "1") << w;  // as the first flush left it
    }
    EXPECT_TRUE(Diagnose(*db, true));
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(Pools, DiagnoseThreads, ::testing::Values(1u, 2u, 4u, 0u), [](auto const& info) {
    return info.param ? std::to_string(info.param) + "Threads" : std::string("MachineThreads");
});

}  // namespace
}  // namespace orx::test
