// orx::String: value semantics, the body-less empty string, appending,
// comparison and the UTF-8 bridge.
#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "zshared/strings/string.h"

namespace orx {
namespace {

// Copies length() units instead of stopping at the first zero, so a wrong length shows up in the
// comparison.
std::u16string U(String const& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

TEST(String, EmptyHasNoBodyAndAZeroTerminatedText) {
    String s;
    // An empty string needs no allocated body, yet c_str must still point to a readable zero so
    // that callers need no null check.
    EXPECT_EQ(s.peekBody(), nullptr);
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_EQ(s.c_str()[0], 0);
    EXPECT_EQ(s.length(), 0);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_STREQ(s.getBufferA(), "");
    EXPECT_EQ(String::sEmpty.length(), 0);
    EXPECT_EQ(String::sEmpty.peekBody(), nullptr);
}

TEST(String, DefaultFactoryIsUsedWhenNoneIsInstalled) {
    // A null sFactory means that none is installed, and Factory() then answers the default one.
    // This holds only if every test that installs a factory removes it again.
    EXPECT_EQ(String::sFactory, nullptr);
    EXPECT_EQ(String::Factory(), DefaultStringFactory());
    String s(u"abc");
    ASSERT_NE(s.peekBody(), nullptr);
    EXPECT_NE(s.peekBody()->QueryInterface(IID_I_String), nullptr);
}

// Counts the bodies it makes and hands the work to the default factory.
class CountingFactory : public I_StringFactory {
public:
    int made = 0;
    // The factory lives on the stack of the test, so the counts are constants: no Release may ever
    // lead to its deletion.
    std::uint32_t AddRef() const override { return 1; }
    std::uint32_t Release() const override { return 1; }
    void* QueryInterface(unsigned int) const override { return nullptr; }
    // The comma operator raises the count first and then returns what the default factory made.
    // The other overloads do the same, so each body is counted once, whichever form String calls.
    I_String* CreateString(char16_t const* t) override { return ++made, DefaultStringFactory()->CreateString(t); }
    I_String* CreateString(char16_t const* b, char16_t const* e) override {
        return ++made, DefaultStringFactory()->CreateString(b, e);
    }
    I_String* CreateString(char16_t const* t, int n) override {
        return ++made, DefaultStringFactory()->CreateString(t, n);
    }
    I_String* CreateString(char const* t, int n, char const* enc) override {
        return ++made, DefaultStringFactory()->CreateString(t, n, enc);
    }
    I_String* CreateString(char const* t, int n, I_Converter* c) override {
        return ++made, DefaultStringFactory()->CreateString(t, n, c);
    }
    I_String* CreateString(int cap, char16_t f, int n) override {
        return ++made, DefaultStringFactory()->CreateString(cap, f, n);
    }
    I_String* CreateString(int cap, char f, int n) override {
        return ++made, DefaultStringFactory()->CreateString(cap, f, n);
    }
};

TEST(String, InstalledFactoryMakesNewBodiesUntilCleanup) {
    CountingFactory counting;
    // Made before the factory is installed, so its body comes from the default one and is not
    // counted.
    String before(u"before");
    String::sFactory = &counting;
    String a(u"a");
    String b("b");
    String c;
    c << u'c';
    // a and b take one body each. c has none when it is declared and gets its body, the third,
    // with the first append.
    EXPECT_EQ(counting.made, 3);
    EXPECT_EQ(String::Factory(), &counting);
    before << u"!";  // an existing body keeps working
    // The static pointer refers to a local object and must be cleared before that object goes out
    // of scope. The bodies already made stay usable, as the last line shows for a, b and c.
    String::Cleanup();
    EXPECT_EQ(String::sFactory, nullptr);
    String d(u"d");
    EXPECT_EQ(counting.made, 3);
    EXPECT_EQ(U(before), u"before!");
    EXPECT_EQ(U(a) + U(b) + U(c) + U(d), u"abcd");
}

TEST(String, ConstructorsFromEightBitAndUtf16Text) {
    EXPECT_EQ(U(String("abc")), u"abc");
    EXPECT_EQ(U(String("abcdef", 3)), u"abc");
    // Eight-bit text is taken as UTF-8 unless an encoding is named, so two bytes become one ß. The
    // literal is split because the "e" would otherwise belong to the hex escape.
    EXPECT_EQ(U(String("stra\xC3\x9F" "e")), u"stra\u00DFe");
    EXPECT_EQ(U(String("caf\xE9", -1, "ISO-8859-1")), u"caf\u00E9");
    EXPECT_EQ(U(String(u"hello", 4)), u"hell");
    char16_t const text[] = u"range";
    // The end pointer is exclusive: units 1 to 3 of "range" are "ang".
    EXPECT_EQ(U(String(text + 1, text + 4)), u"ang");
    EXPECT_EQ(U(String(std::u16string_view(u"view"))), u"view");
    // The first number is only the capacity; the length comes from the last one.
    EXPECT_EQ(U(String(5, u'z', 3)), u"zzz");
    // Null and empty texts both give the body-less empty string, not a body of length zero.
    EXPECT_EQ(String(static_cast<char const*>(nullptr)).peekBody(), nullptr);
    EXPECT_EQ(String("").peekBody(), nullptr);
}

TEST(String, CopiesAreIndependent) {
    String a(u"one");
    String b(a);
    // Changing the copy must not reach the text of a, whether or not the two share storage until
    // then.
    b << u"two";
    EXPECT_EQ(U(a), u"one");
    EXPECT_EQ(U(b), u"onetwo");
    String c;
    c = b;
    c.truncate(1);
    EXPECT_EQ(U(b), u"onetwo");
    EXPECT_EQ(U(c), u"o");
    // An assignment that gave up its old text before taking the new one would lose the text here,
    // since both are the same string.
    c = c;
    EXPECT_EQ(U(c), u"o");
    c = String();
    EXPECT_TRUE(c.isEmpty());
}

TEST(String, MoveLeavesTheSourceEmpty) {
    String a(u"moved");
    String b(std::move(a));
    EXPECT_EQ(U(b), u"moved");
    EXPECT_TRUE(a.isEmpty());  // NOLINT(bugprone-use-after-move)
    // A moved-from string is empty but fully usable. It gets storage of its own here, so b keeps
    // its text.
    a << u"new";
    EXPECT_EQ(U(b), u"moved");
    String c;
    c = std::move(b);
    EXPECT_EQ(U(c), u"moved");
    EXPECT_TRUE(b.isEmpty());  // NOLINT(bugprone-use-after-move)
}

TEST(String, AssignmentFromTexts) {
    String s;
    s = u"wide";
    EXPECT_EQ(U(s), u"wide");
    s = "narrow";
    EXPECT_EQ(U(s), u"narrow");
    // The cast selects the UTF-16 form. A null text empties the string, here dropping "narrow".
    s = static_cast<char16_t const*>(nullptr);
    EXPECT_TRUE(s.isEmpty());
}

TEST(String, AppendingTextsNumbersAndItself) {
    String s;
    // Numbers are appended in decimal without separators, so 12, -3, 7 and the largest 64-bit
    // value run on as "12-37184...".
    s << u"a" << "b" << u'c' << 12 << -3LL << 7u << 18446744073709551615ULL;
    EXPECT_EQ(U(s), u"abc12-3718446744073709551615");
    String d;
    d << 1.5;
    EXPECT_EQ(U(d), u"1.5");
    String self(u"xy");
    // The text to append is the string's own buffer, which may have to be replaced by a larger one
    // while growing; the old units must stay readable until they are copied.
    self << self;
    EXPECT_EQ(U(self), u"xyxy");
    String t;
    // The smallest 64-bit value is written as an expression because 9223372036854775808 alone does
    // not fit a signed literal. The append takes just one unit of "!?".
    t.addInt(-9223372036854775807LL - 1).append(u"!?", 1);
    EXPECT_EQ(U(t), u"-9223372036854775808!");
}

TEST(String, Comparison) {
    struct Case {
        char16_t const* a;
        char16_t const* b;
        int sign;
        int caseSign;
    } const cases[] = {
        {u"", u"", 0, 0},     {u"", u"a", -1, -1},     {u"a", u"", 1, 1},
        {u"abc", u"abd", -1, -1}, {u"ABC", u"abc", -1, 0}, {u"b", u"a", 1, 1},
        // Code point order puts a supplementary character above U+FFFD; the
        // case-insensitive form keeps ICU's default code unit order.
        {u"\U0001F600", u"\uFFFD", 1, -1},
    };
    for (auto const& c : cases) {
        String a(c.a), b(c.b);
        // Only the sign of a comparison result has a meaning, so both sides are reduced to -1, 0
        // or 1.
        auto sign = [](int v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(sign(a.compare(b)), c.sign) << String(c.a).toUtf8() << " vs " << String(c.b).toUtf8();
        // In UTF-16, U+1F600 begins with the unit 0xD83D. As a unit that is below 0xFFFD, which
        // gives -1 here; as a code point it is above, which gives 1 for compare.
        EXPECT_EQ(sign(a.caseCompare(b)), c.caseSign) << String(c.a).toUtf8();
    }
    EXPECT_TRUE(String(u"x") == String(u"x"));
    EXPECT_TRUE(String(u"x") != String(u"y"));
    EXPECT_TRUE(String(u"a") < String(u"b"));
}

// The case-insensitive comparison answers ASCII texts itself and hands
// anything else to ICU: its verdict must be ICU's for texts that are ASCII,
// that leave ASCII at any place, that fold to another length ("ß", "ﬁ") or
// are prefixes of each other, with the options passed through.
TEST(String, CaseCompareAgreesWithIcu) {
    // "@", "[" and "`" stand right beside the ASCII letter ranges, where a range check that is off
    // by one would show: adding 32 to "@" gives "`", and the two would wrongly be equal.
    std::u16string const units[] = {u"a", u"A", u"z", u"Z", u"[", u"`", u"@", u"_", u"0", u"~",
                                    u"\u00DF", u"ss", u"SS", u"\uFB01", u"fi", u"\u0130", u"i", u"I", u"\u0131",
                                    u"\u00E9", u"\u00C9", u"\U0001F600"};
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(47);
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (int round = 0; round < 4000; ++round) {
        std::u16string a, b;
        for (int i = 0, n = int(random() % 5); i < n; ++i) a += units[random() % std::size(units)];
        // Often the same text, or one in another case, so that the loop runs to the end.
        if (random() % 3 == 0) {
            b = a;
            for (char16_t& c : b)
                if (c < 0x80 && random() % 2) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
            // An extra unit at the end makes one text a prefix of the other apart from case, so
            // the lengths have to decide.
            if (random() % 2) b += units[random() % std::size(units)];
        } else {
            for (int i = 0, n = int(random() % 5); i < n; ++i) b += units[random() % std::size(units)];
        }
        // With the second option "I" folds to the dotless ı and İ to "i", so "I" and "i" no longer
        // match. Even pure ASCII texts then differ from the plain folding.
        for (unsigned options : {0u, unsigned(U_FOLD_CASE_EXCLUDE_SPECIAL_I)}) {
            UErrorCode err = U_ZERO_ERROR;
            int icu = u_strCaseCompare(a.data(), int(a.size()), b.data(), int(b.size()), options, &err);
            ASSERT_TRUE(U_SUCCESS(err));
            EXPECT_EQ(sign(String(a.c_str()).caseCompare(String(b.c_str()), options)), sign(icu))
                << String(a.c_str()).toUtf8() << " vs " << String(b.c_str()).toUtf8() << " options " << options;
        }
    }
}

// The facade's own comparison loop must order like ICU's code point order,
// wherever in a word the first difference falls.
TEST(String, CompareAgreesWithIcuCodePointOrder) {
    // The values surround the surrogate range, where code unit order and code point order part.
    // 0xD800 followed by 0xDC00 is U+10000 and sorts above 0xFFFF, while a lone 0xD800 sorts below
    // 0xE000. Random picks give pairs as well as lone halves.
    char16_t const alphabet[] = {u'a', u'b', 0x00E9, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
    std::mt19937 random(20261227);
    auto pick = [&](int n) {
        std::u16string s;
        for (int i = 0; i < n; ++i) s.push_back(alphabet[random() % std::size(alphabet)]);
        return s;
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (int round = 0; round < 2000; ++round) {
        std::u16string a = pick(static_cast<int>(random() % 11));
        // About half the time b is a prefix of a, possibly empty or all of it. Two independent
        // texts would mostly differ in the first unit and hardly test the later places.
        std::u16string b = random() % 2 ? pick(static_cast<int>(random() % 11)) : a.substr(0, random() % (a.size() + 1));
        // Changing one unit at random moves the first difference to any place in an otherwise
        // equal text.
        if (!b.empty() && random() % 3 == 0) b[random() % b.size()] = alphabet[random() % std::size(alphabet)];
        // The last argument asks ICU for code point order; false would compare by code units.
        int expected = sign(u_strCompare(a.data(), static_cast<int>(a.size()), b.data(),
                                         static_cast<int>(b.size()), true));
        String sa(a), sb(b);
        ASSERT_EQ(sign(sa.compare(sb)), expected) << round;
        // An empty string has no body to call, so the body's own Compare is checked only for texts
        // with at least one unit.
        if (!a.empty()) {
            ASSERT_EQ(sign(sa.body()->Compare(b.data(), static_cast<int>(b.size()))), expected);
        }
    }
}

TEST(String, BufferWritingAndOwnership) {
    String s;
    char16_t* p = s.getBuffer(4);
    p[0] = u'w';
    p[1] = u'x';
    // releaseBuffer without a length finds the end by looking for the zero, so it has to be
    // written before the call.
    p[2] = 0;
    s.releaseBuffer();
    EXPECT_EQ(U(s), u"wx");
    // The earlier text is still in the buffer, so only the third unit is written. With the length
    // passed to releaseBuffer, no zero is needed.
    p = s.getBuffer(3);
    p[2] = u'y';
    s.releaseBuffer(3);
    EXPECT_EQ(U(s), u"wxy");
    // The array now belongs to the caller, who must free it with delete[], and the string is left
    // empty. A string without a body has no array to give and answers null.
    char16_t* owned = s.getBufferOwnership();
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(std::u16string(owned), u"wxy");
    delete[] owned;
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(String().getBufferOwnership(), nullptr);
}

TEST(String, ParsingNumbers) {
    EXPECT_EQ(String(u" 42abc").parseUInt(), 42u);
    // The unsigned 32-bit result wraps as well: -1 becomes 2^32 - 1.
    EXPECT_EQ(String(u"-1").parseUInt(), 4294967295u);
    EXPECT_EQ(String(u"18446744073709551615").parseULLong(), 18446744073709551615ULL);
    EXPECT_EQ(String(u"-77").parseLLong(), -77);
    EXPECT_DOUBLE_EQ(String(u"2.5e3").parseDouble(), 2500.0);
    EXPECT_EQ(String().parseLLong(), 0);
}

TEST(String, Utf8RoundTrip) {
    std::string text = "na\xC3\xAFve \xF0\x9F\x98\x80";
    String s = String::fromUtf8(text);
    // Eleven UTF-8 bytes become 8 units: ï shrinks from two bytes to one unit, and the emoji from
    // four bytes to a surrogate pair.
    EXPECT_EQ(s.length(), 8);
    EXPECT_EQ(s.toUtf8(), text);
    EXPECT_STREQ(s.getBufferA(), text.c_str());
    // The named encoding turns é into the single byte E9, where the default above gives UTF-8. The
    // buffer belongs to a temporary String, which lives until the comparison is done.
    EXPECT_STREQ(String(u"caf\u00E9").getBufferA("ISO-8859-1"), "caf\xE9");
    EXPECT_EQ(String::fromUtf8("").toUtf8(), "");
}

}  // namespace
}  // namespace orx
