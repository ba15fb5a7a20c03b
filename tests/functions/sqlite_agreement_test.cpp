// The functions SQLite has with the same meaning, against SQLite over
// seeded random arguments: the mathematical functions, LENGTH of texts of
// the Basic Multilingual Plane, and date arithmetic through julianday,
// date, datetime and strftime. Each place where the two must differ is a
// named case of its own.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "functions/function_fixture.h"
#include "functions/function_test.h"
#include "support/error_of.h"

namespace orx {
namespace {

using test::FunctionTest;
using test::TextOf;

// A value SQLite answered: NULL, a number or a text.
struct Peer {
    bool null = true;
    double number = 0;
    std::string text;
};

class SqliteAgreement : public FunctionTest {
protected:
    void SetUp() override {
        FunctionTest::SetUp();
        ASSERT_EQ(sqlite3_open(":memory:", &peer), SQLITE_OK);
    }
    void TearDown() override {
        sqlite3_close(peer);
        FunctionTest::TearDown();
    }

    // SELECT of one expression with the doubles bound to ?1, ?2.
    Peer Ask(std::string const& expression, std::vector<double> const& args = {}) {
        Peer p;
        sqlite3_stmt* st = nullptr;
        std::string sql = "SELECT " + expression;
        EXPECT_EQ(sqlite3_prepare_v2(peer, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        for (std::size_t i = 0; i < args.size(); ++i) sqlite3_bind_double(st, static_cast<int>(i + 1), args[i]);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
            p.null = false;
            p.number = sqlite3_column_double(st, 0);
            auto const* text = sqlite3_column_text(st, 0);
            p.text = text ? reinterpret_cast<char const*>(text) : "";
        }
        sqlite3_finalize(st);
        return p;
    }

    // Our double and whether it was NULL (a NaN counts as NULL, as SQLite
    // gives NULL for it).
    Peer Ours(char const* name, std::initializer_list<smart_ptr<I_ENode>> args) {
        smart_ptr<ENode_Func> f = Call(name, args);
        double v = f->double_val(0);
        Peer p;
        p.null = f->is_null() || std::isnan(v);
        p.number = v;
        p.text = p.null ? "" : TextOf(*f);
        return p;
    }

    static bool Close(double a, double b) {
        if (a == b) return true;
        if (std::isinf(a) || std::isinf(b)) return false;
        return std::fabs(a - b) <= 1e-13 * std::max(std::fabs(a), std::fabs(b));
    }

    static std::string DateText(int y, int m, int d) {
        char text[40];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
        return text;
    }
    static std::string DateTime(std::string const& date, int h, int mi, int s) {
        char text[40];
        std::snprintf(text, sizeof text, " %02d:%02d:%02d", h, mi, s);
        return date + text;
    }
    static std::string Quote(std::string const& s) { return "'" + s + "'"; }

    sqlite3* peer = nullptr;
};

// A spread of doubles: small and large, negative, integral, halves.
std::vector<double> Doubles(unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::vector<double> xs = {0.0, 1.0, -1.0, 0.5, 1e-300, 1e300, 3.0, 100.0, -0.25};
    for (int i = 0; i < 300; ++i) {
        double x = unit(random) * std::pow(10.0, exponent(random) / 3);
        if (i % 7 == 0) x = std::round(x);
        xs.push_back(x);
    }
    return xs;
}

TEST_F(SqliteAgreement, MathematicalFunctionsOfOneArgument) {
    // Functions whose results are the same doubles (or NULL) in both.
    char const* const same[] = {"abs", "sqrt", "exp", "ln", "log10", "log2", "sin", "cos", "tan",
                                "asin", "acos", "atan", "sinh", "cosh", "tanh", "radians"};
    for (unsigned seed : {1u, 2u, 3u}) {
        for (double x : Doubles(seed)) {
            for (char const* f : same) {
                Peer theirs = Ask(std::string(f) + "(?1)", {x});
                Peer ours = Ours(f, {D(x)});
                ASSERT_EQ(ours.null, theirs.null) << f << "(" << x << ")";
                if (!ours.null) {
                    EXPECT_TRUE(Close(ours.number, theirs.number))
                        << f << "(" << x << "): " << ours.number << " vs " << theirs.number;
                }
            }
            // CEIL and FLOOR give integers here, doubles in SQLite: equal
            // within the 64-bit range.
            if (std::fabs(x) < 9e18) {
                EXPECT_EQ(Ours("ceil", {D(x)}).number, Ask("ceil(?1)", {x}).number) << x;
                EXPECT_EQ(Ours("floor", {D(x)}).number, Ask("floor(?1)", {x}).number) << x;
            }
            // ROUND to digits rounds half away from zero in both; to no
            // digits see RoundingOfHalvesBelowZero.
            for (int digits : {1, 2, 4}) {
                double scaled = std::fabs(x) * std::pow(10.0, digits);
                if (x < 0 && scaled - std::floor(scaled) == 0.5) continue;  // a half below zero
                double theirs = Ask("round(?1, ?2)", {x, static_cast<double>(digits)}).number;
                double ours = Ours("round", {D(x), I(digits)}).number;
                EXPECT_TRUE(Close(ours, theirs) || std::fabs(x) > 1e15) << "round(" << x << ", " << digits << ")";
            }
        }
    }
}

TEST_F(SqliteAgreement, MathematicalFunctionsOfTwoArguments) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> base(0.01, 20.0), power(-6.0, 6.0);
    for (int i = 0; i < 400; ++i) {
        double b = base(random), y = power(random);
        Peer theirs = Ask("pow(?1, ?2)", {b, y});
        Peer ours = Ours("pow", {D(b), D(y)});
        EXPECT_TRUE(Close(ours.number, theirs.number)) << "pow(" << b << ", " << y << ")";
        // LOG(B, X) is the logarithm of X to the base B in both (for
        // bases below 1 see NamedDifferences).
        double x = base(random);
        theirs = Ask("log(?1, ?2)", {b + 1.0, x});
        ours = Ours("log", {D(b + 1.0), D(x)});
        EXPECT_TRUE(Close(ours.number, theirs.number)) << "log(" << b + 1.0 << ", " << x << ")";
    }
    for (double b : {2.0, 10.0, 7.25})
        for (double x : {8.0, 1000.0, 0.125, 3.0}) {
            Peer theirs = Ask("log(?1, ?2)", {b, x});
            Peer ours = Ours("log", {D(b), D(x)});
            EXPECT_TRUE(Close(ours.number, theirs.number)) << "log(" << b << ", " << x << ")";
        }
    EXPECT_TRUE(Close(Ours("pi", {}).number, 3.14159265359)) << "PI has the digits it was given";
    EXPECT_NE(Ours("pi", {}).number, Ask("pi()").number);
}

// The places where the two differ by design.
TEST_F(SqliteAgreement, NamedDifferences) {
    // ROUND without digits takes halves below zero up (floor of x + 0.5),
    // SQLite away from zero.
    EXPECT_EQ(Ours("round", {D(-2.5)}).number, -2.0);
    EXPECT_EQ(Ask("round(-2.5)").number, -3.0);
    EXPECT_EQ(Ours("round", {D(2.5)}).number, Ask("round(2.5)").number);
    EXPECT_EQ(Ours("round", {D(-0.25), I(1)}).number, -0.2);
    EXPECT_EQ(Ask("round(-0.25, 1)").number, -0.3);
    // LOG to a base below 1 is a logarithm here, NULL in SQLite.
    EXPECT_EQ(Ours("log", {D(0.5), D(8)}).number, -3.0);
    EXPECT_TRUE(Ask("log(0.5, 8)").null);
    // SIGN reads its argument as an integer.
    EXPECT_EQ(Ours("sign", {D(0.5)}).number, 0.0);
    EXPECT_EQ(Ask("sign(0.5)").number, 1.0);
    // The smallest integer has no absolute value: an error here as there.
    EXPECT_EQ(orx::test::ErrorOf([&] { Ours("abs", {I(LLONG_MIN)}); }), 0x22003u);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(peer, "SELECT abs(-9223372036854775807 - 1)", -1, &st, nullptr);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ERROR);
    sqlite3_finalize(st);
    // LENGTH counts UTF-16 units, SQLite characters: a character past the
    // Basic Multilingual Plane is 2 here.
    EXPECT_EQ(Ours("length", {test::Str16(u"a\U0001F600")}).number, 3.0);
    EXPECT_EQ(Ask("length('a' || char(128512))").number, 2.0);
    // DATEADD of months keeps to the month's last day; SQLite's date
    // modifiers run over into the next month.
    EXPECT_EQ(Eval("dateadd", {S("2021-01-31"), S("month"), I(1)}), "2021-02-28 00:00:00");
    EXPECT_EQ(Ask("date('2021-01-31', '+1 months')").text, "2021-03-03");
    EXPECT_EQ(Eval("dateadd", {Date("2020-02-29"), S("year"), I(1)}), "2021-02-28 00:00:00");
    EXPECT_EQ(Ask("date('2020-02-29', '+1 years')").text, "2021-03-01");
}

TEST_F(SqliteAgreement, LengthOfTextsOfTheBasicPlane) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> size(0, 40), unit(0x20, 0xD7FF);
    for (int i = 0; i < 300; ++i) {
        std::u16string text;
        for (int n = size(random); n > 0; --n) text.push_back(static_cast<char16_t>(unit(random)));
        std::string utf8 = String(text.c_str(), static_cast<int>(text.size())).toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(peer, "SELECT length(?1)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        long long theirs = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        EXPECT_EQ(Ours("length", {test::Str16(text)}).number, static_cast<double>(theirs)) << utf8;
    }
}

TEST_F(SqliteAgreement, DatePartsAndDayNumbers) {
    test::ZoneScope zone("UTC");
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> year(1, 9999), month(1, 12), day(1, 31);
        for (int i = 0; i < 250; ++i) {
            int y = year(random), m = month(random), d = std::min(day(random), 28);
            if (i % 10 == 0) d = m == 2 ? ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0 ? 29 : 28)
                                        : (m == 4 || m == 6 || m == 9 || m == 11 ? 30 : 31);
            std::string date = DateText(y, m, d);
            SCOPED_TRACE(date);
            std::string q = Quote(date);
            // The day number of 0001-01-01 is 366.
            EXPECT_EQ(Eval("to_days", {S(date.c_str())}),
                      std::to_string(static_cast<long long>(Ask("julianday(" + q + ") - julianday('0001-01-01')").number) +
                                     366));
            EXPECT_EQ(Eval("dayofyear", {S(date.c_str())}), std::to_string(std::stoi(Ask("strftime('%j', " + q + ")").text)));
            // Sunday is 1.
            EXPECT_EQ(Eval("weekday", {S(date.c_str())}), std::to_string(std::stoi(Ask("strftime('%w', " + q + ")").text) + 1));
            EXPECT_EQ(Eval("month", {S(date.c_str())}), std::to_string(m));
            EXPECT_EQ(Eval("year", {S(date.c_str())}), std::to_string(y));
            EXPECT_EQ(Eval("day", {S(date.c_str())}), std::to_string(d));
            EXPECT_EQ(Eval("quarter", {S(date.c_str())}), std::to_string((m - 1) / 3 + 1));
        }
    }
}

