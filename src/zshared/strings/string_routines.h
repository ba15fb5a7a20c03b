// C-style UTF-16 string routines and default code-page conversions.
// Each routine calls through a pointer that the kernel fills with its ICU
// implementation at load time; the zu_ wrappers below are what callers use.
#pragma once

#include <cstddef>

namespace orx {

// Forward declarations are enough, because both types appear here only behind pointers and
// references; a caller that passes a String needs string.h itself.
class I_Collator;
class String;

// Routine pointers. Texts are zero-terminated unless a length is given; a
// length of -1 also means zero-terminated.
extern char const* (*pzu_detectUnicodeSignature)(char const* bytes, int len, int* markLen,
                                                 int* err);
// The argument is a long, not a char16_t, so a code point above U+FFFF can be passed whole instead
// of as two surrogates.
extern bool (*pzu_isalpha)(long c);
extern bool (*pzu_isdigit)(long c);
extern bool (*pzu_isspace)(long c);
// As with C's strchr, const text goes in and a mutable pointer comes out, so the type system no
// longer stops a caller from writing to text it only borrowed.
extern char16_t* (*pzu_strchr)(char16_t const* s, char16_t c);
extern char16_t* (*pzu_strrchr)(char16_t const* s, char16_t c);
// The suffix gives the operand types in order: u is char16_t text, a is char text. The order
// matters for the sign of the result, hence separate ua and au slots.
extern int (*pzu_strcmp_uu)(char16_t const* a, char16_t const* b);
extern int (*pzu_strcmp_ua)(char16_t const* a, char const* b);
extern int (*pzu_strcmp_au)(char const* a, char16_t const* b);
extern int (*pzu_strcoll_uu)(char16_t const* a, int aLen, char16_t const* b, int bLen,
                             I_Collator* collator);
extern int (*pzu_strcoll_ss)(String const& a, String const& b, I_Collator* collator);
// No capacity is passed, so the caller must make dest large enough for the converted or copied
// text and its terminating zero.
extern char16_t* (*pzu_strcpy_uu)(char16_t* dest, char16_t const* src);
extern char16_t* (*pzu_strcpy_ua)(char16_t* dest, char const* src);
extern int (*pzu_stricmp_uu)(char16_t const* a, char16_t const* b);
extern int (*pzu_stricmp_ua)(char16_t const* a, char const* b);
extern int (*pzu_stricmp_au)(char const* a, char16_t const* b);
extern int (*pzu_strlen)(char16_t const* s);
extern char16_t* (*pzu_strncat)(char16_t* dest, char16_t const* src, int n);
extern int (*pzu_strncmp_uu)(char16_t const* a, char16_t const* b, int n);
extern int (*pzu_strncmp_ua)(char16_t const* a, char const* b, int n);
extern int (*pzu_strncmp_au)(char const* a, char16_t const* b, int n);
extern char16_t* (*pzu_strncpy)(char16_t* dest, char16_t const* src, int n);
extern void (*pzu_u2a)(char16_t const* src, char* dest, int n, bool terminate);
extern void (*pzu_a2u)(char const* src, char16_t* dest, int n, bool terminate);
extern int (*pFromUnicodeToDefaultCP)(char16_t const* src, int srcLen, char* dest, int capacity);
extern int (*pFromDefaultCPToUnicode)(char const* src, int srcLen, char16_t* dest, int capacity);
// The width of wchar_t depends on the platform (two bytes on Windows, usually four on Linux), so
// source and destination lengths may differ for the same text. The error goes through a plain int
// pointer, which keeps ICU headers out of this one.
extern char16_t* (*pzu_strFromWCS)(char16_t* dest, int capacity, int* destLen, wchar_t const* src,
                                   int srcLen, int* err);
extern wchar_t* (*pzu_strToWCS)(wchar_t* dest, int capacity, int* destLen, char16_t const* src,
                                int srcLen, int* err);
// One unit in and one unit out: a mapping that grows, such as sharp s to "SS", cannot be
// expressed, nor can a surrogate pair.
extern char16_t (*pzu_toupper)(char16_t c);

// Wrappers.
inline char const* zu_detectUnicodeSignature(char const* bytes, int len, int* markLen, int* err) {
    // The pointer is read anew on each call, so a routine installed later takes effect at once for
    // code that uses the wrapper.
    return pzu_detectUnicodeSignature(bytes, len, markLen, err);
}
inline bool zu_isalpha(long c) { return pzu_isalpha(c); }
inline bool zu_isdigit(long c) { return pzu_isdigit(c); }
inline bool zu_isspace(long c) { return pzu_isspace(c); }
inline char16_t* zu_strchr(char16_t const* s, char16_t c) { return pzu_strchr(s, c); }
inline char16_t* zu_strrchr(char16_t const* s, char16_t c) { return pzu_strrchr(s, c); }
// The argument types choose the slot at compile time. Two char const* arguments match none of
// these overloads.
inline int zu_strcmp(char16_t const* a, char16_t const* b) { return pzu_strcmp_uu(a, b); }
inline int zu_strcmp(char16_t const* a, char const* b) { return pzu_strcmp_ua(a, b); }
inline int zu_strcmp(char const* a, char16_t const* b) { return pzu_strcmp_au(a, b); }
inline int zu_strcoll(char16_t const* a, int aLen, char16_t const* b, int bLen,
                      I_Collator* collator = nullptr) {
    // A null collator, the default, is handed on unchanged; the installed routine decides what it
    // means.
    return pzu_strcoll_uu(a, aLen, b, bLen, collator);
}
// Because String converts implicitly from text pointers, zu_strcoll(a, b) on two char16_t pointers
// lands here and builds two temporary Strings. Passing the lengths selects the overload above and
// avoids those copies.
inline int zu_strcoll(String const& a, String const& b, I_Collator* collator = nullptr) {
    return pzu_strcoll_ss(a, b, collator);
}
inline char16_t* zu_strcpy(char16_t* dest, char16_t const* src) { return pzu_strcpy_uu(dest, src); }
inline char16_t* zu_strcpy(char16_t* dest, char const* src) { return pzu_strcpy_ua(dest, src); }
inline int zu_stricmp(char16_t const* a, char16_t const* b) { return pzu_stricmp_uu(a, b); }
inline int zu_stricmp(char16_t const* a, char const* b) { return pzu_stricmp_ua(a, b); }
inline int zu_stricmp(char const* a, char16_t const* b) { return pzu_stricmp_au(a, b); }
inline int zu_strlen(char16_t const* s) { return pzu_strlen(s); }
inline char16_t* zu_strncat(char16_t* dest, char16_t const* src, int n) {
    return pzu_strncat(dest, src, n);
}
inline int zu_strncmp(char16_t const* a, char16_t const* b, int n) {
    return pzu_strncmp_uu(a, b, n);
}
inline int zu_strncmp(char16_t const* a, char const* b, int n) { return pzu_strncmp_ua(a, b, n); }
inline int zu_strncmp(char const* a, char16_t const* b, int n) { return pzu_strncmp_au(a, b, n); }
inline char16_t* zu_strncpy(char16_t* dest, char16_t const* src, int n) {
    return pzu_strncpy(dest, src, n);
}
// The default for terminate exists only on the wrapper, since a function pointer carries no
// default arguments; a direct call through pzu_u2a must pass the flag.
inline void zu_u2a(char16_t const* src, char* dest, int n, bool terminate = true) {
    pzu_u2a(src, dest, n, terminate);
}
inline void zu_a2u(char const* src, char16_t* dest, int n, bool terminate = true) {
    pzu_a2u(src, dest, n, terminate);
}
inline int FromUnicodeToDefaultCP(char16_t const* src, int srcLen, char* dest, int capacity) {
    return pFromUnicodeToDefaultCP(src, srcLen, dest, capacity);
}
inline int FromDefaultCPToUnicode(char const* src, int srcLen, char16_t* dest, int capacity) {
    return pFromDefaultCPToUnicode(src, srcLen, dest, capacity);
}
inline char16_t* zu_strFromWCS(char16_t* dest, int capacity, int* destLen, wchar_t const* src,
                               int srcLen, int* err) {
    return pzu_strFromWCS(dest, capacity, destLen, src, srcLen, err);
}
inline wchar_t* zu_strToWCS(wchar_t* dest, int capacity, int* destLen, char16_t const* src,
                            int srcLen, int* err) {
    return pzu_strToWCS(dest, capacity, destLen, src, srcLen, err);
}
inline char16_t zu_toupper(char16_t c) { return pzu_toupper(c); }

}  // namespace orx
