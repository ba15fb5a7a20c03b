// LOWER, UPPER, INITCAP and NORMALIZE.
#include "functions/strings/case_mapping.h"

#include <unicode/unorm.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "expressions/functions/func_factory.h"
#include "functions/operator_makers.h"
#include "functions/icu_entry_points.h"
#include "functions/strings/arg_text.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "zshared/strings/i_locale.h"
#include "zshared/values/field_types.h"

namespace orx {
namespace {

// Eight units at a time where the processor has the instructions: a run's
// texts are mapped a chunk of records in one call.
bool IsAscii(char16_t const* text, int n) {
    int i = 0;
    // Gathers the units by OR: the result stays below 0x80 just when each unit does. An empty text
    // counts as ASCII.
    char16_t any = 0;
#if defined(__SSE2__)
    __m128i wide = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) wide = _mm_or_si128(wide, _mm_loadu_si128(reinterpret_cast<__m128i const*>(text + i)));
    // A unit of 0x80 or more has a bit of 0xFF80.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(wide, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                          _mm_setzero_si128())) != 0xFFFF)
        return false;
#endif
    for (; i < n; ++i) any |= text[i];
    return any < 0x80;
}

// The ASCII letters from `first` (a or A) on moved by `by` (to the other
// case), every other unit as it was.
void ShiftAsciiLetters(char16_t* text, int n, char16_t first, short by) {
    int i = 0;
#if defined(__SSE2__)
    // Both bounds are exclusive: for a they are 96 and 123, so 97 to 122 pass.
    __m128i const low = _mm_set1_epi16(static_cast<short>(first - 1)), high = _mm_set1_epi16(static_cast<short>(first + 26));
    __m128i const shift = _mm_set1_epi16(by);
    for (; i + 8 <= n; i += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(text + i);
        __m128i const units = _mm_loadu_si128(at);
        // Signed compares: a unit of 0x8000 or more is below `first` here.
        __m128i const letter = _mm_and_si128(_mm_cmpgt_epi16(units, low), _mm_cmplt_epi16(units, high));
        // The mask is all ones for a letter and zero elsewhere, so letters move by the shift and
        // the rest by 0.
        _mm_storeu_si128(at, _mm_add_epi16(units, _mm_and_si128(letter, shift)));
    }
#endif
    for (; i < n; ++i)
        if (text[i] >= first && text[i] < first + 26) text[i] = static_cast<char16_t>(text[i] + by);
}

// Turkish and Azerbaijani map the ASCII i and I their own way.
bool LocaleKeepsAscii(I_Locale const* locale) {
    char const* name = locale ? locale->getName() : "";
    if (!name) return true;
    // tr, tr_TR and az-Latn match, while trv does not, because its third character goes on with
    // the language code. name[2] is read after two characters matched, so it is at most the
    // terminator.
    bool special = (std::strncmp(name, "tr", 2) == 0 || std::strncmp(name, "az", 2) == 0) &&
                   (name[2] == 0 || name[2] == '_' || name[2] == '-');
    return !special;
}

// The whole mapping of n units of src, its first `room` units into out;
// false when ICU fails. The first try has room for the text as it is, a
// lengthening mapping is done again at the length ICU answered.
template <class MapFn>
bool MapWhole(MapFn&& map, char16_t const* src, int n, std::int64_t room, String& out, char const* name) {
    // One unit beyond the source for the terminator. ICU accepts a result that fills the buffer
    // exactly with a mere warning, so straße to STRASSE (6 to 7 units) still passes at the first
    // try.
    int capacity = n + 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        char16_t* dest = out.getBuffer(capacity);
        UErrorCode status = U_ZERO_ERROR;
        int mapped = map(dest, capacity, src, n, &status);
        // On overflow ICU still returns the length it needs. Two ß have capacity 3 but need 4 for
        // SSSS, so the second try gets 5. A second overflow counts as a failure below.
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            out.releaseBuffer(0);
            // The whole mapping is refused past the bound, before it is made.
            if (room >= kUnbounded) CheckTextLength(static_cast<std::uint64_t>(mapped), name);
            capacity = mapped + 1;
            continue;
        }
        if (U_FAILURE(status) || mapped < 0) {
            out.releaseBuffer(0);
            return false;
        }
        // Cut after mapping, not before: the mapping of a unit can depend on what follows it, and
        // the length can change.
        out.releaseBuffer(static_cast<int>(std::min<std::int64_t>(mapped, room)));
        return true;
    }
    out.releaseBuffer(0);
    return false;
}

}  // namespace

