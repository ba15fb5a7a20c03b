// BLOBStorage: the storage of a BLOB, text or picture field. The value file
// holds one 4-byte cell per record, the number of the first segment of the
// record's value (0 for none); the values live in a segment file, the
// storage's second file. A BLOB-like field keeps no null-bit file.
#pragma once

#include "storage/fields/fld_storage.h"
#include "storage/files/segment_file.h"

namespace orx {

class BLOBStorage : public FldStorage {
public:
    using FldStorage::FldStorage;

    bool get_Exists() const override;
    void SetRecordCount(std::uint32_t count) override;
    // One 4-byte cell a record slot.
    bool CellsMatchRecordSlots(std::uint64_t* length, std::uint64_t* wanted) const override;
    void MakeNewFile() override;
    void RenameFile() override;
    void MakeNewNullFile() override {}
    void RenameNullFile() override {}

    SegmentFile* get_SegmentFile() const override {
        OpenFilesNow();
        return mFile2 ? mSegments : nullptr;
    }
    void Close() override;
    void put_ConvertedFiles(FldStorage* other) override;

private:
    // Frees the value chains of the records after the first count.
    void FreeChainsAfter(std::uint32_t count);

    SegmentFile* mSegments = nullptr;  // held by mFile2
};

// The name a field's segment file reports in its errors: "table.field".
String TableDotFieldName(I_FieldEx const* field);

}  // namespace orx
