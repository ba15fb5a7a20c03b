// Database_imp: the database's transaction. One at a time: its start
// commits what came before, holds every flush back and opens the
// transaction's scope of the change log (tables/change_log.h), which keeps
// what each change found; its commit forgets that and flushes; its rollback
// puts back, in place, every record, index entry, link pair, BLOB, key-value
// pair and sequence value the transaction changed, at a cost that follows
// the change: the storage stays open, and so do the objects a host holds.
// The rollback journal still holds every page as the start left it, so a
// crash at any point, the rollback's own included, recovers to the start.
//
// A schema change that told its undo (database/schema_undo.h) is undone in
// place as well: its step lets go of what it made, after the schema's
// records are back and with the schema's writes held. A transaction with a
// schema change that told none (its fingerprint moved past the last one
// that did) is rolled back as before: the storage is closed without a
// commit and opened again, so that the recovering open puts back every
// page from the journal and every object read from the schema is read
// anew; the objects a host held say so when used.
//
// States: none --StartTransaction--> open (flushes held back; read only
// when asked) --Commit--> none (flushed) | --Cancel--> none (undone in
// place, or reloaded) | --Close--> none (closed without a commit: the next
// open rolls back).
#include <algorithm>

#include "database/database_imp.h"
#include "database/lifecycle/failed_writes.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "links/i_link.h"
#include "storage/tables/i_table_storage.h"
#include "storage/volume/page_cache.h"
#include "tables/changes/change_log.h"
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
    // The transaction's scope is the outermost: a statement that changes
    // data (a trigger's body) cannot start one.
    if (mChangeLog && mChangeLog->get_Depth() != 0)
        throw xFeatureError(0xA000, String("BEGIN TRANSACTION inside a statement that changes data"));
    // The state a rollback returns to is the last commit: this one. After
    // a rollback in place that nothing changed since, the last commit is
    // that state already (its pages in the cache hold it again, the journal
    // still holds them as committed): the flush and its syncs are saved.
    RunRestoringAfterFailedWrites([this] {
        if (!UnchangedSinceRollback_()) Flush();
    });
    mNotedRollback = false;
    mInTransaction = true;
    mJournalHeldAtStart = mJournal && mJournal->get_HoldsChanges();
    mTransactionReadOnly = mNextTransactionReadOnly;
    mNextTransactionReadOnly = false;
    if (mJournal) mJournal->put_RefuseChanges(mTransactionReadOnly);
    mSchemaChangesAtStart = mSchema ? mSchema->get_ObjectsChangesCounter() : 0;
    if (mChangeLog) mChangeLog->OpenTransaction();
    mSchemaUndoneTo = SchemaFingerprint_();
    mTablesMadeInTransaction.clear();
    // No transaction object: the database is the transaction's owner.
    return nullptr;
}

void Database_imp::EndTransaction_() {
    mInTransaction = false;
    mTablesMadeInTransaction.clear();
    mTransactionReadOnly = false;
    mRefusedInTransaction = false;
    if (mJournal) mJournal->put_RefuseChanges(false);
}

bool Database_imp::UnchangedSinceRollback_() const {
    if (!mNotedRollback || PageChangesSoFar() != mPageChangesAtRollback) return false;
    if (mSchema && mSchema->get_ObjectsChangesCounter() != mSchemaChangesAtStart) return false;
    for (auto const& s : mSequences.Items())
        if (s && s->get_ValueUnstored()) return false;
    return true;
}

bool Database_imp::TransactionChangedSomething_() const {
    // A journal that held pages at the start (a rollback in place left them
    // changed) tells nothing; the change log tells what it keeps.
    if (mJournal && mJournal->get_HoldsChanges() && !mJournalHeldAtStart) return true;
    if (mChangeLog && mChangeLog->get_HoldsChanges()) return true;
    return mSchema && mSchema->get_ObjectsChangesCounter() != mSchemaChangesAtStart;
}

