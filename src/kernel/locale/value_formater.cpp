/*
 * Formats numbers, dates and times through ICU handles. Init opens either the number handle or the
 * calendar with three date handles, and a Format method throws when the handle it needs is null.
 * Dates and times are first turned into milliseconds by the shared calendar. Both paths end in
 * FormatText, which hands the caller a new String to own.
 */
#include "kernel/locale/value_formater.h"

#include <memory>
#include <string>

#include "kernel/errors/exceptions.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/strings/language_factories.h"
#include "zshared/strings/string.h"

namespace orx {
namespace {

constexpr std::uint32_t kFeatureNotSupported = 0xA000;
constexpr std::uint32_t kFormatError = 0x93505;

[[noreturn]] void ThrowIncompatible() {
    throw xZephrineError(kFormatError, String("Incompatible format type"));
}

struct KindInfo {
    bool number;
    int style;  // UNumberFormatStyle or UDateFormatStyle
};

// The ICU objects a kind opens; false for a kind that is refused.
bool LookUpKind(EFormat kind, bool hasPattern, KindInfo& info) {
    switch (kind) {
        case kNumberFormat:
            // ICU reads the pattern only under the pattern style; with UNUM_DECIMAL it would be
            // ignored.
            info = {true, hasPattern ? UNUM_PATTERN_DECIMAL : UNUM_DECIMAL};
            return true;
        case kCurrencyFormat: info = {true, UNUM_CURRENCY}; return true;
        case kPercentageFormat: info = {true, UNUM_PERCENT}; return true;
        case kScientificFormat: info = {true, UNUM_SCIENTIFIC}; return true;
        case kRuleBasedFormat_SpellOut: info = {true, UNUM_SPELLOUT}; return true;
        case kRuleBasedFormat_Ordinal: info = {true, UNUM_ORDINAL}; return true;
        case kRuleBasedFormat_Duration: info = {true, UNUM_DURATION}; return true;
        case kRuleBasedFormat_Pattern: info = {true, UNUM_NUMBERING_SYSTEM}; return true;
        case kDateFormatFull: info = {false, UDAT_FULL}; return true;
        case kDateFormatLong: info = {false, UDAT_LONG}; return true;
        case kDateFormatMedium: info = {false, UDAT_MEDIUM}; return true;
        case kDateFormatShort: info = {false, UDAT_SHORT}; return true;
        case kDateFormat_Pattern: info = {false, UDAT_PATTERN}; return true;
        default: return false;
    }
}


// Runs an ICU formatting call once to measure the text, then again into a
// String of that size, and hands the status to `check` (which throws on a
// failure). Null when the measuring call did not ask for room.
template <class Format>
String* FormatText(Format format, void (*check)(UErrorCode, String const*)) {
    // Without a buffer ICU reports the length it needs and sets the overflow status. For 1234
    // shown as "1,234" len is 5, and the second call gets 6 units so that the closing zero fits.
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = format(nullptr, 0, &status);
    std::unique_ptr<String> result;
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // ICU calls return at once when the status passed in is already a failure, so the expected
        // overflow must be cleared before the second call.
        status = U_ZERO_ERROR;
        result = std::make_unique<String>();
        format(result->getBuffer(len + 1), len + 1, &status);
        result->releaseBuffer(-1);
    }
    // Covers both ways here: a real failure of the measuring call, or one of the second call. If
    // the check throws, the unique_ptr still frees the text. A value that formats to no characters
    // needs no room and so ends as null.
    check(status, nullptr);
    return result.release();
}

}  // namespace

ValueFormater::~ValueFormater() {
    // An exception leaving a destructor would end the process, so it stops here.
    try {
        Close();
    } catch (...) {
    }
}

void* ValueFormater::QueryInterface(unsigned int iid) const {
    // The formatter answers no interface beyond what its pointer type gives.
    static InterfaceEntry const table[] = {{0, 0}};
    return InterfaceTableQueryInterface(this, table, iid);
}

void ValueFormater::Close() {
    if (mNumberFormat) unum_close(mNumberFormat);
    if (mDateFormat) udat_close(mDateFormat);
    if (mTimeFormat) udat_close(mTimeFormat);
    if (mDateTimeFormat) udat_close(mDateTimeFormat);
    if (mCalendar) ucal_close(mCalendar);
    // The handles are nulled because Close runs again, from a later Init or from the destructor,
    // and must not close one twice.
    mNumberFormat = nullptr;
    mDateFormat = mTimeFormat = mDateTimeFormat = nullptr;
    mCalendar = nullptr;
}

void ValueFormater::ErrorHandler(UErrorCode status, String const* context) {
    // ICU warnings are negative, such as the one for falling back to default locale data, and
    // pass; only positive codes throw.
    if (status <= U_ZERO_ERROR) return;
    String message;
    if (context) message << *context << " Error: ";
    message << u_errorName(status);
    throw xZephrineError(kFormatError, message);
}

