// Record locks: the word transitions, sets locked all or nothing, commands
// over several tables, and the lock file's life.
#include "support/param_name.h"
#include "tables/locks/lock_manager.h"
#include "tables/table_fixture.h"
#include "zshared/containers/array_set.h"
#include "zshared/values/field_types.h"

namespace orx::test {
namespace {

using LE = LockEncoded;

// A shared word carries a count of holders and no owner; an exclusive one carries its owner and a
// count of 0.
std::uint32_t Shared(std::uint32_t count) { return LE::Make(kLockShared, count, 0); }
std::uint32_t Exclusive(std::uint32_t owner) { return LE::Make(kLockExclusive, 0, owner); }

// One row of the table below: the word before, who asks for what, and the word after. In each
// refused row the word after equals the word before, as a refusal must change nothing.
struct WordCase {
    char const* what;
    int request;  // 1 shared, 2 exclusive, 0 unlock
    std::uint32_t word;
    std::uint16_t owner;
    bool granted;
    std::uint32_t after;
};

class LockWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(LockWords, Transition) {
    WordCase c = GetParam();
    // Any request that is neither shared nor exclusive is run as an unlock, which is how the rows
    // with 0 get there.
    RecordLocker::Transition t = c.request == kLockShared      ? RecordLocker::Lock_Shared(c.word, c.owner)
                                 : c.request == kLockExclusive ? RecordLocker::Lock_Exclusive(c.word, c.owner)
                                                               : RecordLocker::Unlock(c.word, c.owner);
    EXPECT_EQ(t.granted, c.granted) << c.what;
    EXPECT_EQ(t.word, c.after) << c.what;
}

// The rows cover the edges of the word. The count stops at 0x7FFF instead of running over. An
// exclusive lock needs an owner from 1 to 0x7FFF: 0x8005 without its top bit would be 5, and its
// row shows that it is not taken for owner 5. Unlocking a shared word lowers the count whoever
// asks, so owner 9 turns Shared(3) into Shared(2), while an exclusive word gives way only to its
// own owner.
INSTANTIATE_TEST_SUITE_P(
    Table, LockWords,
    ::testing::Values(
        WordCase{"shared on free", 1, 0, 5, true, Shared(1)},
        WordCase{"shared on shared", 1, Shared(3), 5, true, Shared(4)},
        WordCase{"shared on own exclusive", 1, Exclusive(5), 5, true, Exclusive(5)},
        WordCase{"shared on other's exclusive", 1, Exclusive(6), 5, false, Exclusive(6)},
        WordCase{"shared on a full count", 1, Shared(0x7FFF), 5, false, Shared(0x7FFF)},
        // A shared lock keeps no owner: every owner id may take one.
        WordCase{"shared by owner 0", 1, 0, 0, true, Shared(1)},
        WordCase{"shared by owner 0 on shared", 1, Shared(2), 0, true, Shared(3)},
        WordCase{"shared by owner 0 on an exclusive", 1, Exclusive(5), 0, false, Exclusive(5)},
        WordCase{"shared by owner 0x8000", 1, 0, 0x8000, true, Shared(1)},
        WordCase{"exclusive on free", 2, 0, 5, true, Exclusive(5)},
        WordCase{"exclusive re-entered", 2, Exclusive(5), 5, true, Exclusive(5)},
        WordCase{"exclusive on other's exclusive", 2, Exclusive(6), 5, false, Exclusive(6)},
        WordCase{"exclusive on shared", 2, Shared(1), 5, false, Shared(1)},
        WordCase{"exclusive by owner 0 on free", 2, 0, 0, false, 0},
        WordCase{"exclusive by owner 0 on shared", 2, Shared(2), 0, false, Shared(2)},
        WordCase{"exclusive by owner 0x8005", 2, Exclusive(5), 0x8005, false, Exclusive(5)},
        WordCase{"exclusive by owner 32767", 2, 0, 0x7FFF, true, Exclusive(0x7FFF)},
        WordCase{"unlock own exclusive", 0, Exclusive(5), 5, true, 0},
        WordCase{"unlock other's exclusive", 0, Exclusive(6), 5, false, Exclusive(6)},
        WordCase{"unlock shared of 3", 0, Shared(3), 9, true, Shared(2)},
        WordCase{"unlock shared of 1", 0, Shared(1), 0, true, 0},
        WordCase{"unlock free", 0, 0, 5, false, 0}),
    [](auto const& i) { return orx::test::ParamName(i.param.what); });

class Locks : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        t = MakeTable("T");
        t->CreateField(String("a"), kTypeLong, 0, nullptr);
        // Ten blank records get the RecIDs 1 to 10, so the tests use 11, 12 and 15 as RecIDs past
        // the table.
        for (int i = 0; i < 10; ++i) t->AddRecord();
    }
    smart_ptr<Set> Ids(std::initializer_list<RecID> ids) {
        // Sized beyond the ten records so that a set can also name RecIDs the table does not have.
        smart_ptr<BitSet> s(new BitSet(20));
        for (RecID r : ids) s->Include(r);
        return s;
    }
    // A snapshot of the lock kind of every record, to compare the whole table before and after a
    // call. It shows kinds only, not counts or owners.
    std::vector<std::uint8_t> Kinds(Table& table) {
        std::vector<std::uint8_t> k;
        for (RecID r = 1; r <= table.get_PhysicalRecordCount(); ++r) k.push_back(table.get_LockType(r));
        return k;
    }
    smart_ptr<Table> t;
};

