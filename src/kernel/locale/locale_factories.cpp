/*
 * Supplies ICU implementations for the library's locale, converter and system-object pointers, and
 * lists converter names. The pointers lead to these factories only once init_locale_factories has
 * run, so it must come before any use that relies on them.
 */
#include "kernel/locale/locale_factories.h"

#include <unicode/ucnv.h>
#include <unicode/uenum.h>

#include <cstring>

#include "kernel/text/converter_icu.h"
#include "kernel/locale/locale_icu.h"
#include "kernel/locale/localizable_sys.h"
#include "zshared/strings/language_factories.h"
#include "zshared/strings/string.h"

namespace orx {

I_Converter* CreateConverter_void_icu() { return new Converter_ICU(); }

I_Converter* CreateConverter_a_icu(char const* name) { return new Converter_ICU(name); }

I_Locale* CreateLocale_icu(char const* name) { return new Locale_ICU(name); }

void init_locale_factories() {
    internal::pGetLocalizableSys = &GetLocalizableSys_icu;
    internal::pCreateConverter_void = &CreateConverter_void_icu;
    internal::pCreateConverter_a = &CreateConverter_a_icu;
    internal::pCreateLocale = &CreateLocale_icu;
}

smart_ptr<ArrayOfPtrs<String*>> GetAvailableEncodings(char const* standard) {
    UErrorCode status = U_ZERO_ERROR;
    UEnumeration* names = ucnv_openAllNames(&status);
    if (!names || U_FAILURE(status)) {
        if (names) uenum_close(names);
        return nullptr;
    }
    smart_ptr<ArrayOfPtrs<String*>> result(new ArrayOfPtrs<String*>(1, kNotOwnItems));
    while (true) {
        // ICU functions do nothing when handed a status that already holds a failure, so it is
        // cleared before each call.
        status = U_ZERO_ERROR;
        int32_t len = 0;
        char const* name = uenum_next(names, &len, &status);
        if (!name || U_FAILURE(status)) break;
        status = U_ZERO_ERROR;
        char const* std_name = ucnv_getStandardName(name, standard, &status);
        // A converter without a name in this standard is passed over; only a failure or the end of
        // the enumeration itself stops the loop.
        if (!std_name || U_FAILURE(status)) continue;
        result->AddItem(new String(std_name, static_cast<int>(std::strlen(std_name))));
    }
    uenum_close(names);
    return result;
}

}  // namespace orx
