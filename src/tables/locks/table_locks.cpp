// Table: record locks, kept in a lock file made on first use.
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "schema/routines/i_method.h"
#include "schema/routines/i_method_sql.h"
#include "storage/files/lock_file.h"
#include "tables/table.h"

namespace orx {

bool Table::HasCurrentLockFile() {
    smart_ptr<Lock_File> const& held = mLocker.get_LockFile();
    if (!held) return false;
    // Closing the storage throws its lock file out; a later one is new.
    if (!mStorage || mStorage->get_LockFile(false) != held) {
        // `held` refers to the locker's own pointer and is null from here on. Dropping the stale
        // file makes the next MakeCreateLock fetch the storage's present one.
        mLocker.put_LockFile(nullptr);
        return false;
    }
    return true;
}

// Does nothing when the held file is still the storage's, so existing locks survive repeated
// calls. Without a storage, or if it gives no file, the locker stays without one and refuses lock
// requests.
void Table::MakeCreateLock() {
    if (!mStorage || HasCurrentLockFile()) return;
    smart_ptr<Lock_File> file = mStorage->get_LockFile(true);
    if (!file) return;
    if (!file->get_IsOpen()) file->Create();
    // One 4-byte word per physical record, all zero: 1000 records give 4000 bytes and start
    // unlocked. This runs only for a file the locker does not hold yet; on a held one it would
    // wipe the locks.
    std::uint64_t length = static_cast<std::uint64_t>(get_PhysicalRecordCount()) * 4;
    file->put_Length(length, true);
    file->FillBy(0, length, 0);
    mLocker.put_LockFile(file);
    mLocker.put_Table(this);
}

LockResult Table::LockRecord(RecID id, std::uint8_t kind, std::uint16_t owner) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    MakeCreateLock();
    Count(7);
    return mLocker.LockRecord(id, kind, owner);
}

bool Table::UnlockRecord(RecID id, std::uint16_t owner) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    MakeCreateLock();
    Count(10);
    return mLocker.UnlockRecord(id, owner);
}

LockResult Table::LockSet(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner, bool withPointed) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    MakeCreateLock();
    // Settled before the pointed records are locked, so that locking and giving back work on the
    // same set.
    if (!set) set = SelectAllRecords();
    if (!set) return MakeLockFailure(this, 0);
    // The pointed records come first; a refusal of this table's own records
    // gives them back, so that a refused request leaves nothing locked.
    if (withPointed)
        if (LockResult failure = Lock_PointedSet(set, kind, owner)) return failure;
    Count(8);
    LockResult failure = mLocker.LockSet(*set, kind, owner);
    if (failure && withPointed) Unlock_PointedSet(set, owner);
    return failure;
}

bool Table::UnlockSet(smart_ptr<Set> set, std::uint16_t owner, bool withPointed) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    MakeCreateLock();
    if (!set) set = SelectAllRecords();
    // Runs before this table's own release, but its failure does not prevent that release; the two
    // answers are joined only at the end.
    bool pointed = !withPointed || Unlock_PointedSet(set, owner);
    Count(11);
    bool own = mLocker.UnlockSet(set.get(), owner);
    return pointed && own;
}

namespace {

// The expression of a field's SQL method; null for other fields and for a
// method not parsed (yet).
smart_ptr<I_ENode> SqlMethodTree(I_FieldEx* field) {
    smart_ptr<I_Method> method = field ? field->get_Method() : nullptr;
    auto* sql = method ? static_cast<I_Method_SQL*>(method->QueryInterface(I_Method_SQL::kIID)) : nullptr;
    return sql ? sql->get_Tree() : nullptr;
}

}  // namespace

// Field positions start at 1. The 16-bit counter ends the loop only while the field count is below
// 65535.
LockResult Table::Lock_PointedSet(smart_ptr<Set> const& set, std::uint8_t kind, std::uint16_t owner) {
    // A method without a tree reaches nothing; the fields after it may, so
    // the walk goes on past it.
    for (std::uint16_t i = 1; i <= get_FieldCount(); ++i)
        if (smart_ptr<I_ENode> tree = SqlMethodTree(get_FieldEx(i)))
            if (LockResult failure = tree->Lock_PointedTable(set, kind, owner)) return failure;
    return nullptr;
}

// Unlike the locking walk, this one goes on past a failure, so that the remaining fields still
// give their records back.
bool Table::Unlock_PointedSet(smart_ptr<Set> const& set, std::uint16_t owner) {
    bool all = true;
    for (std::uint16_t i = 1; i <= get_FieldCount(); ++i)
        if (smart_ptr<I_ENode> tree = SqlMethodTree(get_FieldEx(i)))
            if (!tree->Unlock_PointedSet(set, owner)) all = false;
    return all;
}

// Locks this table's own records only. LockManager::Lock takes the pointed ones beforehand and
// gives them back if this is refused. The journal gains entries only on success.
LockResult Table::LockSet_Journal(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner, LockJournal& journal) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    MakeCreateLock();
    if (!set) set = SelectAllRecords();
    if (!set) return MakeLockFailure(this, 0);
    Count(8);
    return mLocker.LockSet(*set, kind, owner, &journal);
}

void Table::UndoLocks(LockJournal const& journal, std::uint16_t owner, bool restore) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    // If the storage has dropped the lock file, the locks went with it. Making a new one here
    // would serve nothing.
    if (!HasCurrentLockFile()) return;
    if (restore) {
        mLocker.Restore(journal);
        return;
    }
    // Released one lock at a time, because other owners may have changed the words since. If this
    // owner took a word from 0 to 5 and another shared lock made it 9, releasing leaves 5, while
    // restoring 0 would lose the other lock.
    for (auto const& entry : journal) mLocker.UnlockRecord(entry.first, owner);
}

smart_ptr<Set> Table::get_Locked_Set(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    // Without a lock file no record is locked, and null says that none is refused. Asking does not
    // make the file.
    if (!HasCurrentLockFile()) return nullptr;
    return mLocker.get_Locked_Set(set.get(), kind, owner);
}

std::uint8_t Table::get_LockType(RecID id) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    return HasCurrentLockFile() ? mLocker.get_LockType(id) : 0;
}

bool Table::CanModifyRecord(RecID id) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    MakeCreateLock();
    return mLocker.CanModifyRecord(id, get_IsReadOnlyStorage());
}

bool Table::CanModifyRecordAs(RecID id, std::uint16_t owner) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    MakeCreateLock();
    return mLocker.CanModifyRecord(id, get_IsReadOnlyStorage(), owner);
}

bool Table::HasLockedRecords() {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    return HasCurrentLockFile() && mLocker.get_LockFile()->HasLockedRecords();
}

}  // namespace orx
