// The database's lock manager: every database has one from its making, and
// it takes an owner's record locks over several of its tables as a unit,
// refusing a command that meets another owner's lock and leaving none of
// its locks behind; the locks go with the open database.
#include "database/database_fixture.h"
#include "tables/locks/lock_manager.h"
#include "tables/locks/record_locker.h"
#include "zshared/containers/array_set.h"

namespace orx::test {
namespace {

smart_ptr<Set> Ids(std::initializer_list<RecID> ids) {
    smart_ptr<ArraySet> s(new ArraySet);
    for (RecID r : ids) s->Append(r);
    return smart_ptr<Set>(s.get());
}

I_DatabaseEx& Ex(smart_ptr<I_Database> const& db) {
    return *static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID));
}

TEST_F(DatabaseTest, EveryDatabaseHasALockManagerForCommandsOverItsTables) {
    smart_ptr<I_Database> db = NewDatabase();
    LockManager* manager = Ex(db).get_LockManager();
    ASSERT_NE(manager, nullptr) << "made with the database, before any create";
    db->Create();
    EXPECT_EQ(Ex(db).get_LockManager(), manager);
    smart_ptr<I_TableEx> a = db->CreateTable(String("A"));
    smart_ptr<I_TableEx> b = db->CreateTable(String("B"));
    for (I_TableEx* t : {a.get(), b.get()}) {
        AddField(t, "n", kTypeLong);
        for (int i = 0; i < 4; ++i) t->AddRecord();
    }
    smart_ptr<Locking_Command> first(new Locking_Command(1));
    first->Append(kLockExclusive, a.get(), Ids({1, 2}));
    first->Append(kLockShared, b.get(), Ids({3}));
    ASSERT_EQ(manager->Lock(first), nullptr);
    EXPECT_EQ(manager->get_CommandCount(), 1u);
    // Another owner: its shared item on B goes with the shared lock there,
    // its exclusive item on A meets the first owner's lock.
    smart_ptr<Locking_Command> second(new Locking_Command(2));
    second->Append(kLockShared, b.get(), Ids({3, 4}));
    second->Append(kLockExclusive, a.get(), Ids({2, 3}));
    LockResult refused = manager->Lock(second);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->table, a.get());
    EXPECT_EQ(refused->recID, 2u);
    EXPECT_EQ(manager->get_CommandCount(), 1u);
    EXPECT_EQ(b->get_LockType(4), 0) << "nothing of the refused command stays";
    EXPECT_EQ(a->get_LockType(3), 0);
    EXPECT_EQ(b->get_LockType(3), kLockShared);
    manager->Unlock(first.get());
    EXPECT_EQ(manager->get_CommandCount(), 0u);
    EXPECT_FALSE(a->HasLockedRecords());
    EXPECT_FALSE(b->HasLockedRecords());
    ASSERT_EQ(manager->Lock(second), nullptr);
    a = b = nullptr;
    // The close ends every command: the locks and the tables go with it.
    db->Close();
    EXPECT_EQ(manager->get_CommandCount(), 0u);
    manager->Unlock(second.get());
    db->Open();
    a = db->get_Table(String("A"));
    EXPECT_EQ(a->get_LockType(3), 0) << "locks are not kept in the files";
    EXPECT_EQ(Ex(db).get_LockManager(), manager);
    a = nullptr;
    db->Close();
}

}  // namespace
}  // namespace orx::test
