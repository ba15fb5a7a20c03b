// The kernel's ICU implementations of zshared's C-style string routines,
// and init_ustdio_pointers, which places them in zshared's pointers.
#pragma once

#include <cstddef>

namespace orx {

class I_Collator;
class String;

// Returns the encoding name for a leading byte order mark, or null if there is none; EF BB BF
// gives UTF-8 with markLen 3.
char const* zu_detectUnicodeSignature_icu(char const* bytes, int len, int* markLen, int* err);
bool zu_isalpha_icu(long c);
bool zu_isdigit_icu(long c);
bool zu_isspace_icu(long c);
char16_t* zu_strchr_icu(char16_t const* s, char16_t c);
char16_t* zu_strrchr_icu(char16_t const* s, char16_t c);
int zu_strcmp_uu_icu(char16_t const* a, char16_t const* b);
int zu_strcmp_ua_icu(char16_t const* a, char const* b);
int zu_strcmp_au_icu(char const* a, char16_t const* b);
int zu_strcoll_uu_icu(char16_t const* a, int aLen, char16_t const* b, int bLen,
                      I_Collator* collator);
int zu_strcoll_ss_icu(String const& a, String const& b, I_Collator* collator);
char16_t* zu_strcpy_uu_icu(char16_t* dest, char16_t const* src);
char16_t* zu_strcpy_ua_icu(char16_t* dest, char const* src);
int zu_stricmp_uu_icu(char16_t const* a, char16_t const* b);
int zu_stricmp_ua_icu(char16_t const* a, char const* b);
int zu_stricmp_au_icu(char const* a, char16_t const* b);
int zu_strlen_icu(char16_t const* s);
// Appends at most n units and then a terminator, so dest needs room for its present length plus n
// + 1.
char16_t* zu_strncat_icu(char16_t* dest, char16_t const* src, int n);
int zu_strncmp_uu_icu(char16_t const* a, char16_t const* b, int n);
int zu_strncmp_ua_icu(char16_t const* a, char const* b, int n);
int zu_strncmp_au_icu(char const* a, char16_t const* b, int n);
// Writes no terminator when src has n or more units: n = 3 with abc fills three units and stops.
char16_t* zu_strncpy_icu(char16_t* dest, char16_t const* src, int n);
// With terminate, dest[n] is written as well, so dest needs n + 1 elements. A null src leaves dest
// untouched.
void zu_u2a_icu(char16_t const* src, char* dest, int n, bool terminate);
void zu_a2u_icu(char const* src, char16_t* dest, int n, bool terminate);
// A srcLen of -1 measures src up to its terminator. The result is 0 when no converter can be made.
int zu_FromUnicodeToDefaultCP_icu(char16_t const* src, int srcLen, char* dest, int capacity);
int zu_FromDefaultCPToUnicode_icu(char const* src, int srcLen, char16_t* dest, int capacity);
// Where wchar_t has 32 bits, one source character can take two units of dest.
char16_t* zu_strFromWCS_icu(char16_t* dest, int capacity, int* destLen, wchar_t const* src,
                            int srcLen, int* err);
wchar_t* zu_strToWCS_icu(wchar_t* dest, int capacity, int* destLen, char16_t const* src, int srcLen,
                         int* err);
char16_t zu_toupper_icu(char16_t c);

// Sets every routine pointer of zshared to the implementations above.
void init_ustdio_pointers();

}  // namespace orx
