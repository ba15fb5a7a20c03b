// The value formatter: kinds, families, patterns and ICU failures. Times are
// formatted in the default time zone, which the test run pins to UTC.
#include "kernel/locale/value_formater.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/errors/exceptions.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/strings/language_factories.h"
#include "zshared/strings/string.h"

namespace orx {
namespace {

// Takes over the String that a Format call returns and frees it after copying the text out. A null
// result becomes "<null>", so a comparison fails with readable output instead of dereferencing
// null.
std::string Text(String* s) {
    std::unique_ptr<String> owned(s);
    return owned ? owned->toUtf8() : std::string("<null>");
}

// A fixed locale keeps expected texts such as "1,234,567" and "$3.50" independent of the machine's
// own settings.
String const kEnUS("en_US");

// A missing pattern reaches the factory as a null pointer, not as an empty String. The pattern
// String is a local that dies on return, so the formater must be done with it once
// CreateValueFormater returns.
smart_ptr<I_ValueFormater> Make(EFormat kind, char const* pattern = nullptr,
                                String const* locale = &kEnUS) {
    String pat(pattern ? pattern : "");
    return CreateValueFormater(pattern ? &pat : nullptr, kind, locale);
}

// Compares the full code but only the start of argument 0, because the tail may hold an ICU error
// name that callers leave open. An exception of another type is not caught here and fails the
// calling test.
template <class F>
void ExpectError(F&& f, std::uint32_t code, std::string const& messageStart) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), code);
        ASSERT_NE(e.get_Arg(0), nullptr);
        std::string arg = String(e.get_Arg(0)).toUtf8();
        EXPECT_EQ(arg.substr(0, messageStart.size()), messageStart) << arg;
    }
}

TEST(ValueFormater, RefusedKinds) {
    // Each value is cast straight to EFormat, and creation itself must throw, before any Format
    // call. The try sits inside the loop so that one accepted kind does not hide the others.
    for (int kind : {0, 5, 15, -1}) {
        SCOPED_TRACE(kind);
        try {
            Make(static_cast<EFormat>(kind));
            ADD_FAILURE() << "kind accepted";
        } catch (xFeatureError const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            EXPECT_EQ(std::u16string(e.get_Arg(0)), u"This format");
        }
    }
}

TEST(ValueFormater, NumberKinds) {
    EXPECT_EQ(Text(Make(kNumberFormat)->Format_Int(1234567)), "1,234,567");
    EXPECT_EQ(Text(Make(kNumberFormat, "#,##0.00")->Format_Int(1234567)), "1,234,567.00");
    // The pattern sets a minimum of four digits, so 42 is padded to 0042.
    EXPECT_EQ(Text(Make(kNumberFormat, "0000")->Format_Int(42)), "0042");
    EXPECT_EQ(Text(Make(kNumberFormat)->Format_Double(-2.5)), "-2.5");
    // The percent style multiplies by 100, so 0.25 prints as 25%.
    EXPECT_EQ(Text(Make(kPercentageFormat)->Format_Double(0.25)), "25%");
    EXPECT_EQ(Text(Make(kCurrencyFormat)->Format_Double(3.5)), "$3.50");
    EXPECT_EQ(Text(Make(kScientificFormat)->Format_Double(12345)), "1.2345E4");
    EXPECT_EQ(Text(Make(kRuleBasedFormat_SpellOut)->Format_Int(42)), "forty-two");
    EXPECT_EQ(Text(Make(kRuleBasedFormat_Ordinal)->Format_Int(2)), "2nd");
    // The value is read as seconds: 3661 = 3600 + 60 + 1, hence 1:01:01.
    EXPECT_EQ(Text(Make(kRuleBasedFormat_Duration)->Format_Int(3661)), "1:01:01");
    EXPECT_EQ(Text(Make(kRuleBasedFormat_Pattern)->Format_Int(7)), "7");
}

