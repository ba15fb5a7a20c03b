// REGEX_REPLACE and GREATEST: tables of cases through both getters and
// every cut read, operands from columns (a bad pattern or a NULL in one
// record only), constants read once, the bounds on the result, and
// GREATEST's text order.
#include <gtest/gtest.h>

#include "functions/function_fixture.h"
#include "functions/strings/greatest.h"
#include "functions/strings/regex_replace.h"
#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

using namespace test;

TEST(RegexReplace, ReplacesEveryMatch) {
    RunTextCases({
        {"('a1b22', '[0-9]+', '#')", Call("regex_replace", Str("a1b22"), Str("[0-9]+"), Str("#")), "a#b#"},
        {"('abc', '(b)', '[$1]')", Call("regex_replace", Str("abc"), Str("(b)"), Str("[$1]")), "a[b]c"},
        {"('abc', 'x', 'y')", Call("regex_replace", Str("abc"), Str("x"), Str("y")), "abc"},
        {"('abc', '(?:)', '-')", Call("regex_replace", Str("abc"), Str("(?:)"), Str("-")), "-a-b-c-"},
        // ICU compiles no empty pattern.
        {"('abc', '', '-')", Call("regex_replace", Str("abc"), Str(""), Str("-")), nullptr},
        {"('abc', '.', '')", Call("regex_replace", Str("abc"), Str("."), Str("")), ""},
        {"('', '^', 'x')", Call("regex_replace", Str(""), Str("^"), Str("x")), ""},
        {"('abc', '(', 'y')", Call("regex_replace", Str("abc"), Str("("), Str("y")), nullptr},
        {"('abc', 'b', '$2')", Call("regex_replace", Str("abc"), Str("b"), Str("$2")), nullptr},
        {"(NULL, 'a', 'b')", Call("regex_replace", Null(), Str("a"), Str("b")), nullptr},
        {"('a', NULL, 'b')", Call("regex_replace", Str("a"), Null(), Str("b")), nullptr},
        {"('a', 'a', NULL)", Call("regex_replace", Str("a"), Str("a"), Null()), nullptr},
        // A dot takes a whole pair: ICU matches code points.
        {"(pair + 'x', '.', '-')", Call("regex_replace", Str("\xF0\x9F\x98\x80x"), Str("."), Str("-")), "--"},
        {"('e' + acute, '\\p{Mn}', '')", Call("regex_replace", Str("e\xCC\x81"), Str("\\p{Mn}"), Str("")), "e"},
    });
    smart_ptr<I_ENode> grow = Call("regex_replace", Str("aaaa"), Str("a"), Str("bb"));
    EXPECT_EQ(StringUnits(*grow, 5), std::u16string(u"bbbbb"));
    EXPECT_EQ(StringUnits(*grow), std::u16string(u"bbbbbbbb"));
    EXPECT_EQ(grow->max_length(0), 8u);
    EXPECT_EQ(grow->GetLengthType(), 2u);
}

TEST(RegexReplace, ColumnsAreReadAndCompiledForEachRecord) {
    smart_ptr<I_ENode> patterns(new TextColumn({u"[0-9]", u"(", std::nullopt, u"b+"}, 10));
    smart_ptr<I_ENode> node = Call("regex_replace", Str("a1bb2"), patterns.get(), Str("_"));
    ExpectText(*node, "a_bb_", Cut::kPrefix, 0);
    ExpectText(*node, nullptr, Cut::kPrefix, 1);
    ExpectText(*node, nullptr, Cut::kPrefix, 2);
    ExpectText(*node, "a1_2", Cut::kPrefix, 3);
    // A source that is NULL in one record only.
    smart_ptr<I_ENode> sources(new TextColumn({u"xy", std::nullopt, u"yy"}, 10));
    smart_ptr<I_ENode> bySource = Call("regex_replace", sources.get(), Str("y"), Str("z"));
    ExpectText(*bySource, "xz", Cut::kPrefix, 0);
    ExpectText(*bySource, nullptr, Cut::kPrefix, 1);
    ExpectText(*bySource, "zz", Cut::kPrefix, 2);
    // A constant bad pattern makes every record NULL; a copy prepares again.
    smart_ptr<I_ENode> bad = Call("regex_replace", sources.get(), Str("[a"), Str("z"));
    ExpectText(*bad, nullptr, Cut::kPrefix, 0);
    ExpectText(*bad, nullptr, Cut::kPrefix, 2);
    smart_ptr<I_ENode> copy = node->CloneORX();
    Environment env;
    copy->Preprocess(&env);
    ExpectText(*copy, "a1_2", Cut::kPrefix, 3);
}

