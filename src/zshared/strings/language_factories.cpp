// The factory pointers start empty: the kernel installs them at load time.
#include "zshared/strings/language_factories.h"

namespace orx {

namespace internal {

// Null is a constant initialiser, so these are already null for calls made during static
// initialisation.
GetLocalizableSysFn pGetLocalizableSys = nullptr;
CreateConverterVoidFn pCreateConverter_void = nullptr;
CreateConverterNamedFn pCreateConverter_a = nullptr;
CreateLocaleFn pCreateLocale = nullptr;

}  // namespace internal

// The pointer is tested on each call, so a factory installed later takes effect from the next call
// on.
smart_ptr<I_Localizable> GetLocalizableSys() {
    return internal::pGetLocalizableSys ? internal::pGetLocalizableSys() : nullptr;
}

I_Converter* CreateConverter() {
    return internal::pCreateConverter_void ? internal::pCreateConverter_void() : nullptr;
}

I_Converter* CreateConverter(char const* name) {
    return internal::pCreateConverter_a ? internal::pCreateConverter_a(name) : nullptr;
}

// A null name is handed on unchanged for the factory to interpret.
I_Locale* CreateLocale(char const* name) {
    return internal::pCreateLocale ? internal::pCreateLocale(name) : nullptr;
}

}  // namespace orx