TEST(ValueFormater, DateKinds) {
    DateEncoded date = DateEncoded::Make(2024, 3, 5);
    TimeEncoded time = TimeEncoded::Make(13, 45, 30, 250);
    DateTimeEncoded dt = DateTimeEncoded::Make(2024, 3, 5, 13, 45, 30, 250);

    EXPECT_EQ(Text(Make(kDateFormatShort)->Format_Date(date)), "3/5/24");
    EXPECT_NE(Text(Make(kDateFormatFull)->Format_Date(date)).find("Tuesday"), std::string::npos);
    EXPECT_NE(Text(Make(kDateFormatLong)->Format_Date(date)).find("March 5, 2024"),
              std::string::npos);
    // Times are formatted on 1970-01-01; milliseconds do not show.
    std::string t = Text(Make(kDateFormatMedium)->Format_Time(time));
    // Only the seven characters of 1:45:30 (13:45:30 on a 12-hour clock) are compared, since the
    // kind of space before PM differs between ICU releases.
    EXPECT_EQ(t.substr(0, 7), "1:45:30");
    EXPECT_EQ(t.find("250"), std::string::npos);
    EXPECT_EQ(t.find("1970"), std::string::npos);
    EXPECT_NE(Text(Make(kDateFormatShort)->Format_DateTime(dt)).find("3/5/24"), std::string::npos);

    // One pattern for all three forms.
    auto f = Make(kDateFormat_Pattern, "yyyy-MM-dd HH:mm:ss.SSS");
    // A bare date is formatted at midnight. In the two lines below, the 250 milliseconds print as
    // 000 although the pattern asks for SSS, so they are already gone when the pattern is applied.
    EXPECT_EQ(Text(f->Format_Date(date)), "2024-03-05 00:00:00.000");
    EXPECT_EQ(Text(f->Format_Time(time)), "1970-01-01 13:45:30.000");
    EXPECT_EQ(Text(f->Format_DateTime(dt)), "2024-03-05 13:45:30.000");
}

TEST(ValueFormater, OutOfRangeEncodedValuesGiveTextOrACodedError) {
    auto f = Make(kDateFormat_Pattern, "yyyy-MM-dd HH:mm:ss");
    // Raw words with no bit, every bit, all but the top bit and only the top bit set. Text and
    // error 0x93505 are both accepted; any other exception type escapes and fails the test.
    for (std::uint32_t word : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u}) {
        SCOPED_TRACE(word);
        try {
            delete f->Format_Date(DateEncoded{word});
            delete f->Format_Time(TimeEncoded{word});
            delete f->Format_DateTime(DateTimeEncoded{TimeEncoded{word}, DateEncoded{word}});
        } catch (xZephrineError const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x93505u);
        }
    }
}

TEST(ValueFormater, WrongFamilyIsRefused) {
    ExpectError([] { Make(kCurrencyFormat)->Format_Date(DateEncoded::Make(2024, 1, 1)); }, 0x93505,
                "Incompatible format type");
    ExpectError([] { Make(kNumberFormat)->Format_DateTime(DateTimeEncoded{}); }, 0x93505,
                "Incompatible format type");
    ExpectError([] { Make(kDateFormatMedium)->Format_Int(1); }, 0x93505,
                "Incompatible format type");
    ExpectError([] { Make(kDateFormatMedium)->Format_Double(1); }, 0x93505,
                "Incompatible format type");
}

TEST(ValueFormater, InitAgainSwitchesFamily) {
    // Init on a live formater replaces its kind: after the switch dates work and Format_Int, valid
    // before, is refused.
    auto f = Make(kNumberFormat);
    String pattern("yyyy");
    f->Init(&pattern, kDateFormat_Pattern, &kEnUS);
    EXPECT_EQ(Text(f->Format_Date(DateEncoded::Make(1999, 12, 31))), "1999");
    ExpectError([&] { f->Format_Int(1); }, 0x93505, "Incompatible format type");
}

TEST(ValueFormater, IcuFailuresNameTheLocaleAndTheError) {
    // Two decimal points make the pattern invalid for ICU, so creation fails. The argument is the
    // locale name, " Error: " and then the ICU error name.
    ExpectError([] { Make(kNumberFormat, "#,##0.0.0"); }, 0x93505, "en_US Error: U_");
    // Without a locale string there is no prefix.
    ExpectError([] { Make(kNumberFormat, "#,##0.0.0", nullptr); }, 0x93505, "U_");
}

TEST(ValueFormater, NullLocaleUsesTheSystemObjectsLocale) {
    smart_ptr<I_Localizable> sys = GetLocalizableSys();
    ASSERT_NE(sys, nullptr);
    String name = sys->get_LocaleName();
    auto withNull = Make(kDateFormatFull, nullptr, nullptr);
    // The full style spells out weekday and month, so a null locale that resolved to another
    // language would give a different text.
    auto withName = Make(kDateFormatFull, nullptr, &name);
    DateEncoded d = DateEncoded::Make(2024, 7, 14);
    EXPECT_EQ(Text(withNull->Format_Date(d)), Text(withName->Format_Date(d)));
}

}  // namespace
}  // namespace orx
