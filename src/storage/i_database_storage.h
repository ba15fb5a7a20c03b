// I_DatabaseStorage: the storage of one database, which owns the volumes
// the database lives in and its header record.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "zshared/streams/i_location.h"
#include "zshared/streams/i_storage.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/storage_type.h"

namespace orx {

class I_DatabaseEx;
class I_Volume;

// The volume slots of a database.
enum EVolumeSlot : std::uint32_t {
    kSlotDescription = 0,
    kSlotData = 1,
    kSlotBlobs = 2,
    kSlotIndexes = 3,
    kSlotTemporary = 4,
    kSlotTemporary2 = 5,  // always the temporary volume again
    kSlotCount = 6,
};

class I_DatabaseStorage : public I_Storage {
public:
    virtual I_DatabaseEx* get_Database() const = 0;
    // The slot's volume; for the index slot of a read-only database asked
    // for a temporary index, the temporary volume. Null past the slots.
    virtual smart_ptr<I_Volume> get_Volume(std::uint32_t slot, bool forTemporaryIndex = false) const = 0;
    virtual std::uint32_t get_SegmentSize() const = 0;
    virtual void put_SegmentSize(std::uint32_t size) = 0;
    virtual std::uint16_t get_Mode() const = 0;
    virtual void put_Mode(std::uint16_t mode) = 0;
    virtual bool get_BigEndian() const = 0;
    virtual void put_BigEndian(bool bigEndian) = 0;
    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(smart_ptr<I_Location> location) = 0;
    virtual EStorageType get_StorageType() const = 0;
    virtual void Compact() = 0;
    // Zeros the free segments of every volume but the temporary one.
    virtual void ClearFreeSegments() {}
    virtual void Defragment() = 0;
    virtual void SetMacTypes(std::uint32_t description, std::uint32_t data, std::uint32_t blobs,
                             std::uint32_t indexes) = 0;
    virtual void CloseNonStatic() = 0;
    // A count moved by every change of the files of the database's tables
    // (but the internal result tables of statements), links and key-value
    // stores, whoever
    // makes it: a reader that kept rows read at one count may use them
    // again while it stays (and no rollback came between). Null where the
    // storage keeps none.
    virtual std::shared_ptr<std::atomic<std::uint64_t>> get_ChangeTally() const { return nullptr; }
};

class I_File;

// Makes each change of the file (one of the database's data, not a table's
// file, which keeps a tally of its own too) move the storage's tally; no
// use where either is null or the file keeps no tally.
void CountChangesInTally(I_File* file, I_DatabaseStorage const* storage);

}  // namespace orx
