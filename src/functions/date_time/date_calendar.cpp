// The date functions' calendar.
#include "functions/date_time/date_calendar.h"

#include <string>

#include "kernel/locale/date_time_convert.h"
#include "kernel/errors/exceptions.h"
#include "zshared/values/date_time_encoded.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/strings/language_factories.h"

namespace orx {
namespace {

// ICU's earliest date: a calendar changed to Gregorian then is Gregorian throughout.
constexpr UDate kEarliestDate = -184303902528000000.0;

}  // namespace

DateCalendar::DateCalendar(DateCalendar const& other) {
    // A copy of a closed calendar is closed too. Otherwise the clone brings the zone and the week
    // settings along, so Open need not run again.
    if (!other.mCalendar) return;
    UErrorCode status = U_ZERO_ERROR;
    mCalendar = ucal_clone(other.mCalendar, &status);
    if (U_FAILURE(status)) {
        // The destructor does not run for an object whose constructor throws, so anything ICU
        // returned has to be closed here.
        if (mCalendar) ucal_close(mCalendar);
        mCalendar = nullptr;
        throw xInternalError(0x99000, __FILE_NAME__, "Clone", std::to_string(__LINE__).c_str());
    }
}

DateCalendar::~DateCalendar() {
    if (mCalendar) ucal_close(mCalendar);
}

void DateCalendar::Open(char const* function, std::uint8_t weekStart, bool defaultZone) {
    if (mCalendar) {
        ucal_close(mCalendar);
        // Cleared at once, so that an exception further down leaves a closed calendar and not a
        // pointer the destructor would close a second time.
        mCalendar = nullptr;
    }
    std::string locale;
    if (smart_ptr<I_Localizable> sys = GetLocalizableSys()) locale = sys->get_LocaleName().toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    // A null zone means ICU's default zone and a null locale its default locale; -1 says that the
    // zone name ends with a zero.
    mCalendar = ucal_open(defaultZone ? nullptr : u"UTC", -1, locale.empty() ? nullptr : locale.c_str(),
                          UCAL_GREGORIAN, &status);
    if (mCalendar && U_SUCCESS(status)) ucal_setGregorianChange(mCalendar, kEarliestDate, &status);
    if (!mCalendar || U_FAILURE(status)) {
        if (mCalendar) ucal_close(mCalendar);
        mCalendar = nullptr;
        throw xInternalError(0x99000, __FILE_NAME__, function, std::to_string(__LINE__).c_str());
    }
    // Leniency lets Set accept an impossible date and roll it over.
    ucal_setAttribute(mCalendar, UCAL_LENIENT, 1);
    // A wall time a zone repeats is the first of the two instants; one it
    // skips is read with the offset before the change (an hour later after it).
    ucal_setAttribute(mCalendar, UCAL_REPEATED_WALL_TIME, UCAL_WALLTIME_FIRST);
    ucal_setAttribute(mCalendar, UCAL_SKIPPED_WALL_TIME, UCAL_WALLTIME_LAST);
    // Both week settings would otherwise come from the locale, and week results would change with
    // it.
    ucal_setAttribute(mCalendar, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, 1);
    ucal_setAttribute(mCalendar, UCAL_FIRST_DAY_OF_WEEK, weekStart ? UCAL_MONDAY : UCAL_SUNDAY);
}

// Errors go into status, which the caller has to test. ICU calls that receive a failed status do
// nothing, so one status can run through a whole chain of calls.
void DateCalendar::Set(DateParts const& date, TimeParts const& time, UErrorCode& status) {
    if (!mCalendar) {
        status = U_INVALID_STATE_ERROR;
        return;
    }
    // Drops every field of the previous value, so that no old milliseconds or week fields mix with
    // the new ones.
    ucal_clear(mCalendar);
    // The extended year counts through 0 and below, as the encoded dates do.
    ucal_set(mCalendar, UCAL_EXTENDED_YEAR, date.year);
    // ICU counts months from 0, so February goes in as 1; Get adds the 1 back.
    ucal_set(mCalendar, UCAL_MONTH, static_cast<std::int32_t>(date.month) - 1);
    ucal_set(mCalendar, UCAL_DATE, static_cast<std::int32_t>(date.day));
    ucal_set(mCalendar, UCAL_HOUR_OF_DAY, static_cast<std::int32_t>(time.hours));
    ucal_set(mCalendar, UCAL_MINUTE, static_cast<std::int32_t>(time.minutes));
    ucal_set(mCalendar, UCAL_SECOND, static_cast<std::int32_t>(time.seconds));
    // Reading the instant makes ICU settle the fields now, so that an add
    // works on the rolled-over date.
    ucal_getMillis(mCalendar, &status);
}

bool DateCalendar::Get(DateParts& date, TimeParts& time, UErrorCode& status) const {
    // A closed calendar gives false without touching status, so callers must test the result as
    // well.
    if (!mCalendar) return false;
    std::int32_t year = ucal_get(mCalendar, UCAL_EXTENDED_YEAR, &status);
    std::int32_t month = ucal_get(mCalendar, UCAL_MONTH, &status) + 1;
    std::int32_t day = ucal_get(mCalendar, UCAL_DATE, &status);
    std::int32_t hours = ucal_get(mCalendar, UCAL_HOUR_OF_DAY, &status);
    std::int32_t minutes = ucal_get(mCalendar, UCAL_MINUTE, &status);
    std::int32_t seconds = ucal_get(mCalendar, UCAL_SECOND, &status);
    // One test covers all six reads, as a failure stays in status. The outputs are written only
    // after it and keep their old values when the result is false.
    if (U_FAILURE(status) || year < kMinEncodedYear || year > kMaxEncodedYear) return false;
    date = DateParts{year, static_cast<std::uint32_t>(month), static_cast<std::uint32_t>(day)};
    time = TimeParts{static_cast<std::uint32_t>(hours), static_cast<std::uint32_t>(minutes),
                     static_cast<std::uint32_t>(seconds), 0};
    return true;
}

bool DateCalendar::GetEncoded(std::int64_t& encoded, UErrorCode& status, std::uint32_t milliseconds) const {
    DateParts d;
    TimeParts t;
    if (!Get(d, t, status)) return false;
    encoded = DateTimeEncoded::Make(d.year, d.month, d.day, t.hours, t.minutes, t.seconds, milliseconds).get_Value();
    return true;
}

}  // namespace orx
