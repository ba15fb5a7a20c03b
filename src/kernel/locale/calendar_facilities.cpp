#include "kernel/locale/calendar_facilities.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <unicode/ucal.h>

#include "zshared/values/date_time_encoded.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/strings/language_factories.h"
#include "zshared/strings/string.h"

namespace orx {
namespace {

// The calendar field a step advances, or UCAL_FIELD_COUNT for no unit.
UCalendarDateFields FieldOf(ETimeIntervalType unit) {
    switch (unit) {
        case kYear: return UCAL_YEAR;
        case kMonth: return UCAL_MONTH;
        case kWeek: return UCAL_WEEK_OF_YEAR;
        case kDay: return UCAL_DAY_OF_MONTH;
        case kHour: return UCAL_HOUR_OF_DAY;
        case kMinute: return UCAL_MINUTE;
        case kSecond: return UCAL_SECOND;
        default: return UCAL_FIELD_COUNT;
    }
}

// Milliseconds of one unit; for months and years the mean Gregorian length.
double UnitMillis(ETimeIntervalType unit) {
    switch (unit) {
        case kYear: return 31556952000.0;
        case kMonth: return 2629746000.0;
        case kWeek: return 7 * 86400000.0;
        case kDay: return 86400000.0;
        case kHour: return 3600000.0;
        case kMinute: return 60000.0;
        case kSecond: return 1000.0;
        default: return 0;
    }
}

void AppendTwoDigits(String& s, std::int32_t v) {
    if (v <= 9) s << "0";
    s << static_cast<int>(v);
}

}  // namespace

struct CalendarFacilities::Icu {
    UCalendar* calendar = nullptr;
    UErrorCode status = U_ZERO_ERROR;
};

CalendarFacilities::CalendarFacilities() : mIcu(new Icu) {
    std::string localeName;
    if (smart_ptr<I_Localizable> sys = GetLocalizableSys())
        localeName = sys->get_LocaleName().getBufferA();
    mIcu->calendar = ucal_open(nullptr, 0, localeName.c_str(), UCAL_GREGORIAN, &mIcu->status);
    if (U_FAILURE(mIcu->status) && mIcu->calendar) {
        ucal_close(mIcu->calendar);
        mIcu->calendar = nullptr;
    }
}

CalendarFacilities::~CalendarFacilities() {
    if (mIcu->calendar) ucal_close(mIcu->calendar);
}

void CalendarFacilities::SetCalendar(std::int64_t dateTime) {
    mIcu->status = U_ZERO_ERROR;
    if (!mIcu->calendar) {
        mIcu->status = U_INVALID_STATE_ERROR;
        return;
    }
    DateTimeEncoded dt = DateTimeEncoded::FromValue(dateTime);
    ucal_setDateTime(mIcu->calendar, dt.date.get_Year(), static_cast<int32_t>(dt.date.get_Month()) - 1,
                     static_cast<int32_t>(dt.date.get_Day()),
                     static_cast<int32_t>(dt.time.get_Hour()),
                     static_cast<int32_t>(dt.time.get_Minute()),
                     static_cast<int32_t>(dt.time.get_Second()), &mIcu->status);
}

int CalendarFacilities::get_Status() const { return mIcu->status; }

std::int32_t CalendarFacilities::Field(int field) {
    if (!mIcu->calendar) return 0;
    return ucal_get(mIcu->calendar, static_cast<UCalendarDateFields>(field), &mIcu->status);
}

std::int64_t CalendarFacilities::Encode() {
    std::int32_t year = Field(UCAL_YEAR);
    // ICU counts years before 1 AD in a separate era; the encoding is signed.
    if (Field(UCAL_ERA) == 0) year = 1 - year;
    auto month = static_cast<std::uint32_t>(Field(UCAL_MONTH) + 1) % 16;
    auto day = static_cast<std::uint32_t>(Field(UCAL_DAY_OF_MONTH)) % 32;
    auto hour = static_cast<std::uint32_t>(Field(UCAL_HOUR_OF_DAY));
    auto minute = static_cast<std::uint32_t>(Field(UCAL_MINUTE)) % 64;
    auto second = static_cast<std::uint32_t>(Field(UCAL_SECOND)) % 64;
    std::uint32_t date = static_cast<std::uint32_t>(year) * 512u + month * 32u + day;
    std::uint32_t time = (hour << 27) + (minute << 21) + (second << 15);
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(date) << 32) | time);
}

std::int32_t CalendarFacilities::Add_Seconds(std::int64_t, std::int32_t seconds) {
    SetCalendar(GetCurrentDateTime().get_Value());
    if (mIcu->calendar) ucal_add(mIcu->calendar, UCAL_SECOND, seconds, &mIcu->status);
    return Field(UCAL_HOUR_OF_DAY) * 3600 + Field(UCAL_MINUTE) * 60 + Field(UCAL_SECOND);
}

