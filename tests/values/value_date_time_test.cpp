// Date, time and date-time values: integer forms, calendar text both ways,
// NULL forms, and text that is not a date.
#include <gtest/gtest.h>

#include "values/value_date_time.h"
#include "zshared/values/date_time_encoded.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace {

// Makes date, time and date-time values through CreateValue and drives them by the common I_Value
// calls: put_String parses a text, and the integer getters and get_String read the result back. A
// table covers parsing and formatting; the second test follows the NULL state through assignment
// and cloning.
TEST(ValueDateTime, TextAndIntegerForms) {
    struct Case {
        std::uint32_t type;
        char const* text;
        long long integer;
        char const* shown;  // the text it gives back
    };
    // A date-time holds the date in its upper 32 bits and the time in its lower 32, so the
    // expected integers are built from these two. A date without a time is date << 32, which is
    // midnight.
    long long date = DateEncoded::Make(2020, 2, 1).encoded;
    long long time = TimeEncoded::Make(12, 30, 15, 250).encoded;
    Case const cases[] = {
        {kTypeDate, "2020-02-01", date, "2020-02-01"},
        {kTypeDate, "2020/2/1", date, "2020-02-01"},
        {kTypeDate, "-44-03-15", static_cast<std::int32_t>(DateEncoded::Make(-44, 3, 15).encoded), "-0044-03-15"},
        {kTypeTime, "12:30:15.250", time, "12:30:15.250"},
        {kTypeTime, "12:30", static_cast<long long>(TimeEncoded::Make(12, 30, 0).encoded), "12:30:00.000"},
        {kTypeDateTime, "2020-02-01 12:30:15.250", (date << 32) + time, "2020-02-01 12:30:15.250"},
        {kTypeDateTime, "2020-02-01", date << 32, "2020-02-01 00:00:00.000"},
        {kTypeDate, "not a date", 0, "0000-00-00"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        smart_ptr<I_Value> v = internal::CreateValue(c.type);
        ASSERT_TRUE(v);
        v->put_String(String(c.text));
        long long got = c.type == kTypeDate ? v->get_Long() : c.type == kTypeTime ? v->get_ULong() : v->get_LLong();
        EXPECT_EQ(got, c.integer);
        EXPECT_EQ(v->get_String().toUtf8(), c.shown);
        char buf[8];
        // The shortest text in the table has 10 characters, so a limit of 7 cuts them all; the
        // returned pointer stands after the seventh character, and buf keeps one byte beyond it.
        char* end = v->get_String(buf, 7);
        EXPECT_EQ(end - buf, 7);
    }
}

TEST(ValueDateTime, NullFormsAndCopies) {
    smart_ptr<I_Value> n = internal::CreateValue(kTypeDateTime, internal::kValueNullable);
    EXPECT_TRUE(n->get_IsNull());
    EXPECT_TRUE(n->get_String().isEmpty());
    smart_ptr<I_Value> d = internal::CreateValue(kTypeDate);
    d->put_String(String("1999-12-31"));
    n->Assign(*d);  // a date becomes midnight of that day
    EXPECT_FALSE(n->get_IsNull());
    EXPECT_EQ(n->get_String().toUtf8(), "1999-12-31 00:00:00.000");
    smart_ptr<I_Value> c = n->Clone(true);
    EXPECT_EQ(c->get_LLong(), n->get_LLong());
    EXPECT_EQ(c->get_Type(), kTypeDateTime);
    EXPECT_TRUE(n->Clone(false)->get_IsNull());
}

}  // namespace
}  // namespace orx
