// Date, time, date-time and interval constants, and the strict reading of
// date and time texts behind them.
#include <gtest/gtest.h>

#include "database/database_fixture.h"
#include "expressions/constants/enode_date_time.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/environment.h"
#include "expressions/expression_fixture.h"
#include "kernel/locale/date_time_convert.h"
#include "zshared/values/date_time_encoded.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace {

using test::DumpOf;
using test::TextOf;

// Checks how date and time texts become packed integers, first through the plain converters and
// then through the constant nodes. The converters receive a DTFormat that fixes the order of the
// parts and the separator, while a node takes its format from a database, in the constructor or
// later in Preprocess. A date and a time take 32 bits each, and a date-time joins them in 64 bits
// with the time in the low half. The database tests set order and separator before a node reads
// its text, because a conversion done earlier would go by other settings.
DTFormat Format(EDateFormat order, char16_t sep = u'-') {
    DTFormat f;
    f.mDateFormat = order;
    f.mDateSep = sep;
    return f;
}

TEST(DateTimeTexts, ReadStrictlyAndRefuseWhatIsNoDateOrTime) {
    DTFormat const ymd = Format(kYMD);
    // A two-digit year gets a century: 15 becomes 2015 while 24 and 99 become 1924 and 1999, so
    // the cut lies between 15 and 24. A negative year such as -44 is taken as it stands. The top
    // year 4194303 is 2^22 - 1, the end of a signed 23-bit field. A time behind the date is passed
    // over, but a stray letter there refuses the text.
    struct Case {
        char16_t const* text;
        bool ok;
        std::int32_t year;
        unsigned month, day;
    } const dates[] = {
        {u"2024-02-01", true, 2024, 2, 1},   {u"2024-02-29", true, 2024, 2, 29}, {u"2023-02-29", false, 0, 0, 0},
        {u"1900-02-29", false, 0, 0, 0},     {u"2000-02-29", true, 2000, 2, 29}, {u"2024-13-01", false, 0, 0, 0},
        {u"2024-00-10", false, 0, 0, 0},     {u"2024-04-31", false, 0, 0, 0},    {u"-44-03-15", true, -44, 3, 15},
        {u"24-03-15", true, 1924, 3, 15},    {u"15-03-15", true, 2015, 3, 15},    {u"99-03-15", true, 1999, 3, 15},   {u"4194303-12-31", true, 4194303, 12, 31},
        {u"4194304-01-01", false, 0, 0, 0},  {u"2024-01-01 10:00", true, 2024, 1, 1}, {u"2024-1-2", true, 2024, 1, 2},
        {u"", false, 0, 0, 0},               {u"abc", false, 0, 0, 0},           {u"2024-01-01x", false, 0, 0, 0},
        {u"99999999999999999999-01-01", false, 0, 0, 0},
    };
    for (auto const& c : dates) {
        // Starts at 1 so that the check for 0 below proves a refused text clears the result
        // instead of leaving it untouched.
        std::uint32_t encoded = 1;
        EXPECT_EQ(ConvertTextToDate(c.text, ymd, encoded), c.ok) << String(c.text).toUtf8();
        DateEncoded d{encoded};
        if (c.ok) {
            EXPECT_EQ(d.get_Year(), c.year);
            EXPECT_EQ(d.get_Month(), c.month);
            EXPECT_EQ(d.get_Day(), c.day);
        } else {
            EXPECT_EQ(encoded, 0u);
        }
    }
    // The packed time is hour * 2^27 + minute * 2^21 + second * 2^15 + milliseconds. For
    // 13:45:30.250 that is 1744830464 + 94371840 + 983040 + 250 = 1840185594. A fraction is scaled
    // to milliseconds, so .5 gives 500, and a date in front of the time is skipped.
    struct TimeCase {
        char16_t const* text;
        bool ok;
        std::uint32_t encoded;
    } const times[] = {
        {u"13:45:30.250", true, 1840185594u}, {u"23:59:59.999", true, TimeEncoded::Make(23, 59, 59, 999).encoded},
        {u"00:00", true, 0},                  {u"24:00:00", false, 0},     {u"12:60", false, 0},
        {u"12:00:61", false, 0},              {u"1:2:3.5", true, TimeEncoded::Make(1, 2, 3, 500).encoded},
        {u"2024-01-01 10:20:30", true, TimeEncoded::Make(10, 20, 30).encoded},
    };
    for (auto const& c : times) {
        std::uint32_t encoded = 1;
        EXPECT_EQ(ConvertTextToTime(c.text, ymd, encoded), c.ok) << String(c.text).toUtf8();
        // Midnight packs to 0, which is also what a refused text leaves, so only the returned bool
        // tells 00:00 from 24:00:00.
        EXPECT_EQ(encoded, c.encoded) << String(c.text).toUtf8();
    }
    std::int64_t dt = 0;
    EXPECT_TRUE(ConvertTextToDateTime(u"2024-12-31T23:59:59", ymd, dt));
    EXPECT_EQ(FormatEncodedDateTime(dt, ymd).toUtf8(), "2024-12-31 23:59:59");
    // A date without a time means midnight. The variable still holds 23:59:59 from the conversion
    // above, so the time half has to be overwritten too.
    EXPECT_TRUE(ConvertTextToDateTime(u"2024-12-31", ymd, dt));
    EXPECT_EQ(FormatEncodedDateTime(dt, ymd).toUtf8(), "2024-12-31 00:00:00");
    std::uint32_t dmy = 0;
    // With the day first, 01.02.2024 is the first of February; read month first it would be the
    // second of January.
    EXPECT_TRUE(ConvertTextToDate(u"01.02.2024", Format(kDMY, u'.'), dmy));
    EXPECT_EQ(FormatEncodedDate(dmy, ymd).toUtf8(), "2024-02-01");
}

