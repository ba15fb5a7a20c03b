/*
 * Keeps values in two places: a VarChar cell for each record holds a short value inline, or a
 * reference to a chain in the segment file. The base class makes the value file, then two raw
 * views are set over the files that mFile and mFile3 hold, and these views must change whenever
 * those files do. Entry points that need the files call OpenFilesNow first, and shrinking reads
 * references from the cells before it cuts them.
 */
#include "storage/fields/fld_storage_binary_ex.h"

#include <limits>

#include "fields/i_field_ex.h"
#include "storage/fields/fld_storage_blob.h"
#include "storage/fields/fld_storage_varchar.h"
#include "zshared/codecs/varint.h"

namespace orx {

// Answers 0 for inline data, so 0 can't be a segment number. A reference takes at least two bytes,
// tag and number, and at most 10; any other length is inline without decoding.
std::uint32_t GetFirstSegmentNumber(std::uint8_t const* bytes, std::uint32_t length) {
    if (!bytes || length < 2 || length > 10) return 0;
    std::uint64_t tag = 0;
    int n = GetVarInt64(bytes, length, tag);
    if (n == 0 || tag != kSegmentReferenceTag) return 0;
    std::uint64_t first = 0;
    // A reference that does not end within the cell, or does not fit a
    // segment number, is no reference: it is never followed.
    if (GetVarInt64(bytes + n, length - static_cast<std::uint32_t>(n), first) == 0) return 0;
    return first > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(first);
}

// The tag 101 fits one varint byte, so it is stored directly and the number starts at bytes + 1.
// The caller provides room for 10 bytes.
std::uint32_t PutFirstSegmentNumber(std::uint8_t* bytes, std::uint32_t first) {
    bytes[0] = kSegmentReferenceTag;
    return 1 + static_cast<std::uint32_t>(PutVarInt64(bytes + 1, first));
}

bool BinaryExStorage::get_Exists() const {
    OpenFilesNow();
    return mFile2 && mFile2->get_IsOpen() && mFile3 && mFile3->get_IsOpen() && FldStorage::get_Exists();
}

// The views own nothing, so they are cleared before the base closes the files under them.
void BinaryExStorage::Close() {
    mVarCharFile = nullptr;
    mSegmentFile = nullptr;
    FldStorage::Close();
}

void BinaryExStorage::MakeNewFile() {
    FldStorage::MakeNewFile();
    if (!mFile) return;
    if (!mVarCharFile)
        // The cells are byte strings written as they are: no page swapping.
        mVarCharFile = AttachVarCharFile(mFile, mFile2, MakeEmbeddedFile_(kEmbeded_VarCharRef, false), false);
    // Each part is made only if its view is null, so a repeated call adds just what is missing.
    if (!mSegmentFile) {
        smart_ptr<I_File> file = MakeEmbeddedFile_(kEmbeded_Blob, false);
        if (!file) return;
        mField->OnAfterMakeNewFileStorage(file);
        // The local pointer keeps the new object alive until mFile3 shares it; mSegmentFile is
        // only borrowed.
        smart_ptr<SegmentFile> segments(new SegmentFile(file, mSegmentSize, TableDotFieldName(mField)));
        mSegmentFile = segments.get();
        mFile3 = smart_ptr<I_LogicalFile>(segments.get());
    }
}

void BinaryExStorage::RenameFile() {
    OpenFilesNow();
    FldStorage::RenameFile();
    if (!mFile) return;
    if (mVarCharFile) Rename_(mFile2.get(), kEmbeded_VarCharRef);
    if (mSegmentFile) Rename_(mFile3.get(), kEmbeded_Blob);
}

void BinaryExStorage::put_ConvertedFiles(FldStorage* other) {
    OpenFilesNow();
    FldStorage::put_ConvertedFiles(other);
    // The typed views follow the files taken over.
    mVarCharFile = dynamic_cast<VarCharFile*>(mFile.get());
    mSegmentFile = dynamic_cast<SegmentFile*>(mFile3.get());
}

std::uint32_t BinaryExStorage::ReadFirstSegmentNumber(RecID id) {
    OpenFilesNow();
    if (!mVarCharFile || !mTableStorage || !mTableStorage->get_RecordExists(id)) return 0;
    // The table may hold a record whose cell the file doesn't have yet; it counts as having no
    // long value.
    if (id > mVarCharFile->get_RecordCount()) return 0;
    std::uint8_t cell[16];
    std::uint32_t n = mVarCharFile->ReadRecord(id, reinterpret_cast<char*>(cell), sizeof cell);
    return GetFirstSegmentNumber(cell, n);
}

void BinaryExStorage::SetRecordCount(std::uint32_t count) {
    OpenFilesNow();
    if (mSegmentFile && mTableStorage && count < mTableStorage->get_PhysicalRecordCount()) {
        if (count == 0) {
            mSegmentFile->DeleteAllRecords();
        } else if (smart_ptr<BitSet> records = mTableStorage->SelectAllRecords()) {
            // The search starts after count: for 10, records 11 and up lose their chains. This
            // must come before the cells are cut, since the cells alone say where the chains
            // start.
            for (RecID r = records->FindNext(count); r != 0; r = records->FindNext(r))
                if (std::uint32_t first = ReadFirstSegmentNumber(r)) mSegmentFile->DeleteRecord(first);
        }
    }
    if (mVarCharFile) mVarCharFile->SetRecordCount(count);
    if (mNullFile) mNullFile->SetItemsCount(count, true);
}

}  // namespace orx