TEST_F(Locks, TheLockFileComesWithTheFirstLock) {
    EXPECT_EQ(t->get_LockType(3), 0);
    EXPECT_FALSE(t->HasLockedRecords());
    EXPECT_EQ(t->get_Locked_Set(Ids({1}), kLockShared, 1), nullptr);
    EXPECT_EQ(t->get_Storage()->get_LockFile(false), nullptr);  // none of these made it
    EXPECT_TRUE(t->CanModifyRecord(3));
    // CanModifyRecord made the file, though it only asks a question; the calls above it must not.
    smart_ptr<Lock_File> file = t->get_Storage()->get_LockFile(false);
    ASSERT_NE(file, nullptr);
    // One 4-byte word for each of the ten records.
    EXPECT_EQ(file->get_Length(), 40u);
}

TEST_F(Locks, SharedAndExclusiveAmongOwners) {
    // A null result means the lock was granted; otherwise the result names the table and record
    // that stood in the way.
    EXPECT_EQ(t->LockRecord(3, kLockShared, 1), nullptr);
    EXPECT_EQ(t->LockRecord(3, kLockShared, 2), nullptr);
    EXPECT_NE(t->LockRecord(3, kLockExclusive, 3), nullptr);
    EXPECT_EQ(t->get_LockType(3), kLockShared);
    EXPECT_FALSE(t->CanModifyRecord(3));
    EXPECT_TRUE(t->UnlockRecord(3, 1));
    // Owner 1 has given its lock back but the count is still 1, so an exclusive lock has to wait
    // for owner 2 as well.
    EXPECT_NE(t->LockRecord(3, kLockExclusive, 3), nullptr);
    EXPECT_TRUE(t->UnlockRecord(3, 2));
    EXPECT_FALSE(t->HasLockedRecords());
    EXPECT_EQ(t->LockRecord(3, kLockExclusive, 3), nullptr);
    EXPECT_TRUE(t->CanModifyRecord(3));       // any owner, as it always was
    EXPECT_TRUE(t->CanModifyRecordAs(3, 3));  // the holder may
    EXPECT_FALSE(t->CanModifyRecordAs(3, 4));  // another owner may not
    EXPECT_TRUE(t->HasLockedRecords());
    // Owner 4 does not hold the exclusive lock, so the call fails and the lock stays for owner 3
    // to give back.
    EXPECT_FALSE(t->UnlockRecord(3, 4));
    EXPECT_TRUE(t->UnlockRecord(3, 3));
    EXPECT_EQ(t->get_LockType(3), 0);
    EXPECT_FALSE(t->HasLockedRecords());

    LockResult beyond = t->LockRecord(11, kLockShared, 1);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->recID, 11u);
    EXPECT_EQ(beyond->table, static_cast<I_TableEx*>(t.get()));
    // Neither kLockNone nor kLockUpdate is a kind that can be asked for; both are refused even on
    // a free record.
    EXPECT_NE(t->LockRecord(2, kLockNone, 1), nullptr);
    EXPECT_NE(t->LockRecord(2, kLockUpdate, 1), nullptr);
}

