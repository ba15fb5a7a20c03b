/*
 * Compares and finds text by plain code unit values, with no ICU collator behind it. Both
 * operations first turn pointer and length into a view, and identity is the address of one shared
 * instance.
 */
#include "kernel/text/collator_units.h"

#include <string_view>

namespace orx {

namespace {

// A negative length means the text ends at its first zero unit; null text is empty whatever the
// length.
std::u16string_view Units(char16_t const* text, int length) {
    if (!text) return {};
    return length < 0 ? std::u16string_view(text) : std::u16string_view(text, static_cast<std::size_t>(length));
}

}  // namespace

UColAttributeValue Collator_Units::getAttribute(UColAttribute, int&) const { return UCOL_DEFAULT; }

void Collator_Units::setAttribute(UColAttribute, UColAttributeValue, int&) {}

int Collator_Units::compare(char16_t const* a, int aLen, char16_t const* b, int bLen, int&) const {
    int c = Units(a, aLen).compare(Units(b, bLen));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

char16_t const* Collator_Units::strstr(char16_t const* text, int textLen, char16_t const* pattern, int patternLen,
                                       int&) const {
    std::u16string_view t = Units(text, textLen);
    // An empty pattern is found at position 0, so the answer is then text itself.
    std::size_t at = t.find(Units(pattern, patternLen));
    return at == std::u16string_view::npos ? nullptr : text + at;
}

bool Collator_Units::get_IsEqual(I_Collator* other) { return IsUnitsCollator(other); }

I_Collator* UnitsCollator() {
    static Collator_Units units;
    return &units;
}

bool IsUnitsCollator(I_Collator const* collator) { return collator && collator == UnitsCollator(); }

}  // namespace orx
