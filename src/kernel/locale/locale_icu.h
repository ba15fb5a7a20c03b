// Locale_ICU: a locale named by an ICU locale id; makes ICU collators for
// it and maps case by its rules.
#pragma once

#include <string>

#include "zshared/strings/i_locale.h"

namespace orx {

// The name as ICU's canonical locale id when ICU has that locale, else
// empty: for a name it does not know ICU would collate by its root rules.
std::string AvailableCollation(char const* name);

// Whether ICU has data for the locale's language (variants, regions and
// keywords of a known language included), or the name is ICU's "root":
// any other name would collate by the root rules without a word.
bool IsKnownLocale(char const* name);

class Locale_ICU : public I_Locale {
public:
    // Null: the current system locale.
    explicit Locale_ICU(char const* name = nullptr);

    char const* getName() const override { return mName.c_str(); }
    I_Collator* CreateCollator() const override;
    int strToLower(char16_t* dest, int capacity, char16_t const* src, int srcLen,
                   int* err) const override;
    int strToUpper(char16_t* dest, int capacity, char16_t const* src, int srcLen,
                   int* err) const override;

private:
    std::string mName;
};

}  // namespace orx
