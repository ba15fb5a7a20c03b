// Scan predicates of the text searches of string-like fields: a record's
// text starts with, ends with or contains the search text, compared by the
// collator of the search value's language settings (code units without one).
#pragma once

#include <string>

#include "fields/predicates.h"

namespace orx {

class I_Collator;

// Holds the search text and its collator; the collator belongs to the
// settings the value names, which outlive the predicate's scan.
class Predicate_Field_Text : public Predicate_Field {
public:
    explicit Predicate_Field_Text(I_Value const& search);

protected:
    // Whether text[from, from + n) equals the search text under the collator.
    bool EqualsPart_(char16_t const* text, int n) const;
    // Candidate lengths of a part equal to the search text: expansions and
    // ignorable characters let it differ from the search text's length.
    int MaxPart_(int textLength) const;

    std::u16string mText;
    I_Collator* mCollator = nullptr;
};

class Predicate_Field_StartsWith_Value : public Predicate_Field_Text {
public:
    using Predicate_Field_Text::Predicate_Field_Text;
    bool operator()(I_Value const& value) const override;
};

class Predicate_Field_EndsWith_Value : public Predicate_Field_Text {
public:
    using Predicate_Field_Text::Predicate_Field_Text;
    bool operator()(I_Value const& value) const override;
};

class Predicate_Field_Contains_Value : public Predicate_Field_Text {
public:
    using Predicate_Field_Text::Predicate_Field_Text;
    bool operator()(I_Value const& value) const override;
};

}  // namespace orx
