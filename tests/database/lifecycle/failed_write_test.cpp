// A write or sync that fails under a host call made outside SQL (records
// added through a table object, with a cache small enough that their pages
// go to the files at once): the call that meets it is refused with a coded
// error; the next Flush restores the last commit and refuses too, and a
// Close closes at the last commit and refuses. No change made after the
// failure is ever taken as kept, and the files pass Diagnose.
#include <string>

#include "database/database_fixture.h"
#include "support/error_of.h"
#include "support/file_system_faults.h"

namespace orx::test {
namespace {

class FailedWrite : public DatabaseTest {
protected:
    // The smallest cache: the records below do not fit in it.
    void SetUp() override { ZephrineInit(1u << 20); }

    void Make() {
        db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("t"));
        AddField(t.get(), "id", kTypeLong, kFieldIndexed);
        AddField(t.get(), "txt", kTypeVarChar);
        AddRecords(t.get(), 1, 200);
        db->Flush();
    }

    static void AddRecords(I_TableEx* t, int from, int to) {
        for (int i = from; i <= to; ++i) {
            t->SetBlank(kValueAccessNew);
            Put(t, "id", std::to_string(i));
            Put(t, "txt", std::string(1000, static_cast<char>('a' + i % 26)));
            t->AddRecord();
        }
    }

    // Adds records until the n-th changing call fails; the code of the
    // refusal (0 when every record went in).
    std::uint32_t AddUntilAFailure(std::uint64_t n) {
        smart_ptr<I_TableEx> t = db->get_Table(String("t"));
        FaultPlan plan;
        plan.failAt = n;
        plan.action = EFaultAction::kFailOnce;
        InstallFaultInjection(plan);
        std::uint32_t const code = ErrorOf([&] { AddRecords(t.get(), 201, 3000); });
        RemoveFaultInjection();
        return code;
    }

    std::uint32_t Records() { return db->get_Table(String("t"))->get_RecordCount(); }

    void TearDown() override {
        RemoveFaultInjection();
        db = nullptr;
        DatabaseTest::TearDown();
    }

    smart_ptr<I_Database> db;
};

TEST_F(FailedWrite, TheNextFlushRestoresTheLastCommitAndRefuses) {
    for (std::uint64_t n : {1u, 2u, 5u, 40u}) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        Make();
        EXPECT_EQ(AddUntilAFailure(n), 0x59506u);
        EXPECT_EQ(ErrorOf([&] { db->Flush(); }), 0x59506u);
        EXPECT_EQ(Records(), 200u) << "in the session";
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
        // The database goes on from there.
        AddRecords(db->get_Table(String("t")).get(), 201, 210);
        db->Flush();
        EXPECT_EQ(Records(), 210u);
        db->Close();
        db = NewDatabase();
        db->Open();
        EXPECT_EQ(Records(), 210u);
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
        db->ThrowOut();
    }
}

TEST_F(FailedWrite, ACloseAfterItKeepsTheLastCommitAndRefuses) {
    for (std::uint64_t n : {1u, 3u, 40u}) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        Make();
        EXPECT_EQ(AddUntilAFailure(n), 0x59506u);
        EXPECT_EQ(ErrorOf([&] { db->Close(); }), 0x59506u);
        EXPECT_FALSE(db->get_IsOpen());
        db = NewDatabase();
        db->Open();
        EXPECT_EQ(Records(), 200u);
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
        db->ThrowOut();
    }
}

}  // namespace
}  // namespace orx::test
