// The LIKE matchers: the cases of their contract, agreement with a direct
// recursive reading of the rules on random inputs, and patterns with very
// many "%" runs.
#include "kernel/text/like.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include <unicode/uchar.h>

#include "zshared/strings/i_collator.h"
#include "zshared/strings/i_locale.h"
#include "zshared/strings/language_factories.h"

namespace orx {
namespace {

// L uses this escape unit unless a test names another, and LC has it fixed, so in the C++ literals
// below a pattern backslash appears doubled.
constexpr char16_t kEsc = u'\\';

// Both lengths are passed explicitly, so the matcher gets counted text. The answer has three
// values: 1 for a match, 0 for a mismatch, -1 when the text runs out before the pattern is
// satisfied.
int L(std::u16string const& text, std::u16string const& pattern, char16_t esc = kEsc) {
    return Like(text.data(), static_cast<unsigned>(text.size()), pattern.data(),
                static_cast<unsigned>(pattern.size()), esc);
}

// A null collator is passed on unchanged; NullCollatorUsesTheSystemCollator relies on that.
int LC(std::u16string const& text, std::u16string const& pattern, I_Collator* c) {
    return Like_Collator(text.data(), static_cast<unsigned>(text.size()), pattern.data(),
                         static_cast<unsigned>(pattern.size()), kEsc, c);
}

struct Case {
    char16_t const* text;
    char16_t const* pattern;
    int expected;
};

TEST(Like, AnswersTheContractCases) {
    // The table separates 0 from -1. "abc" LIKE "a_" is 0 because text is left over, while "ab"
    // LIKE "abc" is -1 because the text ends with 'c' still wanted. A pattern ending in the escape
    // follows the same split: "abc" LIKE "ab\" is 0 with a unit left to compare, and "ab" LIKE
    // "ab\" is -1 because the text ended first.
    Case const cases[] = {
        {u"", u"%", 1},
        {u"abc", u"%", 1},
        {u"", u"", 1},
        {u"a", u"", 0},
        {u"", u"a", -1},
        {u"", u"%%%", 1},
        {u"", u"_", -1},
        {u"abc", u"a_c", 1},
        {u"abc", u"a_", 0},
        {u"ab", u"abc", -1},
        {u"ab", u"ab%%", 1},
        {u"abc", u"ABC", 0},
        {u"50%", u"50\\%", 1},
        {u"500", u"50\\%", 0},
        {u"a_c", u"a\\_c", 1},
        {u"abc", u"a\\_c", 0},
        {u"a\\", u"a\\\\", 1},
        {u"abc", u"ab\\", 0},
        {u"ab", u"ab\\", -1},
        {u"abcd", u"%b%d", 1},
        {u"abce", u"%b%d", -1},
        {u"abc", u"a%", 1},
        {u"abc", u"%c", 1},
        {u"abc", u"%b", -1},
        {u"aab", u"%_b", 1},
        {u"xabcabd", u"%ab_", 1},
        {u"x%y", u"%\\%%", 1},
        {u"xy", u"%\\%%", -1},
        {u"abab", u"%ab%ab%", 1},
        {u"abab", u"%ab%ab%ab", -1},
    };
    for (Case const& c : cases) {
        // Each UTF-16 unit is narrowed to a char for the label, which stays readable because the
        // table is plain ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) +
                     " LIKE " +
                     std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)));
        EXPECT_EQ(L(c.text, c.pattern), c.expected);
    }
}

TEST(Like, AnotherEscapeUnitAndNullBuffers) {
    EXPECT_EQ(L(u"5%", u"5!%", u'!'), 1);
    // With '!' as the escape, a backslash in the pattern is an ordinary unit and matches itself.
    EXPECT_EQ(L(u"5\\", u"5\\", u'!'), 1);
    EXPECT_EQ(Like(nullptr, 0, u"%", 1, kEsc), 1);
    // Two null pointers match although the lengths claim 5 and 3 units, so neither length may lead
    // to a read.
    EXPECT_EQ(Like(nullptr, 5, nullptr, 3, kEsc), 1);
}

