// Calendar arithmetic on encoded date-times. The test run pins TZ=UTC.
#include "kernel/locale/calendar_facilities.h"

#include <gtest/gtest.h>
#include <unicode/ucal.h>

#include <string>

#include "zshared/values/date_time_encoded.h"
#include "zshared/strings/string.h"

namespace orx {
namespace {

// Checks the encoded date-time layout and the calendar arithmetic built on it. DT turns a readable
// date into the plain integer that CalendarFacilities takes, and those integers can be compared
// directly because they sort in time order. Schedule answers are checked twice: against fixed
// dates, and against Stepped, which adds one interval at a time with ICU. StDefaultZone switches
// the process-wide ICU time zone for a scope, and both the tested class and Stepped have to run
// inside that scope to be comparable.
std::int64_t DT(int y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0) {
    return DateTimeEncoded::Make(y, mo, d, h, mi, s).get_Value();
}

TEST(DateTimeEncoded, BitLayoutAndOrder) {
    DateTimeEncoded dt = DateTimeEncoded::Make(2024, 3, 5, 23, 59, 50, 999);
    // The year sits above bit 41, the month in four bits from bit 37 and the day in five bits from
    // bit 32; the low 32 bits are left for the time. For 2024-03-05, shifting right by 37 gives
    // the year and month together, and the mask 0xF leaves 3.
    EXPECT_EQ(dt.get_Value() >> 41, 2024);
    EXPECT_EQ((dt.get_Value() >> 37) & 0xF, 3);
    EXPECT_EQ((dt.get_Value() >> 32) & 0x1F, 5);
    EXPECT_EQ(dt.time.get_Hour(), 23u);
    EXPECT_EQ(dt.time.get_Minute(), 59u);
    EXPECT_EQ(dt.time.get_Second(), 50u);
    EXPECT_EQ(dt.time.get_Milliseconds(), 999u);
    DateTimeEncoded back = DateTimeEncoded::FromValue(dt.get_Value());
    EXPECT_EQ(back.date.get_Year(), 2024);
    // A year before zero has to come back with its sign, so the top field is signed.
    EXPECT_EQ(DateEncoded::Make(-44, 3, 15).get_Year(), -44);
    EXPECT_LT(DT(2024, 1, 1, 23, 59, 59), DT(2024, 1, 2));
    // Order must also hold across the change of sign: the last day of year -1 encodes below the
    // first day of year 1.
    EXPECT_LT(DT(-1, 12, 31), DT(1, 1, 1));
}

TEST(CalendarFacilities, SoonestDateTime) {
    struct Case {
        char const* what;
        std::int64_t now;
        std::int64_t start;
        std::uint16_t step;
        // Held as a plain int so that the table can also carry 0, 8 and 9, which name no interval;
        // the cast happens at the call.
        int unit;
        std::int64_t expected;
    };
    // The answer expected when no run can be given, for instance when now is 0 or the step is zero
    // with a start already past.
    std::int64_t const far = kFarFutureDateTime;
    // The expected value is the first of start + step, start + 2 steps and so on that is not
    // before now; the start itself is not a run, so a daily schedule from 2024-06-01 first answers
    // 2024-06-02. A day clipped by a short month stays clipped: January 31 goes to February 29,
    // then March 29. From 0001-01-31 it drops to 28 at once, hence 2024-03-28. With a zero step or
    // an unknown unit, a start after now is returned as it is.
    Case const cases[] = {
        {"daily", DT(2024, 1, 5, 12), DT(2024, 1, 1), 1, kDay, DT(2024, 1, 6)},
        {"month end, first step", DT(2024, 2, 1), DT(2024, 1, 31), 1, kMonth, DT(2024, 2, 29)},
        {"month end, second step", DT(2024, 3, 1), DT(2024, 1, 31), 1, kMonth, DT(2024, 3, 29)},
        {"start after now", DT(2024, 1, 1), DT(2024, 6, 1), 1, kDay, DT(2024, 6, 2)},
        {"equal to now counts", DT(2024, 1, 3), DT(2024, 1, 1), 1, kDay, DT(2024, 1, 3)},
        {"every 2 hours", DT(2024, 1, 1, 5, 30), DT(2024, 1, 1), 2, kHour, DT(2024, 1, 1, 6)},
        {"weekly", DT(2024, 1, 9), DT(2024, 1, 1), 1, kWeek, DT(2024, 1, 15)},
        {"yearly from a leap day", DT(2025, 1, 1), DT(2024, 2, 29), 1, kYear, DT(2025, 2, 28)},
        {"every 90 seconds", DT(2024, 1, 1, 0, 2), DT(2024, 1, 1), 90, kSecond,
         DT(2024, 1, 1, 0, 3)},
        {"every 15 minutes", DT(2024, 1, 1, 0, 16), DT(2024, 1, 1), 15, kMinute,
         DT(2024, 1, 1, 0, 30)},
        {"unit 0, start before now", DT(2024, 1, 5), DT(2024, 1, 1), 1, 0, far},
        {"unit 8, start before now", DT(2024, 1, 5), DT(2024, 1, 1), 1, 8, far},
        {"unit 0, start after now", DT(2024, 1, 5), DT(2024, 2, 1), 1, 0, DT(2024, 2, 1)},
        {"unit 8, start after now", DT(2024, 1, 5), DT(2024, 2, 1), 1, 8, DT(2024, 2, 1)},
        {"now is 0", 0, DT(2024, 1, 1), 1, kDay, far},
        // Bounded work for far-apart moments and a zero step.
        {"seconds over a century", DT(2024, 1, 1, 0, 0, 1), DT(1924, 1, 1), 1, kSecond,
         DT(2024, 1, 1, 0, 0, 1)},
        {"days over millennia", DT(2024, 1, 1, 12), DT(1, 1, 1), 1, kDay, DT(2024, 1, 2)},
        {"monthly from a month end over millennia", DT(2024, 3, 1), DT(1, 1, 31), 1, kMonth,
         DT(2024, 3, 28)},
        {"monthly from far in the past", DT(2024, 3, 1), DT(-4000000, 1, 1), 1, kMonth,
         DT(2024, 3, 1)},
        {"yearly from a leap day over millennia", DT(2024, 1, 1), DT(4, 2, 29), 1, kYear,
         DT(2024, 2, 28)},
        {"zero step before now", DT(2024, 1, 5), DT(2024, 1, 1), 0, kDay, far},
        {"zero step after now", DT(2024, 1, 5), DT(2024, 2, 1), 0, kDay, DT(2024, 2, 1)},
        {"zero step, now is 0", 0, DT(2024, 2, 1), 0, kDay, far},
        {"unknown unit, now is 0", 0, DT(2024, 2, 1), 1, 9, far},
    };
    CalendarFacilities cal;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            cal.GetSoonestDateTime(c.now, c.start, c.step, static_cast<ETimeIntervalType>(c.unit)),
            c.expected);
    }
}

// Runs a test body with ICU's default time zone set to a zone of its own.
class StDefaultZone {
public:
    explicit StDefaultZone(char16_t const* zone) {
        UErrorCode err = U_ZERO_ERROR;
        // The capacity is one less than the array, so even a name of 64 units leaves room for the
        // terminator that the destructor writes.
        int32_t n = ucal_getDefaultTimeZone(mOld, 64, &err);
        // Length 0 marks that the old zone could not be read; the destructor then sets nothing
        // back.
        mOldLength = U_SUCCESS(err) ? n : 0;
        // ICU functions do nothing when handed a code that already holds a failure, so the code is
        // cleared before the next call.
        err = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(zone, &err);
        EXPECT_TRUE(U_SUCCESS(err));
    }
    ~StDefaultZone() {
        // The name is terminated here because ICU need not add a terminator when the text fills
        // the given capacity, and the setter expects terminated text.
        mOld[mOldLength] = 0;
        UErrorCode err = U_ZERO_ERROR;
        if (mOldLength > 0) ucal_setDefaultTimeZone(mOld, &err);
    }

private:
    UChar mOld[65] = {};
    int32_t mOldLength = 0;
};

// The schedule walked one step at a time, as the answer is defined.
std::int64_t Stepped(std::int64_t now, std::int64_t start, std::uint16_t step, ETimeIntervalType unit) {
    // Indexed by unit - 1, so the order must follow the values of ETimeIntervalType and the unit
    // must lie in 1 to 7. The step must not be 0 either, or the loop below would not advance.
    static UCalendarDateFields const fields[] = {UCAL_YEAR, UCAL_MONTH, UCAL_WEEK_OF_YEAR, UCAL_DAY_OF_MONTH,
                                                 UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND};
    UErrorCode err = U_ZERO_ERROR;
    // A null zone selects ICU's default, which is how the zone set by StDefaultZone reaches this
    // calendar.
    UCalendar* cal = ucal_open(nullptr, 0, "en_US", UCAL_GREGORIAN, &err);
    DateTimeEncoded dt = DateTimeEncoded::FromValue(start);
    // ICU counts months from 0, so March goes in as 2; the loop adds 1 again when it reads the
    // month back.
    ucal_setDateTime(cal, dt.date.get_Year(), static_cast<int32_t>(dt.date.get_Month()) - 1,
                     static_cast<int32_t>(dt.date.get_Day()), static_cast<int32_t>(dt.time.get_Hour()),
                     static_cast<int32_t>(dt.time.get_Minute()), static_cast<int32_t>(dt.time.get_Second()), &err);
    // Starting from 0 forces at least one step for a positive now, so the start is not itself a
    // candidate. With a start of 2024-09-01 and a step of two days, the first candidate is
    // 2024-09-03.
    std::int64_t candidate = 0;
    while (candidate < now && U_SUCCESS(err)) {
        // Adds to the same calendar each time instead of computing start + n steps, so a time
        // moved by a gap or a day clipped by a month end carries over into later steps.
        ucal_add(cal, fields[unit - 1], step, &err);
        candidate = DateTimeEncoded::Make(ucal_get(cal, UCAL_YEAR, &err),
                                          static_cast<unsigned>(ucal_get(cal, UCAL_MONTH, &err) + 1),
                                          static_cast<unsigned>(ucal_get(cal, UCAL_DAY_OF_MONTH, &err)),
                                          static_cast<unsigned>(ucal_get(cal, UCAL_HOUR_OF_DAY, &err)),
                                          static_cast<unsigned>(ucal_get(cal, UCAL_MINUTE, &err)),
                                          static_cast<unsigned>(ucal_get(cal, UCAL_SECOND, &err)))
                        .get_Value();
    }
    ucal_close(cal);
    return candidate;
}

