// ConvertValue: sets one value from another of any class through the
// I_Value accessors, converting between numbers, text and bytes.
#pragma once

#include "zshared/i_value.h"

namespace orx {

// Fills `target` from `source`. A NULL source makes the target NULL. Numbers
// go to a numeric target through the widest accessor of the source's kind;
// bytes go to a binary target unchanged; everything else goes as text.
// Answers false (and leaves the target as the failed step left it) when an
// accessor raised an exception.
bool ConvertValue(I_Value const& source, I_Value& target);

}  // namespace orx
