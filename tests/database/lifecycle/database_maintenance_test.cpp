// Reindex (also on a thread of its own), compact and defragment keep every
// search answer; compact gives back the room of dropped tables; a closed
// database and repair are refused, not passed over in silence.
#include <atomic>

#include "database/database_fixture.h"
#include "kernel/logs/logs.h"
#include "support/error_of.h"
#include "zshared/containers/bit_set.h"
#include "zshared/system/kernel_mode.h"

namespace orx::test {
namespace {

// Holds one open database with a filled table T, and turns what its index searches find into one
// string, so that a test can compare the state before and after an operation with a single
// equality check.
class DatabaseMaintenance : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->put_SegmentSize(4096);
        db->Create();
        Fill("T", 400);
    }
    // The yield function is global to the process, so it is reset here even when a failed ASSERT
    // left a test early; the database is let go of before the base tears down.
    void TearDown() override {
        pYieldFunction = nullptr;
        db = nullptr;
        DatabaseTest::TearDown();
    }
    Database_imp& D() { return Imp(db); }

    void Fill(char const* name, int n) {
        smart_ptr<I_TableEx> t = db->CreateTable(String(name));
        AddField(t.get(), "k", kTypeLong, kFieldIndexed);
        AddField(t.get(), "s", kTypeVarChar, kFieldIndexed);
        AddField(t.get(), "v", kTypeLong);
        for (int i = 0; i < n; ++i) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "k", std::to_string(i % 37));
            Put(t.get(), "s", "name" + std::to_string(i % 11));
            Put(t.get(), "v", std::to_string(i));
            t->AddRecord();
        }
        // Deletes records 5, 14, 23 and so on, so the indexes and record files have gaps. Of 400
        // records 44 go and 356 stay.
        for (RecID r = 5; r <= static_cast<RecID>(n); r += 9) t->DeleteRecord(r);
        db->Flush();
    }

    // The records each searched value finds, by index, as text.
    std::string Answers() {
        // Looks the table up by name on each call, so it also works after a close and reopen.
        smart_ptr<I_TableEx> t = db->get_Table(String("T"));
        std::string out;
        for (char const* field : {"k", "s"}) {
            I_FieldEx* f = t->get_Field(String(field));
            for (int i = 0; i < 40; ++i) {
                // A clone has the field's own type, so the same put_String serves the number field
                // and the text field.
                smart_ptr<I_Value> v = f->get_Value()->Clone(false);
                v->put_String(String::fromUtf8(field[0] == 'k' ? std::to_string(i) : "name" + std::to_string(i)));
                smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(v.get()), nullptr);
                // A search without a hit may give a null set, which counts as 0. Values past the
                // filled range, such as k = 37 to 39, are asked too and must stay without hits.
                out += std::to_string(found ? found->get_Count() : 0) + ",";
                for (RecID r = 1; found && r <= 3000; ++r)
                    if (found->Contains(r)) out += std::to_string(r) + " ";
            }
        }
        return out;
    }

    smart_ptr<I_Database> db;
};

TEST_F(DatabaseMaintenance, EveryOperationKeepsTheSearchAnswers) {
    std::string before = Answers();
    // Keeps the later comparisons from passing on empty answers. k = 0 went to records 1, 38, 75
    // up to 371, eleven in all; record 149 was deleted, which leaves 10.
    ASSERT_NE(before.find("10,1 38 75"), std::string::npos) << before;
    struct Step {
        char const* name;
        std::function<void(Database_imp&)> run;
    } const steps[] = {
        {"reindex", [](Database_imp& d) { d.Reindex(); }},
        {"compact", [](Database_imp& d) { d.Compact(); }},
        {"defragment", [](Database_imp& d) { d.Defragment(); }},
    };
    // The steps share one database, so each works on what the one before it left.
    for (Step const& s : steps) {
        s.run(D());
        EXPECT_EQ(Answers(), before) << s.name;
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low)) << s.name;
        // The reopen checks what was stored, not just what the open objects hold in memory.
        db->Close();
        db->Open();
        EXPECT_EQ(Answers(), before) << s.name << " after reopen";
    }
}

std::atomic<int> gYields{0};
void CountYield() { ++gYields; }

TEST_F(DatabaseMaintenance, ThreadedReindexKeepsAnswersAndPassesItsFailureOn) {
    std::string before = Answers();
    pYieldFunction = &CountYield;
    D().Reindex();
    EXPECT_EQ(Answers(), before);
    db->Close();
    // The failure arises on the worker thread and must reach the caller with the code that the
    // unthreaded call below gives.
    EXPECT_EQ(ErrorOf([&] { D().Reindex(); }), 0x59505u);
    pYieldFunction = nullptr;
    gWarnings = LogArrayPtr(new LogArray(0, kNotOwnItems));
    EXPECT_EQ(ErrorOf([&] { D().Reindex(); }), 0x59505u);
    // A second reference keeps the log alive once the global one is cleared; its items count from
    // 1.
    LogArrayPtr warnings = gWarnings;
    gWarnings = nullptr;
    ASSERT_EQ(warnings->get_Count(), 1u);
    EXPECT_EQ(warnings->get_ItemAt(1).toUtf8(), "Can not reindex closed database : db");
}

TEST_F(DatabaseMaintenance, CompactGivesBackTheRoomOfDroppedTables) {
    // The room of a table dropped before others stays as holes until a compact.
    Fill("Big", 3000);
    // Filled after Big, so its data has to survive the compact that closes the holes.
    Fill("After", 1000);
    db->DropTable(db->get_Table(String("Big")));
    db->Flush();
    std::uint64_t withHoles = db->get_Size();
    std::string before = Answers();
    D().Compact();
    EXPECT_LT(db->get_Size(), withHoles);
    EXPECT_EQ(Answers(), before);
    db->Close();
    db->Open();
    EXPECT_EQ(Answers(), before);
    // Fill deleted records 5, 14 up to 995, which is 111 of the 1000.
    EXPECT_EQ(db->get_Table(String("After"))->get_RecordCount(), 1000u - 111u);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
}

TEST_F(DatabaseMaintenance, ADroppedTableGivesItsRoomToTheNext) {
    Fill("Big", 3000);
    std::uint64_t full = db->get_Size();
    db->DropTable(db->get_Table(String("Big")));
    Fill("Again", 3000);
    // Again has the same fields and rows as Big, so without any compact it must fit in the room
    // Big left.
    EXPECT_LE(db->get_Size(), full);
}

TEST_F(DatabaseMaintenance, RepairAndClosedDatabasesAreRefused) {
    // Repair gives this code whether the database is open or closed, unlike the calls below, which
    // report the closed state.
    EXPECT_EQ(ErrorOf([&] { D().Repair(); }), 0xA000u);
    db->Close();
    EXPECT_EQ(ErrorOf([&] { D().Repair(); }), 0xA000u);
    EXPECT_EQ(ErrorOf([&] { D().Compact(); }), 0x59505u);
    EXPECT_EQ(ErrorOf([&] { D().Defragment(); }), 0x59505u);
}

}  // namespace
}  // namespace orx::test
