// Random strings from RAND_REGEXP patterns: the dialect, one seed driving
// every choice, the longest length, and refusal of malformed or oversized
// patterns from SQL text.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

#include "kernel/text/regex_parser.h"
#include "kernel/text/string_generators.h"

namespace orx {
namespace {

// A refused pattern comes back as a null pointer, which is what the tests check before using the
// tree.
smart_ptr<I_Generator> Parse(std::string const& pattern) {
    return RegexParser::parseExpression(String(pattern.c_str(), static_cast<int>(pattern.size())));
}

// Starts from an empty string, so the result is exactly what one Generate call wrote.
std::string Make(I_Generator const& g, std::int32_t seed) {
    std::string out;
    g.Generate(out, seed);
    return out;
}

struct PatternCase {
    // Becomes the last part of the test's name through the lambda below, so it must be unique and
    // made of letters, digits or underscores.
    char const* name;
    std::string pattern;
    // A class or group takes the alternative at the seed, read as unsigned, modulo their number.
    // "[abc]" with 4 gives 4 % 3 = 1, "b"; with -1 it gives 4294967295 % 3 = 0, "a".
    std::int32_t seed;
    std::string expected;
    // The bound over all seeds, not the length of `expected`: "(x|yz)" with seed 6 writes "x" but
    // has the bound 2.
    std::uint32_t maxLength;
};

// GoogleTest finds this overload by argument lookup. Printing the name alone keeps the output
// short, since one case expects a string of 1048576 characters.
void PrintTo(PatternCase const& c, std::ostream* os) { *os << c.name; }

class RandomStringPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(RandomStringPatterns, GenerateForTheSeed) {
    PatternCase const& c = GetParam();
    smart_ptr<I_Generator> root = Parse(c.pattern);
    // Stops before the null tree of a refused pattern could be dereferenced below.
    ASSERT_TRUE(root) << c.pattern;
    EXPECT_EQ(Make(*root, c.seed), c.expected) << c.pattern;
    EXPECT_EQ(root->get_MaxLenth(), c.maxLength) << c.pattern;
    EXPECT_EQ(Make(*root, c.seed), c.expected) << "a seed repeats its string";
}

// A bound {min,max} repeats min + seed % (max - min + 1) times, with a signed remainder.
// "[ab]{2,4}" with 5 gives 2 + 5 % 3 = 4 times "b". With -1 it gives 2 - 1 = 1 time, and with -2
// the count is 0 and nothing is written. A bound covers the whole run before it, so "ab{2}" is
// "abab". The last case sits exactly on the length limit of 1024 * 1024.
INSTANTIATE_TEST_SUITE_P(
    Dialect, RandomStringPatterns,
    ::testing::Values(
        PatternCase{"PlainText", "hello", 12345, "hello", 5},
        PatternCase{"Empty", "", 3, "", 0},
        PatternCase{"ClassBySeed", "[abc]", 4, "b", 1},
        PatternCase{"RangeFirst", "[a-e]", 0, "a", 1},
        PatternCase{"RangeLast", "[a-e]", 4, "e", 1},
        PatternCase{"RangeWraps", "[a-e]", 5, "a", 1},
        PatternCase{"RangeAndLetters", "[a-cx]", 3, "x", 1},
        PatternCase{"GroupEvenSeed", "(x|yz)", 6, "x", 2},
        PatternCase{"GroupOddSeed", "(x|yz)", 7, "yz", 2},
        PatternCase{"TopLevelAlternatives", "ab|cd|e", 2, "e", 2},
        PatternCase{"BoundLow", "[ab]{2,4}", 0, "aa", 4},
        PatternCase{"BoundMiddle", "[ab]{2,4}", 1, "bbb", 4},
        PatternCase{"BoundHigh", "[ab]{2,4}", 5, "bbbb", 4},
        PatternCase{"SingleBound", "x{3}", 9, "xxx", 3},
        PatternCase{"BoundRepeatsTheWholeRun", "ab{2}", 0, "abab", 4},
        PatternCase{"EmptyBound", "x{}", 1, "", 0},
        PatternCase{"EmptyLowerBound", "x{,2}", 2, "xx", 2},
        PatternCase{"BoundOnAGroup", "((a|b)c){2}", 1, "bcbc", 4},
        PatternCase{"OneSeedForEveryClass", "[abc][xyz]", 1, "by", 2},
        PatternCase{"SeriesOfGroups", "(a|b)(c|d)", 0, "ac", 2},
        PatternCase{"Escapes", "\\(\\[\\{\\|\\\\", 0, "([{|\\", 5},
        PatternCase{"EscapeInsideClass", "[\\]\\-]", 1, "-", 1},
        PatternCase{"OtherSignsAreText", "a*b+c?.^$]}", 0, "a*b+c?.^$]}", 11},
        PatternCase{"NegativeSeedPicksUnsigned", "[abc]", -1, "a", 1},
        PatternCase{"NegativeSeedPicksUnsignedToo", "[abc]", -2, "c", 1},
        PatternCase{"NegativeSeedLowersTheCount", "[ab]{2,4}", -1, "b", 4},
        PatternCase{"NegativeSeedCanMakeNothing", "[ab]{2,4}", -2, "", 4},
        PatternCase{"RangeFromAnEmptyClass", "[-!]", 0, "\x01", 1},
        PatternCase{"BackwardRangeDropsItsEnd", "[c-a]", 0, "c", 1},
        PatternCase{"MinusBeforeTheEndOpensNoRange", "[a-][b]", 0, "ab", 2},
        PatternCase{"UnfinishedClassIsWhatRemains", "ab[cd", 1, "d", 1},
        PatternCase{"UnfinishedBoundDropsIt", "ab{3", 0, "ab", 2},
        PatternCase{"LongestAllowed", "[ab]{1024}{1024}", 0, std::string(1u << 20, 'a'), 1u << 20}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(RandomStringPatterns, MalformedOrOversizedPatternsAreRefused) {
    std::string const deepGroups = std::string(300, '(') + "a" + std::string(300, ')');
    // Each "{1}" wraps the tree in one more level while the longest text stays one character, so
    // this chain is refused for depth and not for length.
    std::string chainedBounds = "a";
    for (int i = 0; i < 300; ++i) chainedBounds += "{1}";
    // The length limit applies to the whole pattern. In "(a{1000000}|b)(c{1000000})" both parts
    // are under 1048576 on their own, but their sum of 2000000 is over it.
    for (std::string const& pattern : {
             std::string(")"), std::string("a)"), std::string("(a))"),  // no group to close
             std::string("{3}"), std::string("(|{3})"), std::string("a|{2}"),  // nothing to repeat
             std::string("a{3,}"), std::string("a{2,1}"),  // max below min
             std::string("abc\\"), std::string("[ab\\"),  // unfinished escape
             std::string("["), std::string("{"), std::string("(a|["),  // nothing made at the end
             std::string("(abc"), std::string("x(a|b"),  // unclosed group
             std::string("a{99999999999}"), std::string("[a-z]{0,2000000000}"),
             std::string("a{1024}{1024}{2}"), std::string("(a{1000000}|b)(c{1000000})"),  // too long
             deepGroups, chainedBounds,  // too deep
         })
        EXPECT_FALSE(Parse(pattern)) << pattern;
}

TEST(RandomStringPatterns, RepetitionNeverTrapsOnItsSpan) {
    smart_ptr<I_Generator> x(new ConstGenerator("x"));
    // Spans of 0 and -1, made directly: nothing, and no division fault.
    RepetitionsGenerator empty(3, 2, x);
    RepetitionsGenerator negative(3, 1, x);
    // The smallest int32 matters for the span of -1: dividing it by -1 overflows, which traps on
    // some processors.
    for (std::int32_t seed : {0, 1, -1, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(Make(empty, seed), "");
        EXPECT_EQ(Make(negative, seed), "");
    }
    // The span here is 2147483647 - 0 + 1, one more than an int32 holds, so it cannot be computed
    // in that type.
    RepetitionsGenerator wide(0, std::numeric_limits<std::int32_t>::max(), smart_ptr<I_Generator>(new ConstGenerator("")));
    EXPECT_EQ(Make(wide, std::numeric_limits<std::int32_t>::min()), "");
}

TEST(RandomStringPatterns, HugeBoundsOnEmptyTextsFinishAtOnce) {
    // Nothing to write, however often: the tree is accepted and writes "".
    std::string pattern = "()";
    // Fifty nested bounds of two thousand million multiply, so walking through the repetitions
    // would not end in practical time. The nesting must still stay under the depth limit tested
    // above.
    for (int i = 0; i < 50; ++i) pattern = "(" + pattern + "){2000000000}";
    smart_ptr<I_Generator> root = Parse(pattern);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->get_MaxLenth(), 0u);
    for (std::int32_t seed : {0, 1999999999, std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(Make(*root, seed), "");
}

TEST(RandomStringPatterns, MaxLengthSaturates) {
    // 4 * 2147483647 is 8589934588, about twice what a uint32 holds. A wrapped product would look
    // short and could pass the length limit.
    RepetitionsGenerator many(0, std::numeric_limits<std::int32_t>::max(),
                              smart_ptr<I_Generator>(new ConstGenerator("abcd")));
    EXPECT_EQ(many.get_MaxLenth(), std::numeric_limits<std::uint32_t>::max());
    // 2 * 2147483647 is 4294967294, which still fits by one. So `big` is not saturated itself, and
    // it is the adding up of three of them that has to saturate.
    smart_ptr<I_Generator> big(new RepetitionsGenerator(0, std::numeric_limits<std::int32_t>::max(),
                                                        smart_ptr<I_Generator>(new ConstGenerator("ab"))));
    SeriesOfGeneratorsGenerator sum({big, big, big});
    EXPECT_EQ(sum.get_MaxLenth(), std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(SeriesOfGeneratorsGenerator({}).get_MaxLenth(), 0u);
}

TEST(RandomStringPatterns, GeneratorsAnswerTheirInterface) {
    smart_ptr<I_Generator> root = Parse("a[bc]");
    ASSERT_TRUE(root);
    // The known interface number returns the object's own address; an unknown number returns null.
    EXPECT_EQ(root->QueryInterface(IID_I_Generator), static_cast<void*>(root.get()));
    EXPECT_EQ(root->QueryInterface(IID_I_Generator + 1), nullptr);
}

TEST(RandomStringPatterns, UnfinishedPatternsLeaveAMessage) {
    RegexParser parser;
    // Uses a parser object instead of the static call because the messages stay with the parser.
    // The missing "]" does not refuse the pattern: a tree still comes back, with the message as
    // the only sign.
    EXPECT_TRUE(parser.parseRegex(String("ab[cd")));
    // Guards the index on the next line.
    ASSERT_EQ(parser.get_Messages().size(), 1u);
    EXPECT_EQ(parser.get_Messages()[0].toUtf8(), "Finished parsing in an unexpected state");
}

}  // namespace
}  // namespace orx
