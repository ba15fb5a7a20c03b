/*
 * Moves the header record between the volume file and memory and tracks whether it must be
 * written. Read replaces the record in memory and clears mChanged; OnCreate sets it, and Write
 * stores the record only while it is set. Read and OnCreate refresh mNeedSwap from the record's
 * byte-order mark, and the custom header receives it with each read or write.
 */
#include "storage/volume/volume_header.h"

#include "storage/volume/i_volume_header_custom.h"
#include "storage/volume/volume.h"
#include "storage/volume/volume_byte_order.h"
#include "storage/volume/volume_errors.h"

namespace orx {

void* VolumeOnFileHeader::QueryInterface(unsigned int iid) const {
    return iid == I_VolumeHeader::kIID ? const_cast<VolumeOnFileHeader*>(this) : nullptr;
}

bool VolumeOnFileHeader::DetectIfSwap() {
    mNeedSwap = mRecord.IsBigEndian() != volume_bytes::MachineIsBigEndian();
    return mNeedSwap;
}

void VolumeOnFileHeader::Read() {
    unsigned char bytes[kVolumeHeaderRecordSize];
    if (mFile->Read(reinterpret_cast<char*>(bytes), 0, kVolumeHeaderRecordSize) != kVolumeHeaderRecordSize)
        ThrowVolumeDamaged(mFile->get_Path(), "short volume header");
    // Decoded into a local first, so a rejected mark leaves mRecord as it was.
    VolumeHeaderRecord record;
    if (!record.Decode(bytes)) ThrowVolumeDamaged(mFile->get_Path(), "byte-order mark");
    mRecord = record;
    DetectIfSwap();
    if (mCustom) mCustom->Read(*mFile, mNeedSwap);
    mChanged = false;
}

void VolumeOnFileHeader::Write() {
    bool customChanged = mCustom && mCustom->get_IsChanged();
    if (!mChanged && !customChanged) return;
    // No error for a read-only file; mChanged stays set.
    if (mFile->get_IsReadOnly()) return;
    // The page holds both parts: save it before either changes on disk.
    if (mVolume) mVolume->JournalRange(0, kVolumeHeaderPageSize);
    if (mChanged) {
        unsigned char bytes[kVolumeHeaderRecordSize];
        mRecord.Encode(bytes);
        mFile->Write(reinterpret_cast<char const*>(bytes), 0, kVolumeHeaderRecordSize);
        mChanged = false;
    }
    if (customChanged) mCustom->Write(*mFile, mNeedSwap);
}

// Fills the record in memory only; it reaches the file at the next Write.
void VolumeOnFileHeader::OnCreate(std::uint32_t segmentSize, bool bigEndian) {
    mChanged = true;
    mRecord.BigEndian = bigEndian ? kBigEndianMark : 0;
    mRecord.SegmentSize = segmentSize;
    mRecord.MapSize = 1;
    mRecord.FilesInTable = 1;
    mRecord.BeginOfFilesTable = 2;
    mRecord.Reserved = 1;
    DetectIfSwap();
}

}  // namespace orx
