// Number texts: the writers' exact forms and the readers' treatment of
// white space, signs, stray characters and numbers too long for 64 bits.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "zshared/strings/number_text.h"

namespace orx {
namespace {

// Runs a writer on a local buffer and builds the result from the returned pointer. The pointer
// must stand on the terminating zero, since its distance from the start is taken as the length; a
// writer that returned anything else would fail here.
template <class Fn>
std::u16string Written(Fn write) {
    char16_t buf[kMaxNumberText];
    char16_t* end = write(buf);
    EXPECT_EQ(*end, 0);
    return std::u16string(buf, static_cast<size_t>(end - buf));
}

TEST(NumberText, WritersGiveDecimalTextAndReturnTheZero) {
    EXPECT_EQ(Written([](char16_t* b) { return u_ltou(0, b); }), u"0");
    // The smallest value has no positive counterpart in its type, so its digits cannot be had by
    // simply negating it first. The expected text needs a long of 64 bits.
    EXPECT_EQ(Written([](char16_t* b) { return u_ltou(LONG_MIN, b); }), u"-9223372036854775808");
    EXPECT_EQ(Written([](char16_t* b) { return u_ultous(ULONG_MAX, b); }), u"18446744073709551615");
    EXPECT_EQ(Written([](char16_t* b) { return u_lltou(-42, b); }), u"-42");
    EXPECT_EQ(Written([](char16_t* b) { return u_ulltous(1000000, b); }), u"1000000");
}

TEST(NumberText, DoubleTextIsShortestRoundTrip) {
    // The text has the fewest digits that still read back as the same double, so 0.1 stays "0.1".
    // Large and small values take an exponent with a sign, zero keeps its minus sign, and
    // infinities are written as words.
    struct Case {
        double v;
        char16_t const* text;
    } const cases[] = {
        {0.0, u"0"},       {-0.0, u"-0"},     {1.5, u"1.5"},          {100.0, u"100"},
        {0.1, u"0.1"},     {1e300, u"1e+300"}, {-2.5e-10, u"-2.5e-10"},
        {std::numeric_limits<double>::infinity(), u"inf"},
        {-std::numeric_limits<double>::infinity(), u"-inf"},
        {std::numeric_limits<double>::max(), u"1.7976931348623157e+308"},
    };
    for (auto const& c : cases) EXPECT_EQ(Written([&](char16_t* b) { return u_ftos(c.v, b); }), c.text);
    EXPECT_EQ(Written([](char16_t* b) { return u_ftos(std::nan(""), b); }), u"nan");
    // The text reads back as the same value.
    for (double v : {0.1, 1.0 / 3, 123456.789e-5, 5e-324}) {
        char16_t buf[kMaxNumberText];
        u_ftos(v, buf);
        EXPECT_EQ(u_utof(buf), v);
    }
}

TEST(NumberText, SignedReaders) {
    // consumed counts from the start of the text, white space and sign included: "  -45x" gives 5.
    // Without a digit it is 0, even after a sign. A number too large stops at the limit of the
    // type, but all its digits are still consumed, so the end pointer never stands inside a
    // number.
    struct Case {
        char16_t const* text;
        long long value;
        int consumed;
    } const cases[] = {
        {u"123", 123, 3},   {u"  -45x", -45, 5},  {u"+7", 7, 2},   {u"\t\n9", 9, 3},
        {u"abc", 0, 0},     {u"-", 0, 0},         {u"", 0, 0},     {u"12 34", 12, 2},
        {u"9223372036854775807", LLONG_MAX, 19},  {u"9223372036854775808", LLONG_MAX, 19},
        {u"-9223372036854775808", LLONG_MIN, 20}, {u"-99999999999999999999999", LLONG_MIN, 24},
        {u"\u0661\u0662", 0, 0},  // only ASCII digits count
    };
    for (auto const& c : cases) {
        char16_t const* end = nullptr;
        EXPECT_EQ(u_utoll(c.text, &end), c.value) << std::string(c.text, c.text + 0);
        EXPECT_EQ(end - c.text, c.consumed);
        // The same expected values serve both readers, which works only where long is as wide as
        // long long.
        EXPECT_EQ(u_utol(c.text), c.value);
    }
    EXPECT_EQ(u_utol(nullptr), 0);
    EXPECT_EQ(u_utoll(nullptr), 0);
}

TEST(NumberText, UnsignedReadersWrapNegativesAndHoldLongNumbers) {
    // A minus sign wraps the value modulo 2^64, so "-1" gives the largest number and "-2" one
    // less. A text that is too long stops at the largest number instead of wrapping: 2^64 itself
    // does not become 0.
    struct Case {
        char16_t const* text;
        unsigned long long value;
    } const cases[] = {
        {u"42", 42},
        {u"-1", ULLONG_MAX},
        {u"-2", ULLONG_MAX - 1},
        {u"18446744073709551615", ULLONG_MAX},
        {u"18446744073709551616", ULLONG_MAX},
        {u"  +3z", 3},
        {u"x", 0},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(u_ustoull(c.text), c.value);
        EXPECT_EQ(u_ustoul(c.text), c.value);
    }
    // Cutting the wrapped 64-bit value down to 32 bits leaves all bits set, so "-1" also gives the
    // largest 32-bit number.
    EXPECT_EQ(static_cast<std::uint32_t>(u_ustoul(u"-1")), 4294967295u);
    EXPECT_EQ(u_ustoull(nullptr), 0u);
}

TEST(NumberText, FloatingPointReader) {
    // An exponent counts only if it has digits: "1e" is read as 1 and the "e" is left over. Beyond
    // the range of a double the result is an infinity or 0, with the whole text consumed.
    struct Case {
        char16_t const* text;
        double value;
        int consumed;
    } const cases[] = {
        {u"1.25", 1.25, 4},     {u" -3e2!", -300.0, 5}, {u"+.5", 0.5, 3},   {u"7.", 7.0, 2},
        {u"abc", 0.0, 0},       {u"1e", 1.0, 1},        {u"1e999", HUGE_VAL, 5},
        {u"-1e999", -HUGE_VAL, 6}, {u"1e-999", 0.0, 6}, {u"inf", HUGE_VAL, 3},
    };
    for (auto const& c : cases) {
        char16_t const* end = nullptr;
        EXPECT_EQ(u_utof(c.text, &end), c.value);
        EXPECT_EQ(end - c.text, c.consumed);
    }
    // A NaN is unequal even to itself, so it cannot stand in the table, which compares with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(u_utof(u"nan")));
    EXPECT_EQ(u_utof(nullptr), 0.0);
}

}  // namespace
}  // namespace orx