TEST_F(Locks, AFailedSetLeavesNoLockOfThatCall) {
    ASSERT_EQ(t->LockRecord(2, kLockExclusive, 7), nullptr);  // held before the call
    ASSERT_EQ(t->LockRecord(5, kLockExclusive, 8), nullptr);  // another owner's
    std::vector<std::uint8_t> before = Kinds(*t);
    // Owner 7 could have 1, 2, 3 and 6, but 5 belongs to owner 8. Undoing the call must free what
    // it took and still leave 2, which owner 7 held before.
    LockResult f = t->LockSet(Ids({1, 2, 3, 5, 6}), kLockExclusive, 7, true);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->recID, 5u);
    EXPECT_EQ(Kinds(*t), before);
    EXPECT_EQ(t->get_LockType(2), kLockExclusive);  // the re-entered lock survives the undo

    // Shared: counts go back exactly.
    ASSERT_EQ(t->LockRecord(1, kLockShared, 9), nullptr);
    f = t->LockSet(Ids({1, 3, 5}), kLockShared, 7, false);
    ASSERT_NE(f, nullptr);
    // The count of record 1 must be back at one after the refusal, so a single unlock frees it.
    // Had the failed call left it at two, the record would still read as shared.
    EXPECT_TRUE(t->UnlockRecord(1, 9));
    EXPECT_EQ(t->get_LockType(1), 0);
    EXPECT_EQ(t->get_LockType(3), 0);

    // A RecID past the table is never lockable.
    f = t->LockSet(Ids({3, 12}), kLockShared, 7, false);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->recID, 12u);
    EXPECT_EQ(t->get_LockType(3), 0);
}

TEST_F(Locks, SetsOfBothKindsAndTheEmptySet) {
    RecID ids[] = {7, 3, 7, 9};
    smart_ptr<ArraySet> array(new ArraySet(ids, 4));
    EXPECT_EQ(t->LockSet(array, kLockShared, 1, false), nullptr);
    EXPECT_EQ(t->get_LockType(3), kLockShared);
    // Asks which records would refuse an exclusive lock to owner 2, without locking them. Record 2
    // is free and so is left out.
    smart_ptr<Set> locked = t->get_Locked_Set(Ids({2, 3, 7, 15}), kLockExclusive, 2);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->get_Count(), 3u);  // 3 and 7 are shared, 15 is past the table
    EXPECT_FALSE(locked->Contains(2));
    EXPECT_TRUE(t->UnlockSet(array, 1, false));  // 7 twice: locked and given back once
    EXPECT_FALSE(t->HasLockedRecords());
    EXPECT_FALSE(t->UnlockSet(array, 1, false));  // nothing left to give back

    // An empty set is not a success: it gives a result with RecID 0, since no record is to blame.
    LockResult empty = t->LockSet(Ids({}), kLockShared, 1, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->recID, 0u);
    EXPECT_FALSE(t->UnlockSet(Ids({}), 1, false));

    // Null: all records.
    EXPECT_EQ(t->LockSet(nullptr, kLockExclusive, 4, false), nullptr);
    // Owner 4 already holds every record, and its own exclusive locks do not stand in its way, so
    // no set comes back.
    EXPECT_EQ(t->get_Locked_Set(nullptr, kLockExclusive, 4), nullptr);
    EXPECT_TRUE(t->UnlockSet(nullptr, 4, false));
    EXPECT_FALSE(t->HasLockedRecords());

    smart_ptr<Table> emptyTable = MakeTable("E", 2);
    // Null stands for all records, but this table has none, so the answer is the same as for an
    // empty set.
    LockResult none = emptyTable->LockSet(nullptr, kLockShared, 1, false);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->recID, 0u);
}

TEST_F(Locks, NewRecordsComeFreeAndDeletionsShortenTheFile) {
    ASSERT_EQ(t->LockRecord(10, kLockExclusive, 1), nullptr);
    t->DeleteRecord(10);
    // The word of the deleted last record is cut off, lock and all: 9 words of 4 bytes.
    EXPECT_EQ(t->get_Storage()->get_LockFile(false)->get_Length(), 36u);
    RecID r = t->AddRecord();
    // The new record gets the same RecID 10, so a word left over from the old record would show up
    // as a lock on it.
    EXPECT_EQ(r, 10u);
    EXPECT_EQ(t->get_LockType(10), 0);
    EXPECT_FALSE(t->HasLockedRecords());
}

