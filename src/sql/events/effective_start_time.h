// GetEffectiveStartTime: when an event is due next, read from its row of
// "sysevent", for a host's scheduler to compute as SHOW EVENTS does.
#pragma once

#include <cstdint>

#include "fields/i_field_ex.h"
#include "kernel/locale/calendar_facilities.h"
#include "kernel/process/startup.h"

namespace orx {

// The columns ("fld_interval_value", "fld_interval_unit", "fld_execute_at",
// "fld_starts", "fld_ends", "fld_last_executed") are read at their table's
// current record. The event is due at the first moment of its schedule
// that is not before `now` nor before one second after its last run; a
// repeating event is due at its STARTS when that lies ahead, and at no
// moment past its ENDS; a one-time event at its AT moment, or one interval
// after it. Answers kFarFutureDateTime when the event is due no more.
// The outs: the interval's count and unit, whether the event repeats
// (it has no AT moment) and, for a repeating event only, its STARTS and
// ENDS (0 for a null).
ORX_EXPORT std::int64_t GetEffectiveStartTime(smart_ptr<I_FieldEx> const& intervalValue,
                                              smart_ptr<I_FieldEx> const& intervalUnit,
                                              smart_ptr<I_FieldEx> const& executeAt,
                                              smart_ptr<I_FieldEx> const& starts, smart_ptr<I_FieldEx> const& ends,
                                              smart_ptr<I_FieldEx> const& lastExecuted, std::int64_t now,
                                              CalendarFacilities& calendar, std::uint16_t& count,
                                              ETimeIntervalType& unit, bool& repeating, std::int64_t& startsOut,
                                              std::int64_t& endsOut);

}  // namespace orx
