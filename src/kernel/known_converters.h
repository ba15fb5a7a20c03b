// Converters looked up by encoding name: the check that an encoding is one
// ICU knows, and the canonical name that tells two converters as the same.
// Shared by every object that keeps a storage or I/O encoding.
#pragma once

#include "kernel/converter_icu.h"

namespace orx {

// True for the names of the native UTF-16 text ("UTF-16", "UTF16", any case).
bool IsUtf16Name(char const* name);

// A converter for `name`; throws xFeatureError for an encoding ICU does not
// know.
Converter_ICU* MakeKnownConverter(char const* name);

// The canonical ICU name of a converter ("" for none or a foreign one).
char const* CanonicalName(I_Converter* conv);

}  // namespace orx