TEST_F(Locks, ACommandOverTablesIsAllOrNothing) {
    smart_ptr<Table> u = MakeTable("U", 2);
    u->CreateField(String("a"), kTypeLong, 0, nullptr);
    for (int i = 0; i < 5; ++i) u->AddRecord();
    LockManager manager(&db->mutex);

    ASSERT_EQ(u->LockRecord(4, kLockExclusive, 9), nullptr);  // blocks the second item
    ASSERT_EQ(t->LockRecord(1, kLockExclusive, 3), nullptr);  // the owner's own, from before
    smart_ptr<Locking_Command> cmd(new Locking_Command(3));
    // The items go in with the table that can be locked first and the blocked one second, so a
    // failure in u has to reach back to the locks on t.
    cmd->Append(kLockExclusive, t.get(), Ids({1, 2, 3}));
    cmd->Append(kLockShared, u.get(), Ids({3, 4}));
    EXPECT_EQ(cmd->get_Count(), 2u);
    // Items are numbered from 1; with two of them, 0 and 3 are out of range and give null.
    EXPECT_EQ(cmd->get_Item(0), nullptr);
    EXPECT_EQ(cmd->get_Item(3), nullptr);
    LockResult f = manager.Lock(cmd);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->table, static_cast<I_TableEx*>(u.get()));
    EXPECT_EQ(f->recID, 4u);
    // A command that failed is not kept by the manager, so there is nothing to unlock afterwards.
    EXPECT_EQ(manager.get_CommandCount(), 0u);
    EXPECT_EQ(t->get_LockType(1), kLockExclusive);  // held before: kept
    EXPECT_EQ(t->get_LockType(2), 0);
    EXPECT_EQ(t->get_LockType(3), 0);
    EXPECT_EQ(u->get_LockType(3), 0);

    ASSERT_TRUE(u->UnlockRecord(4, 9));
    // The same command object can be tried again once owner 9 has let go of record 4 in u.
    ASSERT_EQ(manager.Lock(cmd), nullptr);
    EXPECT_EQ(manager.get_CommandCount(), 1u);
    EXPECT_EQ(t->get_LockType(2), kLockExclusive);
    EXPECT_EQ(u->get_LockType(4), kLockShared);
    manager.Unlock(cmd.get());
    EXPECT_EQ(manager.get_CommandCount(), 0u);
    // Only what the command took went back: the owner's older lock stays.
    EXPECT_EQ(t->get_LockType(1), kLockExclusive);
    EXPECT_EQ(t->get_LockType(2), 0);
    EXPECT_FALSE(u->HasLockedRecords());
    // If a second unlock gave locks back again, it could take away the older lock on record 1,
    // which the owner still holds.
    manager.Unlock(cmd.get());  // not held any more: nothing happens
    EXPECT_EQ(t->get_LockType(1), kLockExclusive);
}

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

TEST_F(Locks, LocksDoNotOutliveTheOpenTable) {
    ASSERT_EQ(t->LockRecord(4, kLockExclusive, 2), nullptr);
    t->get_Storage()->Close();
    t->get_Storage()->Open();
    EXPECT_EQ(t->get_LockType(4), 0);
    EXPECT_FALSE(t->HasLockedRecords());
    // Owner 2 never unlocked record 4, so owner 3 can get it only because closing the storage let
    // the lock go.
    EXPECT_EQ(t->LockRecord(4, kLockExclusive, 3), nullptr);  // on a fresh lock file
    EXPECT_EQ(t->get_LockType(4), kLockExclusive);
}

TEST_F(TableTest, ATableWithoutStorageLocksNothing) {
    smart_ptr<Table> join = MakeTable("J", -1, kTable_TemporaryResult, 5, false);
    LockResult f = join->LockSet(nullptr, kLockShared, 1, false);
    // With no storage there is nothing to lock, so even null, which stands for all records, is
    // refused with RecID 0 as an empty set is. A request for a single record is refused under that
    // record's own RecID.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->recID, 0u);
    EXPECT_EQ(join->LockRecord(1, kLockShared, 1)->recID, 1u);
    EXPECT_FALSE(join->HasLockedRecords());
}

}  // namespace
}  // namespace orx::test
