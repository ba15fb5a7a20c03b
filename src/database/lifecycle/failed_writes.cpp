#include "database/lifecycle/failed_writes.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include "database/database_imp.h"
#include "kernel/errors/exceptions.h"
#include "storage/journal/rollback_journal_ops.h"
#include "tables/changes/change_log.h"
#include "zshared/streams/file.h"
#include "zshared/system/database_manager.h"

namespace orx {

namespace {

// The process's count of failed changes when the databases were last
// looked at: while it stands, no file failed since, and no database needs
// a look (the check costs a load on every statement).
std::atomic<std::uint64_t> gFailuresSeen{0};

// Restores every open database whose files failed a change; the path of
// the first one restored, empty when none was.
String RestoreFailedDatabases() {
    std::uint64_t const failures = File::get_ChangeFailuresInProcess();
    if (failures == gFailuresSeen.load(std::memory_order_relaxed)) return String();
    gFailuresSeen.store(failures, std::memory_order_relaxed);
    DatabaseManager& manager = DatabaseManager::get_DatabaseManager();
    // A copy: a restore takes the database out of the list and puts it back.
    std::vector<smart_ptr<I_Unknown>> databases;
    for (std::uint32_t i = 1, n = manager.get_DatabaseCount(); i <= n; ++i)
        if (smart_ptr<I_Unknown> db = manager.get_Database(i)) databases.push_back(db);
    String restored;
    for (smart_ptr<I_Unknown> const& unknown : databases) {
        auto* db = dynamic_cast<Database_imp*>(static_cast<I_Database*>(unknown->QueryInterface(I_Database::kIID)));
        if (!db || !db->get_WriteFailed()) continue;
        String const path = db->get_Location() ? db->get_Location()->get_String() : db->get_Name();
        db->RestoreAfterFailedWrite();
        if (restored.isEmpty()) restored = path;
    }
    return restored;
}

}  // namespace

bool Database_imp::get_WriteFailed() const {
    std::lock_guard lock(mMutex);
    if (mStorageType == kStorage_RAM || !mStorage->get_IsOpen() || mStorage->get_IsReadOnly()) return false;
    return mStorage->get_ChangeFailed() || (mJournal && mJournal->get_ChangeFailed());
}

void Database_imp::RestoreAfterFailedWrite() {
    std::lock_guard lock(mMutex);
    // Without a journal nothing holds the last commit: the files stay as
    // the failure left them.
    if (!mJournal || !get_WriteFailed()) return;
    if (mInTransaction) EndTransaction_();
    // The close may not write what memory made of the failure; a failed
    // open leaves the database closed, the journal kept for the next one.
    ReloadFromJournal_(true);
}

void Database_imp::AbandonFiles_() {
    if (mChangeLog) mChangeLog->Forget();
    mNotedRollback = false;
    if (mStorage->get_IsOpen()) {
        mStorage->Abandon();
        LetGoOfTablesDroppedInTransaction_();
        ForgetSchemaObjects();
        if (mSchema) {
            try {
                mSchema->Close();
            } catch (...) {
                // Its volume is closed: what it still had to write is lost, as it must be.
            }
        }
        mSchemaObjectID = 0;
        if (mLockManager) mLockManager->ForgetAll();
        ForgetObjectsOfClosedStorage_();
    }
    // Closed with its pages: the next open puts back the last commit.
    if (mJournal && mJournalOwner) Close_RB_Journal(mJournal.get(), *mJournalOwner, true);
    mJournal = nullptr;
    mJournalOwner = nullptr;
}

void failed_writes::Restore(bool refuse) {
    String const path = RestoreFailedDatabases();
    if (!refuse || path.isEmpty()) return;
    throw xOSFileError(0x59506, path,
                       String("a write or sync of its files failed: changes since the last commit are gone"));
}

}  // namespace orx