// In zones with daylight saving a step that lands in the spring-forward gap
// moves the time of day for every step after it; far-apart moments, which
// are reached by jumps, give what stepping gives.
TEST(CalendarFacilities, SoonestDateTimeAcrossDaylightSaving) {
    {
        // Declared before the calendar so that the calendar is both built and destroyed while the
        // zone is set.
        StDefaultZone zone(u"America/New_York");
        CalendarFacilities cal;
        // 2024-03-10 02:30 does not exist in New York: it becomes 03:30.
        EXPECT_EQ(cal.GetSoonestDateTime(DT(2024, 3, 20, 12), DT(2024, 3, 1, 2, 30), 1, kDay),
                  DT(2024, 3, 21, 3, 30));
        // The first weekly step hits the gap on March 10 and moves to 03:30. The next ones fall on
        // March 17, 24 and 31, still before now, so April 7 at 03:30 is the answer.
        EXPECT_EQ(cal.GetSoonestDateTime(DT(2024, 4, 1), DT(2024, 3, 3, 2, 30), 1, kWeek),
                  DT(2024, 4, 7, 3, 30));
        // Daily runs at an hour that always exists keep it across both changes.
        EXPECT_EQ(cal.GetSoonestDateTime(DT(2024, 12, 1), DT(2024, 1, 1, 12), 1, kDay), DT(2024, 12, 1, 12));
        // Bounded work over every transition the zone ever had.
        EXPECT_EQ(cal.GetSoonestDateTime(DT(2024, 1, 1, 12), DT(1, 1, 1), 1, kDay), DT(2024, 1, 2));
    }
    struct Case {
        char16_t const* zone;
        std::int64_t now;
        std::int64_t start;
        std::uint16_t step;
        ETimeIntervalType unit;
    };
    // No expected dates are written down; Stepped supplies them. The starts are chosen near clock
    // changes: 01:30 in New York on 2024-11-03 occurs twice, and at Lord Howe the clock moves by
    // only half an hour, so 02:15 on 2024-10-06 is skipped. The UTC row has no transitions and
    // serves as the plain case.
    Case const cases[] = {
        {u"America/New_York", DT(2024, 3, 20, 12), DT(2024, 3, 1, 2, 30), 1, kDay},
        {u"America/New_York", DT(2024, 4, 1), DT(2024, 3, 3, 2, 30), 1, kWeek},
        {u"America/New_York", DT(2024, 12, 1), DT(2020, 3, 8, 2, 15), 1, kDay},
        {u"America/New_York", DT(2024, 12, 1), DT(2001, 1, 10, 2, 30), 1, kMonth},
        {u"America/New_York", DT(2030, 1, 1), DT(1990, 4, 1, 2, 30), 3, kDay},
        {u"America/New_York", DT(2024, 11, 20), DT(2024, 11, 1, 1, 30), 1, kDay},
        {u"America/New_York", DT(2024, 3, 11), DT(2024, 3, 9, 22), 1, kHour},
        {u"Europe/Berlin", DT(2024, 4, 30), DT(2024, 3, 1, 2, 30), 1, kDay},
        {u"Europe/Berlin", DT(2025, 6, 1), DT(2000, 3, 26, 2, 0), 1, kYear},
        {u"Australia/Sydney", DT(2024, 12, 1), DT(2024, 9, 1, 2, 30), 2, kDay},
        {u"Australia/Lord_Howe", DT(2024, 12, 1), DT(2024, 9, 1, 2, 15), 1, kWeek},
        {u"UTC", DT(2024, 12, 1), DT(1970, 1, 1, 2, 30), 1, kDay},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(String(c.zone).toUtf8() + " " + std::to_string(c.unit));
        // Set anew in each round and put back at its end. It must still be alive when Stepped is
        // called below.
        StDefaultZone zone(c.zone);
        CalendarFacilities cal;
        EXPECT_EQ(cal.GetSoonestDateTime(c.now, c.start, c.step, c.unit), Stepped(c.now, c.start, c.step, c.unit));
    }
}

