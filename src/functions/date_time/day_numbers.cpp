// Day numbers over the civil-date arithmetic of the date converters.
#include "functions/date_time/day_numbers.h"

#include "kernel/locale/date_time_convert.h"

namespace orx {
namespace {

// DaysFromCivil counts from 0000-03-01, which is day 60 here.
constexpr long long kCivilOffset = 60;

// Rounds down for a positive b, so that months and days before the origin get a remainder that is
// not negative.
long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

long long DayNumberOf(DateParts const& date) {
    // Widened before the subtraction, so month 0 gives -1 and not a huge unsigned number. It then
    // carries to December of the year before, and month 14 to February of the next year.
    long long month0 = static_cast<long long>(date.month) - 1;
    long long carry = FloorDiv(month0, 12);
    return DaysFromCivil(date.year + carry, static_cast<unsigned>(month0 - carry * 12 + 1), 1) +
           static_cast<long long>(date.day) - 1 + kCivilOffset;
}

long long FirstEncodedDayNumber() {
    static long long const kFirst = DayNumberOf(DateParts{kMinEncodedYear, 1, 1});
    return kFirst;
}

long long LastEncodedDayNumber() {
    static long long const kLast = DayNumberOf(DateParts{kMaxEncodedYear, 12, 31});
    return kLast;
}

DateParts DateOfDayNumber(long long dayNumber) {
    // The inverse of DaysFromCivil: eras of 400 years from 0000-03-01.
    long long z = dayNumber - kCivilOffset;
    // 146097 is the number of days in 400 Gregorian years. Day 366 gives z 306, year of era 0, mp
    // 10, and so 0001-01-01.
    long long era = FloorDiv(z, 146097);
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, which puts the leap day last in the year. January and February
    // are thus 10 and 11 and need the extra year added below.
    long long mp = (5 * doy + 2) / 153;
    long long day = doy - (153 * mp + 2) / 5 + 1;
    long long month = mp < 10 ? mp + 3 : mp - 9;
    long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return DateParts{static_cast<std::int32_t>(year), static_cast<std::uint32_t>(month),
                     static_cast<std::uint32_t>(day)};
}

int WeekDayOfDayNumber(long long dayNumber) {
    // Day 0 (0000-01-01) was a Saturday.
    long long r = (dayNumber + 6) % 7;
    // % keeps the sign of a negative day number: day -7 gives -1, then 6, and so Saturday like day
    // 0.
    if (r < 0) r += 7;
    return static_cast<int>(r) + 1;
}

long long SecondNumberOf(DateParts const& date, TimeParts const& time) {
    return DayNumberOf(date) * 86400 + static_cast<long long>(time.hours) * 3600 +
           static_cast<long long>(time.minutes) * 60 + time.seconds;
}

void DateTimeOfSecondNumber(long long seconds, DateParts& date, TimeParts& time) {
    // Rounding down keeps rest within 0 to 86399: second -1 is 23:59:59 of day -1.
    long long days = FloorDiv(seconds, 86400);
    long long rest = seconds - days * 86400;
    date = DateOfDayNumber(days);
    time = TimeParts{static_cast<std::uint32_t>(rest / 3600), static_cast<std::uint32_t>(rest / 60 % 60),
                     static_cast<std::uint32_t>(rest % 60), 0};
}

}  // namespace orx
