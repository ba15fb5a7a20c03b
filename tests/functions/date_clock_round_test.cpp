// The clock functions, Unix time, UTC conversion, random dates and rounding.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "functions/date_time/day_numbers.h"
#include "functions/function_test.h"
#include "functions/icu_entry_points.h"
#include "kernel/locale/date_time_convert.h"
#include "zshared/values/date_time_encoded.h"
#include "zshared/codecs/random.h"

namespace orx {
namespace {

using test::FunctionTest;
using test::TextOf;
using test::ZoneScope;

class DateClock : public FunctionTest {};

// The clock can't be pinned, so each clock value is compared with reads of the same clock taken
// around it, not with a fixed text.
TEST_F(DateClock, ClockFunctionsReadTheClockEveryTime) {
    struct Case {
        char const* function;
        std::uint32_t type;
    } const cases[] = {{"now", I_ENode::kDateTime},     {"curdate", I_ENode::kDate}, {"current_date", I_ENode::kDate},
                       {"curtime", I_ENode::kTime},     {"current_time", I_ENode::kTime},
                       {"getdate", I_ENode::kDate}};
    for (auto const& c : cases) {
        smart_ptr<ENode_Func> f = Call(c.function);
        EXPECT_EQ(f->get_ResultType(), c.type) << c.function;
        // This check and the next leave getdate out, so it passes however it reports itself. The
        // others must be volatile and not constant, or one reading could be reused for later
        // records.
        EXPECT_FALSE(f->is_const() && std::string(c.function) != "getdate") << c.function;
        EXPECT_TRUE(f->is_volatile() || std::string(c.function) == "getdate") << c.function;
    }
    // Reading the clock before and after the call gives bounds that hold however slowly the test
    // runs: before <= now <= after.
    std::int64_t before = GetCurrentDateTime().get_Value();
    long long now = Call("now")->llong_val(0);
    std::int64_t after = GetCurrentDateTime().get_Value();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    // Both reads are split into date and time. A date may match either one, because midnight can
    // fall between them.
    DateTimeEncoded b = DateTimeEncoded::FromValue(before), a = DateTimeEncoded::FromValue(after);
    auto date = static_cast<std::uint32_t>(Call("curdate")->long_val(0));
    EXPECT_TRUE(date == b.date.encoded || date == a.date.encoded);
    auto today = static_cast<std::uint32_t>(Call("getdate")->long_val(0));
    EXPECT_TRUE(today == b.date.encoded || today == a.date.encoded);
    auto time = static_cast<std::uint32_t>(Call("curtime")->long_val(0));
    // The time is read after `after`: bound it by a clock read after it.
    DateTimeEncoded later = DateTimeEncoded::FromValue(GetCurrentDateTime().get_Value());
    EXPECT_LE(b.time.encoded, time);
    EXPECT_LE(time, later.time.encoded + (later.date.encoded != b.date.encoded ? 0x80000000u : 0));
    EXPECT_EQ(Eval("getdate", {DT("2021-05-17 13:45:30")}), "2021-05-17");
    EXPECT_EQ(Eval("gettime", {DT("2021-05-17 13:45:30.125")}), "13:45:30.125");
    EXPECT_EQ(Eval("gettime", {Date("2021-05-17")}), "00:00:00");
    EXPECT_EQ(Eval("gettime", {Null()}), "<null>");
    // Text that can't be read as a date gives NULL, while an argument of the wrong type is an
    // error that names the function and the argument's position. An argument too many has a code
    // of its own and reports the number allowed, which is 0 for now.
    EXPECT_EQ(Eval("getdate", {S("x")}), "<null>");
    EXPECT_EQ(Eval("gettime", {I(1)}), "error 0x9050B gettime 1");
    EXPECT_EQ(Eval("now", {I(1)}), "error 0x9050D now 0");
}

// Seconds are counted from 1970-01-01 00:00:00 and go negative before it. Fractions are dropped:
// .999 after the epoch is still 0, and 1.9 gives second 1. Counts too large to be a date, such as
// both ends of the 64-bit range, give NULL and don't wrap.
TEST_F(DateClock, UnixTime) {
    struct Case {
        char const* function;
        smart_ptr<I_ENode> arg;
        char const* expected;
    } const cases[] = {
        {"unix_timestamp", S("1970-01-01 00:00:00"), "0"},
        {"unix_timestamp", S("1970-01-02"), "86400"},
        {"unix_timestamp", DT("1970-01-01 00:00:00.999"), "0"},
        {"unix_timestamp", S("1969-12-31 23:59:59"), "-1"},  // not rounded up to 0
        {"unix_timestamp", S("1900-01-01 00:00:00"), "-2208988800"},
        {"unix_timestamp", S("2038-01-19 03:14:08"), "2147483648"},
        {"unix_timestamp", Null(), "<null>"},
        {"unix_timestamp", S("x"), "<null>"},
        {"from_unix_timestamp", I(0), "1970-01-01 00:00:00"},
        {"from_unix_timestamp", I(86400), "1970-01-02 00:00:00"},
        {"from_unix_timestamp", I(-86400), "1969-12-31 00:00:00"},
        {"from_unix_timestamp", I(-1), "1969-12-31 23:59:59"},
        {"from_unix_timestamp", I(2147483648LL), "2038-01-19 03:14:08"},
        {"from_unix_timestamp", I(253402300799LL), "9999-12-31 23:59:59"},
        {"from_unix_timestamp", I(9223372036854775807LL), "<null>"},
        {"from_unix_timestamp", I(-9223372036854775807LL - 1), "<null>"},
        {"from_unix_timestamp", Null(), "<null>"},
        {"from_unix_timestamp", D(1.9), "1970-01-01 00:00:01"},
    };
    // Every row must give the same answer in both zones, which shows that the texts are taken as
    // UTC and the local zone plays no part.
    for (char const* zone : {"UTC", "America/New_York"}) {
        ZoneScope scope(zone);
        for (auto const& c : cases) EXPECT_EQ(Eval(c.function, {c.arg}), c.expected) << zone << " " << c.function;
    }
    EXPECT_EQ(Eval("unix_timestamp", {I(1)}), "error 0x9050B unix_timestamp 1");

    // A NULL value of one record leaves the next record's value alone.
    smart_ptr<test::Probe> probe(new test::Probe(I_ENode::kInt, 0, true));
    // One node is read twice while the probe under it changes. If the NULL of the first read stuck
    // to the node, the second would not give 60 seconds, 00:01:00.
    smart_ptr<ENode_Func> from = Call("from_unix_timestamp", {smart_ptr<I_ENode>(probe.get())});
    EXPECT_EQ(TextOf(*from), "<null>");
    probe->null = false;
    probe->value = 60;
    EXPECT_EQ(TextOf(*from), "1970-01-01 00:01:00");

    // Seeded round trip over the whole encoded range of date-times.
    std::mt19937_64 random(20240611);
    // The limits are sixty times the seconds of 0001-01-01 and of 9999-12-31 23:59:59, so the
    // draws run from about year -116000 to about year 483000.
    std::uniform_int_distribution<long long> seconds(-62135596800LL * 60, 253402300799LL * 60);
    smart_ptr<test::Probe> value(new test::Probe(I_ENode::kInt));
    // The two functions are nested in one tree, so each number goes in through the probe, becomes
    // a date-time and comes back as seconds. Only the probe changes between rounds.
    smart_ptr<ENode_Func> back = Call("unix_timestamp", {Call("from_unix_timestamp", {smart_ptr<I_ENode>(value.get())})});
    for (int i = 0; i < 20000; ++i) {
        value->value = seconds(random);
        // ASSERT ends the test at the first mismatch, where EXPECT could report up to 20000 of
        // them.
        ASSERT_EQ(back->llong_val(0), value->value);
    }
}

// The two directions aren't exact inverses where clocks change. In Berlin on 2021-10-31, 00:30 and
// 01:30 UTC both read 02:30 local, and to_utc turns 02:30 back into 00:30 only. In spring 02:30
// doesn't exist; taken at the winter offset of one hour it gives 01:30 UTC.
TEST_F(DateClock, UtcConversionInTwoZones) {
    struct Case {
        char const* zone;
        char const* function;
        char const* value;
        char const* expected;
    } const cases[] = {
        {"Europe/Berlin", "to_utc", "2021-06-01 12:00:00", "2021-06-01 10:00:00"},
        {"Europe/Berlin", "from_utc", "2021-06-01 10:00:00", "2021-06-01 12:00:00"},
        {"Europe/Berlin", "to_utc", "2021-01-01 00:30:00", "2020-12-31 23:30:00"},
        {"Europe/Berlin", "to_utc", "2021-03-28 02:30:00", "2021-03-28 01:30:00"},  // skipped: read as winter time
        {"Europe/Berlin", "to_utc", "2021-10-31 02:30:00", "2021-10-31 00:30:00"},  // repeated: the first
        {"Europe/Berlin", "from_utc", "2021-10-31 00:30:00", "2021-10-31 02:30:00"},
        {"Europe/Berlin", "from_utc", "2021-10-31 01:30:00", "2021-10-31 02:30:00"},
        {"Europe/Berlin", "from_utc", "2021-03-28 01:00:00", "2021-03-28 03:00:00"},
        {"America/New_York", "to_utc", "2021-06-01 12:00:00", "2021-06-01 16:00:00"},
        {"America/New_York", "to_utc", "2021-12-01 12:00:00", "2021-12-01 17:00:00"},
        {"America/New_York", "to_utc", "2021-03-14 02:30:00", "2021-03-14 07:30:00"},
        {"America/New_York", "to_utc", "2021-11-07 01:30:00", "2021-11-07 05:30:00"},
        {"America/New_York", "from_utc", "2021-11-07 05:30:00", "2021-11-07 01:30:00"},
        {"America/New_York", "from_utc", "2021-11-07 06:30:00", "2021-11-07 01:30:00"},
        {"America/New_York", "from_utc", "2021-03-14 07:30:00", "2021-03-14 03:30:00"},
        {"America/New_York", "to_utc", "1500-01-01 00:00:00", "1500-01-01 04:56:02"},  // local mean time
        {"UTC", "to_utc", "2021-06-01 12:00:00", "2021-06-01 12:00:00"},
    };
    for (auto const& c : cases) {
        // The zone has to be set before Eval builds the node, because the node takes it while
        // being prepared. The scope ends with each row, so no row sees the zone of the one before.
        ZoneScope scope(c.zone);
        EXPECT_EQ(Eval(c.function, {S(c.value)}), c.expected) << c.zone << " " << c.function << " " << c.value;
    }
    ZoneScope scope("Europe/Berlin");
    // The milliseconds pass through the conversion unchanged.
    EXPECT_EQ(Eval("to_utc", {DT("2021-06-01 12:00:00.250")}), "2021-06-01 10:00:00.250");
    EXPECT_EQ(Eval("from_utc", {Null()}), "<null>");
    EXPECT_EQ(Eval("to_utc", {S("x")}), "<null>");
    EXPECT_EQ(Eval("to_utc", {I(5)}), "error 0x9050B to_utc 1");
    // A node takes the zone when it is prepared; a copy keeps it.
    smart_ptr<ENode_Func> to = Call("to_utc", {S("2021-06-01 12:00:00")});
    smart_ptr<I_ENode> copy = to->CloneORX();
    // The zone changes after both nodes exist. If either looked it up at evaluation, noon would
    // become 16:00 by New York time, not 10:00.
    ZoneScope other("America/New_York");
    EXPECT_EQ(TextOf(*to), "2021-06-01 10:00:00");
    // The source is released before the copy is read, so the copy can't lean on anything the
    // source owned.
    to = nullptr;
    EXPECT_EQ(TextOf(*copy), "2021-06-01 10:00:00");
}

// A lookup that hides one ICU function and finds the others as usual, which lets a test see the
// error for just that name.
void* WithoutSetMillis(char const* name) {
    if (std::string(name) == "ucal_setMillis") return nullptr;
    // The lookup takes itself out while the real search runs and puts itself back afterwards. Left
    // in place, it would be asked again by FindIcuFunction and call itself without end.
    SetIcuLookup(nullptr);
    void* found = FindIcuFunction(name);
    SetIcuLookup(&WithoutSetMillis);
    return found;
}

void* NoIcu(char const*) { return nullptr; }

// The error names the function that was not found. With one hidden it is ucal_setMillis, in both
// directions; with none to be found it is ucal_getDefaultTimeZone, the first one missed.
TEST_F(DateClock, UtcConversionNeedsTheThreeIcuFunctions) {
    SetIcuLookup(&WithoutSetMillis);
    std::string const message =
        "error 0xA000 Your version of OS X contains ICU library that doesn't support ucal_setMillis().";
    EXPECT_EQ(Eval("to_utc", {S("2021-06-01 12:00:00")}), message);
    EXPECT_EQ(Eval("from_utc", {S("2021-06-01 12:00:00")}), message);
    SetIcuLookup(&NoIcu);
    EXPECT_EQ(Eval("to_utc", {S("2021-06-01 12:00:00")}),
              "error 0xA000 Your version of OS X contains ICU library that doesn't support ucal_getDefaultTimeZone().");
    // A null lookup brings back the normal search. The replacement outlasts a single call, so it
    // would otherwise still be in force for later tests. The EXPECTs above carry on after a
    // failure, so this line is still reached.
    SetIcuLookup(nullptr);
    // No ZoneScope is open here, so the unchanged noon relies on the surrounding zone having no
    // offset from UTC on that day.
    EXPECT_EQ(Eval("to_utc", {S("2021-06-01 12:00:00")}), "2021-06-01 12:00:00");
}

// ---- random dates -------------------------------------------------------------------

class RandomDates : public FunctionTest {};

// Both bounds belong to the range, so a pair of equal bounds can only give that one value. The
// other rows cross a month, a year or midnight, where a draw made field by field could produce an
// invalid date or leave the range.
TEST_F(RandomDates, StayInsideTheirBoundsAndAreValid) {
    SeedRandomSource(31337);
    struct Case {
        char const* function;
        char const* min;
        char const* max;
    } const cases[] = {
        {"rand_date", "2020-11-20", "2021-02-10"},
        {"next_date_rand", "2021-03-02", "2021-03-02"},
        {"rand_date", "-0001-12-31", "0001-01-01"},
        {"rand_time", "10:00:00", "10:00:01.500"},
        {"rand_time", "00:00:00", "23:59:59.999"},
        {"next_time_rand", "12:00:00", "12:00:00"},
        {"rand_datetime", "2021-05-17 13:00:00", "2021-05-17 14:00:00"},
        {"rand_datetime", "2021-12-31 23:59:59", "2022-01-01 00:00:01"},
        {"next_datetime_rand", "0001-01-01 00:00:00", "9999-12-31 23:59:59"},
    };
    DTFormat const& f = Imp(db).get_DTFormat();
    for (auto const& c : cases) {
        // One node serves all 2000 draws of a row, and it must not call itself constant even
        // though both bounds are, or a single draw could stand for every record.
        smart_ptr<ENode_Func> node = Call(c.function, {S(c.min), S(c.max)});
        EXPECT_FALSE(node->is_const());
        std::set<std::string> seen;
        for (int i = 0; i < 2000; ++i) {
            std::string text = TextOf(*node);
            seen.insert(text);
            std::u16string t = String::fromUtf8(text).c_str();
            std::int64_t v = 0, lo = 0, hi = 0;
            std::uint32_t d = 0;
            // Times are parsed to 32-bit encodings, dates and date-times to 64-bit ones. All are
            // widened to 64 bits, where their order as integers is their order in time, so one
            // pair of checks serves both.
            if (node->get_ResultType() == I_ENode::kTime) {
                ASSERT_TRUE(ConvertTextToTime(t, f, d)) << text;
                std::uint32_t l, h;
                ConvertTextToTime(String(c.min).c_str(), f, l);
                ConvertTextToTime(String(c.max).c_str(), f, h);
                v = d, lo = l, hi = h;
            } else {
                ASSERT_TRUE(ConvertTextToDateTime(t, f, v)) << text;  // a real date: no month 13
                ConvertTextToDateTime(String(c.min).c_str(), f, lo);
                ConvertTextToDateTime(String(c.max).c_str(), f, hi);
            }
            ASSERT_LE(lo, v) << text;
            ASSERT_LE(v, hi) << text;
        }
        // Each record its own draw.
        EXPECT_EQ(seen.size() > 1, std::string(c.min) != c.max) << c.function;
    }
}

TEST_F(RandomDates, RefuseAReversedRangeAndPassNullOn) {
    // The error carries both bounds as encoded integers, low argument first. Building them with
    // Make and to_string keeps the bit layout out of the expected text.
    std::string const reversed = "error 0x9050B rand_date " + std::to_string(DateEncoded::Make(2021, 3, 2).encoded) +
                                 ", " + std::to_string(DateEncoded::Make(2021, 2, 27).encoded);
    EXPECT_EQ(Eval("rand_date", {S("2021-03-02"), S("2021-02-27")}), reversed);
    EXPECT_EQ(Eval("rand_time", {S("10:00:01"), S("10:00:00")}),
              "error 0x9050B rand_time " + std::to_string(TimeEncoded::Make(10, 0, 1).encoded) + ", " +
                  std::to_string(TimeEncoded::Make(10, 0, 0).encoded));
    // A NULL or unreadable bound on either side gives NULL. Only a bound of the wrong type is an
    // error, and its number tells which argument was at fault.
    EXPECT_EQ(Eval("rand_date", {Null(), S("2021-02-27")}), "<null>");
    EXPECT_EQ(Eval("rand_datetime", {S("2021-02-27"), Null()}), "<null>");
    EXPECT_EQ(Eval("rand_date", {S("x"), S("2021-02-27")}), "<null>");
    EXPECT_EQ(Eval("rand_date", {I(1), S("2021-02-27")}), "error 0x9050B rand_date 1");
    EXPECT_EQ(Eval("rand_date", {S("2021-02-27"), D(1)}), "error 0x9050B rand_date 2");
    // Bounds read per record: a NULL on one record only.
    smart_ptr<test::Probe> high(new test::Probe(I_ENode::kString));
    high->text = String("2021-01-05");
    smart_ptr<ENode_Func> node = Call("rand_date", {S("2021-01-01"), smart_ptr<I_ENode>(high.get())});
    EXPECT_NE(TextOf(*node), "<null>");
    high->null = true;
    EXPECT_EQ(TextOf(*node), "<null>");
    high->null = false;
    // The upper bound now lies one day below the lower. The order is checked when a record is
    // read, so a node that has already given good values can still throw.
    high->text = String("2020-12-31");
    EXPECT_EQ(test::ThrownBy([&] { node->long_val(0); }).code, 0x9050Bu);
    // A copy reads constant bounds again.
    smart_ptr<I_ENode> copy = Call("rand_date", {S("2021-01-01"), S("2021-01-01")})->CloneORX();
    // Equal bounds leave a single possible draw, which makes the copy's result predictable. The
    // node it was cloned from is gone by now.
    EXPECT_EQ(TextOf(*copy), "2021-01-01");
}

// ---- rounding -----------------------------------------------------------------------

class DateRounding : public FunctionTest {};

// The keyword names the unit that is cut away, so the result lies on a boundary of the next larger
// one: "second" gives whole minutes, "day" the first of a month, "year" a century. The round
// column is the start of the following period, never the nearer end: midnight on 2021-01-01 with
// "hour" still moves to 2021-01-02. "week" goes to the first day of week 1, so 2021-12-30, already
// in week 1 of 2022, gives 2021-12-26 and 2023-01-01.
TEST_F(DateRounding, TruncateAndRoundByKeyword) {
    struct Case {
        char const* date;
        char const* keyword;
        char const* trunc;
        char const* round;
    } const cases[] = {
        {"2021-05-17 13:45:30", "second", "2021-05-17 13:45:00", "2021-05-17 13:46:00"},
        {"2021-05-17 13:45:30", "minute", "2021-05-17 13:00:00", "2021-05-17 14:00:00"},
        {"2021-05-17 13:45:30", "hour", "2021-05-17 00:00:00", "2021-05-18 00:00:00"},
        {"2021-05-17 13:45:30", "day", "2021-05-01 00:00:00", "2021-06-01 00:00:00"},
        {"2021-12-17 13:45:30", "day", "2021-12-01 00:00:00", "2022-01-01 00:00:00"},
        {"2021-05-17 13:45:30", "month", "2021-01-01 00:00:00", "2022-01-01 00:00:00"},
        {"2021-05-17 13:45:30", "quarter", "2021-01-01 00:00:00", "2022-01-01 00:00:00"},
        {"2021-05-17 13:45:30", "dayofyear", "2021-01-01 00:00:00", "2022-01-01 00:00:00"},
        {"2021-05-17 13:45:30", "year", "2000-01-01 00:00:00", "2100-01-01 00:00:00"},
        {"-0150-05-17 00:00:00", "year", "-200-01-01 00:00:00", "-100-01-01 00:00:00"},
        {"2021-01-01 00:00:00", "hour", "2021-01-01 00:00:00", "2021-01-02 00:00:00"},  // on the boundary
        {"2021-12-31 23:59:59", "second", "2021-12-31 23:59:00", "2022-01-01 00:00:00"},
        {"2021-05-19 08:00:00", "weekday", "2021-05-16 00:00:00", "2021-05-23 00:00:00"},  // a Wednesday
        {"2021-05-16 08:00:00", "weekday", "2021-05-16 00:00:00", "2021-05-23 00:00:00"},  // a Sunday
        {"2021-05-17 13:45:30", "week", "2020-12-27 00:00:00", "2021-12-26 00:00:00"},
        {"2021-01-01 13:45:30", "week", "2020-12-27 00:00:00", "2021-12-26 00:00:00"},
        {"2021-12-30 13:45:30", "week", "2021-12-26 00:00:00", "2023-01-01 00:00:00"},  // in week 1 of 2022
        {"2021-05-17", "hour", "2021-05-17 00:00:00", "2021-05-18 00:00:00"},
        {"13:45:30", "minute", "1900-01-01 13:00:00", "1900-01-01 14:00:00"},
        {"x", "hour", "<null>", "<null>"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(Eval("datetrunc", {S(c.date), S(c.keyword)}), c.trunc) << c.date << " " << c.keyword;
        EXPECT_EQ(Eval("dateround", {S(c.date), S(c.keyword)}), c.round) << c.date << " " << c.keyword;
    }
    EXPECT_EQ(Eval("datetrunc", {DT("2021-05-17 13:45:30.250"), S("second")}), "2021-05-17 13:45:00");
    // Keywords are matched with their case, so "Day" is refused as argument 2. A NULL keyword
    // gives NULL instead.
    EXPECT_EQ(Eval("datetrunc", {S("2021-05-17"), S("Day")}), "error 0x9050B datetrunc 2");
    EXPECT_EQ(Eval("dateround", {S("2021-05-17"), Null()}), "<null>");
    EXPECT_EQ(Eval("datetrunc", {I(1), S("day")}), "error 0x9050B datetrunc 1");
}

TEST_F(DateRounding, WeeksFromMondayWhenTheDatabaseSaysSo) {
    Imp(db).get_DTFormat().mWeekStart = 1;
    // The environment is made again after the setting changes, so the nodes built below work with
    // weeks from Monday.
    env = std::make_unique<Environment>(Ex());
    EXPECT_EQ(Eval("datetrunc", {S("2021-05-19 08:00:00"), S("weekday")}), "2021-05-17 00:00:00");
    // A Sunday belongs to the week that began on the Monday before it.
    EXPECT_EQ(Eval("datetrunc", {S("2021-05-16 08:00:00"), S("weekday")}), "2021-05-10 00:00:00");
    EXPECT_EQ(Eval("dateround", {S("2021-05-16 08:00:00"), S("weekday")}), "2021-05-17 00:00:00");
    // 2021-01-01 is a Friday, and the Monday-based week that holds it begins on 2020-12-28. With
    // weeks from Sunday the same call gives 2020-12-27.
    EXPECT_EQ(Eval("datetrunc", {S("2021-05-17 13:45:30"), S("week")}), "2020-12-28 00:00:00");
}

TEST_F(DateRounding, KeywordsFromAColumnAreReadPerRecord) {
    smart_ptr<test::Probe> keyword(new test::Probe(I_ENode::kString));
    keyword->text = String("minute");
    // The date is constant but the keyword is not, so the node can settle neither the unit nor the
    // result in advance.
    smart_ptr<ENode_Func> node = Call("datetrunc", {S("2021-05-17 13:45:30"), smart_ptr<I_ENode>(keyword.get())});
    EXPECT_EQ(TextOf(*node), "2021-05-17 13:00:00");
    keyword->text = String("day");
    EXPECT_EQ(TextOf(*node), "2021-05-01 00:00:00");
    keyword->text = String("fortnight");
    // An unknown word from a column is found only when the record is read. The second error
    // argument is the position of the keyword.
    EXPECT_EQ(test::ThrownBy([&] { node->llong_val(0); }).args[1], "2");
    // The text is still "fortnight" here, so NULL has to be noticed before the keyword is looked
    // up, or this read would throw as well.
    keyword->null = true;
    EXPECT_EQ(TextOf(*node), "<null>");
    // A constant date gives one value for every record.
    smart_ptr<ENode_Func> constant = Call("dateround", {S("2021-05-17 13:45:30"), S("hour")});
    for (RecID id = 1; id <= 3; ++id) EXPECT_EQ(constant->llong_val(id), constant->llong_val(0));
    smart_ptr<I_ENode> copy = constant->CloneORX();
    EXPECT_EQ(TextOf(*copy), "2021-05-18 00:00:00");
}

// Unlike datetrunc, the named unit is kept and only smaller ones are cleared: "minute" turns
// 13:45:30 into 13:45:00, where datetrunc gives 13:00:00. "second" drops just the milliseconds.
// There is no "week" here, and case matters again.
TEST_F(DateRounding, Trunc2KeepsTheNamedUnit) {
    struct Case {
        char const* keyword;
        char const* expected;
    } const cases[] = {
        {"second", "2021-05-17 13:45:30"}, {"minute", "2021-05-17 13:45:00"}, {"hour", "2021-05-17 13:00:00"},
        {"day", "2021-05-17 00:00:00"},    {"month", "2021-05-01 00:00:00"},  {"year", "2021-01-01 00:00:00"},
        {"week", "error 0x9050B datetrunc2 2"}, {"Year", "error 0x9050B datetrunc2 2"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(Eval("datetrunc2", {DT("2021-05-17 13:45:30.250"), S(c.keyword)}), c.expected) << c.keyword;
    EXPECT_EQ(Eval("datetrunc2", {Null(), S("day")}), "<null>");
}

}  // namespace
}  // namespace orx
