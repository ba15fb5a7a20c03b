#include "sql/events/event_times.h"

#include <algorithm>

namespace orx::zsql {

namespace {

// One second later in the encoded form: through the calendar, since the
// second may be the last of a minute, a day or a year.
std::int64_t SecondAfter(std::int64_t moment, CalendarFacilities& calendar) {
    return calendar.GetSoonestDateTime(moment + 1, moment, 1, kSecond);
}

}  // namespace

std::int64_t NextDueTime(EventTimes const& times, CalendarFacilities& calendar) {
    std::int64_t reference = std::max(WholeSeconds(times.created), WholeSeconds(times.modified));
    if (times.lastExecuted != 0) {
        std::int64_t const after = SecondAfter(WholeSeconds(times.lastExecuted), calendar);
        if (after == kFarFutureDateTime) return kFarFutureDateTime;
        reference = std::max(reference, after);
    }
    bool const stepped = times.unit >= kYear && times.unit <= kSecond && times.count != 0;
    auto const unit = static_cast<ETimeIntervalType>(times.unit);
    if (!times.get_IsRepeating()) {
        std::int64_t moment = WholeSeconds(times.executeAt);
        // AT t + INTERVAL n: the one moment n units after t.
        if (stepped) moment = calendar.GetSoonestDateTime(moment + 1, moment, times.count, unit);
        return moment != kFarFutureDateTime && moment >= reference ? moment : kFarFutureDateTime;
    }
    if (!stepped) return kFarFutureDateTime;
    std::int64_t const starts = WholeSeconds(times.starts);
    std::int64_t const ends = times.ends == 0 ? kEndOfTime : times.ends;
    std::int64_t due = starts;
    if (starts < reference) due = calendar.GetSoonestDateTime(reference, starts, times.count, unit);
    return due <= ends ? due : kFarFutureDateTime;
}

char const* IntervalUnitName(std::uint32_t unit) {
    static char const* const names[] = {"Unknown", "Year", "Month", "Week", "Day", "Hour", "Minute", "Second"};
    return unit < 8 ? names[unit] : "";
}

}  // namespace orx::zsql
