/*
 * Backs C-style string routines with ICU and stores their addresses in the pointers through which
 * callers reach them. Many functions forward straight to one ICU call. Those that mix 8-bit and
 * UTF-16 text build a String and then call the UTF-16 variant through its pointer, so
 * init_ustdio_pointers has to run before them. Collation borrows the thread's system collator when
 * the caller gives none, and the code page conversions make a converter for the length of one
 * call.
 */
#include "kernel/text/string_routines_icu.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstring>
#include <memory>

#include "kernel/text/icu_status.h"
#include "zshared/strings/i_converter.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/strings/language_factories.h"
#include "zshared/strings/string.h"
#include "zshared/strings/string_routines.h"

namespace orx {
namespace {

// The collator of the calling thread's system object when none is given.
// The collator lives on with the pooled object after the reference goes.
I_Collator* CollatorOrSystem(I_Collator* collator) {
    if (collator) return collator;
    smart_ptr<I_Localizable> sys = GetLocalizableSys();
    return sys ? sys->get_Collator() : nullptr;
}

// Both collation entry points end here. With no collator to be had the result is 0, the same value
// as for equal texts.
int Collate(char16_t const* a, int aLen, char16_t const* b, int bLen, I_Collator* collator) {
    I_Collator* coll = CollatorOrSystem(collator);
    if (!coll) return 0;
    int err = 0;
    return coll->compare(a, aLen, b, bLen, err);
}

}  // namespace

char const* zu_detectUnicodeSignature_icu(char const* bytes, int len, int* markLen, int* err) {
    return ucnv_detectUnicodeSignature(bytes, len, markLen, IcuStatus(err));
}

// These tests follow Unicode properties, not ASCII: the Arabic-Indic digit U+0661 is a digit, and
// the no-break space U+00A0 is a space.
bool zu_isalpha_icu(long c) { return u_isalpha(static_cast<UChar32>(c)); }
bool zu_isdigit_icu(long c) { return u_isdigit(static_cast<UChar32>(c)); }
bool zu_isspace_icu(long c) { return u_isspace(static_cast<UChar32>(c)); }

// A c of 0 finds the terminator, and a surrogate half matches only where it is not part of a pair.
char16_t* zu_strchr_icu(char16_t const* s, char16_t c) { return u_strchr(s, c); }
char16_t* zu_strrchr_icu(char16_t const* s, char16_t c) { return u_strrchr(s, c); }

// Orders by code unit, so a surrogate pair sorts below U+E000 to U+FFFF.
int zu_strcmp_uu_icu(char16_t const* a, char16_t const* b) { return u_strcmp(a, b); }

int zu_strcmp_ua_icu(char16_t const* a, char const* b) {
    String bu(b);
    // Going through the pointer keeps the mixed-width result in step with whatever UTF-16 routine
    // is installed. bu has to outlive the call because the comparison reads its buffer.
    return pzu_strcmp_uu(a, bu.c_str());
}

int zu_strcmp_au_icu(char const* a, char16_t const* b) {
    String au(a);
    return pzu_strcmp_uu(au.c_str(), b);
}

int zu_strcoll_uu_icu(char16_t const* a, int aLen, char16_t const* b, int bLen,
                      I_Collator* collator) {
    return Collate(a, aLen, b, bLen, collator);
}

int zu_strcoll_ss_icu(String const& a, String const& b, I_Collator* collator) {
    return Collate(a.c_str(), a.length(), b.c_str(), b.length(), collator);
}

char16_t* zu_strcpy_uu_icu(char16_t* dest, char16_t const* src) { return u_strcpy(dest, src); }

char16_t* zu_strcpy_ua_icu(char16_t* dest, char const* src) {
    String su(src);
    pzu_strcpy_uu(dest, su.c_str());
    return dest;
}

// Option 0 is ICU's default full case folding, independent of locale, so one ß equals ss.
int zu_stricmp_uu_icu(char16_t const* a, char16_t const* b) { return u_strcasecmp(a, b, 0); }

int zu_stricmp_ua_icu(char16_t const* a, char const* b) {
    String bu(b);
    return pzu_stricmp_uu(a, bu.c_str());
}

int zu_stricmp_au_icu(char const* a, char16_t const* b) {
    String au(a);
    return pzu_stricmp_uu(au.c_str(), b);
}

int zu_strlen_icu(char16_t const* s) { return u_strlen(s); }

char16_t* zu_strncat_icu(char16_t* dest, char16_t const* src, int n) {
    return u_strncat(dest, src, n);
}

int zu_strncmp_uu_icu(char16_t const* a, char16_t const* b, int n) { return u_strncmp(a, b, n); }

int zu_strncmp_ua_icu(char16_t const* a, char const* b, int n) {
    // Widened before counting, so n limits UTF-16 units and not bytes of b.
    String bu(b);
    return pzu_strncmp_uu(a, bu.c_str(), n);
}

int zu_strncmp_au_icu(char const* a, char16_t const* b, int n) {
    String au(a);
    return pzu_strncmp_uu(au.c_str(), b, n);
}

char16_t* zu_strncpy_icu(char16_t* dest, char16_t const* src, int n) {
    // Unlike C's strncpy, ICU does not pad the rest of dest with zeros.
    return u_strncpy(dest, src, n);
}

void zu_u2a_icu(char16_t const* src, char* dest, int n, bool terminate) {
    if (!src) return;
    // Meant for ICU's invariant characters; a unit outside that set comes out as 0. Exactly n
    // units are converted, with no stop at a zero.
    u_UCharsToChars(src, dest, n);
    if (terminate) dest[n] = 0;
}

void zu_a2u_icu(char const* src, char16_t* dest, int n, bool terminate) {
    if (!src) return;
    u_charsToUChars(src, dest, n);
    if (terminate) dest[n] = 0;
}

int zu_FromUnicodeToDefaultCP_icu(char16_t const* src, int srcLen, char* dest, int capacity) {
    if (srcLen == -1) srcLen = u_strlen(src);
    // The converter is owned here and deleted on return, so no conversion state carries over to
    // the next call.
    std::unique_ptr<I_Converter> conv(CreateConverter());
    if (!conv) return 0;
    int err = 0;
    return conv->fromUChars(dest, capacity, src, srcLen, &err);
}

int zu_FromDefaultCPToUnicode_icu(char const* src, int srcLen, char16_t* dest, int capacity) {
    if (srcLen == -1) srcLen = static_cast<int>(std::strlen(src));
    std::unique_ptr<I_Converter> conv(CreateConverter());
    if (!conv) return 0;
    int err = 0;
    return conv->toUChars(dest, capacity, src, srcLen, &err);
}

char16_t* zu_strFromWCS_icu(char16_t* dest, int capacity, int* destLen, wchar_t const* src,
                            int srcLen, int* err) {
    return u_strFromWCS(dest, capacity, destLen, src, srcLen, IcuStatus(err));
}

wchar_t* zu_strToWCS_icu(wchar_t* dest, int capacity, int* destLen, char16_t const* src, int srcLen,
                         int* err) {
    return u_strToWCS(dest, capacity, destLen, src, srcLen, IcuStatus(err));
}

// This is the simple one-to-one mapping: ß has no single-unit uppercase there and comes back
// unchanged, as does a lone surrogate.
char16_t zu_toupper_icu(char16_t c) { return static_cast<char16_t>(u_toupper(c)); }

// Running it again just stores the same addresses. The pointers are set one by one, so it belongs
// before other threads start using them.
void init_ustdio_pointers() {
    pzu_detectUnicodeSignature = &zu_detectUnicodeSignature_icu;
    pzu_isalpha = &zu_isalpha_icu;
    pzu_isdigit = &zu_isdigit_icu;
    pzu_isspace = &zu_isspace_icu;
    pzu_strchr = &zu_strchr_icu;
    pzu_strrchr = &zu_strrchr_icu;
    pzu_strcmp_uu = &zu_strcmp_uu_icu;
    pzu_strcmp_ua = &zu_strcmp_ua_icu;
    pzu_strcmp_au = &zu_strcmp_au_icu;
    pzu_strcoll_uu = &zu_strcoll_uu_icu;
    pzu_strcoll_ss = &zu_strcoll_ss_icu;
    pzu_strcpy_uu = &zu_strcpy_uu_icu;
    pzu_strcpy_ua = &zu_strcpy_ua_icu;
    pzu_stricmp_uu = &zu_stricmp_uu_icu;
    pzu_stricmp_ua = &zu_stricmp_ua_icu;
    pzu_stricmp_au = &zu_stricmp_au_icu;
    pzu_strlen = &zu_strlen_icu;
    pzu_strncat = &zu_strncat_icu;
    pzu_strncmp_uu = &zu_strncmp_uu_icu;
    pzu_strncmp_ua = &zu_strncmp_ua_icu;
    pzu_strncmp_au = &zu_strncmp_au_icu;
    pzu_strncpy = &zu_strncpy_icu;
    pzu_u2a = &zu_u2a_icu;
    pzu_a2u = &zu_a2u_icu;
    pFromUnicodeToDefaultCP = &zu_FromUnicodeToDefaultCP_icu;
    pFromDefaultCPToUnicode = &zu_FromDefaultCPToUnicode_icu;
    pzu_strFromWCS = &zu_strFromWCS_icu;
    pzu_strToWCS = &zu_strToWCS_icu;
    pzu_toupper = &zu_toupper_icu;
}

}  // namespace orx
