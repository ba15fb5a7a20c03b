// ZText: the text field (type 24), text of any length. Record R's cell in
// the value file is 4 bytes: the first segment of the record's text in the
// field's segment file (0: NULL); the text is stored there in the storage
// encoding without terminator (compressed while the field is), a text of no
// characters as a chain of size 0. Every write stores a new chain and then
// frees the one the cell held, so no chain is ever in two cells.
//
// Its value is the text (a Value_string of type 24 without length limit),
// compared, searched and indexed as a string field's: a string index of the
// whole text or of its words.
#pragma once

#include "fields/blob/blob_column_field.h"
#include "fields/text/string_field.h"

namespace orx {

extern template class BlobColumnField<ZString>;

class ZText : public BlobColumnField<ZString> {
    using Column_Base = BlobColumnField<ZString>;

public:
    explicit ZText(String name, std::uint32_t segmentSize = kDefaultSegmentSize);

    void* QueryInterface(unsigned int iid) const override;
    void FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                      smart_ptr<I_PropertyContainer> props) override;
    void FinishConvert(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                       smart_ptr<I_PropertyContainer> props) override;
    void InitCloned(I_FieldEx* source, I_TableEx* table) override;

    std::uint32_t get_MaxLength() const override { return 0xFFFFFFFF; }
    bool put_MaxLength(std::uint32_t) override {
        mGone.Check();
        return false;
    }
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    std::uint16_t get_FlagsAlwaysON() const override { return kFieldNullable; }
    std::uint16_t get_FlagsAlwaysOFF() const override { return kFieldIdentity | kFieldIndexHashed; }
    std::uint32_t DefineIndexType(bool ignoreUnique) const override;

    // ---- I_FldBlob over the current text ----
    // The UTF-16 units of the text and a terminator.
    std::uint32_t get_DataSize() const override;
    std::uint32_t get_FirstSegment() const override;
    void DeleteData() override;
    std::uint32_t ReadData(char* buffer, std::uint32_t size) const override;
    // Takes the bytes as UTF-16 text.
    std::uint32_t WriteData(char const* data, std::uint32_t size) override;
    // The file holds the text in the field's storage encoding.
    void ToFile(I_Location const& location) override;
    void FromFile(I_Location const& location) override;
    std::uint32_t ReadStartSegmentValue(std::uint32_t recID) override;
    std::uint32_t get_DataSize_IgnoreCompression() const override;
    std::uint32_t ReadData_IgnoreCompression(char* buffer, std::uint32_t size) const override;
    std::uint32_t WriteData_IgnoreCompression(char const* data, std::uint32_t size,
                                              std::uint32_t uncompressedSize) override;

    void OnDeleteRecord(RecID id) override;
    void OnDeleteRecords(BitSet const& records) override { I_FieldEx::OnDeleteRecords(records); }
    void UndoInsert(RecID id) override;
    void UndoDelete(RecID) override {}

    void ApplyEncryptionAttributes() override;
    void PropagateEncryptionAttributes() override;

    void CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) override;
    void Check_AllFlags_Presented_In_Schema() override;
    void ReadProperties() override;
    void WriteProperties() override;

protected:
    void ProcessProperties(I_PropertyContainer const* props) override;
    void InitValueProperties(std::uint32_t type, I_PropertyContainer const* props) override;
    // Reading into an unsigned 32-bit value gives the chain's first segment.
    std::uint32_t ReadStored_(RecID id, I_Value* value) const override;
    std::uint32_t WriteStored_(RecID id, I_Value const* value) override;
    std::uint32_t StoredBytes_() const override { return 0xFFFFFFFF; }
    void ClearStored_() override;
    // The cells hold where each text's segment chain starts, not its units:
    // texts are read one by one.
    std::unique_ptr<StoredTexts> StoredTexts_(BitSet const* records) const override;

private:
    // The storage form of a text and back, in the volume's byte order.
    std::vector<char> Encode_(I_Value const& value);
    void Decode_(std::vector<char>& bytes, I_Value* value) const;
    // The storage-form bytes of the current record's chain.
    std::vector<char> StoredBytes_(bool ignoreCompression) const;
    // The text value opened for change.
    I_Value* ValueForChange_();
};

}  // namespace orx
