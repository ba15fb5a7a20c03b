// The date and time part functions, names and parts by keyword.
#include <gtest/gtest.h>

#include "functions/function_test.h"
#include "functions/date_time/date_names.h"
#include "functions/date_time/date_parts.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/strings/language_factories.h"

namespace orx {
namespace {

using test::FunctionTest;
using test::TextOf;

class DateParts : public FunctionTest {};

// The same functions take dates, times, date-times and text. Weekdays count from Sunday as 1 to
// Saturday as 7. Gregorian rules reach back before 1582: 4 October lies eleven days before Friday
// the 15th, which makes it a Monday, 2.
TEST_F(DateParts, ReadEveryArgumentKind) {
    struct Case {
        char const* function;
        smart_ptr<I_ENode> arg;
        char const* expected;
    } const cases[] = {
        {"second", DT("2021-03-04 05:06:07"), "7"},
        {"minute", S("2021-03-04 05:06:07"), "6"},
        {"hour", Time("23:59:58"), "23"},
        {"second", Date("2021-03-04"), "0"},  // a date has no time
        {"hour", S("12:30:00"), "12"},
        {"day", S("2021-03-04"), "4"},
        {"dayofmonth", DT("2021-03-31 23:00:00"), "31"},
        {"month", S("2021-03-04"), "3"},
        {"year", S("2021-03-04"), "2021"},
        {"year", Time("10:00:00"), "1900"},    // a time reads as 1900-01-01
        {"year", S("12:30:00"), "1900"},       // so does a text that is a time of day
        {"month", S("12:30:00"), "1"},
        {"year", S("-0044-03-15"), "-44"},
        {"year", S("4194303-12-31"), "4194303"},
        {"quarter", S("2021-01-01"), "1"},
        {"quarter", S("2021-03-31"), "1"},
        {"quarter", S("2021-04-01"), "2"},
        {"quarter", S("2021-11-15"), "4"},
        {"weekday", S("2000-01-01"), "7"},  // a Saturday
        {"dayofweek", S("2021-05-16"), "1"},  // a Sunday
        {"weekday", S("1582-10-15"), "6"},    // the Gregorian rules hold throughout
        {"weekday", S("1582-10-04"), "2"},
        {"weekday", S("0001-01-01"), "2"},
        {"dayofyear", S("2020-12-31"), "366"},
        {"dayofyear", S("2021-12-31"), "365"},
        {"dayofyear", S("2020-02-29"), "60"},
        {"dayofyear", S("2000-03-01"), "61"},
        {"dayofyear", S("1900-03-01"), "60"},  // 1900 has no leap day
        {"week", S("2021-01-01"), "1"},
        {"week", S("2021-12-26"), "1"},  // the week that holds 2022-01-01
        {"week", S("2021-12-25"), "52"},
        // NULLs and texts that are no dates
        {"year", Null(), "<null>"},
        {"weekday", S("no date"), "<null>"},
        {"dayofyear", S("2021-02-30"), "<null>"},
        {"second", S("25:00:00"), "<null>"},
        {"week", S(""), "<null>"},
    };
    // The argument is printed as text on failure, since many rows share a function name.
    for (auto const& c : cases) EXPECT_EQ(Eval(c.function, {c.arg}), c.expected) << c.function << " " << TextOf(*c.arg);
}

TEST_F(DateParts, WeekDayIgnoresTheWeekStartAndWeekFollowsIt) {
    // 0 starts the week on Sunday and 1 on Monday.
    for (std::uint8_t start : {0, 1}) {
        Imp(db).get_DTFormat().mWeekStart = start;
        // A new environment is needed on each round for the nodes to follow the changed week
        // start.
        env = std::make_unique<Environment>(Ex());
        EXPECT_EQ(Eval("weekday", {S("2000-01-01")}), "7");
        EXPECT_EQ(Eval("dayname", {S("2000-01-01")}), "Saturday");
        // 2021-01-03 is a Sunday: still week 1 when weeks begin on Monday,
        // week 2 when they begin on Sunday.
        EXPECT_EQ(Eval("week", {S("2021-01-03")}), start ? "1" : "2");
        // The keyword form has to agree with the week function under either setting.
        EXPECT_EQ(Eval("datepart", {S("2021-01-03"), S("week")}), start ? "1" : "2");
    }
}

TEST_F(DateParts, WeekTakesTheFirstDayAndTheMinimalDays) {
    struct Case {
        char const* date;
        // The first value is the day a week starts on, from 0 for Sunday to 6 for Saturday. The
        // second is how many days of the new year a week needs to count as week 1. With 1 and 4,
        // the week of Friday 2021-01-01 has only three, so that day falls in week 53 of 2020.
        long long first, minimal;
        char const* expected;
    } const cases[] = {
        // ISO weeks: Monday, at least 4 days in the first week.
        {"2021-01-01", 1, 4, "53"},  // a Friday: the last week of 2020
        {"2021-01-04", 1, 4, "1"},
        {"2020-12-31", 1, 4, "53"},
        {"2026-01-01", 1, 4, "1"},  // a Thursday
        {"2021-01-01", 6, 1, "1"},  // weeks from Saturday
        {"2021-01-02", 6, 1, "2"},
        {"2021-01-01", 0, 7, "52"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(Eval("week", {S(c.date), I(c.first), I(c.minimal)}), c.expected) << c.date;
    // With the minimal days left out, one day is enough: this Sunday is in week 1, while a minimum
    // of 4 puts it in week 53.
    EXPECT_EQ(Eval("week", {S("2021-01-03"), I(1)}), "1");
    EXPECT_EQ(Eval("week", {S("2021-01-01"), I(7)}), "error 0x9050B week 7");
    // A first day outside 0 to 6 is refused. The value is reported as an unsigned 32-bit number,
    // so -1 appears as 4294967295.
    EXPECT_EQ(Eval("week", {S("2021-01-01"), I(-1)}), "error 0x9050B week 4294967295");
    EXPECT_EQ(Eval("week", {S("2021-01-01"), I(1), I(2), I(3)}), "error 0x9050D week 3");
}

TEST_F(DateParts, RefuseArgumentsThatCannotBeDates) {
    EXPECT_EQ(Eval("year", {I(2021)}), "error 0x9050B year 1");
    EXPECT_EQ(Eval("second", {D(1.5)}), "error 0x9050B second 1");
    // Too few arguments give 0x9050C with the least number accepted, too many give 0x9050D with
    // the most.
    EXPECT_EQ(Eval("month", {}), "error 0x9050C month 1");
    EXPECT_EQ(Eval("dayofyear", {S("2021-01-01"), S("x")}), "error 0x9050D dayofyear 1");
}

// The names must stay English when the locale is German, both from dayname and monthname and from
// datename with a keyword.
TEST_F(DateParts, NamesAreEnglishInEveryLocale) {
    char const* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    char const* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    for (char const* locale : {"en_US", "de_DE"}) {
        GetLocalizableSys()->put_LocaleName(locale);
        for (int d = 0; d < 7; ++d) {
            // 2021-05-16 is a Sunday, so d from 0 to 6 covers one whole week in the order of the
            // days array.
            std::string date = "2021-05-" + std::to_string(16 + d);  // a Sunday first
            EXPECT_EQ(Eval("dayname", {S(date.c_str())}), days[d]) << locale;
            EXPECT_EQ(Eval("datename", {S(date.c_str()), S("weekday")}), days[d]) << locale;
        }
        for (int m = 1; m <= 12; ++m) {
            std::string date = "2021-" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "-15";
            EXPECT_EQ(Eval("monthname", {S(date.c_str())}), months[m - 1]) << locale;
            EXPECT_EQ(Eval("datename", {S(date.c_str()), S("month")}), months[m - 1]) << locale;
        }
    }
    // The locale is set on an object shared beyond this test, so it is put back for whatever runs
    // next.
    GetLocalizableSys()->put_LocaleName("en_US");
    EXPECT_EQ(Eval("dayname", {Null()}), "<null>");
    EXPECT_EQ(Eval("monthname", {S("2021-02-30")}), "<null>");
}

// datepart and datename differ only for "weekday" and "month", where datename gives a word. Day
// 137 is the 120 days of January to April plus 17.
TEST_F(DateParts, PartsByKeyword) {
    struct Case {
        char const* keyword;
        char const* part;
        char const* name;
    } const cases[] = {
        {"second", "30", "30"}, {"minute", "45", "45"},     {"hour", "13", "13"},       {"day", "17", "17"},
        {"weekday", "2", "Monday"}, {"dayofyear", "137", "137"}, {"week", "21", "21"}, {"quarter", "2", "2"},
        {"month", "5", "May"},  {"year", "2021", "2021"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(Eval("datepart", {S("2021-05-17 13:45:30"), S(c.keyword)}), c.part) << c.keyword;
        EXPECT_EQ(Eval("datename", {S("2021-05-17 13:45:30"), S(c.keyword)}), c.name) << c.keyword;
    }
    EXPECT_EQ(Eval("datename", {S("2021-03-04"), S("year")}), "2021");
    EXPECT_EQ(Eval("datepart", {S("2021-03-04"), S("Month")}), "error 0x9050B datepart 2");
    EXPECT_EQ(Eval("datename", {S("2021-03-04"), S("months")}), "error 0x9050B datename 2");
    EXPECT_EQ(Eval("datepart", {S("2021-03-04"), I(2)}), "error 0x9050B datepart 2");
    // A NULL keyword is an error here, whereas a NULL date gives NULL.
    EXPECT_EQ(Eval("datepart", {S("2021-03-04"), Null()}), "error 0x9050B datepart 2");
    EXPECT_EQ(Eval("datepart", {Null(), S("year")}), "<null>");
    EXPECT_EQ(Eval("datename", {S("x"), S("weekday")}), "<null>");
    // For a kind or a keyword it has no node for, the factory returns a null pointer and leaves
    // the error to its caller.
    EXPECT_EQ(DateTimeFactory(String("weekday"), static_cast<EKind>(2), nullptr), nullptr);
    EXPECT_EQ(DateTimeFactory(String("nothing"), kKindName, nullptr), nullptr);
}

TEST_F(DateParts, CopiesHaveCalendarsAndInnerNodesOfTheirOwn) {
    smart_ptr<ENode_Func> week = Call("week", {S("2021-01-03"), I(1), I(4)});
    smart_ptr<ENode_Func> part = Call("datepart", {S("2021-01-03"), S("week")});
    smart_ptr<ENode_Func> name = Call("datename", {S("2021-01-03"), S("weekday")});
    smart_ptr<I_ENode> weekCopy = week->CloneORX();
    smart_ptr<I_ENode> partCopy = part->CloneORX();
    smart_ptr<I_ENode> nameCopy = name->CloneORX();
    // The chain runs from right to left and releases all three sources before any copy is read. A
    // calendar or inner node shared without ownership would be gone by then.
    week = part = name = nullptr;  // the copies outlive their sources
    EXPECT_EQ(TextOf(*weekCopy), "53");
    EXPECT_EQ(TextOf(*partCopy), "2");
    EXPECT_EQ(TextOf(*nameCopy), "Sunday");
}

// The year sits above bit 9 and the month above bit 5, so this value is 1034752 + 416 + 1 =
// 1035169. There is no thirteenth name to return, hence NULL, but functions that count days carry
// the extra month over to 2022-01-01, day 1 and a Saturday.
TEST_F(DateParts, AMonthWithoutANameIsNull) {
    // An encoded date whose month is 13 (no text reads as one).
    smart_ptr<test::Probe> probe(new test::Probe(I_ENode::kDate, (2021 << 9) | (13 << 5) | 1));
    EXPECT_EQ(Eval("monthname", {smart_ptr<I_ENode>(probe.get())}), "<null>");
    EXPECT_EQ(Eval("datename", {smart_ptr<I_ENode>(probe.get()), S("month")}), "<null>");
    // The lenient part functions roll it over into the next year.
    EXPECT_EQ(Eval("dayofyear", {smart_ptr<I_ENode>(probe.get())}), "1");
    EXPECT_EQ(Eval("weekday", {smart_ptr<I_ENode>(probe.get())}), "7");  // 2022-01-01
}

}  // namespace
}  // namespace orx
