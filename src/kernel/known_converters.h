// Converters looked up by encoding name: the check that an encoding is one
// ICU knows, the canonical name that tells two converters as the same, and
// the end of a converted text. Shared by every object that keeps encodings.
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

// Where the text a converter call wrote into `dest` ends: dest + capacity
// when the call failed (err > 0 or a negative length), else dest + len,
// zero-terminated when there is room.
template <class Ch>
Ch* EndOfConverted(Ch* dest, int capacity, int len, int err) {
    if (err > 0 || len < 0) return dest + capacity;
    if (len < capacity) dest[len] = 0;
    return dest + len;
}

}  // namespace orx
