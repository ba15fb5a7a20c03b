// I_FldString (interface id 607): what every string-like field (string,
// VarChar, text) answers beyond a plain field: the by-words index setting
// and the prefix, suffix and substring searches its index or a scan answers.
#pragma once

#include "fields/i_field_ex.h"

namespace orx {

class I_FldString {
public:
    static constexpr unsigned int kIID = 607;

    virtual ~I_FldString() = default;

    virtual bool get_IndexByWords() const = 0;
    virtual void put_IndexByWords(bool on) = 0;
    // Whether the stored text takes one byte per character.
    virtual bool get_IsSingleByte() const = 0;

    // Records whose text starts with, ends with or contains the value's text
    // under the field's collation, within selection when given; null when
    // nothing matches.
    virtual smart_ptr<BitSet> FindStartsWith(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                             ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindEndsWith(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                           ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindContains(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                           ESearch search) const = 0;

    // The index words of a text as the field's index splits them; empty
    // without an index.
    virtual String SplitToWords(String const& text) const = 0;
    // The value takes the text the field would store for it: what its
    // storage encoding carries, cut to the field's room. A field that keeps
    // texts as given leaves it.
    virtual void TakeStoredText(I_Value& /*value*/) {}
};

}  // namespace orx