// The matching rules read directly, recursion and all; the matchers must
// give the same answers.
template <class Eq, class EscEq>
int ReferenceLike(char16_t const* t, unsigned n, char16_t const* p, unsigned m, char16_t esc,
                  Eq eq, EscEq escEq) {
    // Settles the answer once one side is used up. Text left over gives 0. Pattern left over gives
    // 1 if it is all '%', otherwise -1; a leftover "\%" gives -1 because its backslash is not a
    // '%'.
    auto tail = [&](unsigned i, unsigned j) {
        if (i < n) return 0;
        if (j == m) return 1;
        for (; j < m; ++j)
            if (p[j] != u'%') return -1;
        return 1;
    };
    // This comes before the escape test on purpose. When '%' is itself the escape unit, a lone "%"
    // would otherwise count as an unfinished escape and give 0.
    if (m == 1 && p[0] == u'%') return 1;
    // The loop reads t[i] and p[j] straight away, so an empty side has to be settled first.
    if (n == 0 || m == 0) return tail(0, 0);
    unsigned i = 0, j = 0;
    for (;;) {
        char16_t c = p[j];
        // The escape is tested before the wildcards, so an escape unit of '_' or '%' quotes the
        // next unit instead of acting as a wildcard.
        if (c == esc) {
            if (j + 1 == m) return 0;
            ++j;
            if (!escEq(t[i], p[j])) return 0;
        } else if (c == u'_') {
        } else if (c == u'%') {
            while (j < m && p[j] == u'%') ++j;
            if (j == m) return 1;
            if (i == n) return -1;
            char16_t C = p[j];
            // Tries the rest of the pattern at each remaining text position, skipping those whose
            // first unit cannot match. An escape or '_' cannot be ruled out by that quick look, so
            // those starts are tried in full.
            for (unsigned k = i; k < n; ++k) {
                if (C == esc || C == u'_' || eq(t[k], C)) {
                    int r = ReferenceLike(t + k, n - k, p + j, m - j, esc, eq, escEq);
                    // Only 0 moves the search to the next start. A -1 means the text ran out, and
                    // a later start has even less text. For "aab" LIKE "%_b", start 0 gives 0
                    // because 'b' meets the second 'a', then start 1 matches "ab" and gives 1.
                    if (r != 0) return r;
                }
            }
            // No start worked, so the answer is -1 and not 0; this also stops the loop of an
            // enclosing '%' at once.
            return -1;
        } else if (!eq(t[i], c)) {
            return 0;
        }
        ++i;
        ++j;
        // Restores the loop's condition that i < n and j < m before the next reads.
        if (i == n || j == m) return tail(i, j);
    }
}

std::u16string RandomText(std::mt19937& rng, char16_t const* alphabet, int alphabetSize,
                          int maxLen) {
    // The length is uniform from 0 to maxLen, so empty strings occur too. alphabetSize must not
    // exceed the units in alphabet, since pick is used as its index.
    std::uniform_int_distribution<int> len(0, maxLen), pick(0, alphabetSize - 1);
    std::u16string s(static_cast<size_t>(len(rng)), u' ');
    for (auto& c : s) c = alphabet[pick(rng)];
    return s;
}

TEST(Like, AgreesWithTheRecursiveRulesOnRandomInputs) {
    // A fixed seed makes the run repeatable, so the round printed by a failure leads back to the
    // same pair of strings.
    std::mt19937 rng(20261227);
    auto eq = [](char16_t a, char16_t b) { return a == b; };
    // The escape unit may also be one of the wildcards.
    for (char16_t esc : {kEsc, u'%', u'_', u'a'}) {
        for (int round = 0; round < 20000; ++round) {
            // Few letters and short strings make matches, escapes and wildcard runs frequent, and
            // keep the recursive reference cheap. The text is drawn before the pattern from one
            // generator, so swapping the two lines changes the inputs.
            std::u16string t = RandomText(rng, u"ab%_\\", 5, 7);
            std::u16string p = RandomText(rng, u"ab%_\\", 5, 6);
            int expected = ReferenceLike(t.data(), static_cast<unsigned>(t.size()), p.data(),
                                         static_cast<unsigned>(p.size()), esc, eq, eq);
            ASSERT_EQ(L(t, p, esc), expected) << round;
        }
    }
}

// A case-insensitive collator (secondary strength) and an exact one.
class LikeCollator : public ::testing::Test {
protected:
    void SetUp() override {
        mLocale.reset(CreateLocale("en_US"));
        // A failed ASSERT here also keeps the test body from running, so the tests can use the
        // pointers without checking them again.
        ASSERT_NE(mLocale, nullptr);
        mNoCase.reset(mLocale->CreateCollator());
        mExact.reset(mLocale->CreateCollator());
        ASSERT_TRUE(mNoCase && mExact);
        int err = 0;
        // Secondary strength ignores case but still tells accents apart; tertiary strength also
        // tells case apart.
        mNoCase->setAttribute(UCOL_STRENGTH, UCOL_SECONDARY, err);
        mExact->setAttribute(UCOL_STRENGTH, UCOL_TERTIARY, err);
        // ICU status codes above zero are failures and those below zero are warnings, so a warning
        // is accepted.
        ASSERT_LE(err, 0);
    }

