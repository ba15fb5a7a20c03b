// Converters looked up by encoding name: the check that an encoding is one
// ICU knows, the canonical name that tells two converters as the same, and
// the end of a converted text. Shared by every object that keeps encodings.
#pragma once

#include "kernel/text/converter_icu.h"
#include "zshared/strings/string.h"

namespace orx {

// True for the names of the native UTF-16 text ("UTF-16", "UTF16", any case).
bool IsUtf16Name(char const* name);

// Whether `name` is the native UTF-16 or an encoding ICU knows.
bool IsKnownEncoding(char const* name);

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

// The text converted by `conv` into `dest`, and where it ends as above.
inline char16_t* ConvertToUnicodeWith(I_Converter& conv, char const* src, int srcLen, char16_t* dest, int capacity) {
    int err = 0;
    int len = conv.toUChars(dest, capacity, src, srcLen, &err);
    return EndOfConverted(dest, capacity, len, err);
}
inline char* ConvertFromUnicodeWith(I_Converter& conv, char16_t const* src, int srcLen, char* dest, int capacity) {
    int err = 0;
    int len = conv.fromUChars(dest, capacity, src, srcLen, &err);
    return EndOfConverted(dest, capacity, len, err);
}

// The encoding name of a setting's converter; none is the native "UTF-16".
inline String EncodingOf(I_Converter* conv) { return conv ? conv->get_Encoding() : String("UTF-16"); }

}  // namespace orx
