// Factories of locales, converters and the per-thread system localizable
// object. This library only calls through the pointers; the kernel fills
// them with its ICU implementation when it is loaded.
#pragma once

#include "zshared/strings/i_localizable.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Converter;
class I_Locale;

namespace internal {

using GetLocalizableSysFn = smart_ptr<I_Localizable> (*)();
using CreateConverterVoidFn = I_Converter* (*)();
using CreateConverterNamedFn = I_Converter* (*)(char const* name);
using CreateLocaleFn = I_Locale* (*)(char const* name);

extern GetLocalizableSysFn pGetLocalizableSys;
extern CreateConverterVoidFn pCreateConverter_void;
extern CreateConverterNamedFn pCreateConverter_a;
extern CreateLocaleFn pCreateLocale;

}  // namespace internal

// The calling thread's system defaults (locale, collator, default code
// page); null while no factory is installed.
smart_ptr<I_Localizable> GetLocalizableSys();

// New objects that the caller owns and deletes; null while no factory is
// installed. A converter for an unknown name has getType() -1.
I_Converter* CreateConverter();
I_Converter* CreateConverter(char const* name);

// A null name means the current system locale.
I_Locale* CreateLocale(char const* name = nullptr);

}  // namespace orx