class DateConstants : public test::DatabaseTest {};

// text -> node -> value -> dump, in a database of the ISO format.
TEST_F(DateConstants, RoundTripTextValueAndDump) {
    smart_ptr<I_Database> db = NewDatabase("db");
    db->Create();
    auto* ex = static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID));
    // Must come before the nodes below: given a database, their constructors convert the text at
    // once by its current format.
    Imp(db).put_DateFormat(kYMD);
    Imp(db).put_DateSep(u'-');
    struct Case {
        smart_ptr<I_ENode> node;
        char const* text;
        std::uint32_t valueType;
        char const* valueText;
    };
    // The two text columns differ on purpose: a node leaves out zero milliseconds, while the value
    // of a time or date-time prints them, as in 00:00:00 against 00:00:00.000. Types 16, 17 and 18
    // stand for date, time and date-time.
    Case const cases[] = {
        {test::Node(new ENode_Date("2024-02-01", ex)), "2024-02-01", 16, "2024-02-01"},
        {test::Node(new ENode_Date("2024-02-29", ex)), "2024-02-29", 16, "2024-02-29"},
        {test::Node(new ENode_Time("23:59:59.999", ex)), "23:59:59.999", 17, "23:59:59.999"},
        {test::Node(new ENode_Time("00:00:00", ex)), "00:00:00", 17, "00:00:00.000"},
        {test::Node(new ENode_DateTime("2024-12-31 23:59:59", ex)), "2024-12-31 23:59:59", 18,
         "2024-12-31 23:59:59.000"},
        {test::Node(new ENode_DateTime("1970-01-01 00:00:00", ex)), "1970-01-01 00:00:00", 18,
         "1970-01-01 00:00:00.000"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextOf(*c.node), c.text);
        smart_ptr<I_Value> v = c.node->toValue();
        ASSERT_TRUE(v);
        EXPECT_EQ(v->get_Type(), c.valueType);
        EXPECT_EQ(v->get_String().toUtf8(), c.valueText);
        EXPECT_EQ(DumpOf(c.node), std::string(c.text) + "\n");
        // The branches create different classes, so the casts to ENode give the conditional
        // operator one common type. Comparing llong_val then shows that the packed number survives
        // the way through the value.
        smart_ptr<I_ENode> fromValue = make_smart(static_cast<I_ENode*>(
            c.valueType == 16   ? static_cast<ENode*>(new ENode_Date(smart_ptr<I_Value const>(v.get())))
            : c.valueType == 17 ? static_cast<ENode*>(new ENode_Time(smart_ptr<I_Value const>(v.get())))
                                : static_cast<ENode*>(new ENode_DateTime(smart_ptr<I_Value const>(v.get())))));
        EXPECT_EQ(fromValue->llong_val(0), c.node->llong_val(0));
        // max_length is an upper bound for sizing a buffer here, not the exact length, hence the
        // comparison with GE.
        EXPECT_GE(c.node->max_length(0), std::strlen(c.text));
    }
    ENode_Date feb(String("2024-02-01"), ex);
    // The packed date is year * 512 + month * 32 + day: 2024 * 512 = 1036288, plus 64 for
    // February, plus 1 for the day.
    EXPECT_EQ(feb.long_val(0), 1036353);
    EXPECT_EQ(feb.llong_val(0), 1036353);
    ENode_DateTime at("2024-02-01 13:45:30.250", ex);
    // As an int a date-time answers its low half, so the date is lost and just the packed time
    // remains.
    EXPECT_EQ(at.long_val(0), static_cast<int>(1840185594u));
    // A text the format cannot read is refused, not taken as the zero date.
    EXPECT_EQ(test::ThrownBy([&] { ENode_Date invalid("2023-02-29", ex); }).code, 0x22007u);
    // Without a database there is no format to read by, so the impossible date raises nothing. The
    // number stays 0 and the dump repeats the literal.
    ENode_Date unprepared("2023-02-29", nullptr);
    EXPECT_EQ(unprepared.long_val(0), 0);
    EXPECT_EQ(DumpOf(unprepared), "2023-02-29\n");
}

