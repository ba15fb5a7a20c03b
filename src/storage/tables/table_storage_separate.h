// TableStorage_Separate: the storage of a disk table. Its delete map is a
// bit file with a 16-byte header (record count, highest record slot in use,
// a reserved word) and one bit per record slot, set while the record exists.
#pragma once

#include <cstdint>

#include "storage/files/file_of_bits.h"
#include "storage/files/lock_file.h"
#include "storage/tables/table_storage.h"

namespace orx {

// The header of a delete map in memory. Locks nest; the outermost one reads
// the 16 bytes, and, when it was taken for writing, writes them back.
class TableHeader_Separate {
public:
    static constexpr std::uint32_t kSize = 16;

    void Attach(FileOfBits* map) noexcept { mMap = map; }
    void LockAndRead(EZAccessType access);
    void WriteAndUnlock();

    std::uint32_t RecordCount = 0;
    std::uint32_t PhysicalRecordCount = 0;
    std::uint64_t Reserved = 0;

private:
    FileOfBits* mMap = nullptr;  // owned by the storage
    std::uint32_t mLockCount = 0;
    std::uint32_t mRead[2] = {0, 0};  // the counts as read, to write back only a change
    std::uint64_t mReadReserved = 0;
    EZAccessType mAccess = kZAccessRead;
};

// Holds a header lock for a scope.
class StTableHeaderLocker {
public:
    StTableHeaderLocker(TableHeader_Separate& header, EZAccessType access) : mHeader(header) {
        mHeader.LockAndRead(access);
    }
    ~StTableHeaderLocker() {
        try {
            mHeader.WriteAndUnlock();
        } catch (...) {
            // A failed write-back shows on the next flush of the map.
        }
    }
    StTableHeaderLocker(StTableHeaderLocker const&) = delete;
    StTableHeaderLocker& operator=(StTableHeaderLocker const&) = delete;

private:
    TableHeader_Separate& mHeader;
};

class TableStorage_Separate : public TableStorage_Imp {
public:
    TableStorage_Separate(I_TableEx* table, ETableKind kind, EStorageType type);
    ~TableStorage_Separate() override;

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    std::uint64_t get_Size() const override;

    RecID get_RecordCount() const override;
    void put_RecordCount(RecID count) override;
    RecID get_PhysicalRecordCount() const override;
    String CountsDamage() const override;
    bool get_RecordExists(RecID id) const override;
    // The map's bytes read a stretch at a time, not a byte a record.
    std::size_t CountLeadingExisting(RecID const* ids, std::size_t count) const override;
    smart_ptr<BitSet> SelectAllRecords() const override;
    smart_ptr<Lock_File> get_LockFile(bool create) override;

    void HoldCounts(bool hold) override;
    void OnAddRecord(RecID id) override;
    RecID OnDeleteRecord(RecID id) override;
    // One header lock, the fields' cells a field at a time, the map's bits
    // a run of bytes at a time, the files cut once.
    void OnDeleteRecords(BitSet const& records) override;
    void KeepExisting(BitSet& records) const override;
    void ReviveRecord(RecID id) override;
    void DeleteLastPhysicalRecord(RecID id);

    RecID First() override;
    RecID Last() override;
    RecID Next() override;
    RecID Prev() override;
    RecID GoTo(RecID id) override;
    RecID PredictFreeRecord() override;
    RecID AllocateFreeRecord() override;
    // Without free slots the records go after the last one, counted at once.
    void AddRecords(RecID count) override;

    FileOfBits* get_DeleteMap() const { return mDeleteMap.get(); }

protected:
    void OnCreate() override;
    void OnOpen() override;
    void OnClose() override;
    void OnFlush() override;
    void OnThrowOut() override;

private:
    void MakeNewDeleteMap() const;
    void DropDeleteMap() const;
    void CheckHeader();
    // Record slots the map has bits for.
    RecID MapBits() const;
    bool Bit(RecID id) const;
    // The nearest existing record after or before the slot, 0 when none.
    RecID NextSet(RecID after) const;
    RecID PrevSet(RecID before) const;
    RecID FindFree(bool allocate);

    mutable smart_ptr<FileOfBits> mDeleteMap;
    mutable TableHeader_Separate mHeader;
    smart_ptr<Lock_File> mLockFile;
    bool mAppendFlag = false;
    // The navigation cursor: the record slot last stood on.
    RecID mCursor = 0;
    // The map bytes NextSet read last (from byte mScanIndex) and the slot
    // count they were read for; dropped whenever the map changes.
    mutable bool mScanValid = false;
    mutable RecID mScanBits = 0;
    mutable std::uint64_t mScanIndex = 0;
    mutable std::uint32_t mScanLength = 0;
    mutable unsigned char mScan[64] = {};
    // A run of deleted slots [mGapStart, mGapNext) and the record after it
    // (0: none), as the last deletion found them: records deleted downwards
    // each find the record after the run at once, not by a scan over the
    // slots deleted before them. Dropped with the scan, save by a deletion.
    mutable bool mGapValid = false;
    RecID mGapStart = 0;
    RecID mGapNext = 0;
    void ForgetScan_() const { mScanValid = mGapValid = false; }
    // The record after the deleted slot `id` (its bit clear already).
    RecID NextAfterDeleted_(RecID id);
};

}  // namespace orx
