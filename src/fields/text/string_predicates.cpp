/*
 * Tests whether a value's text starts with, ends with or contains a search text. The constructor
 * fixes the search text and, where the search value is a string with language settings, their
 * collator; the tests then only read both. Without a collator, code units are compared. With one,
 * a part of another length can still be equal, so the prefix and suffix tests try several lengths.
 * A null value matches nothing, not even an empty search text.
 */
#include "fields/text/string_predicates.h"

#include <algorithm>
#include <string_view>

#include "zshared/strings/i_collator.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

// The text of a value: straight from a string value, else its display form.
std::u16string TextOf(I_Value const& v) {
    if (auto* s = static_cast<Value_string const*>(v.QueryInterface(IID_Value_string)))
        return std::u16string(s->get_Text(), s->get_Length());
    String t = v.get_String();
    return std::u16string(t.c_str(), static_cast<std::size_t>(t.length()));
}

}  // namespace

Predicate_Field_Text::Predicate_Field_Text(I_Value const& search) : mText(TextOf(search)) {
    if (auto* s = static_cast<Value_string const*>(search.QueryInterface(IID_Value_string)))
        if (I_Localizable* l = s->get_Localizable()) mCollator = l->get_Collator();
}

bool Predicate_Field_Text::EqualsPart_(char16_t const* text, int n) const {
    int plen = static_cast<int>(mText.size());
    if (!mCollator) return n == plen && std::equal(text, text + n, mText.data());
    int err = 0;
    // A positive err is a failed comparison and counts as unequal, even if compare returned 0.
    return mCollator->compare(text, n, mText.data(), plen, err) == 0 && err <= 0;
}

int Predicate_Field_Text::MaxPart_(int textLength) const {
    if (!mCollator) return std::min(textLength, static_cast<int>(mText.size()));
    // A search text of 3 units tries parts of up to 2 * 3 + 4 = 10 units, or fewer if the text
    // itself is shorter.
    return std::min(textLength, 2 * static_cast<int>(mText.size()) + 4);
}

bool Predicate_Field_StartsWith_Value::operator()(I_Value const& value) const {
    if (value.get_IsNull()) return false;
    std::u16string t = TextOf(value);
    int n = static_cast<int>(t.size()), plen = static_cast<int>(mText.size());
    // The equal length is the likeliest match, so it goes first and the loop skips it. Without the
    // check against n, a short text would be read past its end.
    if (plen <= n && EqualsPart_(t.data(), plen)) return true;
    if (!mCollator) return false;
    for (int k = 0, top = MaxPart_(n); k <= top; ++k)
        if (k != plen && EqualsPart_(t.data(), k)) return true;
    return false;
}

bool Predicate_Field_EndsWith_Value::operator()(I_Value const& value) const {
    if (value.get_IsNull()) return false;
    std::u16string t = TextOf(value);
    int n = static_cast<int>(t.size()), plen = static_cast<int>(mText.size());
    if (plen <= n && EqualsPart_(t.data() + n - plen, plen)) return true;
    if (!mCollator) return false;
    for (int k = 0, top = MaxPart_(n); k <= top; ++k)
        if (k != plen && EqualsPart_(t.data() + n - k, k)) return true;
    return false;
}

bool Predicate_Field_Contains_Value::operator()(I_Value const& value) const {
    if (value.get_IsNull()) return false;
    std::u16string t = TextOf(value);
    // An empty search text is in any text that is not null, so the collator is not asked.
    if (mText.empty()) return true;
    if (!mCollator) return std::u16string_view(t).find(mText) != std::u16string_view::npos;
    int err = 0;
    return mCollator->strstr(t.data(), static_cast<int>(t.size()), mText.data(), static_cast<int>(mText.size()),
                             err) != nullptr;
}

}  // namespace orx