TEST(RegexReplace, AResultPastTheBoundIsRefusedNotMade) {
    // Every empty match of a long text takes a long replacement.
    std::u16string text(100000, u'a');
    std::u16string with(30000, u'b');
    smart_ptr<I_ENode> node = Call("regex_replace", Str16(text).get(), Str("(?:)"), Str16(with).get());
    EXPECT_EQ(ThrownBy([&] { node->str_val(0, -1); }).code, 0x53504u);
    // A result under the bound but over the 32-bit counting of the lengths
    // alone: a long text and a short replacement are made.
    std::u16string mid(200000, u'a');
    smart_ptr<I_ENode> doubled = Call("regex_replace", Str16(mid).get(), Str("a"), Str("cc"));
    EXPECT_EQ(StringUnits(*doubled)->size(), 400000u);
    EXPECT_EQ(BufferUnits(*doubled, 4), std::u16string(u"ccc"));
}

// A match the engine's bound of steps ends has no answer: the call is
// refused with a code, through both getters, rather than giving NULL as if
// the pattern were bad.
TEST(RegexReplace, APatternThatReachesTheStepBoundIsRefused) {
    struct Case {
        char const* what;
        std::string text;
        char const* pattern;
    } const cases[] = {
        // 2^60 ways to split the run before the x.
        {"a run that backtracks without end", std::string(60, 'a') + "x", "(a+)+$"},
        // Every start of a long run tries a hundred lengths.
        {"a bounded repeat over a long run", std::string(300000, 'a') + "b", "a{1,100}b"},
    };
    for (Case const& c : cases) {
        smart_ptr<I_ENode> node = Call("regex_replace", Str(c.text.c_str()), Str(c.pattern), Str("b"));
        EXPECT_EQ(ThrownBy([&] { node->str_val(0, -1); }).code, 0x54001u) << c.what;
        EXPECT_EQ(ThrownBy([&] { BufferUnits(*node, 10); }).code, 0x54001u) << c.what;
    }
    // The same pattern on a text it matches at once is replaced.
    ExpectText(*Call("regex_replace", Str("aaa"), Str("(a+)+$"), Str("b")), "b");
}

TEST(Greatest, ComparesAsTexts) {
    RunTextCases({
        {"('apple', 'pear', 'banana')", Call("greatest", Str("apple"), Str("pear"), Str("banana")), "pear"},
        {"(9, 10)", Call("greatest", Int(9), Int(10)), "9"},
        {"(NULL, 'a')", Call("greatest", Null(), Str("a")), nullptr},
        {"('a', NULL)", Call("greatest", Str("a"), Null()), nullptr},
        {"('x')", Call("greatest", Str("x")), "x"},
        {"('ab', 'ab')", Call("greatest", Str("ab"), Str("ab")), "ab"},
        {"('', 'a')", Call("greatest", Str(""), Str("a")), "a"},
        {"('ab', 'a')", Call("greatest", Str("ab"), Str("a")), "ab"},
        {"('B', 'a')", Call("greatest", Str("B"), Str("a")), "a"},
        // Code point order: a pair (U+1F600) is above U+FFFD.
        {"(U+FFFD, pair)", Call("greatest", Str("\xEF\xBF\xBD"), Str("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80"},
        {"(1.5, '1.25')", Call("greatest", Dbl(1.5), Str("1.25")), "1.5"},
    });
    // A column longer than its declared length is not cut.
    smart_ptr<I_ENode> column(new TextColumn({u"zzzzzzzz"}, 3));
    EXPECT_EQ(StringUnits(*Call("greatest", Str("a"), column.get())), std::u16string(u"zzzzzzzz"));
    smart_ptr<I_ENode> perRecord(new TextColumn({u"xyz"}, 3, true));
    smart_ptr<I_ENode> lengths = Call("greatest", Str("ab"), Str("abcde"), perRecord.get());
    EXPECT_EQ(lengths->GetLengthType(), 2u);
    EXPECT_EQ(lengths->max_length(0), 5u);
    EXPECT_EQ(Call("greatest", Str("ab"), Str("abcd"))->GetLengthType(), 1u);
}

}  // namespace
}  // namespace orx
