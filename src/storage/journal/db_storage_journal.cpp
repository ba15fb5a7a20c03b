#include "storage/journal/db_storage_journal.h"

#include "storage/volume/caches.h"
#include "storage/volume/file_iterator_cached.h"

namespace orx {

void AttachStorageVolumes(VolumeJournalOwner& owner, DbStorage& storage) {
    owner.put_IsInMemory(storage.get_StorageType() == kStorage_RAM);
    owner.put_IsReadOnly(storage.get_IsReadOnly());
    for (std::uint16_t slot = 0; slot < kRBJVolumeCount; ++slot) {
        smart_ptr<VolumeOnFile> volume;
        if (!storage.get_IsAliased(slot))
            volume = smart_ptr<VolumeOnFile>(dynamic_cast<VolumeOnFile*>(storage.get_Volume(slot).get()));
        owner.put_Volume(slot, volume);
    }
    smart_ptr<VolumeOnFile> indexes;
    if (!storage.get_IsAliased(kSlotIndexes) && storage.get_StorageType() != kStorage_RAM)
        indexes = smart_ptr<VolumeOnFile>(dynamic_cast<VolumeOnFile*>(storage.get_Volume(kSlotIndexes).get()));
    owner.put_IndexVolume(indexes);
}

void CommitDbStorage(DbStorage& storage, RollbackJournal* journal, VolumeJournalOwner& owner) {
    // The storages write what they hold into their pages first; the caches
    // then write every page back after one sync of the journal.
    bool const open = storage.get_IsOpen();
    if (open) {
        StWriteBackAtCommit held;
        storage.FlushStoragesAtCommit();
        // The files' held changes go out after a sync of the journal: the
        // copies the write-back needs join it first, so that one sync
        // covers them all and the write-back needs none of its own.
        for (Cache* cache : {gCache, gCache2, gCache3})
            if (cache) cache->SaveBeforeWriteBack();
        // A crash in the write-back that finds the journal unreadable then
        // leaves files whose length holds every segment their records name.
        storage.SetVolumeLengths();
    }
    for (Cache* cache : {gCache, gCache2, gCache3})
        if (cache) cache->Flush(false);
    if (open) storage.FlushVolumes();
    Commit_RB_Journal(journal, owner);
}

void Put_Journaled(DbStorage& storage, VolumeJournalOwner& owner, smart_ptr<RollbackJournal>& journal,
                   bool on) {
    if (storage.get_IsOpen()) CommitDbStorage(storage, journal.get(), owner);
    if (on && !journal) {
        journal = Create_RB_Journal(owner);
    } else if (!on && journal) {
        Close_RB_Journal(journal.get(), owner);
        journal = nullptr;
    }
}

}  // namespace orx
