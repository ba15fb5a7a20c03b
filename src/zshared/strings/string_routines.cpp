// The routine pointers start empty: the kernel installs them at load time.
#include "zshared/strings/string_routines.h"

namespace orx {

// Null is a constant initializer, so these pointers are set before any dynamic initialization
// runs, and an installer called from a static constructor is not overwritten later. The wrappers
// do not test for null, so installation must come before the first call.
char const* (*pzu_detectUnicodeSignature)(char const*, int, int*, int*) = nullptr;
bool (*pzu_isalpha)(long) = nullptr;
bool (*pzu_isdigit)(long) = nullptr;
bool (*pzu_isspace)(long) = nullptr;
char16_t* (*pzu_strchr)(char16_t const*, char16_t) = nullptr;
char16_t* (*pzu_strrchr)(char16_t const*, char16_t) = nullptr;
// Each pairing of operand widths has its own slot, so an installer must fill all three; a filled
// uu slot does nothing for a mixed call.
int (*pzu_strcmp_uu)(char16_t const*, char16_t const*) = nullptr;
int (*pzu_strcmp_ua)(char16_t const*, char const*) = nullptr;
int (*pzu_strcmp_au)(char const*, char16_t const*) = nullptr;
int (*pzu_strcoll_uu)(char16_t const*, int, char16_t const*, int, I_Collator*) = nullptr;
int (*pzu_strcoll_ss)(String const&, String const&, I_Collator*) = nullptr;
char16_t* (*pzu_strcpy_uu)(char16_t*, char16_t const*) = nullptr;
char16_t* (*pzu_strcpy_ua)(char16_t*, char const*) = nullptr;
int (*pzu_stricmp_uu)(char16_t const*, char16_t const*) = nullptr;
int (*pzu_stricmp_ua)(char16_t const*, char const*) = nullptr;
int (*pzu_stricmp_au)(char const*, char16_t const*) = nullptr;
int (*pzu_strlen)(char16_t const*) = nullptr;
char16_t* (*pzu_strncat)(char16_t*, char16_t const*, int) = nullptr;
int (*pzu_strncmp_uu)(char16_t const*, char16_t const*, int) = nullptr;
int (*pzu_strncmp_ua)(char16_t const*, char const*, int) = nullptr;
int (*pzu_strncmp_au)(char const*, char16_t const*, int) = nullptr;
char16_t* (*pzu_strncpy)(char16_t*, char16_t const*, int) = nullptr;
void (*pzu_u2a)(char16_t const*, char*, int, bool) = nullptr;
void (*pzu_a2u)(char const*, char16_t*, int, bool) = nullptr;
// This pair takes a source length and a separate destination capacity, unlike pzu_u2a and pzu_a2u,
// whose single count comes with a terminate flag.
int (*pFromUnicodeToDefaultCP)(char16_t const*, int, char*, int) = nullptr;
int (*pFromDefaultCPToUnicode)(char const*, int, char16_t*, int) = nullptr;
char16_t* (*pzu_strFromWCS)(char16_t*, int, int*, wchar_t const*, int, int*) = nullptr;
wchar_t* (*pzu_strToWCS)(wchar_t*, int, int*, char16_t const*, int, int*) = nullptr;
char16_t (*pzu_toupper)(char16_t) = nullptr;

}  // namespace orx
