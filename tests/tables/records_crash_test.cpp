// Crash safety at the record level: a child process runs the seeded record
// workload (a primary key, a unique field, a cascading and a restricting
// foreign key) with a flush every few changes and is ended at a random
// changing call. The parent reopens: the tables hold exactly what the last
// completed flush held, every index finds every record under its value, no
// pointer names a missing parent, and the diagnose passes.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/child_process.h"
#include "support/diagnose_report.h"
#include "support/file_system_faults.h"
#include "support/state_files.h"
#include "tables/record_workload.h"

namespace orx::test {
namespace {

constexpr int kChanges = 160;
constexpr int kFlushEvery = 20;
#ifdef ZK_SANITIZED
constexpr int kTrials = 4;
#else
constexpr int kTrials = 16;
#endif

class RecordsCrash : public DatabaseTest {
protected:
    std::string File(char const* name) const { return (folder.path() / name).string(); }


    // The state before each flush goes to "pending"; once the flush is
    // done it becomes "flushed".
    void Workload(FaultPlan const& plan, unsigned seed) {
        InstallFaultInjection(plan);
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        RecordWorkload::MakeTables(*db);
        db->Flush();
        WriteAll(File("flushed"), RecordWorkload::State(*db));
        RecordWorkload work(seed);
        for (int i = 1; i <= kChanges; ++i) {
            bool refused = false;
            RecordWorkload::Apply(*db, work.Next(), refused);
            if (i % kFlushEvery) continue;
            WriteAll(File("pending"), RecordWorkload::State(*db));
            db->Flush();
            std::filesystem::rename(File("pending"), File("flushed"));
        }
        std::ofstream(File("calls")) << GetFaultCallCount();
        db = nullptr;
        ::_exit(0);
    }

    int RunChild(FaultPlan const& plan, unsigned seed) {
        return RunInChild([&] { Workload(plan, seed); });
    }

    // Every record of every indexed field is found under its value; every
    // pointer names a parent.
    static void ExpectIndexesAndLinksAgree(I_Database& db) {
        for (auto const& [table, fields] : RecordWorkload::Tables()) {
            I_TableEx* t = db.get_Table(String(table)).get();
            smart_ptr<BitSet> all = t->SelectAllRecords();
            if (!all) continue;
            all->ForEach([&](RecID r) {
                t->put_RecID(r);
                for (char const* name : fields) {
                    I_FieldEx* f = t->get_Field(String(name));
                    if (!f->get_Indexed() || f->get_IsNull()) continue;
                    smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(f->get_Value()), nullptr);
                    EXPECT_TRUE(found && found->Contains(r)) << table << "." << name << " record " << r;
                }
                I_FieldEx* pid = t->get_Field(String("pid"));
                if (pid && !pid->get_IsNull()) {
                    RecID parent =
                        RecordWorkload::Find(*db.get_Table(String("parent")), "id", pid->get_Value()->get_LLong());
                    EXPECT_NE(parent, 0u) << table << " record " << r;
                }
            });
        }
    }
};

TEST_F(RecordsCrash, EachReopenHoldsTheLastCompletedFlush) {
    unsigned const seed = 11;
    FaultPlan count;
    count.fakeSync = true;
    ASSERT_EQ(RunChild(count, seed), 0);
    std::uint64_t calls = 0;
    std::ifstream(File("calls")) >> calls;
    ASSERT_GT(calls, 0u);
    std::mt19937_64 random(seed);
    int restored = 0;
    // Past the planned trials the ends go on, a few more at most, until one
    // has reopened through the journal: the run must reach that road too.
    for (int trial = 0; trial < kTrials || (restored == 0 && trial < 8 * kTrials); ++trial) {
        for (auto const& e : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(e);
        FaultPlan plan;
        plan.failAt = 1 + random() % calls;
        plan.fakeSync = true;
        ASSERT_EQ(RunChild(plan, seed), plan.exitCode) << "call " << plan.failAt;
        if (!std::filesystem::exists(File("flushed"))) continue;  // ended before the tables were made
        smart_ptr<I_Database> db = NewDatabase();
        ASSERT_NO_THROW(db->Open()) << "call " << plan.failAt;
        restored += db->get_IsRestored();
        std::string state = RecordWorkload::State(*db);
        // A flush that completed before its end was noted counts as done.
        bool pending = std::filesystem::exists(File("pending")) && state == ReadAll(File("pending"));
        if (!pending) {
            EXPECT_EQ(state, ReadAll(File("flushed"))) << "call " << plan.failAt;
        }
        ExpectIndexesAndLinksAgree(*db);
        EXPECT_EQ(orx::test::DiagnoseReport(*db), "") << "call " << plan.failAt;
        db->Close();
        if (HasFailure()) return;
    }
    EXPECT_GT(restored, 0);
}

}  // namespace
}  // namespace orx::test
