/*
 * Wraps ICU's locale services: checks names against ICU's list of available locales, and gives a
 * named locale its collators and case mapping. The two free functions answer whether a name is
 * worth using; Locale_ICU checks nothing itself and hands its stored name to ICU on each call.
 */
#include "kernel/locale/locale_icu.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>

#include "kernel/text/collator_icu.h"
#include "kernel/text/icu_status.h"
#include "kernel/locale/system_locale_name.h"

namespace orx {

std::string AvailableCollation(char const* name) {
    if (!name || !*name) return {};
    char id[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t const n = uloc_canonicalize(name, id, sizeof id, &status);
    // The length test catches what U_FAILURE lets through: an id that exactly fills the buffer
    // gets no terminating null, and ICU reports that as a warning only. The strcmp below needs the
    // terminator.
    if (U_FAILURE(status) || n <= 0 || n >= static_cast<std::int32_t>(sizeof id)) return {};
    // A locale ICU has data of; many collate by the root rules themselves.
    for (std::int32_t i = 0, count = uloc_countAvailable(); i < count; ++i)
        if (std::strcmp(uloc_getAvailable(i), id) == 0) return id;
    return {};
}

bool IsKnownLocale(char const* name) {
    if (!name || !*name) return false;
    if (std::strcmp(name, "root") == 0) return true;
    char id[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t const n = uloc_canonicalize(name, id, sizeof id, &status);
    if (U_FAILURE(status) || n <= 0 || n >= static_cast<std::int32_t>(sizeof id)) return false;
    char language[ULOC_LANG_CAPACITY];
    status = U_ZERO_ERROR;
    // Only the language counts here: "de_AT@collation=phonebook" is reduced to "de" and then
    // looked up. A name without a language part gives length 0 and is refused.
    std::int32_t const l = uloc_getLanguage(id, language, sizeof language, &status);
    if (U_FAILURE(status) || l <= 0 || l >= static_cast<std::int32_t>(sizeof language)) return false;
    for (std::int32_t i = 0, count = uloc_countAvailable(); i < count; ++i)
        if (std::strcmp(uloc_getAvailable(i), language) == 0) return true;
    return false;
}

Locale_ICU::Locale_ICU(char const* name) : mName(name ? name : GetSystemLocaleName()) {}

I_Collator* Locale_ICU::CreateCollator() const {
    UErrorCode status = U_ZERO_ERROR;
    // ICU falls back to its root rules for a name it does not know.
    UCollator* coll = ucol_open(mName.c_str(), &status);
    // The caller owns the new collator; Localizable_Imp deletes it together with the locale or
    // with its own attributes.
    return new Collator_ICU(coll);
}

int Locale_ICU::strToLower(char16_t* dest, int capacity, char16_t const* src, int srcLen,
                           int* err) const {
    return u_strToLower(dest, capacity, src, srcLen, mName.c_str(), IcuStatus(err));
}

int Locale_ICU::strToUpper(char16_t* dest, int capacity, char16_t const* src, int srcLen,
                           int* err) const {
    return u_strToUpper(dest, capacity, src, srcLen, mName.c_str(), IcuStatus(err));
}

}  // namespace orx
