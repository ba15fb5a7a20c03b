// FldString_Imp: the part every string-like field class (string, VarChar,
// text) adds to its field base: the by-words index setting, the prefix,
// suffix and substring searches, splitting a text into index words, the
// field's private index style and the stored form of its texts. The field
// class answers StringField_ with itself.
#pragma once

#include "fields/i_fld_string.h"
#include "fields/text/string_storage_form.h"
#include "zshared/system/i_index_style.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/system/property_container.h"

namespace orx {

class Field_Imp;
class I_Localizable;
class Predicate_Field;

// The style setting that makes a string index keep words.
class Prop_ByWords : public Prop_Simple {
public:
    Prop_ByWords() : Prop_Simple(String("bywords"), 1LL) {}
};

class FldString_Imp : public I_FldString, noncopyable {
public:
    bool get_IndexByWords() const override;
    void put_IndexByWords(bool on) override;
    bool get_IsSingleByte() const override { return mStorageForm.get_IsEightBit(); }

    smart_ptr<BitSet> FindStartsWith(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                     ESearch search) const override;
    smart_ptr<BitSet> FindEndsWith(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                   ESearch search) const override;
    smart_ptr<BitSet> FindContains(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                   ESearch search) const override;
    String SplitToWords(String const& text) const override;

    // The stored form of a value's text, at most capacity bytes.
    std::string const& ConvertToStorageEncoding(I_Value const& value, std::uint32_t capacity);
    // Makes the private style on first need and gives it the by-words
    // setting asked for.
    void PrepareIndexStyle(bool byWords);
    // The name of the private style of field `fieldID` of table `tableID`.
    static String TemporaryStyleName(std::uint32_t tableID, std::uint32_t fieldID);

protected:
    virtual Field_Imp* StringField_() const = 0;
    virtual I_Localizable* StringLocalizable_() const = 0;

    enum class ETextSearch { kStartsWith, kEndsWith, kContains };
    smart_ptr<BitSet> FindText_(ETextSearch how, smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                ESearch search) const;

    mutable StringStorageForm mStorageForm;
    smart_ptr<I_IndexStyle> mIndexStyle;
};

}  // namespace orx
