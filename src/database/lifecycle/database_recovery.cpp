// The recovering open: what Open_imp does when the last session ended
// without its close, between opening the volumes and being open.
//
// Invariants:
//  R1. What says a recovery is needed stays on disk until the recovery's own
//      writes are durable. The journal's pages stay until the restored
//      volumes are synced (a second open replays them, to the same bytes);
//      the index mark stays set in the fresh journal until the rebuilt
//      indexes are committed. So a kill or a power cut anywhere in here
//      leads the next open to the same recovery.
//  R2. The index mark is durable before anything of the index volume is
//      thrown out or rebuilt (the fresh journal carries it from the start).
//  R3. A volume a crash left unreadable is held, not failed, until the
//      restore and the index volume's remaking had their chance; only what
//      neither mended fails the open.
//  R4. A damaged journal restores nothing: the open warns (whatever the
//      warnings mode), rebuilds the indexes, and the diagnose of this
//      session fails with "Rollback journal is damaged (restore is
//      unavailable)." so the host knows the files may hold part of a flush.
//
// States: volumes open (failures held) → journal read: restored, damaged,
// index mark found, or nothing → fresh journal, with the index mark when the
// indexes must be rebuilt → index volume made anew (own file) → held
// failures raised → schema read (fields build their missing indexes) →
// indexes of a shared volume rebuilt → diagnose after a restore → commit,
// which clears the mark → open.
#include "database/database_imp.h"
#include "fields/i_field_ex.h"
#include "kernel/logs/logs.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/journal/rollback_journal_ops.h"

namespace orx {

Database_imp::RecoveryAtOpen Database_imp::RecoverVolumesAtOpen() {
    RBJ_Recovery found;
    // Until the journal is read, a failure may leave a recovery half done.
    mRecovering = true;
    // An index volume whose held changes a failed write let go of (this
    // process's caches keep them) is made anew.
    bool const remake = mStorage->get_IndexVolumeToRemakeAtOpen();
    if (mStorageType != kStorage_RAM) {
        AttachJournalOwner();
        // An index volume that was missing is empty: its indexes are built
        // as their fields open, under the mark like any other rebuild.
        mJournal = Open_RB_Journal(*mJournalOwner, found, mStorage->get_IndexVolumeMadeAtOpen() || remake);
    }
    mIsRestored = found.restored;
    mJournalDamaged = found.damaged;
    RecoveryAtOpen recovery;
    recovery.rebuildIndexes = found.NeedsIndexRebuild() || remake;
    mRecovering = recovery.rebuildIndexes;
    // R2, R3: the mark is on disk; the index volume holds nothing the data
    // does not, so it is made anew, whatever state a crash left it in.
    if (recovery.rebuildIndexes) recovery.indexesRemade = mStorage->RecreateIndexVolume();
    bool const heldChangesLost = mStorage->TakeHeldChangesLost();
    if (found.restored) {
        mStorage->DoAfterRollback();
    } else {
        mStorage->ThrowHeldOpenFailures();
        // The files are as the last commit left them, but what was kept of
        // them in memory saw the changes a failed write let go of.
        if (heldChangesLost) mStorage->DoAfterRollback();
    }
    return recovery;
}

void Database_imp::FinishRecoveryAtOpen(RecoveryAtOpen const& recovery) {
    if (!recovery.rebuildIndexes) return;
    // Indexes that share a journalled volume are rebuilt here; those of a
    // volume made anew were built as their fields and tables opened. An
    // index whose key is not supplied yet is built when the key comes.
    if (!recovery.indexesRemade) Reindex_plain_imp(false);
    // After a damaged journal the files may hold part of a flush: every
    // index is built now, so that one they cannot give (a unique index over
    // a key held twice) is told at the open, not at a reader's first search.
    if (mJournalDamaged) BuildEveryIndexNow_();
    if (mIsRestored) {
        // The check also opens every field whose files wait to open: one
        // left waiting over its rebuilt index would find the index out of
        // step at its first change, throw it out and count that change
        // twice. So a rollback asked for runs it too, and only tells
        // nothing.
        // A rollback's check keeps to the calling thread.
        bool const multiThreaded = mDiagnoseMT;
        if (mCancelling) mDiagnoseMT = false;
        bool sound = false;
        try {
            sound = DiagnoseWithExplain_imp(nullptr, kVerbose_Low, nullptr);
        } catch (...) {
            mDiagnoseMT = multiThreaded;
            throw;
        }
        mDiagnoseMT = multiThreaded;
        if (!mCancelling)
            LogWarning(sound ? "Rollback from journal is SUCCESSFUL."
                             : "Rollback from journal is SUCCESSFUL but db diagnose failed.",
                       mJournal ? mJournal->get_Name() : String());
    }
    // R1: the commit clears the index mark once the rebuilt indexes are
    // durable.
    Flush();
}

void Database_imp::BuildEveryIndexNow_() {
    for (auto const& table : mTables) {
        for (std::uint16_t i = 1, n = table ? table->get_FieldCount() : 0; i <= n; ++i) {
            I_FieldEx* field = table->get_FieldEx(i);
            smart_ptr<I_FldStorage> storage = field && field->get_Indexed() ? field->get_Storage() : nullptr;
            if (!storage) continue;
            try {
                storage->get_IndexFile(true);
            } catch (xException const&) {
                // An index whose key is not supplied yet, or files that do not
                // read: its first use meets the same, and the diagnose tells it.
            }
        }
    }
}

}  // namespace orx
