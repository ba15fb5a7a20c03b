// ZBlob: the BLOB field (type 23) and the base of the picture field. Each
// non-NULL value is one record of the field's segment file; the record's
// 4-byte cell holds the first segment of that chain (0: NULL), and the
// field's value is that number.
//
// A stored chain is never changed in place: an edit writes a new chain
// (which the field owns until it is stored), and storing a record frees the
// chain its cell held before. A value that is stored elsewhere is copied
// before it goes into a second cell, so no chain is ever in two cells.
#pragma once

#include <cstdint>

#include "fields/blob/blob_column_field.h"
#include "kernel/objects/database_serial.h"

namespace orx {

class ZBlob : public BlobColumnField<Field_Imp> {
    using Column_Base = BlobColumnField<Field_Imp>;

public:
    ZBlob(String name, std::uint32_t segmentSize = kDefaultSegmentSize);
    ~ZBlob() override;

    std::uint32_t AddRef() const override { return mRefCount.Increment(); }
    std::uint32_t Release() const override {
        std::uint32_t n = mRefCount.Decrement();
        if (n == 0) DeleteInTurn(this);
        return n;
    }
    void* QueryInterface(unsigned int iid) const override;

    // ---- creation ----
    void FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                      smart_ptr<I_PropertyContainer> props) override;
    void FinishConvert(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                       smart_ptr<I_PropertyContainer> props) override;
    void InitCloned(I_FieldEx* source, I_TableEx* table) override;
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
    void Defragment() override {}

    // ---- I_FldBlob ----
    std::uint32_t get_DataSize() const override;
    void put_DataSize(std::uint32_t size) override;
    std::uint32_t get_FirstSegment() const override { return mpValue ? mpValue->get_ULong() : 0; }
    void DeleteData() override;
    std::uint32_t ReadData(char* buffer, std::uint32_t size) const override;
    std::uint32_t WriteData(char const* data, std::uint32_t size) override;
    // The whole file is read before anything of the field changes.
    void ToFile(I_Location const& location) override;
    void FromFile(I_Location const& location) override;

    // ---- I_FldBlobEx ----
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
    // A value of bytes (binary, not a chain's number) is read and written as
    // the record's bytes, a new chain in its cell; a chain's number is
    // stored nowhere.
    std::uint32_t WriteValue(RecID id, I_Value const* value) override;
    void OnDeleteRecord(RecID id) override;
    void OnDeleteRecords(BitSet const& records) override { I_FieldEx::OnDeleteRecords(records); }
    void UndoInsert(RecID id) override;
    void UndoUpdate(RecID) override {}
    void UndoDelete(RecID id) override;


protected:
    void MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props) override;
    void ProcessProperties(I_PropertyContainer const* props) override { ProcessSegmentSize_(props); }
    void InitClonedValues(I_FieldEx* source, I_TableEx* table) override;

    // The edit's bookkeeping: the record's stored chain is kept as the
    // previous value once per edit; a chain this edit wrote is dropped.
    void CopyValueIntoPrev();
    void DeleteCurrentBLOB();
    void PreWriteData(std::uint32_t& first);
    // Stores a new chain of the bytes as the current value's.
    void TakeNewChain(char const* data, std::uint32_t length, bool ignoreCompression);
    void LogOrphan() const;

    mutable RefCount mRefCount;
    RecID mPrevRecID = 0;
    // The current value's chain was written by this edit and is in no cell.
    bool mOwnsChain = false;
};

}  // namespace orx
