// Day numbers of the date functions: days counted from 0000-01-01 (day 0;
// 0001-01-01 is day 366) in the proleptic Gregorian calendar, and seconds
// of a date and time on the same count.
#pragma once

#include "expressions/functions/enode_func_date_time.h"

namespace orx {

// A month outside 1 to 12 or a day past the month's end rolls over into the
// following months (and a day of 0 into the month before).
long long DayNumberOf(DateParts const& date);
DateParts DateOfDayNumber(long long dayNumber);
// The first and the last day number an encoded date holds.
long long FirstEncodedDayNumber();
long long LastEncodedDayNumber();
// 1 Sunday to 7 Saturday.
int WeekDayOfDayNumber(long long dayNumber);

// Seconds from 0000-01-01 00:00:00 (milliseconds dropped).
long long SecondNumberOf(DateParts const& date, TimeParts const& time);
void DateTimeOfSecondNumber(long long seconds, DateParts& date, TimeParts& time);

}  // namespace orx
