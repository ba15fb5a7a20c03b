// VolumeOnFileHeader: the volume's header record in memory. Read checks the
// record before anything trusts it; Write saves the header page to the
// rollback journal first when the record or the custom header changed.
#pragma once

#include "storage/volume/i_volume_header.h"
#include "storage/volume/volume_header_record.h"

namespace orx {

class I_File;
class VolumeOnFile;

class VolumeOnFileHeader : public I_VolumeHeader {
    ORX_IMPLEMENT_REFCOUNT
public:
    VolumeOnFileHeader(VolumeOnFile* volume, I_File* file) : mVolume(volume), mFile(file) {}

    void* QueryInterface(unsigned int iid) const override;

    bool DetectIfSwap() override;
    // Reads and checks the record: a short file, a wrong byte-order mark or
    // a segment size that cannot be used raise 0x59509.
    void Read() override;
    void Write() override;
    I_VolumeHeaderCustom* get_CustomHeader() const override { return mCustom; }
    void put_CustomHeader(I_VolumeHeaderCustom* custom) override {
        mCustom = custom;
        mChanged = true;
    }
    bool get_BigEndian() const override { return mRecord.IsBigEndian(); }
    void put_BigEndian(bool big) override { Set16(mRecord.BigEndian, big ? kBigEndianMark : 0); }
    std::uint32_t get_SegmentSize() const override { return mRecord.SegmentSize; }
    void put_SegmentSize(std::uint32_t v) override { Set(mRecord.SegmentSize, v); }
    std::uint32_t get_MapSize() const override { return mRecord.MapSize; }
    void put_MapSize(std::uint32_t v) override { Set(mRecord.MapSize, v); }
    std::uint32_t get_FilesInTable() const override { return mRecord.FilesInTable; }
    void put_FilesInTable(std::uint32_t v) override { Set(mRecord.FilesInTable, v); }
    std::uint32_t get_BeginOfFilesTable() const override { return mRecord.BeginOfFilesTable; }
    void put_BeginOfFilesTable(std::uint32_t v) override { Set(mRecord.BeginOfFilesTable, v); }
    bool get_NeedSwap() const override { return mNeedSwap; }

    void OnCreate(std::uint32_t segmentSize, bool bigEndian);
    VolumeHeaderRecord const& get_Record() const { return mRecord; }
    bool get_Changed() const { return mChanged; }
    void put_File(I_File* file) { mFile = file; }

private:
    void Set(std::uint32_t& field, std::uint32_t v) {
        field = v;
        mChanged = true;
    }
    void Set16(std::uint16_t& field, std::uint16_t v) {
        field = v;
        mChanged = true;
    }

    bool mChanged = true;
    VolumeOnFile* mVolume;
    I_File* mFile;
    bool mNeedSwap = false;
    I_VolumeHeaderCustom* mCustom = nullptr;
    VolumeHeaderRecord mRecord;
};

}  // namespace orx
