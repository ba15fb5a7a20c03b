// FldBinaryEx_Imp: the base of the array and variant fields, whose values
// are byte images the field does not read itself. Record R's cell is its
// item of a VarChar file: an image of up to 2,048 bytes stands there as it
// is; a longer one is a record of the field's segment file (compressed while
// the field is, unless it holds a picture) and the cell is the varint 101
// followed by the varint of the record's first segment. An image of 2 to 10
// bytes that would read as such a reference goes to the segment file too.
#pragma once

#include <cstdint>

#include "fields/field_imp.h"
#include "storage/fields/fld_storage_binary_ex.h"
#include "zshared/codecs/compressor.h"

namespace orx {

// The type of what a value holds: a variant's held value, an array's items,
// else the value's own type.
std::uint32_t get_RealType(I_Value const& value);

class FldBinaryEx_Imp : public Field_Imp {
public:
    static std::uint32_t sSegmentSize;
    static std::uint32_t sMaxBinaryValueSize;

    explicit FldBinaryEx_Imp(String name);

    void FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                      smart_ptr<I_PropertyContainer> props) override;
    void InitCloned(I_FieldEx* source, I_TableEx* table) override;
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    std::uint16_t get_FlagsAlwaysOFF() const override { return 0x034E; }
    void MakeNewFiles(bool flag) override;
    bool DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) override;
    using Field_Imp::DiagnoseWithExplain;

    std::uint32_t ReadValue(RecID id) override;
    std::uint32_t ReadValue(RecID id, I_Value* value) const override;
    std::uint32_t WriteValue(RecID id) override;
    std::uint32_t WriteValue(RecID id, I_Value const* value) override;
    void OnDeleteRecord(RecID id) override;
    void OnDeleteRecords(BitSet const& records) override { I_FieldEx::OnDeleteRecords(records); }
    void UndoInsert(RecID id) override;
    void UndoDelete(RecID) override {}
    void WriteProperties() override;
    void ReadProperties() override;

    // Refuses, before anything is stored, a value the field cannot keep.
    virtual void CheckBeforeDoWriteValue(I_Value const& value) const = 0;

    bool GetCompressed() const { return CheckFlags(kFieldCompressed); }
    // Rewrites every long value in the new form; a failure leaves the field
    // as it was, records, flag and schema alike.
    void PutCompressed(bool on);
    std::uint32_t get_SegmentSize() const { return mSegmentSize; }
    I_Compressor* get_Compressor() const { return mpCompressor.get(); }

    std::uint32_t DoReadValue(RecID id, I_Value& value) const;
    std::uint32_t DoWriteValue(RecID id, I_Value const& value);
    std::uint32_t ReadFirstSegmentNumber(RecID id) const;
    void WriteFirstSegmentNumber(RecID id, std::uint32_t first);
    static std::uint32_t GetFirstSegmentNumber(std::uint8_t const* bytes, std::uint32_t length);

protected:
    void MakeNewStorage(std::uint16_t flags) override;
    BinaryExStorage* BinaryStorage_() const;

    void CompressAllRecords();
    void DecompressAllRecords();
    // Each record changes form by writing the new chain, pointing its cell
    // at it and only then freeing the old one.
    void CompressRecord(RecID id, I_Value& scratch);
    void DeCompressRecord(RecID id);
    void WriteCompressedProperty(bool on);

    smart_ptr<I_Compressor> mpCompressor;
    std::uint32_t mSegmentSize;
};

}  // namespace orx
