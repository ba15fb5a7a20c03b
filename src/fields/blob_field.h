// ZBlob: the BLOB field (type 23) and the base of the text and picture
// fields. Each non-NULL value is one record of the field's segment file; the
// record's 4-byte cell holds the first segment of that chain (0: NULL).
//
// A stored chain is never changed in place: an edit writes a new chain
// (which the field then owns until it is stored), and storing a record frees
// the chain its cell held before. A value that is stored elsewhere is
// copied before it goes into a second cell, so no chain is ever in two
// cells. While the field is compressed every record is its compressed form.
#pragma once

#include <cstdint>

#include "fields/field_imp.h"
#include "fields/i_fld_blob.h"
#include "storage/segment_file.h"
#include "zshared/compressor.h"

namespace orx {

class ZBlob : public Field_Imp, public I_FldBlobEx {
public:
    static constexpr std::uint32_t kMinSegmentSize = 128;
    static constexpr std::uint32_t kDefaultSegmentSize = 1024;

    ZBlob(String name, std::uint32_t segmentSize = kDefaultSegmentSize);
    ~ZBlob() override;

    std::uint32_t AddRef() const override { return mRefCount.Increment(); }
    std::uint32_t Release() const override {
        std::uint32_t n = mRefCount.Decrement();
        if (n == 0) delete this;
        return n;
    }
    void* QueryInterface(unsigned int iid) const override;

    // ---- creation ----
    void FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                      smart_ptr<I_PropertyContainer> props) override;
    void FinishConvert(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                       smart_ptr<I_PropertyContainer> props) override;
    void InitCloned(I_FieldEx* source, I_TableEx* table) override;
    void OnDatabaseDestroy();
    void ReadProperties() override;
    void WriteProperties() override;

    // ---- settings ----
    std::uint32_t get_Type() const override { return 23; }
    String get_TypeString(char const* locale = "en_US") const override;
    std::uint32_t get_MaxLength() const override { return 0xFFFFFFFF; }
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    std::uint16_t get_FlagsAlwaysON() const override { return kFieldNullable; }
    std::uint16_t get_FlagsAlwaysOFF() const override { return 0x036E; }
    void put_DefaultValue(I_Value const*) override {}

    // ---- I_FldBlob ----
    std::uint32_t get_SegmentSize() const override { return mSegmentSize; }
    void put_SegmentSize(std::uint32_t size) override;
    bool get_Compressed() const override { return CheckFlags(kFieldCompressed); }
    void put_Compressed(bool on) override;
    std::uint32_t get_DataSize() const override;
    void put_DataSize(std::uint32_t size) override;
    std::uint32_t get_FirstSegment() const override { return mpValue ? mpValue->get_ULong() : 0; }
    void DeleteData() override;
    std::uint32_t ReadData(char* buffer, std::uint32_t size) const override;
    std::uint32_t WriteData(char const* data, std::uint32_t size) override;
    void ToFile(I_Location const& location) override;
    void FromFile(I_Location const& location) override;

    // ---- I_FldBlobEx ----
    using Field_Imp::Compact;
    bool Compact(std::uint32_t steps) override;
    void Defragment() override {}
    void put_WriteDataAsBlob(bool on) override { mWriteDataAsBlob = on; }
    bool get_WriteDataAsBlob() const override { return mWriteDataAsBlob; }
    std::uint32_t ReadStartSegmentValue(std::uint32_t recID) override;
    std::uint32_t get_DataSize_IgnoreCompression() const override;
    std::uint32_t ReadData_IgnoreCompression(char* buffer, std::uint32_t size) const override;
    std::uint32_t WriteData_IgnoreCompression(char const* data, std::uint32_t size,
                                              std::uint32_t uncompressedSize) override;

    // ---- values ----
    void put_IsNull(bool isNull, EValueAccess access = kValueAccessUpdate) override;
    void AssignDefault() override { put_IsNull(true, kValueAccessUpdate); }
    void Assign(I_FieldEx const& other);
    std::uint32_t ReadValue(RecID id) override;
    std::uint32_t ReadValue(RecID id, I_Value* value) const override;
    std::uint32_t WriteValue(RecID id) override;
    std::uint32_t WriteValue(RecID id, I_Value const* value) override;
    void OnDeleteRecord(RecID id) override;
    void UndoInsert(RecID id) override;
    void UndoUpdate(RecID) override {}
    void UndoDelete(RecID id) override;

    // ---- searches and maintenance ----
    smart_ptr<BitSet> FindNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                            Node_Explain* node) const override;
    smart_ptr<BitSet> FindNotNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                               Node_Explain* node) const override;
    bool DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) override;
    using Field_Imp::DiagnoseWithExplain;
    // The upgrade of the field's files from format 24 (cells encrypted,
    // segments plain) to 25 (cells plain, segments encrypted).
    void Convert_24_25();

    // ---- encryption ----
    void ApplyEncryptionAttributes() override;
    void PropagateEncryptionAttributes() override;

    SegmentFile* get_SegmentFile() const { return mSegmentFile.get(); }
    I_Compressor* get_Compressor() const { return mpCompressor.get(); }

protected:
    void MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props) override;
    void MakeNewStorage(std::uint16_t flags) override;

public:
    void MakeNewFiles(bool flag) override;

protected:
    void ProcessProperties(I_PropertyContainer const* props) override;
    void InitClonedValues(I_FieldEx* source, I_TableEx* table) override;

    // The edit's bookkeeping: the record's stored chain is kept as the
    // previous value once per edit; a chain this edit wrote is dropped.
    void CopyValueIntoPrev();
    void DeleteCurrentBLOB();
    void PreWriteData(std::uint32_t& first);
    std::uint32_t writeData(char const* data, std::uint32_t length, std::uint32_t& first, bool ignoreCompression);
    std::uint32_t CloneBlobData(std::uint32_t first);
    std::uint32_t get_BLOBSize(std::uint32_t first, bool ignoreCompression) const;
    std::uint32_t readData(std::uint32_t first, char* buffer, std::uint32_t length, bool ignoreCompression) const;
    // The current value's number after a chain was written for it.
    void TakeNewChain(std::uint32_t first);

    // The cell of a record as stored (0 past the end of the cell file).
    std::uint32_t ReadCell(RecID id) const;
    void WriteCell(RecID id, std::uint32_t first);

    // Whole-file operations behind put_Compressed.
    void MakeCompressor();
    void CompressAllRecords();
    void DecompressAllRecords();
    void CompressRecord(RecID id);
    void DeCompressRecord(RecID id);
    void WriteCompressedProperty(bool on);
    void LogOrphan() const;

    mutable RefCount mRefCount;
    RecID mPrevRecID = 0;
    std::uint32_t mSegmentSize;
    smart_ptr<SegmentFile> mSegmentFile;
    bool mWriteDataAsBlob = false;
    // The current value's chain was written by this edit and is in no cell.
    bool mOwnsChain = false;
    smart_ptr<I_Compressor> mpCompressor;
};

}  // namespace orx