// ---- the case-mapping base ---------------------------------------------------------

bool ENode_Func_CaseMap::Build(RecID id, std::int64_t room, String& out) {
    ArgText str;
    if (!str.ReadWhole(*Arg(1), id)) return false;
    int n = str.size();
    if (IsAscii(str.data(), n) && LocaleKeepsAscii(LocaleInUse())) {
        // MapAscii may refuse by answering false; it must then leave the text unchanged, because
        // Map below reads the same units.
        if (MapAscii(str.data(), n)) {
            int k = static_cast<int>(std::min<std::int64_t>(n, room));
            std::copy(str.data(), str.data() + k, out.getBuffer(k));
            out.releaseBuffer(k);
            return true;
        }
    }
    return MapWhole([this](char16_t* d, int c, char16_t const* s, int k, UErrorCode* st) { return Map(d, c, s, k, st); },
                    str.data(), n, room, out, get_NodeName());
}

// The direct route: the argument writes into the caller's buffer and an ASCII text is mapped there
// in place, without a String. The base class serves the cases this route cannot.
char16_t* ENode_Func_CaseMap::str_val(RecID id, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 2) return ENode_Func_StringBuilt::str_val(id, buffer, length);
    I_ENode& arg = *Arg(1);
    // An argument whose text may not fit the room is read whole, once:
    // reading it again would run its expression (a sequence, a writing
    // function) twice.
    if (arg.get_TextBound() > static_cast<std::uint32_t>(length - 1))
        return ENode_Func_StringBuilt::str_val(id, buffer, length);
    char16_t* end = arg.str_val(id, buffer, length);
    if (arg.is_null()) {
        mIsNull = true;
        return CopyTextToBuffer(nullptr, 0, buffer, length);
    }
    char16_t const* const last = buffer + length - 1;
    // end is used if it points into the buffer; otherwise the length is found from the terminator,
    // looking no further than the last unit. Either way n is at most length - 1, so buffer[n] can
    // be written.
    int const n = end && end >= buffer && end <= last
                      ? static_cast<int>(end - buffer)
                      : static_cast<int>(std::find(static_cast<char16_t const*>(buffer), last, u'\0') - buffer);
    mIsNull = false;
    // The order matters: MapAscii changes the buffer, so it runs after both tests have passed.
    if (IsAscii(buffer, n) && LocaleKeepsAscii(LocaleInUse()) && MapAscii(buffer, n)) {
        buffer[n] = 0;
        return buffer + n;
    }
    // Any other text is mapped whole from what the argument wrote.
    String const source(buffer, n);
    String mapped;
    // The room is length - 1, which keeps a unit for the terminator. A failed mapping gives NULL.
    if (!MapWhole([this](char16_t* d, int c, char16_t const* s, int k, UErrorCode* st) { return Map(d, c, s, k, st); },
                  source.c_str(), n, length - 1, mapped, get_NodeName())) {
        mIsNull = true;
        return CopyTextToBuffer(nullptr, 0, buffer, length);
    }
    return CopyTextToBuffer(mapped.c_str(), static_cast<std::uint32_t>(mapped.length()), buffer, length);
}

// Does not look at the locale: get_KeepsAscii() answers that separately and must hold first, or a
// Turkish i would be mapped by the ASCII rule. On false the text still needs the full mapping.
bool ENode_Func_CaseMap::MapAsciiText(char16_t* text, int n) const {
    return IsAscii(text, n) && MapAscii(text, n);
}

