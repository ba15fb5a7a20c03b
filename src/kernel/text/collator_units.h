// Collator_Units: orders and searches text by its UTF-16 code units, as a
// text field without a collation stores, indexes and compares it. It stands
// for "no collation" where a collator is asked for, so an expression over
// such a field compares as the field does rather than by the system's
// collation (which takes canonically equivalent texts as equal).
#pragma once

#include "zshared/strings/i_collator.h"

namespace orx {

class Collator_Units : public I_Collator {
public:
    // It has no attributes: reads answer UCOL_DEFAULT, writes do nothing.
    UColAttributeValue getAttribute(UColAttribute attr, int& err) const override;
    void setAttribute(UColAttribute attr, UColAttributeValue value, int& err) override;
    int compare(char16_t const* a, int aLen, char16_t const* b, int bLen, int& err) const override;
    char16_t const* strstr(char16_t const* text, int textLen, char16_t const* pattern,
                           int patternLen, int& err) const override;
    bool get_IsEqual(I_Collator* other) override;
    UCollator* get_Imp() const override { return nullptr; }
};

// The one shared instance.
I_Collator* UnitsCollator();

bool IsUnitsCollator(I_Collator const* collator);

}  // namespace orx
