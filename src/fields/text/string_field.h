// ZString: the string field (type 19), a text column of fixed width. Record
// R's text lives in a cell of W bytes at (R - 1) * W of the value file: its
// units in the storage encoding, a zero unit and zero padding, W being room
// for the maximum length (2(N + 1) bytes as UTF-16, N + 1 in a code page).
// It compares by the collation of its language settings, inherited from its
// table unless it owns them, and chooses a string or a hash index. ZVarChar
// derives from it.
#pragma once

#include <functional>
#include <string_view>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fields/field_imp.h"
#include "fields/text/fld_string_imp.h"
#include "kernel/objects/database_serial.h"
#include "kernel/locale/localizable.h"

namespace orx {

class StoredTexts;
class StoredTextRun;

class ZString : public Field_Imp, public FldString_Imp, public Localizable_Imp {
public:
    static constexpr std::uint32_t kDefaultMaxLength = 20;

    ZString(String name, std::uint32_t maxLength = kDefaultMaxLength);

    // The maximum length of a new field of the type (kTypeString or
    // kTypeVarChar) made with the properties: known before it is made.
    static std::uint32_t MaxLengthMadeWith(std::uint32_t type, I_PropertyContainer const* props);

    std::uint32_t AddRef() const override { return mRefCount.Increment(); }
    std::uint32_t Release() const override {
        std::uint32_t n = mRefCount.Decrement();
        if (n == 0) DeleteInTurn(this);
        return n;
    }
    void* QueryInterface(unsigned int iid) const override;

    void FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                      smart_ptr<I_PropertyContainer> props) override;
    void FinishConvert(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                       smart_ptr<I_PropertyContainer> props) override;
    void InitCloned(I_FieldEx* source, I_TableEx* table) override;

    smart_ptr<I_Unknown> get_IndexStyle() const override;
    void put_IndexStyle(smart_ptr<I_IndexStyle> style);
    void DetachIndexStyle(I_IndexStyle const* style) override;
    std::uint32_t get_MaxLength() const override { return mMaxLength; }
    bool put_MaxLength(std::uint32_t length) override;
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    std::uint16_t get_FlagsAlwaysOFF() const override { return kFieldIdentity; }
    std::uint32_t DefineIndexType(bool ignoreUnique) const override;
    void ClearAllIndexedFlags() override;

    std::uint32_t ReadValue(RecID id) override;
    std::uint32_t ReadValue(RecID id, I_Value* value) const override;
    // The null bit alone: the text's bytes are found by a read.
    void PrefetchCell(RecID id) const noexcept override { PrefetchNullBit_(id); }
    std::uint32_t WriteValue(RecID id) override;
    std::uint32_t WriteValue(RecID id, I_Value const* value) override;

    void CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) override;
    void ReadProperties() override;
    void WriteProperties() override;
    void Check_AllFlags_Presented_In_Schema() override;

    // The texts of the members of `records` as a read of each into a value
    // gives them, in ascending order, read in runs of cells or pages rather
    // than record by record; NULL records are skipped. False, with nothing
    // reported, when the storage cannot offer its texts so (then read them
    // one by one).
    bool ReadStoredTexts(BitSet const& records,
                         std::function<void(RecID, std::u16string_view)> const& each) const;
    // A reader of the stored texts a run of consecutive records at a time
    // (NULL bits not read); null when the storage cannot offer them so.
    std::unique_ptr<StoredTextRun> OpenStoredTextRun() const;

    // I_Localizable: the byte order of the database's first volume.
    bool get_NeedSwap() const override;
    void TakeStoredText(I_Value& value) override;
    void OnSetLocaleName() override;
    void OnSetStrength() override;
    void OnSetStorageEncoding() override;

protected:
    Field_Imp* StringField_() const override { return const_cast<ZString*>(this); }
    I_Localizable* StringLocalizable_() const override {
        return static_cast<I_Localizable*>(const_cast<ZString*>(this));
    }

    void MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props) override;
    virtual void InitValueProperties(std::uint32_t type, I_PropertyContainer const* props);
    void ConnectToTable(I_TableEx* table) override;
    void WriteProperties_Flags() override;

    // The value of the field's type and maximum length.
    smart_ptr<I_Value> NewValue_(std::uint32_t type, bool nullable) const;
    // Takes the storage encoding of the settings in use.
    void MakeConvertValue();
    // Whether a language change must rebuild the index now.
    bool ReindexOnSettingChange_() const;

    // Scans by predicates of units test the stored texts where they lie
    // (stored_text_scan.h); null when this storage cannot offer them for
    // those records (null `records`: runs of consecutive records).
    bool ScanTexts_(BitSet const& records, Predicate_Field const& predicate, BitSet& result) const override;
    virtual std::unique_ptr<StoredTexts> StoredTexts_(BitSet const* records) const;
    // False when the texts cannot be read as stored units (a method, an
    // eight-bit storage form); else `nulls` takes the NULL records, if any.
    bool StoredTextNulls_(smart_ptr<BitSet>& nulls) const;
    // The same for the records alone: `texts` takes those of `records`
    // whose text is not NULL, left null when that is all of them.
    bool StoredTextRecords_(BitSet const& records, smart_ptr<BitSet>& texts) const;

    // The stored text of one record, without its null bit.
    virtual std::uint32_t ReadStored_(RecID id, I_Value* value) const;
    virtual std::uint32_t WriteStored_(RecID id, I_Value const* value);
    // After the field's own value was stored as `bytes`: the value takes the
    // text those bytes read back as.
    void KeepStoredText_(I_Value const* written, char const* bytes, std::size_t length);
    // The bytes a stored text may take.
    virtual std::uint32_t StoredBytes_() const {
        return mStorageForm.CellWidth(mMaxLength) - (mStorageForm.get_IsEightBit() ? 1 : 2);
    }
    // Drops every stored text before a rewrite of the whole column.
    virtual void ClearStored_();
    // Reads every record, applies `change` to the field's settings, and
    // writes them back in the new form (a new width or encoding).
    void RewriteColumn_(std::function<void()> const& change);

    void WriteNullBit_(RecID id, bool isNull);
    void StoreIndexStyleID_();

    mutable RefCount mRefCount;
    std::uint32_t mMaxLength;
    // The bytes of the record being read or written.
    mutable std::vector<char> mScratch;
    bool mCloning = false;
    // A field read from the schema is no new field: its stored settings stand.
    bool mReadingSchema = false;
};

}  // namespace orx
