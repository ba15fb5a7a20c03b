// The display names of the field type codes. Dumps write these names and
// read them back, so TypeCode2String and String2TypeCode are inverse.
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"

namespace orx {

// The name of a type code ("Boolean", "ULong", ...); the empty string for a
// code without a type. Names are the same for every locale.
String TypeCode2String(std::uint32_t inCode, char const* inLocale = "en_US");

// The code of a name (case-insensitive); 0 for a name that is no type.
std::uint32_t String2TypeCode(String const& inName, char const* inLocale = "en_US");

}  // namespace orx
