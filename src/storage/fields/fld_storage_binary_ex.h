// BinaryExStorage: the storage of a field with external binary storage
// (array and variant fields). Short values stay inline in a VarChar file
// over the value file (second file: its reference file); a long value's
// cell is a reference to a record of the segment file, the third file.
#pragma once

#include "storage/fields/fld_storage.h"
#include "storage/files/segment_file.h"
#include "storage/varchar/varchar_file.h"

namespace orx {

// A cell that refers to a segment record: the varint 101, then the varint of
// the record's first segment.
inline constexpr std::uint32_t kSegmentReferenceTag = 101;

// The first segment a cell refers to, or 0 when the cell is inline data.
std::uint32_t GetFirstSegmentNumber(std::uint8_t const* bytes, std::uint32_t length);
// The cell bytes of a reference to first; answers their count (at most 10).
std::uint32_t PutFirstSegmentNumber(std::uint8_t* bytes, std::uint32_t first);

class BinaryExStorage : public FldStorage {
public:
    BinaryExStorage(I_FieldEx* field, I_TableStorage* tableStorage, std::uint16_t flags, std::uint32_t segmentSize)
        : FldStorage(field, tableStorage, flags), mSegmentSize(segmentSize) {}

    bool get_Exists() const override;
    void Close() override;
    void SetRecordCount(std::uint32_t count) override;
    // The cells' VarChar file's diagnosis counts its records against the table's.
    bool CellsMatchRecordSlots(std::uint64_t*, std::uint64_t*) const override { return true; }
    void MakeNewFile() override;
    void RenameFile() override;
    void put_ConvertedFiles(FldStorage* other) override;

    VarCharFile* get_VarCharFile() const {
        OpenFilesNow();
        return mVarCharFile;
    }
    SegmentFile* get_SegmentFile() const override {
        OpenFilesNow();
        return mSegmentFile;
    }
    std::uint32_t get_SegmentSize() const { return mSegmentSize; }

    // The first segment of record id's long value; 0 for an inline value or
    // a record the table does not hold.
    std::uint32_t ReadFirstSegmentNumber(RecID id);

private:
    VarCharFile* mVarCharFile = nullptr;  // held by mFile
    std::uint32_t mSegmentSize;
    SegmentFile* mSegmentFile = nullptr;  // held by mFile3
};

}  // namespace orx