bool Database_imp::TransactionChangedSchema_() const {
    if (mSchema && mSchema->get_ObjectsChangesCounter() != mSchemaChangesAtStart) return true;
    return mChangeLog && mChangeLog->TouchedSystemTables();
}

std::uint64_t Database_imp::SchemaFingerprint_() const {
    return (mSchema ? mSchema->get_ObjectsChangesCounter() : 0) +
           (mChangeLog ? mChangeLog->get_SystemTableNotes() : 0);
}

bool Database_imp::SchemaUndoable_() const {
    return mInTransaction && mChangeLog && mChangeLog->get_InTransaction() &&
           !mChangeLog->get_TransactionOverflowed() && SchemaFingerprint_() == mSchemaUndoneTo;
}

bool Database_imp::get_SchemaUndoable() const {
    std::lock_guard lock(mMutex);
    return SchemaUndoable_();
}

void Database_imp::NoteSchemaUndo(bool undoableBefore, std::function<void()> undo, I_TableEx* madeTable) {
    std::lock_guard lock(mMutex);
    // Nothing between the change's start and now went untold: the step
    // takes back all of it.
    if (!undoableBefore || !mInTransaction || !mChangeLog || !mChangeLog->get_IsLogging() ||
        !mChangeLog->get_InTransaction())
        return;
    if (!undo) {
        // A change of a table the transaction made: the undo of its making
        // takes the change back with it.
        if (!madeTable || std::find(mTablesMadeInTransaction.begin(), mTablesMadeInTransaction.end(), madeTable) ==
                              mTablesMadeInTransaction.end())
            return;
    } else {
        mChangeLog->NoteUndoStep(std::move(undo));
        if (madeTable) mTablesMadeInTransaction.push_back(madeTable);
    }
    mSchemaUndoneTo = SchemaFingerprint_();
}

bool Database_imp::DropOfTableMadeInTransaction_(I_TableEx const& table) const {
    return SchemaUndoable_() && std::find(mTablesMadeInTransaction.begin(), mTablesMadeInTransaction.end(), &table) !=
                                    mTablesMadeInTransaction.end();
}

void Database_imp::DroppedTableMadeInTransaction_(I_TableEx const& table) {
    // What the transaction kept of its records has nowhere to go back to;
    // its schema records were added inside, so the record undo takes them
    // away again; the undo of its making finds it gone.
    mChangeLog->ForgetTable(table);
    std::erase(mTablesMadeInTransaction, &table);
    mSchemaUndoneTo = SchemaFingerprint_();
}

void Database_imp::MarkTablesMadeInTransaction_() {
    if (!mChangeLog) return;
    // A table made inside has its item added to the schema's item table.
    for (auto const& sys : mSysTables) {
        if (sys->get_Name() != String("sysItem")) continue;
        std::vector<RecID> const added = mChangeLog->AddedInTransaction(*sys);
        if (added.empty()) return;
        for (auto const& t : mTables) {
            auto* storable = static_cast<I_SchemaStorable*>(t->QueryInterface(I_SchemaStorable::kIID));
            if (storable && std::binary_search(added.begin(), added.end(), RecID(storable->get_SchemaObjectID())))
                t->OnDropTable();
        }
        return;
    }
}

