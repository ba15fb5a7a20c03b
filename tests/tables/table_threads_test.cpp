// Tables used from several threads through their database's serialisation:
// lock commands of many owners over shared tables, records added meanwhile,
// and each client's last added RecID.
#include <atomic>
#include <random>
#include <thread>

#include "kernel/process/client_context.h"
#include "tables/locks/lock_manager.h"
#include "tables/table_fixture.h"
#include "zshared/values/field_types.h"

namespace orx::test {
namespace {

#ifdef ZK_SANITIZED
// A sanitized build runs a tenth of the rounds. Record adding falls with them, from 30 records a
// thread to 3, as one is added every 50 rounds.
constexpr int kRounds = 150;
#else
constexpr int kRounds = 1500;
#endif
constexpr int kThreads = 6;
// Lock sets take their RecIDs from 1 to this number, the records SetUp adds to each table. Those
// the threads add later lie outside every set.
constexpr RecID kRecords = 60;

class TableThreads : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            std::string name = "T" + std::to_string(i);
            tables.push_back(MakeTable(name.c_str(), i + 1));
            tables.back()->CreateField(String("a"), kTypeLong, 0, nullptr);
            for (RecID r = 0; r < kRecords; ++r) tables.back()->AddRecord();
        }
    }
    std::vector<smart_ptr<Table>> tables;
};

TEST_F(TableThreads, LockCommandsKeepTheirInvariantsThroughTheSerialisation) {
    // The manager is given the database's own mutex, the one the checks below also take, so no
    // command is granted or released while a check reads the lock state.
    LockManager manager(&db->mutex);
    std::atomic<int> violations{0}, granted{0}, refused{0};
    auto work = [&](int self) {
        // The last added RecID is kept for each client, so every thread needs a key of its own
        // before its first AddRecord.
        GetClientContext()->mClientKey = static_cast<std::uintptr_t>(100 + self);
        std::uint16_t owner = static_cast<std::uint16_t>(self + 1);
        // Seeded from the thread's number, so a thread draws the same numbers on every run; only
        // the interleaving differs.
        std::mt19937 rng(static_cast<unsigned>(self) * 7919u);
        RecID lastAdded = 0;
        for (int round = 0; round < kRounds; ++round) {
            smart_ptr<Locking_Command> cmd(new Locking_Command(owner));
            int items = 1 + static_cast<int>(rng() % 3);
            for (int i = 0; i < items; ++i) {
                Table* t = tables[rng() % tables.size()].get();
                smart_ptr<BitSet> set(new BitSet(kRecords));
                RecID from = 1 + rng() % kRecords;
                // The bound is drawn anew on each pass, but it is at least from + 1, so the set is
                // never empty, and at most from + 6, so it holds six records at most. From 60 it
                // holds record 60 alone.
                for (RecID r = from; r < from + 1 + rng() % 6 && r <= kRecords; ++r) set->Include(r);
                cmd->Append(rng() % 4 == 0 ? kLockExclusive : kLockShared, t, set);
            }
            // A true result means the command was refused; it then holds nothing and must not be
            // unlocked.
            if (manager.Lock(cmd)) {
                ++refused;
            } else {
                ++granted;
                // What the command holds is the owner's while it holds it.
                std::lock_guard serial(db->mutex);
                for (std::uint32_t i = 1; i <= cmd->get_Count(); ++i) {
                    Locking_Command::LockingItem const* item = cmd->get_Item(i);
                    if (item->kind == kLockExclusive) {
                        // A set that comes back names records locked against this owner, which an
                        // exclusive lock rules out.
                        if (item->table->get_Locked_Set(item->set, kLockExclusive, owner)) ++violations;
                    } else {
                        smart_ptr<SetIterator> it = item->set->MakeNewIterator();
                        for (RecID r = it->First(); r; r = it->Next())
                            if (item->table->get_LockType(r) == kLockNone) ++violations;
                    }
                }
                // Still under the mutex, as serial lives to the end of this branch.
                manager.Unlock(cmd.get());
            }
            if (round % 50 == 0) {
                lastAdded = tables[0]->AddRecord();
                if (tables[0]->get_LastInserted_RecID() != lastAdded) ++violations;
            }
        }
        // Other threads may have added records since this one's last, and they must not show here.
        if (tables[0]->get_LastInserted_RecID() != lastAdded) ++violations;
        FreeCurrentClientContext();
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i);
    for (auto& th : threads) th.join();

    EXPECT_EQ(violations.load(), 0);
    EXPECT_GT(granted.load(), 0);
    // Granted commands were all unlocked, so a count left over would come from a refused one that
    // stayed registered.
    EXPECT_EQ(manager.get_CommandCount(), 0u);
    for (auto& t : tables) {
        EXPECT_FALSE(t->HasLockedRecords()) << t->get_Name().toUtf8();
        for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r) ASSERT_EQ(t->get_LockType(r), 0) << r;
    }
}

TEST_F(TableThreads, EachClientReadsItsOwnLastInsertedRecID) {
    Table* t = tables[1].get();
    std::atomic<int> wrong{0};
    auto work = [&](int self) {
        GetClientContext()->mClientKey = static_cast<std::uintptr_t>(500 + self);
        for (int i = 0; i < 200; ++i) {
            RecID mine = t->AddRecord();
            // Gives the other thread a chance to add its record between this thread's add and its
            // read.
            std::this_thread::yield();
            if (t->get_LastInserted_RecID() != mine) ++wrong;
        }
        // The key is read from the context, so this comes before the context is freed.
        t->OnClientDestroy(GetClientContext()->mClientKey);
        FreeCurrentClientContext();
    };
    std::thread a(work, 1), b(work, 2);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace orx::test
