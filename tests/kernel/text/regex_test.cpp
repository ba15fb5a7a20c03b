// Regular expressions over ICU: compiling, searching, replacing into a
// growing or a fixed-length result.
#include "kernel/text/regex.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/errors/exceptions.h"
#include "zshared/strings/string.h"

namespace orx {
namespace {

// Copies by length and not up to the first zero, so a result with a zero inside is compared in
// full.
std::u16string U(String const& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

TEST(RegEx, CompilesOrRefusesPatterns) {
    RegEx re;
    EXPECT_FALSE(re.get_HasPattern());
    EXPECT_FALSE(re.put_Pattern(String(u"(")));
    EXPECT_FALSE(re.get_HasPattern());
    EXPECT_TRUE(re.put_Pattern(String(u"a+")));
    EXPECT_TRUE(re.get_HasPattern());
    // The earlier "a+" must not survive a refused pattern, or later searches would go on using it.
    EXPECT_FALSE(re.put_Pattern(String(u"[")));
    EXPECT_FALSE(re.get_HasPattern());
    EXPECT_FALSE(re.Is_Match(String(u"aaa")));  // a refused pattern matches nothing
}

TEST(RegEx, CompileRefusesABadPatternWithACode) {
    RegEx re;
    // Sets a working pattern first, so the loop can show that a failed Compile drops it. Unlike
    // put_Pattern, which returns false, Compile reports refusal by throwing.
    re.Compile(String(u"b+"));
    EXPECT_TRUE(re.Is_Match(String(u"abbc")));
    for (char16_t const* bad : {u"(", u"a)", u"[z-a]", u"*a", u"a{2,1}", u"\\"}) {
        try {
            re.Compile(String(bad));
            // ADD_FAILURE records the failure and lets the loop go on to the remaining patterns.
            ADD_FAILURE() << "accepted a bad pattern";
        } catch (zsql::xDataSQLError const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x22023u);
        }
        EXPECT_FALSE(re.get_HasPattern());  // the earlier pattern is gone too
        EXPECT_FALSE(re.Is_Match(String(u"abbc")));
    }
    try {
        re.Compile(String(u"ab("));
        ADD_FAILURE() << "accepted an open group";
    } catch (zsql::xDataSQLError const& e) {
        // Building a u16string from a null pointer is undefined, so the argument is checked first.
        ASSERT_NE(e.get_Arg(0), nullptr);
        std::u16string const arg(e.get_Arg(0));
        // The error's argument has to carry the quoted pattern and ICU's name for the error, so
        // the reader of the message sees which pattern failed and why.
        EXPECT_NE(arg.find(u"\"ab(\""), std::u16string::npos);
        EXPECT_NE(arg.find(u"U_REGEX_MISMATCHED_PAREN"), std::u16string::npos);
    }
}

TEST(RegEx, IsMatchSearchesAnywhere) {
    RegEx re;
    ASSERT_TRUE(re.put_Pattern(String(u"b")));
    EXPECT_TRUE(re.Is_Match(String(u"abc")));
    EXPECT_FALSE(re.Is_Match(String(u"xyz")));
    EXPECT_FALSE(re.Is_Match(String()));

    ASSERT_TRUE(re.put_Pattern(String(u"^b")));  // a second pattern replaces the first
    // '^' ties the match to the start of the text, so the 'b' inside "abc" no longer counts.
    EXPECT_FALSE(re.Is_Match(String(u"abc")));
    EXPECT_TRUE(re.Is_Match(String(u"bcd")));

    ASSERT_TRUE(re.put_Pattern(String(u"HELLO"), kRegexCaseInsensitive));
    EXPECT_TRUE(re.Is_Match(String(u"say hello")));
}

TEST(RegEx, CopiesStartWithoutAPattern) {
    RegEx re;
    ASSERT_TRUE(re.put_Pattern(String(u"a")));
    // Both copying and assigning leave the target without a pattern; assignment also drops the "z"
    // the target had. The source keeps its own pattern and still matches afterwards.
    RegEx copy(re);
    EXPECT_FALSE(copy.get_HasPattern());
    RegEx assigned;
    ASSERT_TRUE(assigned.put_Pattern(String(u"z")));
    assigned = re;
    EXPECT_FALSE(assigned.get_HasPattern());
    EXPECT_TRUE(re.Is_Match(String(u"cat")));
}

TEST(RegEx, ReplaceAllGrowsTheResult) {
    RegEx re;
    ASSERT_TRUE(re.put_Pattern(String(u"a")));
    String const text(u"abacad");
    // The result starts empty, too short and too long, and its old content must not show. Three of
    // the six units grow to two each, so the length is 3 * 2 + 3 = 9.
    for (char16_t const* before : {u"", u"x", u"a much longer previous content"}) {
        String result(before);
        re.ReplaceAll(text, String(u"xy"), result, false);
        EXPECT_EQ(U(result), u"xybxycxyd");
        EXPECT_EQ(result.length(), 9);
    }

    String result(u"old");
    ASSERT_TRUE(re.put_Pattern(String(u"(\\w)(\\d)")));
    // "$2$1" swaps the captured letter and digit in each match, and the space between the matches
    // is copied as it is.
    re.ReplaceAll(String(u"a1 b2"), String(u"$2$1"), result, false);
    EXPECT_EQ(U(result), u"1a 2b");

    // Without a match the result is still written: it becomes a copy of the text.
    re.ReplaceAll(String(u"none here"), String(u"!"), result, false);
    EXPECT_EQ(U(result), u"none here");
}

TEST(RegEx, ReplaceAllIntoAFixedLengthResult) {
    RegEx re;
    ASSERT_TRUE(re.put_Pattern(String(u"a")));
    String longer(u"123");
    // With true the result keeps its own length, so "xybxycxyd" is cut to its first 3 units.
    re.ReplaceAll(String(u"abacad"), String(u"xy"), longer, true);
    EXPECT_EQ(longer.length(), 3);
    EXPECT_EQ(U(longer), u"xyb");

    String shorter(u"123456");
    re.ReplaceAll(String(u"ab"), String(u"x"), shorter, true);
    EXPECT_EQ(shorter.length(), 6);
    // The shorter output "xb" is followed by a zero, and the old units after that stay. The
    // literal is split because "\0456" would be read as the octal escape \045 followed by '6', and
    // the length 6 is given because of the zero inside.
    EXPECT_EQ(U(shorter), std::u16string(u"xb\0" u"456", 6));

    String empty;
    re.ReplaceAll(String(u"abc"), String(u"x"), empty, true);
    EXPECT_EQ(empty.length(), 0);
}

TEST(RegEx, ReplaceAllWithoutAPattern) {
    RegEx re;
    String growing(u"keep?");
    // Without a pattern a growing result is emptied, while a fixed-length one is left as it was.
    re.ReplaceAll(String(u"abc"), String(u"x"), growing, false);
    EXPECT_EQ(growing.length(), 0);
    String fixed(u"keep");
    re.ReplaceAll(String(u"abc"), String(u"x"), fixed, true);
    EXPECT_EQ(U(fixed), u"keep");
}

TEST(RegEx, FailedReplacementKeepsOnlyWhatWasWritten) {
    RegEx re;
    ASSERT_TRUE(re.put_Pattern(String(u"b")));
    // Twenty 'z' units make any leftover of the old content visible if the failed replacement
    // reports too great a length.
    String result(u"zzzzzzzzzzzzzzzzzzzz");
    re.ReplaceAll(String(u"abc"), String(u"$9"), result, false);  // no group 9
    EXPECT_LE(result.length(), 3);
    EXPECT_EQ(U(result).find(u'z'), std::u16string::npos);
}

}  // namespace
}  // namespace orx
