// VolumeJournalOwner: the storage-level owner of a rollback journal until a
// database object holds it: the volumes in slots 0 (description), 1 (data)
// and 2 (BLOBs) of one database file, the journal folder and the database's
// modes. It finds where a cached page of an embedded file lies in its volume
// and attaches the journal to the volumes.
#pragma once

#include "storage/journal/i_rb_journal_database.h"
#include "storage/volume/volume.h"

namespace orx {

class VolumeJournalOwner : public I_RBJournalDatabase {
public:
    // `location` is the database file's (the description volume's) location.
    explicit VolumeJournalOwner(smart_ptr<I_Location> location) : mLocation(std::move(location)) {}

    void put_Volume(std::uint16_t slot, smart_ptr<VolumeOnFile> volume);
    VolumeOnFile* get_Volume(std::uint16_t slot) const;
    // The index volume when it has a file of its own (null otherwise).
    void put_IndexVolume(smart_ptr<VolumeOnFile> volume) { mIndexVolume = std::move(volume); }
    void put_IsReadOnly(bool readOnly) { mReadOnly = readOnly; }
    void put_IsInMemory(bool inMemory) { mInMemory = inMemory; }
    // Whether the description volume keeps the flush mark (a database's
    // files do; a bare storage does not).
    void put_KeepsFlushMark(bool keeps) { mKeepsFlushMark = keeps; }
    // After a restore: every open volume reloads what it keeps of its file.
    void DoAfterRollback();

    smart_ptr<I_Location> get_Location() const override { return mLocation; }
    smart_ptr<I_Location> get_RBJournalFolder() const override { return mJournalFolder; }
    void put_RBJournalFolder(smart_ptr<I_Location> folder) override { mJournalFolder = folder; }
    bool get_IsInMemory() const override { return mInMemory; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    bool get_JournalSwapNeeded() const override;
    I_File* get_VolumeOSFile(std::uint16_t slot) const override;
    I_File* get_IndexVolumeOSFile() const override;
    I_File* get_FlushMarkFile() const override;
    bool LocatePage(I_File* file, std::uint64_t position, std::uint16_t& slot,
                    std::uint64_t& volumeOffset, bool& direct) const override;
    void Set_RB_Journal(I_RollbackJournal* journal) override;

private:
    smart_ptr<I_Location> mLocation;
    smart_ptr<I_Location> mJournalFolder;
    smart_ptr<VolumeOnFile> mVolumes[3];
    smart_ptr<VolumeOnFile> mIndexVolume;
    bool mReadOnly = false;
    bool mInMemory = false;
    bool mKeepsFlushMark = false;
};

}  // namespace orx
