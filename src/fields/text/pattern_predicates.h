// Predicates of the pattern searches: LIKE (exact units or through a
// collator) and regular expressions. The pattern is turned into text once,
// when the predicate is made; the string form tests a text value's units in
// place instead of making a string per record.
#pragma once

#include <mutex>
#include <string>

#include "fields/predicates.h"
#include "kernel/text/regex.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Collator;

class Predicate_Field_Like_Value : public Predicate_Field {
public:
    // A null collator compares UTF-16 units exactly.
    Predicate_Field_Like_Value(I_Value const& pattern, char16_t escape, I_Collator* collator);
    bool operator()(I_Value const& v) const override;

protected:
    bool Matches_(char16_t const* text, std::uint32_t length) const;
    I_Collator* get_Collator() const noexcept { return mCollator; }

private:
    // An exact pattern of one literal with an optional "%" at either end
    // ("abc", "abc%", "%abc", "%abc%") is matched by comparing the literal.
    enum class Shape { kGeneral, kEqual, kPrefix, kSuffix, kContains };
    void Classify_();

    String mPattern;
    char16_t mEscape;
    I_Collator* mCollator;
    Shape mShape = Shape::kGeneral;
    std::u16string mLiteral;
};

class Predicate_Field_Like_Value_String : public Predicate_Field_Like_Value {
public:
    using Predicate_Field_Like_Value::Predicate_Field_Like_Value;
    bool operator()(I_Value const& v) const override;
    // Without a collator the match is of units alone.
    bool get_TestsUnits() const override { return get_Collator() == nullptr; }
    bool TestUnits(char16_t const* text, std::uint32_t length) const override { return Matches_(text, length); }
};

// Matches when the expression occurs anywhere in the value's text; a
// pattern that does not compile matches nothing.
class Predicate_Field_RegEx_Value : public Predicate_Field {
public:
    explicit Predicate_Field_RegEx_Value(I_Value const& pattern);
    bool operator()(I_Value const& v) const override;

private:
    // The compiled expression keeps matcher state: one test at a time.
    mutable std::mutex mMutex;
    mutable RegEx mRegex;
};

}  // namespace orx
