// The rollback journal for a DbStorage that no database object owns yet:
// the storage's own volumes in slots 0 to 2 (a slot that shares another
// slot's file is left out) become the journal owner's volumes, and a commit
// writes every cached page back, flushes the storage and only then marks
// the journal invalid.
#pragma once

#include "storage/db_storage.h"
#include "storage/journal/rollback_journal_ops.h"
#include "storage/journal/volume_journal_owner.h"

namespace orx {

// Fills the owner from the storage (opened or created).
void AttachStorageVolumes(VolumeJournalOwner& owner, DbStorage& storage);
// Writes back the pages of the process-wide caches, flushes the storage,
// then commits the journal (nothing of the journal without one).
void CommitDbStorage(DbStorage& storage, RollbackJournal* journal, VolumeJournalOwner& owner);
// Switches journalling of a storage: an open storage is committed first;
// then a journal is made (on, when there is none) or closed and deleted
// (off, when there is one).
void Put_Journaled(DbStorage& storage, VolumeJournalOwner& owner, smart_ptr<RollbackJournal>& journal,
                   bool on);

}  // namespace orx
