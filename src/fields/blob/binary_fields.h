// The binary fields: ZFixedBinary (type 21) keeps each value in a cell of
// the value file, a 2-byte length and room for the maximum length; ZVarBinary
// (type 22) keeps each value as the item of its record in a VarChar file, no
// larger than its bytes. Both hold a fixed-binary value whose capacity is the
// maximum length, may be hash-indexed, and are never identity fields.
#pragma once

#include <cstdint>

#include "fields/field_imp.h"

namespace orx {

class VarCharFile;

class ZFixedBinary : public Field_Imp {
    ORX_FIELD_UNKNOWN
public:
    static constexpr std::uint32_t kDefaultMaxLength = 40;
    // The 2-byte length of a cell counts at most this many bytes.
    static constexpr std::uint32_t kMaxCreateLength = 65535;

    explicit ZFixedBinary(String name) : Field_Imp(std::move(name)) {}

    smart_ptr<I_PropertyContainer> get_Properties() const override;
    std::uint16_t get_FlagsAlwaysOFF() const override { return kFieldIdentity; }
    bool put_MaxLength(std::uint32_t length) override;
    bool DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) override;
    using Field_Imp::DiagnoseWithExplain;
    void CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) override;
    void Check_AllFlags_Presented_In_Schema() override;
    void WriteProperties() override;
    void ReadProperties() override;

    // Format 24 could leave 2 surplus bytes after the last cell.
    void Convert_24_25();

protected:
    void MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props) override;

    std::uint32_t mMaxLength = kDefaultMaxLength;
};

class ZVarBinary : public Field_Imp {
    ORX_FIELD_UNKNOWN
public:
    static constexpr std::uint32_t kMaxVarBinaryLength = 2044;

    explicit ZVarBinary(String name) : Field_Imp(std::move(name)) {}

    std::uint32_t get_Type() const override { return 22; }
    String get_TypeString(char const* = "en_US") const override { return String("VarBinary"); }
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    std::uint16_t get_FlagsAlwaysOFF() const override { return kFieldIdentity; }
    // At most 2044; 0x80511 above, with nothing changed.
    bool put_MaxLength(std::uint32_t length) override;
    void InitCloned(I_FieldEx* source, I_TableEx* table) override;

    std::uint32_t ReadValue(RecID id) override;
    std::uint32_t ReadValue(RecID id, I_Value* value) const override;
    std::uint32_t WriteValue(RecID id) override;
    std::uint32_t WriteValue(RecID id, I_Value const* value) override;
    void OnDeleteRecord(RecID id) override;
    void OnDeleteRecords(BitSet const& records) override { I_FieldEx::OnDeleteRecords(records); }
    void UndoInsert(RecID id) override;
    void UndoDelete(RecID) override {}

    bool DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) override;
    using Field_Imp::DiagnoseWithExplain;
    void CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) override;
    void Check_AllFlags_Presented_In_Schema() override;
    void WriteProperties() override;
    void ReadProperties() override;

    // Format 24 kept the values in fixed cells of a 2-byte length and the
    // maximum length; format 25 keeps them in a VarChar file. Every cell is
    // checked first: a damaged file gives 0x80514 naming the field and the
    // old file stays.
    void Convert_24_25();

protected:
    void MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props) override;
    void MakeNewStorage(std::uint16_t flags) override;

private:
    VarCharFile* VarChar_() const;

    std::uint32_t mMaxLength = 40;
};

}  // namespace orx
