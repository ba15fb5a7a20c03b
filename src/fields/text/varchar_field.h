// ZVarChar: the VarChar field (type 20), a string field whose texts take
// only the room they need: record R's text is item R of the field's VarChar
// file, in the storage encoding and without terminator; nullable fields keep
// their null bits apart. At most 2044 characters. It also upgrades the
// VarChar file of a format-20 database to the current page layout.
#pragma once

#include <optional>

#include "fields/text/string_field.h"

namespace orx {

class VarCharFile;

class ZVarChar : public ZString {
public:
    static constexpr std::uint32_t kMaxVarCharLength = 2044;

    explicit ZVarChar(String name);

    bool put_MaxLength(std::uint32_t length) override;
    bool DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) override;
    void OnDeleteRecord(RecID id) override;
    void OnDeleteRecords(BitSet const& records) override;
    void UndoInsert(RecID id) override;
    void UndoDelete(RecID) override {}

    // The format upgrade 20 -> 23: the old file's items are copied, in
    // order, into a new VarChar file that replaces it. Damaged old pages
    // give xFieldError 0x80514 naming the field; nothing is replaced then.
    void Convert_20_23();
    // The null bit and the lines of the text's page (VarCharFile::PrefetchRecord).
    void PrefetchCell(RecID id) const noexcept override;
    // Record `id`'s text as ReadValue gives it, with no value between: the
    // schema's property reads parse or copy it where it lies. False for a
    // field that computes its values; `text` null for a NULL. Valid until
    // the field's next read. `nulls`, when given, are the field's NULL
    // records as the caller read them (FindNulls; null: none): the record's
    // null bit is not read then.
    bool PeekText(RecID id, std::u16string const*& text, std::optional<BitSet const*> nulls = std::nullopt) const;

protected:
    void MakeNewStorage(std::uint16_t flags) override;
    std::unique_ptr<StoredTexts> StoredTexts_(BitSet const* records) const override;
    std::uint32_t ReadStored_(RecID id, I_Value* value) const override;
    std::uint32_t WriteStored_(RecID id, I_Value const* value) override;
    std::uint32_t StoredBytes_() const override { return mStorageForm.ItemCapacity(mMaxLength); }
    void ClearStored_() override {}

private:
    VarCharFile* VarChar_() const;
    std::u16string const& StoredText_(RecID id, std::uint32_t& bytes) const;
};

}  // namespace orx
