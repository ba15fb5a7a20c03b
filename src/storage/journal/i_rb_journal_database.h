// I_RBJournalDatabase: what the rollback journal needs of the database that
// owns it: where the database file lies, its journal folder, its byte
// order, the OS files of the journalled volumes (slots 0 description,
// 1 data, 2 BLOBs) and where a page of an embedded file lies in its volume.
// The database (or, until there is one, a storage-level owner) implements it.
#pragma once

#include <cstdint>

#include "zshared/streams/i_file.h"
#include "zshared/streams/i_location.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_RollbackJournal;

class I_RBJournalDatabase {
public:
    virtual ~I_RBJournalDatabase() = default;

    // The database file's location.
    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual smart_ptr<I_Location> get_RBJournalFolder() const = 0;
    virtual void put_RBJournalFolder(smart_ptr<I_Location> folder) = 0;
    virtual bool get_IsInMemory() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    // Whether the description volume's byte order is not the machine's.
    virtual bool get_JournalSwapNeeded() const = 0;
    // The OS file of the volume in the slot, or null when there is none.
    virtual I_File* get_VolumeOSFile(std::uint16_t slot) const = 0;
    // The OS file of an index volume with a file of its own (which the
    // journal does not keep, but whose changes set its index mark), or null.
    virtual I_File* get_IndexVolumeOSFile() const { return nullptr; }
    // The OS file of the description volume when it keeps the flush mark
    // (storage/journal/flush_mark.h), or null: then no mark is kept.
    virtual I_File* get_FlushMarkFile() const { return nullptr; }
    // The slot and the byte offset in the volume file of the page at
    // `position` of `file`: an embedded file (a cached page), or the OS file
    // of a volume itself (direct = true: a direct write follows at once);
    // false when the file is in no journalled volume.
    virtual bool LocatePage(I_File* file, std::uint64_t position, std::uint16_t& slot,
                            std::uint64_t& volumeOffset, bool& direct) const = 0;
    // Attaches the journal to the volumes in slots 0 to 2, and makes it the
    // watcher of the index volume's file (null detaches).
    virtual void Set_RB_Journal(I_RollbackJournal* journal) = 0;
};

}  // namespace orx