bool ENode_Func_CaseMap::get_KeepsAscii() const { return LocaleKeepsAscii(LocaleInUse()); }

std::uint32_t ENode_Func_CaseMap::setup_length_type() { return mLengthType = Arg(1)->GetLengthType() == 2 ? 2 : 1; }

namespace {
// The most units one unit can become: U+0390 in upper case is three units, a capital iota and two
// combining marks.
constexpr std::uint64_t kCaseMappingGrowth = 3;
}  // namespace

std::uint32_t ENode_Func_CaseMap::DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const {
    std::uint32_t const type = ENode_Func_StringBuilt::DefineFieldParameters(flags, maxLength);
    if (type != kTypeString || get_ChildCount() == 0) return type;
    // The constant is 64 bits wide, so the product cannot wrap before SaturatedLength gets it. An
    // argument of 20 units gives 60, and the column type is chosen again for that length.
    maxLength = SaturatedLength(kCaseMappingGrowth * Arg(1)->max_length(0));
    return TextColumnType(maxLength);
}

std::uint32_t ENode_Func_CaseMap::get_TextBound() {
    std::uint32_t const bound = get_ChildCount() > 0 ? Arg(1)->get_TextBound() : kNoTextBound;
    if (bound == kNoTextBound) return kNoTextBound;
    std::uint64_t const grown = kCaseMappingGrowth * bound;
    // A bound of 100 becomes 300. At 2000000000 the product 6000000000 does not fit 32 bits and
    // the answer is kNoTextBound, so a caller does not size a buffer from a wrapped number.
    return grown < kNoTextBound ? static_cast<std::uint32_t>(grown) : kNoTextBound;
}

namespace {

// A mapping through the locale's own mapper, or ICU's root rules without one.
int MapCase(I_Locale* locale, bool upper, char16_t* dest, int capacity, char16_t const* src, int n,
            UErrorCode* status) {
    if (locale) {
        // The locale reports through an int that is taken as an ICU code; MapWhole needs
        // U_BUFFER_OVERFLOW_ERROR and the needed length from it to try again.
        int err = 0;
        int mapped = upper ? locale->strToUpper(dest, capacity, src, n, &err)
                           : locale->strToLower(dest, capacity, src, n, &err);
        *status = static_cast<UErrorCode>(err);
        return mapped;
    }
    // The empty name selects ICU's root rules; a null one would select the process's default
    // locale and make results depend on the machine.
    return upper ? u_strToUpper(dest, capacity, src, n, "", status) : u_strToLower(dest, capacity, src, n, "", status);
}

}  // namespace

// ---- LOWER ------------------------------------------------------------------------

namespace {
char const kLowerHelp[] = "Returns the string str with all characters changed to lower case.";
char const kUpperHelp[] = "Returns the string str with all characters changed to upper case.";
}  // namespace

ENode_Func_Lower::ENode_Func_Lower() {
    put_Name("LOWER");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", kLowerHelp);
}

ENode_Func_Lower::ENode_Func_Lower(smart_ptr<I_ENode> str) : ENode_Func_Lower() { AddChild(std::move(str)); }

int ENode_Func_Lower::Map(char16_t* dest, int capacity, char16_t const* src, int n, UErrorCode* status) {
    return MapCase(LocaleInUse(), false, dest, capacity, src, n, status);
}

bool ENode_Func_Lower::MapAscii(char16_t* text, int n) const {
    ShiftAsciiLetters(text, n, u'A', 32);
    return true;
}

// ---- UPPER ------------------------------------------------------------------------

ENode_Func_Upper::ENode_Func_Upper() {
    put_Name("UPPER");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", kUpperHelp);
}

ENode_Func_Upper::ENode_Func_Upper(smart_ptr<I_ENode> str) : ENode_Func_Upper() { AddChild(std::move(str)); }

int ENode_Func_Upper::Map(char16_t* dest, int capacity, char16_t const* src, int n, UErrorCode* status) {
    return MapCase(LocaleInUse(), true, dest, capacity, src, n, status);
}

