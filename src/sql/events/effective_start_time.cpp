/*
 * Works out when a stored event is next due, from the fields of its row and the caller's current
 * time. The fields are gathered into an EventTimes, whose due time NextDueTime then computes with
 * the calendar; the interval and the bounds also go back to the caller through the reference
 * parameters.
 */
#include "sql/events/effective_start_time.h"

#include "sql/events/event_table.h"
#include "sql/events/event_times.h"

namespace orx {

std::int64_t GetEffectiveStartTime(smart_ptr<I_FieldEx> const& intervalValue, smart_ptr<I_FieldEx> const& intervalUnit,
                                   smart_ptr<I_FieldEx> const& executeAt, smart_ptr<I_FieldEx> const& starts,
                                   smart_ptr<I_FieldEx> const& ends, smart_ptr<I_FieldEx> const& lastExecuted,
                                   std::int64_t now, CalendarFacilities& calendar, std::uint16_t& count,
                                   ETimeIntervalType& unit, bool& repeating, std::int64_t& startsOut,
                                   std::int64_t& endsOut) {
    using zsql::EventTable;
    zsql::EventTimes times;
    // An event without an execution time is a repeating one.
    repeating = executeAt->get_IsNull();
    count = intervalValue->get_Value()->get_UShort();
    unit = static_cast<ETimeIntervalType>(intervalUnit->get_Value()->get_UShort());
    times.count = count;
    times.unit = static_cast<std::uint16_t>(unit);
    if (repeating) {
        // Written for repeating events only; for a one-time event both outputs keep what the
        // caller put in them.
        startsOut = EventTable::DateTimeOf(starts.get());
        endsOut = EventTable::DateTimeOf(ends.get());
        times.starts = startsOut;
        times.ends = endsOut;
    } else {
        times.executeAt = EventTable::DateTimeOf(executeAt.get());
    }
    // The row's moments of making and altering are not asked for: the
    // caller's now is the earliest moment the event may be due.
    times.created = now;
    // Set for both kinds of event, so NextDueTime can take an earlier run into account.
    times.lastExecuted = EventTable::DateTimeOf(lastExecuted.get());
    return zsql::NextDueTime(times, calendar);
}

}  // namespace orx