TEST(CalendarFacilities, AddAsSecondsText) {
    CalendarFacilities cal;
    // The carry goes through to the date: 23:59:50 plus 15 seconds is 00:00:05 on the next day.
    // Milliseconds follow a colon, not a point.
    EXPECT_EQ(cal.Add_AsSeconds(DT(2024, 3, 5, 23, 59, 50), 15).toUtf8(),
              "2024-03-06 00:00:05:000");
    // 36000 seconds are ten hours, so 10:00 goes back exactly to midnight and the date must not
    // slip to the day before.
    EXPECT_EQ(cal.Add_AsSeconds(DT(2024, 12, 31, 10, 0, 0), -36000).toUtf8(),
              "2024-12-31 00:00:00:000");
    // The year is written without leading zeros, while month and day keep two digits.
    EXPECT_EQ(cal.Add_AsSeconds(DT(999, 1, 1), 0).toUtf8(), "999-01-01 00:00:00:000");
}

TEST(CalendarFacilities, AddSecondsStartsFromTheCurrentTime) {
    CalendarFacilities cal;
    DateTimeEncoded before = GetCurrentDateTime();
    // The date passed in is midnight of another year, yet the result is expected near the present
    // time of day plus an hour. The clock is read before and after the call because the exact
    // second it uses is unknown.
    std::int32_t got = cal.Add_Seconds(DT(2000, 1, 1), 3600);
    DateTimeEncoded after = GetCurrentDateTime();
    auto secondsOf = [](DateTimeEncoded const& d) {
        return static_cast<std::int32_t>(d.time.get_Hour() * 3600 + d.time.get_Minute() * 60 +
                                         d.time.get_Second());
    };
    // Results wrap at one day: at 23:30:00 the sum is 84600 + 3600 = 88200, which leaves 1800, or
    // 00:30.
    std::int32_t lo = (secondsOf(before) + 3600) % 86400;
    std::int32_t hi = (secondsOf(after) + 3600) % 86400;
    // Allow for crossing midnight between the two readings.
    if (lo <= hi) {
        EXPECT_GE(got, lo);
        EXPECT_LE(got, hi);
    } else {
        // When the wrap falls between the readings, the allowed range is split in two: with lo
        // 86399 and hi 0, both 86399 and 0 are right, and no single interval would hold them.
        EXPECT_TRUE(got >= lo || got <= hi);
    }
}

}  // namespace
}  // namespace orx
