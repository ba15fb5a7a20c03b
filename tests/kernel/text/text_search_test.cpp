// Text tests of the StartsWith, EndsWith and Contains searches, in-place
// case conversion, and the case-folding prefix test.
#include "kernel/text/text_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "zshared/strings/i_collator.h"
#include "zshared/strings/i_locale.h"
#include "zshared/strings/language_factories.h"
#include "zshared/strings/string.h"

namespace orx {
namespace {

// Runs the text helpers on short literals and compares the returned flags, pointers and lengths.
// SetUp builds an en_US locale and then a collator from it, and the tests borrow both as raw
// pointers while the fixture owns them. Some calls pass null instead, to take the default path.
// CaseStartWith needs neither object, so its test stands outside the fixture.
class TextSearch : public ::testing::Test {
protected:
    void SetUp() override {
        mLocale.reset(CreateLocale("en_US"));
        ASSERT_NE(mLocale, nullptr);
        mNoCase.reset(mLocale->CreateCollator());
        ASSERT_NE(mNoCase, nullptr);
        int err = 0;
        // Secondary strength ignores case but still tells accents apart, which is why "hE" can
        // match "Hello" below.
        mNoCase->setAttribute(UCOL_STRENGTH, UCOL_SECONDARY, err);
    }
    std::unique_ptr<I_Locale> mLocale;
    std::unique_ptr<I_Collator> mNoCase;
};

TEST_F(TextSearch, StartsAndEndsWithUnderTheCollator) {
    I_Collator* c = mNoCase.get();
    EXPECT_TRUE(zu_strStartsWith(u"Hello", -1, u"hE", -1, c));
    EXPECT_FALSE(zu_strStartsWith(u"Hello", -1, u"hx", -1, c));
    EXPECT_TRUE(zu_strStartsWith(u"Hello", 5, u"Hello", 5, c));
    EXPECT_FALSE(zu_strStartsWith(u"Hello", 5, u"Hello!", 6, c));
    // A length of -1 reads up to the terminator, and any other length cuts the text. Two units
    // leave "He", which matches, while one unit leaves "H", too short for the prefix.
    EXPECT_TRUE(zu_strStartsWith(u"Hello", 2, u"He", -1, c));
    EXPECT_FALSE(zu_strStartsWith(u"Hello", 1, u"He", -1, c));
    EXPECT_TRUE(zu_strStartsWith(u"Hello", -1, u"", -1, c));
    // Null text behaves as empty text: it starts with a null prefix but not with "a".
    EXPECT_TRUE(zu_strStartsWith(nullptr, -1, nullptr, -1, c));
    EXPECT_FALSE(zu_strStartsWith(nullptr, -1, u"a", -1, c));

    EXPECT_TRUE(zu_strEndsWith(u"Hello", -1, u"LLO", -1, c));
    EXPECT_FALSE(zu_strEndsWith(u"Hello", -1, u"LL", -1, c));
    EXPECT_FALSE(zu_strEndsWith(u"lo", -1, u"llo", -1, c));
    // The length also decides where the end is: five units leave "Hello", so "LLO" is compared
    // with "llo" and not with "rld".
    EXPECT_TRUE(zu_strEndsWith(u"Hello world", 5, u"LLO", 3, c));
}

TEST_F(TextSearch, NullCollatorUsesTheSystemCollator) {
    ASSERT_NE(GetLocalizableSys(), nullptr);
    // These pairs differ in a base letter and not in case, so the results do not depend on the
    // strength of the system collator.
    EXPECT_TRUE(zu_strStartsWith(u"Hello", -1, u"He", -1, nullptr));
    EXPECT_FALSE(zu_strStartsWith(u"Hello", -1, u"Ha", -1, nullptr));
    EXPECT_TRUE(zu_strEndsWith(u"Hello", -1, u"lo", -1, nullptr));
    EXPECT_FALSE(zu_strEndsWith(u"Hello", -1, u"la", -1, nullptr));
}

TEST_F(TextSearch, ContainsFindsTheFirstExactOccurrence) {
    char16_t const text[] = u"abcABCabc";
    // The match is at offset 3 and not 0 although the collator ignores case, so the search
    // compares exactly.
    EXPECT_EQ(zu_strContains(text, -1, u"ABC", -1, mNoCase.get()), text + 3);
    EXPECT_EQ(zu_strContains(text, -1, u"bc", 2, nullptr), text + 1);
    // Four units leave "abcA", which holds only the start of "ABC".
    EXPECT_EQ(zu_strContains(text, 4, u"ABC", -1, nullptr), nullptr);
    EXPECT_EQ(zu_strContains(text, -1, u"x", -1, nullptr), nullptr);
    EXPECT_EQ(zu_strContains(text, -1, u"", -1, nullptr), text);
    EXPECT_EQ(zu_strContains(nullptr, -1, u"a", -1, nullptr), nullptr);
}

TEST_F(TextSearch, CaseConversionInPlace) {
    char16_t text[] = u"Hello World";
    EXPECT_EQ(zu_strupr(text, -1, mLocale.get()), 11);
    EXPECT_EQ(std::u16string(text), u"HELLO WORLD");
    // Only the first five units change; the rest keeps the upper case from the call before.
    EXPECT_EQ(zu_strlwr(text, 5, nullptr), 5);
    EXPECT_EQ(std::u16string(text), u"hello WORLD");

    std::unique_ptr<I_Locale> turkish(CreateLocale("tr_TR"));
    char16_t dotted[] = u"i";
    // The Turkish locale maps i to a dotted capital, still one unit, so it fits in place.
    EXPECT_EQ(zu_strupr(dotted, -1, turkish.get()), 1);
    EXPECT_EQ(dotted[0], u'\u0130');

    // A mapping that grows reports the length it needed and stays in bounds.
    char16_t sharp[] = u"stra\u00DFe";
    // Six units become the seven of "STRASSE", since the sharp s turns into two letters.
    EXPECT_EQ(zu_strupr(sharp, 6, mLocale.get()), 7);
    EXPECT_EQ(zu_strupr(nullptr, -1, nullptr), 0);
}

TEST(CaseStartWith, FoldsCaseOfTheEightBitPrefix) {
    String text = String::fromUtf8("Grüße aus Köln");
    EXPECT_TRUE(CaseStartWith(text, "GRÜ", -1));
    // The length counts UTF-8 bytes: g and R take one each and ü two, so 4 ends just before "XYZ".
    EXPECT_TRUE(CaseStartWith(text, "gRüXYZ", 4));
    EXPECT_FALSE(CaseStartWith(text, "grx", -1));
    EXPECT_TRUE(CaseStartWith(text, "", -1));
    EXPECT_TRUE(CaseStartWith(text, nullptr, -1));
    EXPECT_FALSE(CaseStartWith(String("ab"), "abc", -1));
    EXPECT_TRUE(CaseStartWith(String("ABC"), "abc", 3));
}

}  // namespace
}  // namespace orx
