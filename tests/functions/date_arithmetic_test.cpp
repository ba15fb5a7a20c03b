// Day numbers, seconds, DATEADD and DATEDIFF.
#include <gtest/gtest.h>

#include "functions/date_time/date_arithmetic.h"
#include "functions/date_time/day_numbers.h"
#include "functions/function_test.h"

namespace orx {
namespace {

using test::FunctionTest;
using test::ZoneScope;

// Adds nothing to the fixture. It gives these tests a suite name of their own while Eval and the
// short node builders stay usable without a qualifier.
class DateArithmetic : public FunctionTest {};

// A plain TEST, since it calls the conversions directly and evaluates no nodes. The loop runs on
// to 3652499, which is 10000-03-15, the last number the from_days rows below accept.
TEST(DayNumbers, EveryDayOfTheAcceptedRangeRoundTrips) {
    // The day numbers of the functions and the conversion FROM_DAYS makes
    // agree on every day from 0001-01-01 to 9999-12-31.
    for (std::uint32_t n = 366; n < 3652500; ++n) {
        DateParts d = DateOfDayNumber(n);
        // ASSERT ends the test at the first bad day, so one broken rule does not print millions of
        // failures.
        ASSERT_EQ(DayNumberOf(d), n);
        std::uint32_t year;
        std::uint16_t month, day;
        get_date_from_daynr(n, year, month, day);
        // The reference function gives an unsigned year while DateParts holds a signed one, which
        // the last loop needs for years below 0. In this range both fit, so the cast loses
        // nothing.
        ASSERT_EQ(static_cast<std::int32_t>(year), d.year) << n;
        ASSERT_EQ(month, d.month) << n;
        ASSERT_EQ(day, d.day) << n;
    }
    EXPECT_EQ(DayNumberOf(DateParts{1, 1, 1}), 366);
    // 9999 years hold 9999 * 365 + 2424 leap days = 3652059 days. Counted from 366 for the first
    // day, the last one is 366 + 3652058 = 3652424.
    EXPECT_EQ(DayNumberOf(DateParts{9999, 12, 31}), 3652424);
    // Lenient: a month of 13 is January of the next year, a day of 0 the last of the month before.
    EXPECT_EQ(DayNumberOf(DateParts{2021, 13, 1}), DayNumberOf(DateParts{2022, 1, 1}));
    EXPECT_EQ(DayNumberOf(DateParts{2021, 3, 0}), DayNumberOf(DateParts{2021, 2, 28}));
    // Month 0 counts back across the year's start, to December of the year before.
    EXPECT_EQ(DayNumberOf(DateParts{2021, 0, 1}), DayNumberOf(DateParts{2020, 12, 1}));
    // Across year 0 and below.
    for (long long n = -800000; n < 800000; n += 97) ASSERT_EQ(DayNumberOf(DateOfDayNumber(n)), n);
}

// Bad values and bad types are told apart: a number out of range or a text that is no date gives
// NULL, an argument of an unsuitable type raises an error. The leniency of DayNumberOf does not
// reach texts, so 2000-02-30 is NULL and not March 1. A fraction of a second is dropped, as
// 01:01:01.500 gives 3600 + 60 + 1 = 3661.
TEST_F(DateArithmetic, DayNumbersAndSeconds) {
    struct Case {
        char const* function;
        smart_ptr<I_ENode> arg;
        // The text of the result, "<null>" for NULL, or for a refused argument the error code, the
        // function's name and the argument's position counted from 1.
        char const* expected;
    } const cases[] = {
        {"to_days", S("0001-01-01"), "366"},
        {"to_days", S("2000-02-29"), "730544"},
        {"to_days", DT("2000-03-01 23:59:59"), "730545"},
        {"to_days", S("10:00:00"), "693961"},  // a time of day is 1900-01-01
        {"to_days", Null(), "<null>"},
        {"to_days", S("2000-02-30"), "<null>"},
        {"from_days", I(366), "0001-01-01"},
        {"from_days", I(730544), "2000-02-29"},
        {"from_days", I(3652424), "9999-12-31"},
        {"from_days", I(3652499), "10000-03-15"},
        {"from_days", I(365), "<null>"},
        {"from_days", I(3652500), "<null>"},
        {"from_days", I(-1), "<null>"},
        {"from_days", I(0), "<null>"},
        {"from_days", I(4294967296LL + 730544), "<null>"},  // not wrapped into range
        {"from_days", Null(), "<null>"},
        {"from_days", S("10"), "error 0x9050B from_days 1"},
        {"from_days", D(730544.0), "error 0x9050B from_days 1"},
        {"sec_to_time", I(3661), "01:01:01"},
        {"sec_to_time", I(0), "00:00:00"},
        {"sec_to_time", I(86399), "23:59:59"},
        {"sec_to_time", I(86400), "<null>"},
        {"sec_to_time", I(-1), "<null>"},
        {"sec_to_time", I(4294967296LL + 5), "<null>"},
        {"sec_to_time", Null(), "<null>"},
        {"sec_to_time", S("10"), "error 0x9050B sec_to_time 1"},
        {"time_to_sec", S("01:01:01.500"), "3661"},
        {"time_to_sec", Time("23:59:59"), "86399"},
        {"time_to_sec", DT("2021-01-01 00:00:01"), "1"},
        {"time_to_sec", Date("2021-01-01"), "0"},
        {"time_to_sec", S("24:00:00"), "<null>"},
        {"time_to_sec", Null(), "<null>"},
        {"time_to_sec", I(5), "error 0x9050B time_to_sec 1"},
    };
    for (auto const& c : cases) EXPECT_EQ(Eval(c.function, {c.arg}), c.expected) << c.function;
}

// Steps of months, quarters and years keep the day where the target month has it and otherwise
// take that month's last day, so January 31 plus a quarter is April 30. Shorter units move by a
// fixed length: -53 weeks is -371 days, from 2021-01-01 to 2019-12-27. Milliseconds survive either
// kind of step.
TEST_F(DateArithmetic, DateAdd) {
    struct Case {
        smart_ptr<I_ENode> date;
        char const* unit;
        // 64 bits wide so that rows can pass the extreme counts. Those must end as NULL, so an
        // overflow has to be noticed before a wrapped sum can pass for a valid date.
        long long delta;
        char const* expected;
    } const cases[] = {
        {S("2021-01-31"), "month", 1, "2021-02-28 00:00:00"},
        {S("2020-01-31"), "month", 1, "2020-02-29 00:00:00"},
        {S("2021-03-31"), "month", -1, "2021-02-28 00:00:00"},
        {S("2021-01-31"), "quarter", 1, "2021-04-30 00:00:00"},
        {S("2021-01-31"), "month", 3, "2021-04-30 00:00:00"},
        {S("2021-11-30"), "quarter", -4, "2020-11-30 00:00:00"},
        {S("2020-02-29"), "year", 1, "2021-02-28 00:00:00"},
        {S("2020-02-29"), "year", 4, "2024-02-29 00:00:00"},
        {S("2020-02-29"), "year", -400, "1620-02-29 00:00:00"},
        {S("2021-12-31 23:59:59"), "second", 1, "2022-01-01 00:00:00"},
        {S("2021-01-01 00:00:00"), "second", -1, "2020-12-31 23:59:59"},
        {S("2021-01-01 10:00:00"), "minute", 90, "2021-01-01 11:30:00"},
        {S("2021-01-01 23:00:00"), "hour", 2, "2021-01-02 01:00:00"},
        {S("2021-02-28"), "day", 1, "2021-03-01 00:00:00"},
        {S("2020-02-28"), "day", 1, "2020-02-29 00:00:00"},
        {S("2021-02-28"), "weekday", 1, "2021-03-01 00:00:00"},
        {S("2021-02-28"), "dayofyear", 1, "2021-03-01 00:00:00"},
        {S("2021-01-01"), "week", 1, "2021-01-08 00:00:00"},
        {S("2021-01-01"), "week", -53, "2019-12-27 00:00:00"},
        {S("2021-01-01"), "day", 0, "2021-01-01 00:00:00"},
        {DT("2021-01-01 10:00:00.250"), "second", 1, "2021-01-01 10:00:01.250"},
        {DT("2021-01-31 10:00:00.999"), "month", 1, "2021-02-28 10:00:00.999"},
        {Date("2021-01-01"), "hour", 36, "2021-01-02 12:00:00"},
        {Time("10:00:00"), "day", 1, "1900-01-02 10:00:00"},
        {S("0001-01-01"), "day", -1, "0000-12-31 00:00:00"},
        {S("2021-01-01"), "year", 5000000, "<null>"},  // beyond the encoded dates
        {S("2021-01-01"), "second", 9223372036854775807LL, "<null>"},
        {S("2021-01-01"), "month", -9223372036854775807LL, "<null>"},
        {S("no date"), "day", 1, "<null>"},
        {Null(), "day", 1, "<null>"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(Eval("dateadd", {c.date, S(c.unit), I(c.delta)}), c.expected)
            << test::TextOf(*c.date) << " " << c.unit << " " << c.delta;
    EXPECT_EQ(Eval("dateadd", {S("2021-01-01"), S("day"), Null()}), "<null>");
    // A count of type double is refused even when its value is whole.
    EXPECT_EQ(Eval("dateadd", {S("2021-01-01"), S("day"), D(1.0)}), "error 0x9050B dateadd 3");
    // Unit names are matched with their case, so "Day" is not "day".
    EXPECT_EQ(Eval("dateadd", {S("2021-01-01"), S("Day"), I(1)}), "error 0x9050B dateadd 2");
    EXPECT_EQ(Eval("dateadd", {S("2021-01-01"), I(4), I(1)}), "error 0x9050B dateadd 2");
    // A string node that yields "day" when read, yet is refused as the unit: having the right text
    // is not enough, unlike the literal S("day") above.
    smart_ptr<test::Probe> column(new test::Probe(I_ENode::kString));
    column->text = String("day");
    EXPECT_EQ(Eval("dateadd", {S("2021-01-01"), smart_ptr<I_ENode>(column.get()), I(1)}), "error 0x9050B dateadd 2");
    // An integer is not read as a date and raises an error, whereas the unreadable text "no date"
    // in the table gives NULL.
    EXPECT_EQ(Eval("dateadd", {I(2021), S("day"), I(1)}), "error 0x9050B dateadd 1");
    // A missing argument has its own code, 0x9050C, apart from the 0x9050B of an unsuitable one.
    EXPECT_EQ(Eval("dateadd", {S("2021-01-01"), S("day")}), "error 0x9050C dateadd 3");
}

// The result is the first argument minus the second. Minutes, hours and weeks round a started step
// away from zero: 61 seconds are 2 minutes, or -2 the other way round, and 8 days are 2 weeks.
// Months and years compare calendar numbers only, so one day across New Year is a whole year. The
// quarter rows fit four per year plus the month difference divided by 3 toward zero: January 2021
// against December 2020 is 4 + (1 - 12) / 3 = 4 - 3 = 1.
TEST_F(DateArithmetic, DateDiff) {
    struct Case {
        // Despite its name this is the value subtracted from: a start later than the end gives a
        // positive result.
        char const* start;
        char const* end;
        char const* unit;
        char const* expected;
    } const cases[] = {
        {"2021-01-10", "2021-01-01", "day", "9"},
        {"2021-01-01", "2021-01-10", "day", "-9"},
        {"2021-01-01", "2021-01-10", "weekday", "-9"},
        {"2021-03-01", "2020-03-01", "dayofyear", "365"},
        {"2020-03-01", "2019-03-01", "day", "366"},
        {"2021-01-01 00:01:01", "2021-01-01 00:00:00", "minute", "2"},
        {"2021-01-01 00:00:00", "2021-01-01 00:01:01", "minute", "-2"},
        {"2021-01-01 00:01:00", "2021-01-01 00:00:00", "minute", "1"},
        {"2021-01-01 00:01:01", "2021-01-01 00:00:00", "second", "61"},
        {"2021-01-02 00:00:00", "2021-01-01 23:59:59", "second", "1"},
        {"2021-01-02 01:00:00", "2021-01-01 00:00:00", "hour", "25"},
        {"2021-01-01 00:00:01", "2021-01-01 00:00:00", "hour", "1"},
        {"2021-01-09", "2021-01-01", "week", "2"},
        {"2021-01-08", "2021-01-01", "week", "1"},
        {"2021-01-01", "2021-01-09", "week", "-2"},
        {"2021-03-31", "2021-02-01", "month", "1"},
        // Quarters count whole three-month steps of the months, not the
        // quarters' ends crossed.
        {"2021-03-31", "2021-02-01", "quarter", "0"},
        {"2021-04-01", "2021-03-31", "quarter", "0"},  // across a quarter's end, one month
        {"2021-04-15", "2021-03-15", "quarter", "0"},
        {"2021-07-01", "2021-03-31", "quarter", "1"},
        {"2021-03-01", "2021-07-31", "quarter", "-1"},  // -4 months, toward zero
        {"2021-01-01", "2021-03-31", "quarter", "0"},
        {"2021-01-15", "2020-12-15", "quarter", "1"},
        {"2021-01-15", "2020-10-15", "quarter", "1"},
        {"2020-12-31", "2021-01-01", "quarter", "-1"},
        {"2021-01-01", "2020-12-31", "month", "1"},
        {"2021-01-01", "2020-12-31", "year", "1"},
        {"2020-12-31", "2021-01-01", "year", "-1"},
        {"2021-06-01", "2021-01-01", "year", "0"},
        {"4194303-12-31 23:59:59", "-4194304-01-01", "second", "264718899878399"},
        {"2021-01-01", "no date", "day", "<null>"},
        {"no date", "2021-01-01", "month", "<null>"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(Eval("datediff", {S(c.start), S(c.end), S(c.unit)}), c.expected)
            << c.start << " - " << c.end << " in " << c.unit;
    // A date without a time stands for its midnight, so the two types can be mixed.
    EXPECT_EQ(Eval("datediff", {DT("2021-01-01 10:00:00"), Date("2021-01-01"), S("hour")}), "10");
    // Two bare times fall on the same day, which leaves just the hour between them.
    EXPECT_EQ(Eval("datediff", {Time("10:00:00"), Time("09:00:00"), S("second")}), "3600");
    EXPECT_EQ(Eval("datediff", {Null(), S("2021-01-01"), S("day")}), "<null>");
    EXPECT_EQ(Eval("datediff", {S("2021-01-01"), S("2021-01-01"), I(1)}), "error 0x9050B datediff 3");
    EXPECT_EQ(Eval("datediff", {S("2021-01-01"), S("2021-01-01"), S("days")}), "error 0x9050B datediff 3");
    EXPECT_EQ(Eval("datediff", {S("2021-01-01"), I(1), S("day")}), "error 0x9050B datediff 2");
}

// Values are wall-clock times: the arithmetic is the same in every zone, on
// the days a daylight-saving change skips or repeats an hour too.
TEST_F(DateArithmetic, WallClockArithmeticIgnoresDaylightSaving) {
    struct Case {
        char const* function;
        char const* date;
        char const* unit;
        // Read for dateadd rows only; the datetrunc and dateround rows carry 0 as a filler.
        long long delta;
        char const* expected;
    } const cases[] = {
        // America/New_York skips 02:00-03:00 on 2021-03-14, repeats 01:00-02:00 on 2021-11-07.
        {"dateadd", "2021-03-14 01:30:00", "hour", 1, "2021-03-14 02:30:00"},
        {"dateadd", "2021-03-14 02:30:00", "day", 1, "2021-03-15 02:30:00"},
        {"dateadd", "2021-03-13 02:30:00", "day", 1, "2021-03-14 02:30:00"},
        {"dateadd", "2021-11-07 01:30:00", "hour", 1, "2021-11-07 02:30:00"},
        {"dateadd", "2021-11-07 00:30:00", "minute", 60, "2021-11-07 01:30:00"},
        // Europe/Berlin skips 02:00-03:00 on 2021-03-28, repeats 02:00-03:00 on 2021-10-31.
        {"dateadd", "2021-03-28 02:30:00", "month", 1, "2021-04-28 02:30:00"},
        {"dateadd", "2021-10-31 02:30:00", "second", 1800, "2021-10-31 03:00:00"},
        {"datetrunc", "2021-03-14 02:30:45", "second", 0, "2021-03-14 02:30:00"},
        {"datetrunc", "2021-03-28 02:30:45", "minute", 0, "2021-03-28 02:00:00"},
        {"dateround", "2021-03-28 01:30:00", "minute", 0, "2021-03-28 02:00:00"},
        {"dateround", "2021-10-31 02:59:59", "second", 0, "2021-10-31 03:00:00"},
    };
    // UTC has no clock changes and serves as the control: a row failing only in the other zones
    // points to a conversion through local time.
    for (char const* zone : {"UTC", "America/New_York", "Europe/Berlin"}) {
        // Declared inside the loop, so one zone's scope ends before the next begins and covers all
        // evaluations of its round.
        ZoneScope scope(zone);
        for (auto const& c : cases) {
            // The std::string makes this a comparison of characters; two char pointers would
            // compare addresses.
            std::string got = c.function == std::string("dateadd")
                                  ? Eval(c.function, {S(c.date), S(c.unit), I(c.delta)})
                                  : Eval(c.function, {S(c.date), S(c.unit)});
            EXPECT_EQ(got, c.expected) << zone << ": " << c.function << " " << c.date << " " << c.unit;
        }
        // In New York only one hour really passes between these times, because 02:00 to 03:00 is
        // skipped; the clock readings differ by 2.
        EXPECT_EQ(Eval("datediff", {S("2021-03-14 03:30:00"), S("2021-03-14 01:30:00"), S("hour")}), "2") << zone;
        // This day is a Sunday, so Sunday is weekday 1.
        EXPECT_EQ(Eval("weekday", {S("2021-03-14 02:30:00")}), "1") << zone;
        // Berlin's clocks never show 02:30 on this day, so a detour through local time could
        // change the hour.
        EXPECT_EQ(Eval("hour", {S("2021-03-28 02:30:00")}), "2") << zone;
        // The number fits weeks that begin on Sunday, with January 1 in week 1: January 3 opens
        // week 2, and October 31 comes 301 days, or 43 weeks, later.
        EXPECT_EQ(Eval("week", {S("2021-10-31 02:30:00")}), "45") << zone;
        // The text is taken as UTC in each zone: 18700 days * 86400 + 9000 seconds for 02:30 =
        // 1615689000.
        EXPECT_EQ(Eval("unix_timestamp", {S("2021-03-14 02:30:00")}), "1615689000") << zone;
    }
}

}  // namespace
}  // namespace orx