TEST_F(SqliteAgreement, DateAddAndDateDiff) {
    test::ZoneScope zone("UTC");
    // A text argument gives a date-time.
    for (unsigned seed : {4u, 5u, 6u}) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> year(1, 9990), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59),
            amount(-5000, 5000);
        for (int i = 0; i < 150; ++i) {
            std::string date = DateText(year(random), month(random), day(random));
            std::string q = Quote(date);
            int n = amount(random);
            SCOPED_TRACE(date + " " + std::to_string(n));
            std::string signedN = (n >= 0 ? "+" : "") + std::to_string(n);
            EXPECT_EQ(Eval("dateadd", {S(date.c_str()), S("day"), I(n)}),
                      Ask("datetime(" + q + ", '" + signedN + " days')").text);
            EXPECT_EQ(Eval("dateadd", {S(date.c_str()), S("week"), I(n / 10)}),
                      Ask("datetime(" + q + ", '" + std::to_string(7 * (n / 10)) + " days')").text);
            // On the 1st to the 28th months and years run alike.
            EXPECT_EQ(Eval("dateadd", {S(date.c_str()), S("month"), I(n / 50)}),
                      Ask("datetime(" + q + ", '" + std::to_string(n / 50) + " months')").text);
            EXPECT_EQ(Eval("dateadd", {S(date.c_str()), S("year"), I(n / 1000)}),
                      Ask("datetime(" + q + ", '" + std::to_string(n / 1000) + " years')").text);
            std::string other = DateText(year(random), month(random), day(random));
            EXPECT_EQ(Eval("datediff", {S(date.c_str()), S(other.c_str()), S("day")}),
                      std::to_string(static_cast<long long>(
                          Ask("julianday(" + q + ") - julianday(" + Quote(other) + ")").number)));
            std::string dt = DateTime(date, hour(random), minute(random), minute(random));
            std::string qdt = Quote(dt);
            EXPECT_EQ(Eval("dateadd", {S(dt.c_str()), S("hour"), I(n)}),
                      Ask("datetime(" + qdt + ", '" + signedN + " hours')").text);
            EXPECT_EQ(Eval("dateadd", {S(dt.c_str()), S("minute"), I(n * 7)}),
                      Ask("datetime(" + qdt + ", '" + std::to_string(n * 7) + " minutes')").text);
            EXPECT_EQ(Eval("dateadd", {S(dt.c_str()), S("second"), I(n * 97)}),
                      Ask("datetime(" + qdt + ", '" + std::to_string(n * 97) + " seconds')").text);
        }
    }
}

TEST_F(SqliteAgreement, UnixTime) {
    test::ZoneScope zone("UTC");
    std::mt19937_64 random(9);
    std::uniform_int_distribution<long long> seconds(-62135596800LL, 253402300799LL);
    for (int i = 0; i < 300; ++i) {
        long long s = i == 0 ? 0 : i == 1 ? -1 : seconds(random);
        SCOPED_TRACE(s);
        std::string dt = Ask("datetime(" + std::to_string(s) + ", 'unixepoch')").text;
        EXPECT_EQ(Eval("from_unix_timestamp", {I(s)}), dt);
        EXPECT_EQ(Eval("unix_timestamp", {S(dt.c_str())}), std::to_string(s));
    }
}

}  // namespace
}  // namespace orx