bool ENode_Func_Upper::MapAscii(char16_t* text, int n) const {
    ShiftAsciiLetters(text, n, u'a', -32);
    return true;
}

std::uint32_t ENode_Func_Upper::define_length(RecID id) {
    // 2ull makes the product 64 bits wide before it is saturated; 10 units of ß need 20 for the SS
    // pairs.
    return SaturatedLength(2ull * Arg(1)->max_length(id));
}

// ---- INITCAP ----------------------------------------------------------------------

ENode_Func_INITCAP::ENode_Func_INITCAP() {
    put_Name("INITCAP");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", "Returns the string Str with the first character in Upper case.");
}

// The breaker is not copied: each node closes its own, and a shared one would be closed twice. The
// copy opens one in Preprocess or at its first Map.
ENode_Func_INITCAP::ENode_Func_INITCAP(ENode_Func_INITCAP const& other) : Cloneable(other) {}

ENode_Func_INITCAP::~ENode_Func_INITCAP() {
    if (mBreaker) ubrk_close(mBreaker);
}

smart_ptr<I_ENode> ENode_Func_INITCAP::Preprocess(Environment* env) {
    ENode_Func_CaseMap::Preprocess(env);
    OpenBreaker();
    return nullptr;
}

void ENode_Func_INITCAP::OpenBreaker() {
    if (mBreaker) ubrk_close(mBreaker);
    mBreaker = nullptr;
    I_Locale* locale = LocaleInUse();
    // Kept as a copy for Map, so the title mapping uses the same locale name that the breaker was
    // opened with. Without a locale it is empty, ICU's root.
    mLocaleName = locale && locale->getName() ? locale->getName() : "";
    UErrorCode status = U_ZERO_ERROR;
    // Opened without a text, as u_strToTitle sets it for each call. A fallback to a parent locale
    // is a warning, not a failure.
    mBreaker = ubrk_open(UBRK_WORD, mLocaleName.c_str(), nullptr, 0, &status);
    if (U_FAILURE(status)) {
        if (mBreaker) ubrk_close(mBreaker);
        mBreaker = nullptr;
    }
}

int ENode_Func_INITCAP::Map(char16_t* dest, int capacity, char16_t const* src, int n, UErrorCode* status) {
    // For a node that was not prepared, or whose opening failed then. If it fails again, the error
    // code makes MapWhole answer false.
    if (!mBreaker) OpenBreaker();
    if (!mBreaker) {
        *status = U_INTERNAL_PROGRAM_ERROR;
        return 0;
    }
    // Upper-cases the first letter of each word and lower-cases the rest: war AND peace gives War
    // And Peace.
    return u_strToTitle(dest, capacity, src, n, mBreaker, mLocaleName.c_str(), status);
}

// ---- NORMALIZE --------------------------------------------------------------------

namespace {

// The whole NFC form of the text, through the newest normaliser the ICU
// library offers.
String NormalizeWhole(char16_t const* source, int length) {
    using GetInstanceFn = UNormalizer2 const* (*)(char const*, char const*, UNormalization2Mode, UErrorCode*);
    using Normalize2Fn = int32_t (*)(UNormalizer2 const*, UChar const*, int32_t, UChar*, int32_t, UErrorCode*);
    using NormalizeFn = int32_t (*)(UChar const*, int32_t, UNormalizationMode, int32_t, UChar*, int32_t,
                                    UErrorCode*);
    auto getInstance = reinterpret_cast<GetInstanceFn>(FindIcuFunction("unorm2_getInstance"));
    auto normalize2 = reinterpret_cast<Normalize2Fn>(FindIcuFunction("unorm2_normalize"));
    std::function<int32_t(UChar*, int32_t, UErrorCode*)> run;
    UNormalizer2 const* nfc = nullptr;
    if (getInstance && normalize2) {
        UErrorCode status = U_ZERO_ERROR;
        nfc = getInstance(nullptr, "nfc", UNORM2_COMPOSE, &status);
    }
    auto older = reinterpret_cast<NormalizeFn>(FindIcuFunction("unorm_normalize"));
    if (nfc) {
        // The lambdas hold references to this function's locals, so run must not outlive the call.
        run = [&](UChar* d, int32_t c, UErrorCode* st) { return normalize2(nfc, source, length, d, c, st); };
    } else if (older) {
        run = [&](UChar* d, int32_t c, UErrorCode* st) { return older(source, length, UNORM_NFC, 0, d, c, st); };
    } else {
        throw xFeatureError(0xA000, "Your version of OS X contains ICU library that doesn't support normalize().");
    }
    String out;
    // NFC can lengthen a text: U+0958 becomes two units, so three of them have capacity 4 but need
    // 6, and the second try gets 7.
    int capacity = length + 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int n = run(out.getBuffer(capacity), capacity, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            out.releaseBuffer(0);
            CheckTextLength(static_cast<std::uint64_t>(n), "NORMALIZE");
            capacity = n + 1;
            continue;
        }
        // Any other failure ends as an empty text, not as NULL.
        out.releaseBuffer(U_FAILURE(status) || n < 0 ? 0 : std::min(n, capacity));
        break;
    }
    return out;
}

