// A compound value as the text of a key: its parts' texts joined by a
// delimiter ("12.abc"). The key-value stores, the dumps and the in-memory
// tables over values share it.
#pragma once

#include "zshared/values/i_value_compound.h"
#include "zshared/strings/string.h"

namespace orx {

// The parts' texts joined by the delimiter; empty for no key or no parts.
String CompoundValueToKey(I_ValueCompound const* key, char16_t delimiter);

}  // namespace orx
