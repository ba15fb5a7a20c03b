// Database_imp: the database's transaction. One at a time: its start
// commits what came before and then holds every flush back; its commit is
// the flush; its rollback closes the storage without a commit and opens it
// again, so that the recovering open puts back from the rollback journal
// every page changed since the start (data, schema, links, BLOBs; indexes
// that the journal does not keep are rebuilt), and every object read from
// the schema is read anew.
//
// States: none --StartTransaction--> open (flushes held back; read only
// when asked) --Commit--> none (flushed) | --Cancel--> none (reloaded) |
// --Close--> none (closed without a commit: the next open rolls back).
#include "database/database_imp.h"
#include "database/lifecycle/failed_writes.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "links/i_link.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"
#include "zshared/system/database_manager.h"

namespace orx {

namespace {

// Result tables of queries live with their cursors, which a rollback tells;
// every other table in memory or on the temporary volume would be lost.
bool LivesOnlyInMemory(I_TableEx& table) {
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    if (storage && storage->get_TableKind() == kTableKind_Indirect) return false;
    return table.get_IsTemporary() || (storage && storage->get_StorageType() == kStorage_RAM);
}

}  // namespace

String Database_imp::WhyNoTransaction_() const {
    if (!mStorage->get_IsOpen()) return String("the database is not open");
    if (mStorageType == kStorage_RAM) return String("a database in memory has no rollback journal");
    if (mStorage->get_IsReadOnly()) return String("the database is read-only");
    if (!mJournal) return String("the database's rollback journal is switched off");
    for (auto const& t : mTables)
        if (LivesOnlyInMemory(*t))
            return String("the table ") << t->get_Name() << " lives only in memory and a rollback would lose it";
    for (auto const& l : mLinks)
        if (l->get_IsTemporary())
            return String("the link ") << l->get_LinkName() << " lives only in memory and a rollback would lose it";
    return String();
}

smart_ptr<I_Unknown> Database_imp::StartTransaction() {
    std::lock_guard lock(mMutex);
    if (mInTransaction) throw xFeatureError(0xA000, String("BEGIN TRANSACTION inside a transaction"));
    if (String why = WhyNoTransaction_(); !why.isEmpty())
        throw xFeatureError(0xA000, String("BEGIN TRANSACTION refused: ") << why);
    // The state a rollback returns to is the last commit: this one.
    RunRestoringAfterFailedWrites([this] { Flush(); });
    mInTransaction = true;
    mTransactionReadOnly = mNextTransactionReadOnly;
    mNextTransactionReadOnly = false;
    if (mJournal) mJournal->put_RefuseChanges(mTransactionReadOnly);
    // No transaction object: the database is the transaction's owner.
    return nullptr;
}

void Database_imp::EndTransaction_() {
    mInTransaction = false;
    mTransactionReadOnly = false;
    if (mJournal) mJournal->put_RefuseChanges(false);
}

void Database_imp::Commit() {
    std::lock_guard lock(mMutex);
    if (!mInTransaction) {
        // Outside a transaction every change is the database's own: a
        // commit makes them durable.
        RunRestoringAfterFailedWrites([this] { Flush(); });
        return;
    }
    bool refused = mJournal && mJournal->get_ChangesRefused();
    if (refused) {
        // A read-only transaction that refused a change may hold part of it
        // in memory: nothing reached the files, so the files are read again.
        EndTransaction_();
        ReloadFromJournal_();
        return;
    }
    EndTransaction_();
    RunRestoringAfterFailedWrites([this] { Flush(); });
}

void Database_imp::Cancel() {
    std::lock_guard lock(mMutex);
    if (!mInTransaction) throw xFeatureError(0xA000, String("ROLLBACK without a transaction"));
    EndTransaction_();
    ReloadFromJournal_();
}

bool Database_imp::get_InTransaction() const {
    std::lock_guard lock(mMutex);
    return mInTransaction;
}

std::uint32_t Database_imp::get_TransactionCount() const {
    std::lock_guard lock(mMutex);
    return mInTransaction ? 1 : 0;
}

bool Database_imp::get_TransactionReadOnly() const {
    std::lock_guard lock(mMutex);
    return mInTransaction ? mTransactionReadOnly : mNextTransactionReadOnly;
}

void Database_imp::put_TransactionReadOnly(bool readOnly) {
    std::lock_guard lock(mMutex);
    if (!mInTransaction) {
        // Outside a transaction the mode is the next one's.
        mNextTransactionReadOnly = readOnly;
        return;
    }
    if (readOnly == mTransactionReadOnly) return;
    // A mode set after a change would cover only part of the transaction;
    // after a refused one, part of it may be held in memory.
    if (mJournal && (mJournal->get_HoldsChanges() || mJournal->get_ChangesRefused()))
        throw xFeatureError(0xA000, String("SET TRANSACTION after a change inside the transaction"));
    mTransactionReadOnly = readOnly;
    if (mJournal) mJournal->put_RefuseChanges(readOnly);
}

bool Database_imp::get_ChangesRefused() const {
    std::lock_guard lock(mMutex);
    return mInTransaction && mTransactionReadOnly;
}

void Database_imp::RefuseInTransaction(char const* what) const {
    std::lock_guard lock(mMutex);
    if (mInTransaction) throw xFeatureError(0xA000, String(what) << " inside a transaction");
}

GoneMark Database_imp::get_WhyObjectsGo() const {
    if (!mReloading) return I_DatabaseEx::get_WhyObjectsGo();
    GoneMark rolledBack;
    rolledBack.Set(xFeatureError(0xA000, String("an object of the database '")
                                             << get_Name()
                                             << "' held across a ROLLBACK that read the database anew: ask the "
                                                "database for it again"));
    return rolledBack;
}

void Database_imp::ReloadFromJournal_(bool abandonFiles) {
    struct StReloading {
        bool& on;
        explicit StReloading(bool& flag) : on(flag) { on = true; }
        ~StReloading() { on = false; }
    } reloading(mReloading);
    // Whoever kept objects of this database learns that they go.
    ++mReloadCount;
    BeforeReload();
    bool const restoredBefore = mIsRestored;
    // The open registers the database again.
    DatabaseManager::get_DatabaseManager().Unregister(static_cast<I_Database*>(this));
    // The close commits nothing and keeps the journal: what the volumes
    // still write goes through it, so the open finds every page's old bytes.
    mKeepRecoveryState = true;
    try {
        if (abandonFiles)
            AbandonFiles_();
        else
            CloseFiles_();
    } catch (...) {
        mKeepRecoveryState = false;
        throw;
    }
    mKeepRecoveryState = false;
    mCancelling = true;
    try {
        Open_imp();
    } catch (...) {
        mCancelling = false;
        // The journal stays on disk: the next open rolls back the same way.
        throw;
    }
    mCancelling = false;
    // A rollback asked for is no recovery from a crash.
    mIsRestored = restoredBefore;
}

}  // namespace orx