void Database_imp::UndoTransaction_() {
    // In place only what the change log holds whole: a change of the
    // schema, one past the log's room, or a rollback called from inside a
    // statement reads the files again.
    bool const schemaChanged = TransactionChangedSchema_();
    bool const inPlace = mChangeLog && mChangeLog->get_InTransaction() && mChangeLog->get_Depth() == 1 &&
                         !mChangeLog->get_TransactionOverflowed() && SchemaFingerprint_() == mSchemaUndoneTo;
    if (!inPlace) {
        // Its handles say the table is not found, not only that it was
        // read anew.
        MarkTablesMadeInTransaction_();
        ReloadFromJournal_();
        return;
    }
    try {
        // The records of an old table the transaction dropped come back
        // before the step that lists it again.
        for (smart_ptr<I_TableEx> const& t : mTablesDroppedInTransaction) t->OnDropUndone();
        mChangeLog->Undo(1);
    } catch (...) {
        // What could not be put back in place, the journal puts back.
        ReloadFromJournal_();
        return;
    }
    if (schemaChanged) {
        // Statements prepared inside against what went are prepared anew.
        // The count moved for them alone: the schema is the one of the last
        // commit again (what the undo changed of its pages the journal holds
        // as committed), so the next BEGIN need not flush for it.
        if (mSchema) {
            mSchema->IncreaseObjectsChangesCounter();
            mSchemaChangesAtStart = mSchema->get_ObjectsChangesCounter();
        }
        AfterSchemaUndo();
    }
    mNotedRollback = true;
    mPageChangesAtRollback = PageChangesSoFar();
}

void Database_imp::RefuseInsideAStatement_(char const* what) const {
    // A statement that changes data (a trigger's body) runs in a scope of
    // the change log within the transaction's: ending the transaction there
    // would keep or undo half of the statement.
    std::uint32_t const outermost = mInTransaction ? 1 : 0;
    if (mChangeLog && mChangeLog->get_Depth() > outermost)
        throw xFeatureError(0xA000, String(what) << " inside a statement that changes data");
}

void Database_imp::Commit() {
    std::lock_guard lock(mMutex);
    RefuseInsideAStatement_("COMMIT");
    if (!mInTransaction) {
        // Outside a transaction every change is the database's own: a
        // commit makes them durable.
        RunRestoringAfterFailedWrites([this] { Flush(); });
        return;
    }
    if (mTransactionReadOnly) {
        // A read-only transaction changed nothing, but a change it refused
        // half-way may have left part of itself in memory (also on a page
        // an earlier rollback left changed, which the journal does not
        // see): that goes.
        bool const refused = (mJournal && mJournal->get_ChangesRefused()) || TransactionChangedSomething_();
        EndTransaction_();
        if (refused)
            UndoTransaction_();
        else if (mChangeLog)
            mChangeLog->Keep(1);
        return;
    }
    EndTransaction_();
    if (mChangeLog) mChangeLog->Keep(1);
    RunRestoringAfterFailedWrites([this] {
        ThrowOutTablesDroppedInTransaction_();
        Flush();
    });
}

void Database_imp::Cancel() {
    std::lock_guard lock(mMutex);
    if (!mInTransaction) throw xFeatureError(0xA000, String("ROLLBACK without a transaction"));
    RefuseInsideAStatement_("ROLLBACK");
    EndTransaction_();
    UndoTransaction_();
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
    if (mRefusedInTransaction || (mJournal && mJournal->get_ChangesRefused()) || TransactionChangedSomething_())
        throw xFeatureError(0xA000, String("SET TRANSACTION after a change inside the transaction"));
    mTransactionReadOnly = readOnly;
    if (mJournal) mJournal->put_RefuseChanges(readOnly);
}

bool Database_imp::get_ChangesRefused() const {
    std::lock_guard lock(mMutex);
    return mInTransaction && mTransactionReadOnly;
}

void Database_imp::CheckChangeAllowed() const {
    std::lock_guard lock(mMutex);
    if (!mInTransaction || !mTransactionReadOnly) return;
    mRefusedInTransaction = true;
    throw xDBError(kErrDatabaseReadOnly, String("read-only transaction"));
}

void Database_imp::RefuseInTransaction(char const* what) const {
    std::lock_guard lock(mMutex);
    if (mInTransaction) throw xFeatureError(0xA000, String(what) << " inside a transaction");
}

GoneMark Database_imp::get_WhyObjectsGo() const {
    if (mTablesGoFor) return *mTablesGoFor;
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
    // The indexes the reopen builds again are the rollback's own work: the
    // statement's warnings do not list them.
    StQueryWarningsHeldOff quiet;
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