String CalendarFacilities::Add_AsSeconds(std::int64_t dateTime, std::int32_t seconds) {
    SetCalendar(dateTime);
    if (mIcu->calendar) ucal_add(mIcu->calendar, UCAL_SECOND, seconds, &mIcu->status);
    String s;
    s << static_cast<int>(Field(UCAL_YEAR)) << "-";
    AppendTwoDigits(s, Field(UCAL_MONTH) + 1);
    s << "-";
    AppendTwoDigits(s, Field(UCAL_DAY_OF_MONTH));
    s << " ";
    AppendTwoDigits(s, Field(UCAL_HOUR_OF_DAY));
    s << ":";
    AppendTwoDigits(s, Field(UCAL_MINUTE));
    s << ":";
    AppendTwoDigits(s, Field(UCAL_SECOND));
    s << ":000";
    return s;
}

void CalendarFacilities::SkipAhead(std::int64_t now, std::int32_t step, ETimeIntervalType unit) {
    double unitMillis = UnitMillis(unit);
    if (unitMillis == 0) return;
    // Months and years clamp the day to the month's length (January 31 plus
    // one month is February 29, and the day stays 29 after it), so adding
    // many at once is the same as adding them one by one only for days of
    // 28 or less.
    if ((unit == kMonth || unit == kYear) && Field(UCAL_DAY_OF_MONTH) > 28) return;
    UDate from = ucal_getMillis(mIcu->calendar, &mIcu->status);
    SetCalendar(now);
    UDate to = ucal_getMillis(mIcu->calendar, &mIcu->status);
    ucal_setMillis(mIcu->calendar, from, &mIcu->status);
    if (U_FAILURE(mIcu->status)) return;
    bool fixedLength = unit == kHour || unit == kMinute || unit == kSecond;
    if (!fixedLength) {
        // A step that lands in a daylight-saving gap moves the time of day
        // for every later step; a jump over the gap would not. So a jump
        // stops short of the zone's next transition, which the steps cross
        // one by one.
        UDate transition = 0;
        UErrorCode err = U_ZERO_ERROR;
        if (ucal_getTimeZoneTransitionDate(mIcu->calendar, UCAL_TZ_TRANSITION_NEXT, &transition, &err) &&
            U_SUCCESS(err) && transition < to)
            to = transition;
    }
    // Two steps short of the target, so that days made longer or shorter by
    // daylight saving never carry the calendar past it.
    double steps = std::floor((to - from) / (unitMillis * step)) - 2;
    if (steps < 1) return;
    if (fixedLength) {
        // Units of fixed length: the same moment as adding them one by one.
        ucal_setMillis(mIcu->calendar, from + steps * step * unitMillis, &mIcu->status);
        return;
    }
    // The others keep the time of day, so they go through the calendar, in
    // pieces that fit its 32-bit amounts.
    double amount = steps * step;
    while (amount >= 1 && U_SUCCESS(mIcu->status)) {
        double piece = std::min(amount, 1e9);
        ucal_add(mIcu->calendar, FieldOf(unit), static_cast<int32_t>(piece), &mIcu->status);
        amount -= piece;
    }
}

std::int64_t CalendarFacilities::GetSoonestDateTime(std::int64_t now, std::int64_t start,
                                                    std::uint16_t step, ETimeIntervalType unit) {
    SetCalendar(start);
    if (U_FAILURE(mIcu->status)) return kFarFutureDateTime;
    UCalendarDateFields field = FieldOf(unit);
    // A zero step never moves: start itself is the only moment, and a start
    // before now would never be passed.
    if (step == 0 && field != UCAL_FIELD_COUNT)
        return now > 0 && start >= now ? start : kFarFutureDateTime;

    // Far-apart moments are reached in bounded work: the calendar jumps
    // towards now in whole steps wherever a jump gives the moments that
    // stepping would, and steps one by one elsewhere.
    bool mayJump = field != UCAL_FIELD_COUNT && start < now;
    std::int64_t candidate = 0;
    while (candidate < now) {
        if (field == UCAL_FIELD_COUNT)
            return start != 0 && start >= now ? start : kFarFutureDateTime;
        if (mayJump && (unit > kMonth || Field(UCAL_DAY_OF_MONTH) <= 28)) SkipAhead(now, step, unit);
        ucal_add(mIcu->calendar, field, step, &mIcu->status);
        if (U_FAILURE(mIcu->status)) return kFarFutureDateTime;
        candidate = Encode();
        if (U_FAILURE(mIcu->status)) return kFarFutureDateTime;
    }
    return candidate == 0 || candidate < now ? kFarFutureDateTime : candidate;
}

}  // namespace orx