void ValueFormater::Init(String const* pattern, EFormat kind, String const* locale) {
    // Anything opened earlier is dropped before the new kind is checked. After a refused kind all
    // handles are therefore null, and every Format method throws until an Init succeeds.
    Close();
    UErrorCode status = U_ZERO_ERROR;

    // An empty pattern counts as none, so kNumberFormat then takes the plain decimal style.
    bool hasPattern = pattern && !pattern->isEmpty();
    char16_t const* pat = hasPattern ? pattern->c_str() : nullptr;
    int32_t patLen = hasPattern ? pattern->length() : 0;

    KindInfo info{};
    if (!LookUpKind(kind, hasPattern, info))
        throw xFeatureError(kFeatureNotSupported, String("This format"));

    // Keeps a copy of the name, because get_LocaleName returns a temporary String and loc must
    // stay valid for all the ICU calls below.
    std::string localeName;
    if (locale) {
        localeName = locale->getBufferA();
    } else if (smart_ptr<I_Localizable> sys = GetLocalizableSys()) {
        localeName = sys->get_LocaleName().getBufferA();
    }
    char const* loc = localeName.c_str();

    if (info.number) {
        mNumberFormat = unum_open(static_cast<UNumberFormatStyle>(info.style), pat, patLen, loc,
                                  nullptr, &status);
        ErrorHandler(status, locale);
        return;
    }

    // The null zone means the default time zone, which the date handles below also use. Fields set
    // in the calendar therefore come out as the same day and hour in the text.
    mCalendar = ucal_open(nullptr, 0, loc, UCAL_GREGORIAN, &status);
    ErrorHandler(status);
    auto style = static_cast<UDateFormatStyle>(info.style);
    // ICU takes a pattern only when both styles say so; a pattern kind
    // formats all three forms by the one pattern.
    UDateFormatStyle none = style == UDAT_PATTERN ? UDAT_PATTERN : UDAT_NONE;
    // udat_open takes the time style first and the date style second. For kDateFormatShort this
    // call passes UDAT_NONE and UDAT_SHORT, giving a date without a time. If a later open fails,
    // the handles already opened stay in their members until Close.
    mDateFormat = udat_open(none, style, loc, nullptr, -1, pat, patLen, &status);
    ErrorHandler(status, locale);
    mTimeFormat = udat_open(style, none, loc, nullptr, -1, pat, patLen, &status);
    ErrorHandler(status, locale);
    mDateTimeFormat = udat_open(style, style, loc, nullptr, -1, pat, patLen, &status);
    ErrorHandler(status, locale);
}

String* ValueFormater::Format_Int(std::int64_t const& v) {
    // Null here means that the formatter was opened for a date kind or that no Init has succeeded.
    if (!mNumberFormat) ThrowIncompatible();
    auto measureAndFormat = [&](char16_t* buffer, int32_t capacity, UErrorCode* st) {
        return unum_formatInt64(mNumberFormat, v, buffer, capacity, nullptr, st);
    };
    return FormatText(measureAndFormat, &ErrorHandler);
}

String* ValueFormater::Format_Double(double const& v) {
    if (!mNumberFormat) ThrowIncompatible();
    auto measureAndFormat = [&](char16_t* buffer, int32_t capacity, UErrorCode* st) {
        return unum_formatDouble(mNumberFormat, v, buffer, capacity, nullptr, st);
    };
    return FormatText(measureAndFormat, &ErrorHandler);
}

// Needs an open calendar, which the callers ensure by testing their date handle first: Init opens
// the calendar before any of those.
UDate ValueFormater::SetCalendar(std::int32_t year, unsigned month, unsigned day, unsigned hour,
                                 unsigned minute, unsigned second) {
    UErrorCode status = U_ZERO_ERROR;
    // Cleared first so that no milliseconds of the opening moment remain.
    ucal_clear(mCalendar);
    // ICU counts months from 0, so January, 1 in the encoded date, is passed as 0. The calendar is
    // lenient by default: a day beyond the month's end rolls into the next month instead of
    // failing.
    ucal_setDateTime(mCalendar, year, static_cast<int32_t>(month) - 1, static_cast<int32_t>(day),
                     static_cast<int32_t>(hour), static_cast<int32_t>(minute),
                     static_cast<int32_t>(second), &status);
    ErrorHandler(status);
    UDate millis = ucal_getMillis(mCalendar, &status);
    ErrorHandler(status);
    return millis;
}

String* ValueFormater::FormatMillis(UDateFormat* fmt, UDate millis) {
    auto measureAndFormat = [&](char16_t* buffer, int32_t capacity, UErrorCode* st) {
        return udat_format(fmt, millis, buffer, capacity, nullptr, st);
    };
    return FormatText(measureAndFormat, &ErrorHandler);
}

String* ValueFormater::Format_Date(DateEncoded const& v) {
    if (!mDateFormat) ThrowIncompatible();
    // A date is formatted as its midnight in the default time zone.
    UDate millis = SetCalendar(v.get_Year(), v.get_Month(), v.get_Day(), 0, 0, 0);
    return FormatMillis(mDateFormat, millis);
}

String* ValueFormater::Format_Time(TimeEncoded const& v) {
    if (!mTimeFormat) ThrowIncompatible();
    // A time needs some day to become a moment. With the initial members, 13:45:00 is formatted as
    // that time on 1 January 1970.
    UDate millis = SetCalendar(static_cast<std::int32_t>(mTimeYear), mTimeMonth, mTimeDay,
                               v.get_Hour(), v.get_Minute(), v.get_Second());
    return FormatMillis(mTimeFormat, millis);
}

String* ValueFormater::Format_DateTime(DateTimeEncoded const& v) {
    if (!mDateTimeFormat) ThrowIncompatible();
    UDate millis = SetCalendar(v.date.get_Year(), v.date.get_Month(), v.date.get_Day(),
                               v.time.get_Hour(), v.time.get_Minute(), v.time.get_Second());
    return FormatMillis(mDateTimeFormat, millis);
}

smart_ptr<I_ValueFormater> CreateValueFormater(String const* pattern, EFormat kind,
                                               String const* locale) {
    // The smart pointer owns the formatter before Init runs, so a throwing Init frees it together
    // with the handles it had opened.
    smart_ptr<I_ValueFormater> result(new ValueFormater());
    result->Init(pattern, kind, locale);
    return result;
}

}  // namespace orx