    // Declared before the collators, so it is destroyed after the objects it created.
    std::unique_ptr<I_Locale> mLocale;
    std::unique_ptr<I_Collator> mNoCase, mExact;
};

TEST_F(LikeCollator, MatchesThroughTheCollator) {
    EXPECT_EQ(LC(u"ABC", u"a%c", mNoCase.get()), 1);
    // 'A' and 'a' differ at the first unit, with text still left, hence 0. In the next case the
    // first unit matches and the search after '%' finds no 'c' in "BC", hence -1.
    EXPECT_EQ(LC(u"ABC", u"a%c", mExact.get()), 0);
    EXPECT_EQ(LC(u"aBC", u"a%c", mExact.get()), -1);
    EXPECT_EQ(LC(u"aab", u"%_b", mNoCase.get()), 1);
    EXPECT_EQ(LC(u"xAbd", u"%aB_", mNoCase.get()), 1);
    EXPECT_EQ(LC(u"abc", u"a_", mNoCase.get()), 0);
    EXPECT_EQ(LC(u"", u"%", mExact.get()), 1);
}

TEST_F(LikeCollator, EscapedUnitsIgnoreCaseWhateverTheCollator) {
    // An escaped unit is compared by lower case and not through the collator, so it matches even
    // here, where the unescaped 'a' on the next line does not.
    EXPECT_EQ(LC(u"A", u"\\a", mExact.get()), 1);
    EXPECT_EQ(LC(u"A", u"a", mExact.get()), 0);
    EXPECT_EQ(LC(u"50%", u"50\\%", mExact.get()), 1);
    EXPECT_EQ(LC(u"500", u"50\\%", mExact.get()), 0);
    // The search after '%' has to try starts at an escape with the same lower-case comparison.
    EXPECT_EQ(LC(u"xQ", u"%\\q", mExact.get()), 1);
}

TEST_F(LikeCollator, NullCollatorUsesTheSystemCollator) {
    ASSERT_NE(GetLocalizableSys(), nullptr);
    EXPECT_EQ(LC(u"abc", u"a%c", nullptr), 1);
    EXPECT_EQ(LC(u"abd", u"a%c", nullptr), -1);
}

TEST_F(LikeCollator, AgreesWithTheRecursiveRulesOnRandomInputs) {
    std::mt19937 rng(7);
    I_Collator* c = mNoCase.get();
    auto eq = [c](char16_t a, char16_t b) {
        int err = 0;
        return c->compare(&a, 1, &b, 1, err) == 0;
    };
    auto escEq = [](char16_t a, char16_t b) { return u_tolower(a) == u_tolower(b); };
    for (int round = 0; round < 5000; ++round) {
        // 'A' occurs only in texts and 'B' only in patterns, so case differences arise in both
        // directions.
        std::u16string t = RandomText(rng, u"aAb%_\\", 6, 6);
        std::u16string p = RandomText(rng, u"aBb%_\\", 6, 6);
        int expected = ReferenceLike(t.data(), static_cast<unsigned>(t.size()), p.data(),
                                     static_cast<unsigned>(p.size()), kEsc, eq, escEq);
        ASSERT_EQ(LC(t, p, c), expected) << round;
    }
}

TEST(Like, ThousandsOfPercentRunsStayShallowAndFast) {
    std::u16string pattern;
    // Builds 20000 "%a" pairs. A matcher that recursed at each '%' would nest 20000 calls deep.
    for (int i = 0; i < 20000; ++i) pattern += u"%a";
    std::u16string text(40000, u'a');
    EXPECT_EQ(L(text, pattern + u"%"), 1);
    // The 20000 'a' units match easily but no 'b' exists. Retrying earlier '%' runs after that
    // would multiply the work, so the first exhausted search has to end the whole match.
    EXPECT_EQ(L(text, pattern + u"%b"), -1);
    // One 'a' fewer than the pattern needs, so the text runs out.
    EXPECT_EQ(L(text.substr(0, 19999), pattern), -1);

    // Each "ab_" takes "abx" from one group of the text and the next '%' skips the 'y'. With a
    // final 'z' the last block meets 'y' instead, and no start is left to try.
    std::u16string blocks;
    for (int i = 0; i < 5000; ++i) blocks += u"%ab_";
    std::u16string abab;
    for (int i = 0; i < 5000; ++i) abab += u"abxy";
    EXPECT_EQ(L(abab, blocks + u"%"), 1);
    EXPECT_EQ(L(abab, blocks + u"z"), -1);
}

}  // namespace
}  // namespace orx