void WarnCut(RecID id, std::int64_t capacity, int needed) {
    std::string message = "The given buffer size is not enough to normalize string. RecID = " + std::to_string(id) +
                          " BuffSize = " + std::to_string(capacity) + " NeedSize = " + std::to_string(needed);
    LogWarning("ENode_Func_Normalize::str_val", message.c_str(), true);
}

}  // namespace

ENode_Func_Normalize::ENode_Func_Normalize() {
    put_Name("Normalize");
    put_ArgLimits(1, 1);
    put_Descriptions("inSourceStr",
                     "Normalize a string.The string will be normalized according the specified normalization mode "
                     "and options.inSourceStr - The string to normalize.");
}

int ENode_Func_Normalize::DoNormalize(char16_t const* source, int length, char16_t* destination, int capacity,
                                      RecID id) {
    if (capacity < 1) return 0;
    String whole = NormalizeWhole(source, length);
    int n = whole.length();
    // capacity counts the terminator, so 8 holds 7 units: a result of 8 is reported and cut to 7.
    // The returned length leaves the terminator out.
    if (n >= capacity) {
        WarnCut(id, capacity, n);
        n = capacity - 1;
    }
    std::copy(whole.c_str(), whole.c_str() + n, destination);
    destination[n] = 0;
    return n;
}

bool ENode_Func_Normalize::Build(RecID id, std::int64_t room, String& out) {
    ArgText str;
    if (!str.ReadWhole(*Arg(1), id)) return false;
    // Normalised whole and then cut, since a combining mark just after the cut could change the
    // unit before it.
    out = NormalizeWhole(str.data(), str.size());
    if (room < kUnbounded && out.length() > room) {
        WarnCut(id, room + 1, out.length());
        out.truncate(static_cast<int>(room));
    }
    return true;
}

// Keeps the argument's length type 2 and makes every other type 1, as the case mappings do.
std::uint32_t ENode_Func_Normalize::setup_length_type() { return mLengthType = Arg(1)->GetLengthType() == 2 ? 2 : 1; }

namespace {
ENode_Func* make_lower() { return new ENode_Func_Lower; }
ENode_Func* make_upper() { return new ENode_Func_Upper; }
ENode_Func* make_initcap() { return new ENode_Func_INITCAP; }
ENode_Func* make_normalize() { return new ENode_Func_Normalize; }
}  // namespace

ORX_REGISTER_FUNC("lower", make_lower);
ORX_REGISTER_FUNC("upper", make_upper);
ORX_REGISTER_FUNC("normalize", make_normalize);
ORX_REGISTER_FUNC("initcap", make_initcap);

// The UPPER and LOWER keyword forms.
ORX_REGISTER_OPERATOR(kENode_Upper, MakeUnaryOperator<ENode_Func_Upper>);
ORX_REGISTER_OPERATOR(kENode_Lower, MakeUnaryOperator<ENode_Func_Lower>);

}  // namespace orx
