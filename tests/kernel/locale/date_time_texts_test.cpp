// Dates and times read from text by the separators and order of a format.
#include "kernel/locale/date_time_texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "zshared/values/dt_format.h"

namespace orx {
namespace {

// Checks how StringToDate and StringToTime split text by the separators, field order and century
// rule of a DTFormat. Format builds that description, and each table row pairs it with a text and
// the values the outputs must hold afterwards. Both functions return true on failure, so the
// result is compared directly with the fails flag. Outputs are filled with marker values before
// the call, which lets a row tell a part that was written from one that was left alone.
DTFormat Format(EDateFormat order, char16_t dateSep, char16_t timeSep = u':', std::uint16_t pivot = 0,
                std::uint32_t high = 1900, std::uint32_t low = 2000) {
    DTFormat f;
    f.mDateFormat = order;
    f.mDateSep = dateSep;
    f.mTimeSep = timeSep;
    // With a bound of 30, a year above it gets mCentury1 and one at or below it gets mCentury2: 99
    // becomes 1999, 30 becomes 2030 and 3 becomes 2003. A bound of 0 leaves short years as they
    // are.
    f.mCenturyBound = pivot;
    f.mCentury1 = high;
    f.mCentury2 = low;
    return f;
}

// The year, month and day are the state expected after the call even when it fails, so failing
// rows repeat the markers 7777 and 77.
struct DateCase {
    char const* name;
    DTFormat format;
    std::u16string text;
    bool fails;
    std::int32_t year;
    std::uint16_t month, day;
};

// GoogleTest finds this overload through the namespace of the argument and prints the row's name
// instead of its raw bytes, so it must stay in the same namespace as the type.
void PrintTo(DateCase const& c, std::ostream* os) { *os << c.name; }

class StringToDateCases : public ::testing::TestWithParam<DateCase> {};

TEST_P(StringToDateCases, SplitsByTheFormat) {
    DateCase const& c = GetParam();
    // Untouched parts show up as these markers.
    std::int32_t year = 7777;
    std::uint16_t month = 77, day = 77;
    EXPECT_EQ(StringToDate(c.text.c_str(), &year, &month, &day, &c.format), c.fails);
    EXPECT_EQ(year, c.year);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(day, c.day);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StringToDateCases,
    ::testing::Values(
        DateCase{"DayMonthYearPivotHigh", Format(kDMY, u'.', u':', 30), u"31.12.99", false, 1999, 12, 31},
        DateCase{"DayMonthYearPivotLow", Format(kDMY, u'.', u':', 30), u"01.02.03", false, 2003, 2, 1},
        DateCase{"AtThePivotIsLow", Format(kDMY, u'.', u':', 30), u"01.02.30", false, 2030, 2, 1},
        DateCase{"NoPivotKeepsTwoDigits", Format(kDMY, u'.'), u"01.02.03", false, 3, 2, 1},
        DateCase{"MovesByValueNotDigits", Format(kDMY, u'.', u':', 30), u"01.02.0099", false, 1999, 2, 1},
        DateCase{"LongYearIsKept", Format(kDMY, u'.', u':', 30), u"01.02.1850", false, 1850, 2, 1},
        DateCase{"MonthDayYear", Format(kMDY, u'/'), u"12/25/2024", false, 2024, 12, 25},
        DateCase{"YearMonthDay", Format(kYMD, u'-'), u"2024-03-05", false, 2024, 3, 5},
        DateCase{"DateTimeTakesTheDatePart", Format(kYMD, u'-'), u"2024-03-05 10:20:30", false, 2024, 3, 5},
        DateCase{"SeparatorsAreNotChecked", Format(kYMD, u'-'), u"2024/03-05", false, 2024, 3, 5},
        DateCase{"LeadingMinusNegatesYear", Format(kYMD, u'-'), u"-0044-03-15", false, -44, 3, 15},
        DateCase{"LeadingMinusDayFirst", Format(kDMY, u'.'), u"-15.03.44", false, -44, 3, 15},
        DateCase{"NegativeYearIsNotMoved", Format(kYMD, u'-', u':', 30), u"-0044-03-15", false, -44, 3, 15},
        DateCase{"ShortTextKeepsUnreachedParts", Format(kYMD, u'-'), u"2024-03", false, 2024, 3, 77},
        DateCase{"TimeAloneGivesZero", Format(kYMD, u'-'), u"12:30:00", false, 0, 0, 0},
        DateCase{"NeitherSeparatorFails", Format(kYMD, u'-'), u"20240305", true, 7777, 77, 77},
        DateCase{"TimeSeparatorElsewhereFails", Format(kYMD, u'-'), u"1:30", true, 7777, 77, 77},
        DateCase{"EmptyFails", Format(kYMD, u'-'), u"", true, 7777, 77, 77},
        DateCase{"NonAsciiSeparator", Format(kDMY, u'\u3002'), u"05\u300203\u30022024", false, 2024, 3, 5},
        DateCase{"ThirtyOneUnitsAreRead", Format(kYMD, u'-'), u"2024-03-05" + std::u16string(21, u' '),
                 false, 2024, 3, 5},
        DateCase{"ThirtyTwoUnitsAreRefused", Format(kYMD, u'-'), u"2024-03-05" + std::u16string(22, u' '),
                 true, 7777, 77, 77},
        DateCase{"LongTextFromOutsideIsRefused", Format(kYMD, u'-'), std::u16string(4000, u'-'), true, 7777,
                 77, 77}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(StringToDate, MissingArgumentsFail) {
    DTFormat const f = Format(kYMD, u'-');
    std::int32_t year = 1;
    std::uint16_t month = 1, day = 1;
    // A null text and a null format are each reported as failure, and the year keeps its earlier
    // value.
    EXPECT_TRUE(StringToDate(nullptr, &year, &month, &day, &f));
    EXPECT_TRUE(StringToDate(u"2024-01-01", &year, &month, &day, nullptr));
    EXPECT_EQ(year, 1);
}

// As with the dates, the four numbers are the state after the call, so 77 means that the part was
// not written.
struct TimeCase {
    char const* name;
    DTFormat format;
    std::u16string text;
    bool fails;
    std::uint16_t hours, minutes, seconds, milliseconds;
};

void PrintTo(TimeCase const& c, std::ostream* os) { *os << c.name; }

class StringToTimeCases : public ::testing::TestWithParam<TimeCase> {};

TEST_P(StringToTimeCases, SplitsByTheFormat) {
    TimeCase const& c = GetParam();
    std::uint16_t hours = 77, minutes = 77, seconds = 77, milliseconds = 77;
    EXPECT_EQ(StringToTime(c.text.c_str(), &hours, &minutes, &seconds, &milliseconds, &c.format), c.fails);
    EXPECT_EQ(hours, c.hours);
    EXPECT_EQ(minutes, c.minutes);
    EXPECT_EQ(seconds, c.seconds);
    EXPECT_EQ(milliseconds, c.milliseconds);
}

// Milliseconds behave unlike the other parts: they become 0 when the text has none, even in the
// row that fails for lack of any separator, while missing seconds keep their marker. Only the
// over-long text, 8 + 24 = 32 units, leaves all four untouched. When date and time share a point
// as separator, reading starts after the blank, so 05.03.2024 10.20.30 gives hour 10 and not 5. A
// date alone succeeds as midnight.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringToTimeCases,
    ::testing::Values(
        TimeCase{"Full", Format(kYMD, u'-'), u"10:20:30:400", false, 10, 20, 30, 400},
        TimeCase{"HoursAndMinutesKeepSeconds", Format(kYMD, u'-'), u"12:30", false, 12, 30, 77, 0},
        TimeCase{"AfterTheBlankOfADateTime", Format(kYMD, u'-'), u"2024-03-05 10:20:30", false, 10, 20, 30, 0},
        TimeCase{"BlankWinsOverSeparator", Format(kDMY, u'.', u'.'), u"05.03.2024 10.20.30", false, 10, 20, 30,
                 0},
        TimeCase{"OtherTimeSeparator", Format(kYMD, u'-', u'.'), u"08.15.00", false, 8, 15, 0, 0},
        TimeCase{"DateAloneIsMidnight", Format(kYMD, u'-'), u"2024-03-05", false, 0, 0, 0, 0},
        TimeCase{"NothingKnownFails", Format(kYMD, u'-'), u"103000", true, 77, 77, 77, 0},
        TimeCase{"ThirtyTwoUnitsAreRefused", Format(kYMD, u'-'), u"10:20:30" + std::u16string(24, u'0'), true,
                 77, 77, 77, 77}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx
