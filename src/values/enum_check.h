// The checks between numbers, identifier texts and enumeration types that
// enumeration values and constants rely on.
#pragma once

#include <cstdint>

#include "schema/i_type.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

// Error codes raised here.
inline constexpr std::uint32_t kErrNoEnumeratedType = 0x96501;   // no type to check against
inline constexpr std::uint32_t kErrValueNotInEnumeration = 0x62509;  // (value, type name)

// Raises kErrValueNotInEnumeration unless the number is 0 (no identifier)
// or names an identifier of the type; kErrNoEnumeratedType without a type.
void CheckValue(std::uint16_t inNumber, smart_ptr<I_Type_Enumerated> inType);

// The number of an identifier of the type. An empty text gives 0; a text
// that is no identifier but a decimal number valid for the type gives that
// number; anything else raises kErrValueNotInEnumeration.
std::uint32_t GetEnumValueAsInt(String const& inText, smart_ptr<I_Type_Enumerated> inType);

// The same reading without the refusal: false, and outNumber 0, for a text
// that names nothing of the type (as a comparison reads it: no identifier).
bool LookUpEnumValue(String const& inText, I_Type_Enumerated const& inType, std::uint32_t& outNumber);

}  // namespace orx