TEST_F(DateConstants, LiteralsReadByTheFormatOfTheDatabaseTheyArePreparedIn) {
    smart_ptr<I_Database> dmy = NewDatabase("dmy");
    smart_ptr<I_Database> mdy = NewDatabase("mdy");
    dmy->Create();
    mdy->Create();
    Imp(dmy).put_DateFormat(kDMY);
    Imp(mdy).put_DateFormat(kMDY);
    Imp(dmy).put_DateSep(u'/');
    Imp(mdy).put_DateSep(u'/');
    // Chosen because both orders accept it: day first it is 3 April, month first it is 4 March.
    ENode_Date literal("03/04/2024", nullptr);
    EXPECT_EQ(literal.long_val(0), 0);  // not converted before Preprocess
    Environment inDmy(static_cast<I_DatabaseEx*>(dmy->QueryInterface(I_DatabaseEx::kIID)));
    Environment inMdy(static_cast<I_DatabaseEx*>(mdy->QueryInterface(I_DatabaseEx::kIID)));
    literal.Preprocess(&inDmy);
    EXPECT_EQ(DateEncoded{static_cast<std::uint32_t>(literal.long_val(0))}.get_Month(), 4u);
    // A second Preprocess reads the literal afresh, so the node has to keep its text after the
    // first conversion.
    literal.Preprocess(&inMdy);
    EXPECT_EQ(DateEncoded{static_cast<std::uint32_t>(literal.long_val(0))}.get_Month(), 3u);

    // A constant made from a value keeps its date whatever the database.
    smart_ptr<I_Value> value = internal::CreateValue(kTypeDate);
    value->put_Long(static_cast<int>(DateEncoded::Make(2024, 4, 3).encoded));
    ENode_Date fromValue{smart_ptr<I_Value const>(value.get())};
    // There is no literal to read again here, so the month-first database must not swap 3 April
    // into 4 March. The text also stays in year-month-day order.
    fromValue.Preprocess(&inMdy);
    EXPECT_EQ(static_cast<std::uint32_t>(fromValue.long_val(0)), DateEncoded::Make(2024, 4, 3).encoded);
    EXPECT_EQ(TextOf(fromValue), "2024-04-03");
}

TEST_F(DateConstants, AssignTakesTheRightPartOfTheOtherKind) {
    smart_ptr<I_Database> db = NewDatabase("db");
    db->Create();
    Imp(db).put_DateFormat(kYMD);
    Imp(db).put_DateSep(u'-');
    auto* ex = static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID));
    smart_ptr<ENode_DateTime> dateTime(new ENode_DateTime(String(), ex));
    // The text is read by the year-first format of the database the node was built with.
    dateTime->Assign(test::Node(new ENode_Str("2024-02-01 13:45:30")));
    smart_ptr<ENode_Date> date(new ENode_Date(String(), ex));
    // The date takes the high half of the date-time, giving the same 1036353 as the literal
    // 2024-02-01.
    date->Assign(dateTime);
    EXPECT_EQ(date->long_val(0), 1036353);
    smart_ptr<ENode_Time> time(new ENode_Time(String(), ex));
    time->Assign(dateTime);
    EXPECT_EQ(static_cast<std::uint32_t>(time->long_val(0)), TimeEncoded::Make(13, 45, 30).encoded);
    // A time has no date part, so the earlier date is replaced by 0 instead of being kept.
    date->Assign(time);
    EXPECT_EQ(date->long_val(0), 0);
    // Relies on the zero date from the step above: with no time part to take either, both halves
    // become 0.
    dateTime->Assign(date);
    EXPECT_EQ(dateTime->llong_val(0), 0);
    // NULL sets a flag on the node. toValue still hands out a value object, which reports itself
    // as null.
    date->Assign(test::Node(new ENode_Null));
    EXPECT_TRUE(date->is_null());
    EXPECT_EQ(TextOf(*date), "<null>");
    EXPECT_TRUE(date->toValue()->get_IsNull());
}

TEST(TimeInterval, DumpsItsCountAndUnit) {
    ENode_TimeInterval interval(15, 2);
    EXPECT_EQ(interval.get_IntervalValue(), 15);
    EXPECT_EQ(interval.get_IntervalUnit(), 2u);
    // The unit is dumped as its bare number, on a line of its own below the count.
    EXPECT_EQ(DumpOf(interval), "TimeInterval\n\t15\n\tEnumTimeType = 2\n");
}

}  // namespace
}  // namespace orx
