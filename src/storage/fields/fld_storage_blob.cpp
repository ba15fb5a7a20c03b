/*
 * Stores a blob field as one 4-byte cell for each record slot, holding the number of the value's
 * first segment, with the segments themselves in the second file. The cell of record r lies at (r
 * - 1) * 4, and 0 means no value. Shrinking frees the segment chains first and cuts the cells
 * afterwards; growing adds zero cells. mSegments is a raw view of the object mFile2 holds, so
 * making, closing and converting the files must keep the two in step.
 */
#include "storage/fields/fld_storage_blob.h"

#include "fields/i_fld_blob.h"
#include "fields/i_field_ex.h"
#include "storage/files/i_encryptable_file.h"
#include "storage/volume/page_cache.h"
#include "tables/i_table_ex.h"

namespace orx {

// Gives "Table.Field", ".Field" for a field without a table, and an empty string for a null field.
String TableDotFieldName(I_FieldEx const* field) {
    if (!field) return String();
    String name;
    if (I_TableEx* table = field->get_TableEx()) name = table->get_Name();
    return name << "." << field->get_Name();
}

bool BLOBStorage::get_Exists() const {
    OpenFilesNow();
    return mFile2 && mFile2->get_IsOpen() && FldStorage::get_Exists();
}

void BLOBStorage::MakeNewFile() {
    // A field with the method flag gets no files here.
    if ((mFlags & kFieldMethod) || !mTableStorage || !mField) return;
    if (!mFile) {
        smart_ptr<I_File> file = MakeEmbeddedFile_(kEmbeded_Values, false);
        if (file) mFile = CreateLogicalFile(file, 1);
    }
    // The two files are checked separately, so a call after a partly failed one makes only the
    // missing file.
    if (mFile2) return;
    auto* blob = static_cast<I_FldBlob*>(mField->QueryInterface(I_FldBlob::kIID));
    std::uint32_t segmentSize = blob ? blob->get_SegmentSize() : 0;
    smart_ptr<I_File> file = MakeEmbeddedFile_(kEmbeded_Blob, false);
    if (!file) return;
    mField->OnAfterMakeNewFileStorage(file);
    // mFile2 takes ownership on the next line; mSegments stays valid only as long as mFile2 holds
    // this object.
    mSegments = new SegmentFile(file, segmentSize, TableDotFieldName(mField));
    mFile2 = smart_ptr<I_LogicalFile>(mSegments);
}

void BLOBStorage::Close() {
    mSegments = nullptr;
    FldStorage::Close();
}

void BLOBStorage::put_ConvertedFiles(FldStorage* other) {
    OpenFilesNow();
    FldStorage::put_ConvertedFiles(other);
    // The files now come from the other storage, so the old view would point to the wrong segment
    // file; it becomes null if the new one is of another type.
    mSegments = dynamic_cast<SegmentFile*>(mFile2.get());
}

void BLOBStorage::RenameFile() {
    OpenFilesNow();
    FldStorage::RenameFile();
    if (mFile && mFile2) Rename_(mFile2.get(), kEmbeded_Blob);
}

// Must run while the cells of the dropped records are still in the file. The caller has checked
// mFile and mTableStorage.
void BLOBStorage::FreeChainsAfter(std::uint32_t count) {
    SegmentFile* segments = get_SegmentFile();
    if (!segments) return;
    if (count == 0) {
        segments->DeleteAllRecords();
        return;
    }
    smart_ptr<BitSet> records = mTableStorage->SelectAllRecords();
    if (!records) return;
    // The table can list records beyond the end of a short value file. With 40 bytes there are 10
    // cells, so the loop stops before record 11.
    std::uint64_t cells = mFile->get_Length() / 4;
    for (RecID r = records->FindNext(count); r != 0 && r <= cells; r = records->FindNext(r)) {
        // The cell is read as the field's storage master reads it: a u32 in
        // the volume's byte order. An empty cell has no chain.
        std::uint32_t first = mFile->Read_ulong(std::uint64_t(r - 1) * 4);
        if (first != 0) segments->DeleteRecord(first);
    }
}

bool BLOBStorage::CellsMatchRecordSlots(std::uint64_t* length, std::uint64_t* wanted) const {
    OpenFilesNow();
    // With no files to compare, the answer is true and neither length is set.
    if (!mFile || !mFile2 || !mTableStorage) return true;
    *wanted = std::uint64_t(mTableStorage->get_PhysicalRecordCount()) * 4;
    *length = mFile->get_Length();
    if (*length == *wanted) return true;
    // Cells kept under a cipher (a file of the older layout, read as it is
    // stored) had their last page written padded to whole cipher blocks.
    smart_ptr<I_File> file = mFile->get_FileStorage();
    auto* cipher = file ? static_cast<I_EncryptableFile*>(file->QueryInterface(I_EncryptableFile::kIID)) : nullptr;
    if (!cipher || !cipher->GetEncryptor(1)) return false;
    std::uint32_t const tail = static_cast<std::uint32_t>(*wanted % kPageSize);
    // Only the last, partly filled page may be longer. For 3 records wanted is 12, the tail is 12,
    // and the length must equal PaddedEncryptedLength(12). When the cells end exactly on a page
    // boundary there is no tail, so any difference is a mismatch.
    return tail != 0 && *length == *wanted - tail + PaddedEncryptedLength(tail);
}

void BLOBStorage::SetRecordCount(std::uint32_t count) {
    OpenFilesNow();
    if (!mFile || !mFile2) return;
    std::uint64_t current = mFile->get_Length();
    std::uint64_t wanted = std::uint64_t(count) * 4;
    // For count 5 and a 40-byte file, wanted is 20: the chains of records 6 to 10 are freed, then
    // the file is cut to 20 bytes. In the other order their segments would stay in use with no
    // cell leading to them.
    if (wanted < current && mTableStorage) FreeChainsAfter(count);
    if (wanted < current)
        mFile->put_Length(wanted, true);
    else if (wanted > current)
        mFile->FillBy(current, wanted - current, 0);
    if (mNullFile) mNullFile->SetItemsCount(count, false);
}

}  // namespace orx
