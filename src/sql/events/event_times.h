// The moments of a scheduled event, from the times its row keeps: when it
// is due next (what SHOW EVENTS shows and what the event runner waits for)
// and the names of its interval units. Pure: the answer depends on the row
// and the calendar's time zone alone, never on the clock.
//
// An event is due at the first moment of its schedule that is not before
// its reference: the later of the moment it was made, the moment it was
// last altered and one second after its last run. A one-time event has one
// moment (AT t, or t plus its interval once); a repeating one has STARTS,
// STARTS plus one step, plus two steps ... up to ENDS, stepped through the
// calendar (a day clamped at a month's end stays clamped; steps across a
// daylight-saving change keep the time of day where the zone has it).
// So an event whose moment passed while its database was closed is due at
// once, and runs once, however many of its moments went by.
#pragma once

#include <cstdint>

#include "kernel/locale/calendar_facilities.h"

namespace orx::zsql {

// The date-time columns of an event's row in the encoded form (0: null).
struct EventTimes {
    std::int64_t executeAt = 0;  // AT: the one-time moment; 0 for a repeating event
    std::uint16_t count = 0;     // the interval's count (0: none)
    std::uint16_t unit = 0;      // ETimeIntervalType, 0 for none
    std::int64_t starts = 0;     // EVERY: the window
    std::int64_t ends = 0;
    std::int64_t created = 0;
    std::int64_t modified = 0;
    std::int64_t lastExecuted = 0;

    bool get_IsRepeating() const { return executeAt == 0; }
};

// The end of a window without ENDS: 9999-12-31 23:59:59.
inline constexpr std::int64_t kEndOfTime = 0x4E1F9FBF7D8000LL;

// Whole seconds: the milliseconds of an encoded date-time cleared.
inline std::int64_t WholeSeconds(std::int64_t dateTime) { return dateTime & ~std::int64_t{0x7FFF}; }

// The moment the event is due next, or kFarFutureDateTime when it is due no
// more (or the calendar fails).
std::int64_t NextDueTime(EventTimes const& times, CalendarFacilities& calendar);

// The name of an interval unit: "Unknown" for 0, "Year" ... "Second" for
// 1 to 7, the empty text for any other value.
char const* IntervalUnitName(std::uint32_t unit);

}  // namespace orx::zsql
