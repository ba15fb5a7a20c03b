// Text tests behind the StartsWith, EndsWith and Contains searches, and
// in-place case conversion of UTF-16 texts.
//
// Lengths of -1 (any negative length) mean the text is zero-terminated; a
// null text counts as empty. A null collator or locale means the calling
// thread's system one.
#pragma once

namespace orx {

class I_Collator;
class I_Locale;
class String;

// Whether the first prefixLen units of the text collate equal to the prefix.
bool zu_strStartsWith(char16_t const* text, int textLen, char16_t const* prefix, int prefixLen,
                      I_Collator* collator);
// Whether the last suffixLen units of the text collate equal to the suffix.
bool zu_strEndsWith(char16_t const* text, int textLen, char16_t const* suffix, int suffixLen,
                    I_Collator* collator);
// The first exact occurrence of `sub` in the text, or null. The collator is
// not consulted.
char16_t const* zu_strContains(char16_t const* text, int textLen, char16_t const* sub, int subLen,
                               I_Collator* collator);

// Case-map the text over itself, with its own length as the capacity.
// Returns the mapped length; a result longer than len means the mapping did
// not fit (the text then holds only part of it).
int zu_strlwr(char16_t* text, int len, I_Locale* locale);
int zu_strupr(char16_t* text, int len, I_Locale* locale);

// Whether the text starts with the 8-bit prefix (prefixLen bytes, -1:
// zero-terminated, default encoding) under case folding.
bool CaseStartWith(String const& text, char const* prefix, int prefixLen);

}  // namespace orx
