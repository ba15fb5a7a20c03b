// CalendarFacilities: calendar arithmetic on encoded date-times with an ICU
// Gregorian calendar in the default time zone: adding seconds, and finding
// the next run of a repeating schedule. One thread at a time uses an
// object: every operation changes its calendar and status.
#pragma once

#include <cstdint>
#include <memory>

#include "zshared/containers/noncopyable.h"

namespace orx {

class String;

// Interval units, as the SQL time keywords name them.
enum ETimeIntervalType : int {
    kYear = 1,
    kMonth = 2,
    kWeek = 3,
    kDay = 4,
    kHour = 5,
    kMinute = 6,
    kSecond = 7,
};

// The answer for "no moment": the largest signed 64-bit number.
inline constexpr std::int64_t kFarFutureDateTime = 0x7FFFFFFFFFFFFFFFLL;

class CalendarFacilities : noncopyable {
public:
    CalendarFacilities();
    virtual ~CalendarFacilities();

    // The time of day, in seconds, of the current date-time plus `seconds`.
    // The date-time argument is not read.
    std::int32_t Add_Seconds(std::int64_t dateTime, std::int32_t seconds);

    // `dateTime` plus `seconds` as "YYYY-MM-DD hh:mm:ss:000".
    String Add_AsSeconds(std::int64_t dateTime, std::int32_t seconds);

    // The first moment start + k * step units (k >= 1) that is not before
    // `now`; kFarFutureDateTime when there is none or the calendar fails.
    std::int64_t GetSoonestDateTime(std::int64_t now, std::int64_t start, std::uint16_t step,
                                    ETimeIntervalType unit);

    // The ICU status of the latest calendar operation (0: none failed).
    int get_Status() const;

private:
    // The ICU calendar and its status, kept out of this header so that a
    // host includes it without ICU's.
    struct Icu;

    void SetCalendar(std::int64_t dateTime);
    // A UCalendarDateFields value of the calendar.
    std::int32_t Field(int field);
    // The calendar's moment as an encoded date-time (milliseconds 0).
    std::int64_t Encode();
    // Moves the calendar towards `now` in whole steps, leaving it two steps
    // or more before `now` and, for calendar units, before the time zone's
    // next transition; does nothing when no whole step fits.
    void SkipAhead(std::int64_t now, std::int32_t step, ETimeIntervalType unit);

    std::unique_ptr<Icu> mIcu;
};

}  // namespace orx
