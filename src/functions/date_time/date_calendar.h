// DateCalendar: the ICU Gregorian calendar behind the date functions that
// count weeks, add units and round dates. It is lenient (an impossible
// date such as February 30 rolls over into the next month) and proleptic
// (the Gregorian rules hold before 1582 too, as for the day numbers).
//
// The date functions compute on the wall-clock values they are given, so
// their calendar runs in a zone without daylight-saving time: a day added
// keeps the time of day and a result never depends on the host's time
// zone. Only the UTC conversions open a calendar in the default zone.
//
// Ownership: the calendar is owned; a copy opens a calendar of its own set
// up like the source's. One thread uses a calendar at a time.
#pragma once

#include <unicode/ucal.h>

#include <cstdint>

#include "expressions/functions/enode_func_date_time.h"

namespace orx {

class DateCalendar {
public:
    DateCalendar() = default;
    DateCalendar(DateCalendar const& other);
    DateCalendar& operator=(DateCalendar const&) = delete;
    ~DateCalendar();

    // Opens the calendar (closing one opened before) in the fixed zone, or
    // in the default zone; weeks begin on Monday when weekStart is not 0,
    // the first week holds at least one day. A calendar ICU cannot open is
    // refused with xInternalError 0x99000 naming `function`.
    void Open(char const* function, std::uint8_t weekStart, bool defaultZone = false);
    bool is_open() const { return mCalendar != nullptr; }
    UCalendar* get() const { return mCalendar; }

    // Sets the calendar to the parts (milliseconds 0).
    void Set(DateParts const& date, TimeParts const& time, UErrorCode& status);
    // Reads the calendar's date and time (milliseconds 0); false when ICU
    // fails or the year lies beyond the encoded dates.
    bool Get(DateParts& date, TimeParts& time, UErrorCode& status) const;
    // The encoded date-time of the calendar, with the given milliseconds;
    // false as for Get.
    bool GetEncoded(std::int64_t& encoded, UErrorCode& status, std::uint32_t milliseconds = 0) const;

private:
    UCalendar* mCalendar = nullptr;
};

}  // namespace orx
