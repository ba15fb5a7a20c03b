// The kernel's ICU factories of locales, converters and per-thread system
// objects, which init_locale_factories places in zshared's pointers, and the
// list of encodings ICU knows.
#pragma once

#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Converter;
class I_Locale;
class String;

I_Converter* CreateConverter_void_icu();
// A null or empty name: ICU's default converter.
I_Converter* CreateConverter_a_icu(char const* name);
// A null name: the current system locale.
I_Locale* CreateLocale_icu(char const* name);

// Installs the factories above and GetLocalizableSys_icu into zshared.
void init_locale_factories();

// The names of every ICU converter under `standard` (for example "MIME" or
// "IANA"), in ICU's order; converters without such a name are left out.
// The caller disposes of the strings. Null when ICU lists nothing.
smart_ptr<ArrayOfPtrs<String*>> GetAvailableEncodings(char const* standard);

}  // namespace orx
