// ZText: the text field (type 24), text of any length. Record R's cell in
// the value file is 4 bytes: the first segment of the record's text in the
// field's segment file (0: NULL); the text is stored there in the storage
// encoding without terminator, a text of no characters as a chain of size
// 0. Every write stores a new chain and then frees the old one, so a record
// never shares a chain. Not indexed, not compressed: those come with the
// BLOB family.
#pragma once

#include "fields/i_fld_blob.h"
#include "fields/string_field.h"

namespace orx {

class SegmentFile;

class ZText : public ZString, public I_FldBlob {
public:
    static constexpr std::uint32_t kDefaultSegmentSize = 1024;
    static constexpr std::uint32_t kMinSegmentSize = 128;

    explicit ZText(String name, std::uint32_t segmentSize = kDefaultSegmentSize);

    void* QueryInterface(unsigned int iid) const override;
    std::uint32_t get_MaxLength() const override { return 0xFFFFFFFF; }
    bool put_MaxLength(std::uint32_t) override { return false; }
    std::uint16_t get_FlagsAlwaysON() const override { return kFieldNullable; }
    std::uint16_t get_FlagsAlwaysOFF() const override {
        return kFieldIndexed | kFieldUnique | kFieldIdentity | kFieldIndexHashed | kFieldMethod;
    }
    std::uint32_t get_SegmentSize() const override { return mSegmentSize; }
    void put_SegmentSize(std::uint32_t size);

    std::uint32_t ReadValue(RecID id) override { return ZString::ReadValue(id); }
    std::uint32_t ReadValue(RecID id, I_Value* value) const override;
    std::uint32_t WriteValue(RecID id) override { return ZString::WriteValue(id); }
    std::uint32_t WriteValue(RecID id, I_Value const* value) override;
    void OnDeleteRecord(RecID id) override;
    void UndoInsert(RecID id) override;
    void UndoDelete(RecID) override {}

    void CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) override;
    void ReadProperties() override;
    void WriteProperties() override;

protected:
    void MakeNewStorage(std::uint16_t flags) override;
    void ProcessProperties(I_PropertyContainer const* props) override;
    void ClearStored_() override;

private:
    SegmentFile* Segments_() const;
    I_LogicalFile* Cells_() const;
    std::uint32_t ReadCell_(RecID id) const;
    void WriteCell_(RecID id, std::uint32_t first);

    std::uint32_t mSegmentSize;
};

}  // namespace orx
