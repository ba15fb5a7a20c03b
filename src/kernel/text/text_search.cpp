/*
 * Tests UTF-16 texts for a prefix, suffix or substring and maps their case in place. The collating
 * prefix and suffix tests settle the real lengths, reject a part longer than the text and compare
 * slices of equal length, while the substring search and the case-folding prefix test use ICU
 * without a collator. When the caller gives no collator or locale, the thread's system object
 * serves, with plain ICU calls as the last resort.
 */
#include "kernel/text/text_search.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "zshared/strings/i_collator.h"
#include "zshared/strings/i_locale.h"
#include "zshared/strings/language_factories.h"
#include "zshared/strings/string.h"
#include "zshared/strings/text_conversion.h"

namespace orx {

namespace {

int CountedLength(char16_t const* text, int len) {
    if (!text) return 0;
    return len < 0 ? u_strlen(text) : len;
}

// Compares under the given collator, else the thread's system collator,
// else by code units when no language objects are installed.
bool CollateEqual(char16_t const* a, char16_t const* b, int n, I_Collator* collator) {
    // An empty prefix or suffix matches any text, and null pointers with length 0 get no further
    // than this.
    if (n == 0) return true;
    // Declared outside the branch so that the system object stays referenced while its collator is
    // in use.
    smart_ptr<I_Localizable> sys;
    if (!collator) {
        sys = GetLocalizableSys();
        collator = sys ? sys->get_Collator() : nullptr;
    }
    if (!collator) return u_strCompare(a, n, b, n, true) == 0;
    int err = 0;
    return collator->compare(a, n, b, n, err) == 0;
}

using CaseMapFn = int (I_Locale::*)(char16_t*, int, char16_t const*, int, int*) const;

// upper has to agree with map, since it selects the ICU fallback when there is no locale. The
// capacity passed is len, so in that fallback uppercasing a one-unit ß returns 2, which does not
// fit.
int CaseMapInPlace(char16_t* text, int len, I_Locale* locale, CaseMapFn map, bool upper) {
    if (!text) return 0;
    if (len < 0) len = u_strlen(text);
    smart_ptr<I_Localizable> sys;
    if (!locale) {
        sys = GetLocalizableSys();
        locale = sys ? sys->get_Locale() : nullptr;
    }
    int err = 0;
    // ICU maps an overlapping source through a copy of it.
    if (locale) return (locale->*map)(text, len, text, len, &err);
    UErrorCode status = U_ZERO_ERROR;
    return upper ? u_strToUpper(text, len, text, len, "", &status)
                 : u_strToLower(text, len, text, len, "", &status);
}

}  // namespace

bool zu_strStartsWith(char16_t const* text, int textLen, char16_t const* prefix, int prefixLen,
                      I_Collator* collator) {
    int const n = CountedLength(text, textLen);
    int const k = CountedLength(prefix, prefixLen);
    if (k > n) return false;
    // Both sides are cut to k units before collating, so the matching part of the text has to be
    // as long in units as the prefix.
    return CollateEqual(text, prefix, k, collator);
}

bool zu_strEndsWith(char16_t const* text, int textLen, char16_t const* suffix, int suffixLen,
                    I_Collator* collator) {
    int const n = CountedLength(text, textLen);
    int const k = CountedLength(suffix, suffixLen);
    if (k > n) return false;
    return CollateEqual(text + (n - k), suffix, k, collator);
}

char16_t const* zu_strContains(char16_t const* text, int textLen, char16_t const* sub, int subLen,
                               I_Collator*) {
    // A null text gives null even for an empty sub; any other text contains the empty sub at its
    // start.
    if (!text) return nullptr;
    int const n = CountedLength(text, textLen);
    int const k = CountedLength(sub, subLen);
    if (k == 0) return text;
    return u_strFindFirst(text, n, sub, k);
}

int zu_strlwr(char16_t* text, int len, I_Locale* locale) {
    return CaseMapInPlace(text, len, locale, &I_Locale::strToLower, false);
}

int zu_strupr(char16_t* text, int len, I_Locale* locale) {
    return CaseMapInPlace(text, len, locale, &I_Locale::strToUpper, true);
}

bool CaseStartWith(String const& text, char const* prefix, int prefixLen) {
    // Widened first because k has to count UTF-16 units: é is two bytes in UTF-8 but one unit.
    StToUTF16 wide(prefix, prefixLen);
    int const k = wide.length();
    if (text.length() < k) return false;
    UErrorCode status = U_ZERO_ERROR;
    return u_strCaseCompare(text.c_str(), k, wide.c_str(), k, U_FOLD_CASE_DEFAULT, &status) == 0;
}

}  // namespace orx
