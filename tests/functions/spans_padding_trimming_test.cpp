// HEAD and TAIL (with NOT), LPAD and RPAD, TRIM, LTRIM and RTRIM: tables of
// cases through both getters and every cut read, counts at the 32-bit ends,
// sets from a column, and the lengths announced.
#include <gtest/gtest.h>

#include <limits>

#include "functions/function_fixture.h"
#include "functions/strings/padding_trimming.h"
#include "functions/strings/spans.h"

namespace orx {
namespace {

using namespace test;

// Exercises functions that split a text at its leading run, fill it up to a length or strip its
// ends, mostly with constant arguments in tables. Separate tests then read the same kinds of nodes
// with a limit, with a small buffer or record by record, where an early cut or a set kept from
// another record would show. TestNot supplies the negated set for HEAD and TAIL, and get_IsNegated
// confirms that the span node took it as a negation. Lengths are counted in 16-bit units
// throughout, so a pair counts as two.
constexpr long long kMin32 = std::numeric_limits<int>::min();
constexpr long long kMax32 = std::numeric_limits<int>::max();

// NOT as the rewrites see it: a predicate of kind 12 over one operand.
class TestNot : public ENode_Func {
public:
    explicit TestNot(smart_ptr<I_ENode> operand) : ENode_Func(std::move(operand)) { put_Name("NOT"); }
    // The copy keeps the dynamic type, so a clone still reports the family and kind that mark a
    // negation.
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new TestNot(*this)); }
    std::uint32_t get_RewriteFamily() const override { return 1; }
    std::uint32_t get_RewriteKind() const override { return 12; }
    long long llong_val(RecID id) override {
        long long v = Arg(1)->llong_val(id);
        // The NULL state belongs to the operand's latest read, so it is fetched after the value. A
        // NULL operand gives 0 with mIsNull set; otherwise 0 becomes 1 and any other value becomes
        // 0.
        mIsNull = Arg(1)->is_null();
        return !mIsNull && v == 0;
    }
};

smart_ptr<I_ENode> Not(smart_ptr<I_ENode> operand) { return smart_ptr<I_ENode>(new TestNot(std::move(operand))); }

TEST(HeadTail, SplitATextAtTheEndOfItsLeadingRun) {
    // HEAD and TAIL of the same arguments join up to the whole text. The run ends at the first
    // unit outside the set, so the last 'a' of 'aabxa' stays in the tail. No unit belongs to an
    // empty set, which leaves the head empty; under NOT each unit qualifies and the head is the
    // whole text.
    RunTextCases({
        {"head('aabxa', 'ab')", Call("head", Str("aabxa"), Str("ab")), "aab"},
        {"tail('aabxa', 'ab')", Call("tail", Str("aabxa"), Str("ab")), "xa"},
        {"head('xab', 'ab')", Call("head", Str("xab"), Str("ab")), ""},
        {"tail('xab', 'ab')", Call("tail", Str("xab"), Str("ab")), "xab"},
        {"head('aab', 'ab')", Call("head", Str("aab"), Str("ab")), "aab"},
        {"tail('aab', 'ab')", Call("tail", Str("aab"), Str("ab")), ""},
        {"head('xyab', NOT 'ab')", Call("head", Str("xyab"), Not(Str("ab")).get()), "xy"},
        {"tail('xyab', NOT 'ab')", Call("tail", Str("xyab"), Not(Str("ab")).get()), "ab"},
        {"head('abc', '')", Call("head", Str("abc"), Str("")), ""},
        {"tail('abc', '')", Call("tail", Str("abc"), Str("")), "abc"},
        {"head('abc', NOT '')", Call("head", Str("abc"), Not(Str("")).get()), "abc"},
        {"tail('abc', NOT '')", Call("tail", Str("abc"), Not(Str("")).get()), ""},
        {"head('', 'a')", Call("head", Str(""), Str("a")), ""},
        {"head(NULL, 'a')", Call("head", Null(), Str("a")), nullptr},
        {"head('a', NULL)", Call("head", Str("a"), Null()), nullptr},
        {"tail(NULL, 'a')", Call("tail", Null(), Str("a")), nullptr},
        {"tail('a', NULL)", Call("tail", Str("a"), Null()), nullptr},
        // Units above Latin-1, and the two units of a pair each on its own.
        {"head('ĀĀb', 'Ā')", Call("head", Str("\xC4\x80\xC4\x80" "b"), Str("\xC4\x80")), "\xC4\x80\xC4\x80"},
    });
}

TEST(HeadTail, TestEachUnitAndEndAtTheText) {
    // The high half of a pair in the set takes only that unit.
    smart_ptr<I_ENode> pair = Call("tail", Str("\xF0\x9F\x98\x80x"), Str16(u"\xD83D"));
    EXPECT_EQ(StringUnits(*pair), std::u16string(u"\xDE00x"));
    // A column declared 20 long holding 'aab1': TAIL ends at the text.
    smart_ptr<I_ENode> column(new TextColumn({u"aab1"}, 20));
    // The scan must go by the four units present and not by the declared 20.
    ExpectText(*Call("tail", column.get(), Str("ab")), "1");
    // A cut read of TAIL gives the start of its whole value.
    EXPECT_EQ(StringUnits(*Call("tail", Str("aab12"), Str("ab")), 1), u"1");
    // The cast to a reference throws if the node is not a span, so a wrong node type fails the
    // test as well.
    EXPECT_TRUE(dynamic_cast<ENode_Func_Span&>(*Call("head", Str("x"), Not(Str("y")).get())).get_IsNegated());
    // TAIL returns the whole text when no leading unit is in the set, so the declared length of
    // the column is the bound.
    EXPECT_EQ(Call("tail", column.get(), Str("ab"))->max_length(0), 20u);
}

TEST(Padding, FillsUpToTheLengthAndNeverShortens) {
    // A length of zero or less gives an empty text even for a NULL Str. Above zero a NULL in any
    // argument gives NULL, even the padding of 'abcdef' to 3, which adds nothing. The fill starts
    // from the first unit of the padding text and is cut where the length is reached: 'ab' to 5
    // needs three units, 'xyx'.
    RunTextCases({
        {"lpad('7', 3, '0')", Call("lpad", Str("7"), Int(3), Str("0")), "007"},
        {"rpad('ab', 5, 'xy')", Call("rpad", Str("ab"), Int(5), Str("xy")), "abxyx"},
        {"lpad('abc', 5, 'xyz')", Call("lpad", Str("abc"), Int(5), Str("xyz")), "xyabc"},
        {"lpad('abcdef', 3, '*')", Call("lpad", Str("abcdef"), Int(3), Str("*")), "abcdef"},
        {"rpad('abcdef', 3, '*')", Call("rpad", Str("abcdef"), Int(3), Str("*")), "abcdef"},
        {"lpad('ab', 0, '*')", Call("lpad", Str("ab"), Int(0), Str("*")), ""},
        {"lpad(NULL, 0, '*')", Call("lpad", Null(), Int(0), Str("*")), ""},
        {"lpad('ab', -5, '*')", Call("lpad", Str("ab"), Int(-5), Str("*")), ""},
        {"lpad('ab', INT_MIN, '*')", Call("lpad", Str("ab"), Int(kMin32), Str("*")), ""},
        {"lpad('ab', NULL, '*')", Call("lpad", Str("ab"), Null(), Str("*")), nullptr},
        {"lpad('ab', 5, NULL)", Call("lpad", Str("ab"), Int(5), Null()), nullptr},
        {"lpad('abcdef', 3, NULL)", Call("lpad", Str("abcdef"), Int(3), Null()), nullptr},
        {"lpad(NULL, 3, 'x')", Call("lpad", Null(), Int(3), Str("x")), nullptr},
        {"lpad('ab', 5, '')", Call("lpad", Str("ab"), Int(5), Str("")), "ab"},
        {"rpad('', 4, 'ab')", Call("rpad", Str(""), Int(4), Str("ab")), "abab"},
        {"rpad('a', 3, face)", Call("rpad", Str("a"), Int(3), Str("\xF0\x9F\x98\x80")), "a\xF0\x9F\x98\x80"},
    });
    // The announced length is the larger of the text and the requested length, 10 here and 6 in
    // the next line, held to kMaxTextLength.
    EXPECT_EQ(Call("lpad", Str("ab"), Int(10), Str("*"))->max_length(0), 10u);
    EXPECT_EQ(Call("lpad", Str("abcdef"), Int(3), Str("*"))->max_length(0), 6u);
    EXPECT_EQ(Call("lpad", Str("ab"), Int(kMax32), Str("*"))->max_length(0), kMaxTextLength);
    EXPECT_EQ(Call("lpad", Str("ab"), new IntColumn({4}), Str("*"))->GetLengthType(), 2u);
}

TEST(Padding, CutsToTheRoomAndRefusesAWholeTextPastTheBound) {
    // A cut read keeps the start of the whole value.
    EXPECT_EQ(StringUnits(*Call("lpad", Str("7"), Int(3), Str("0")), 1), u"0");
    EXPECT_EQ(BufferUnits(*Call("lpad", Str("7"), Int(3), Str("0")), 3), u"00");
    smart_ptr<I_ENode> huge = Call("lpad", Str("ab"), Int(kMax32), Str("xy"));
    // The fill alone is 2147483645 units long, so all five units come from it and 'ab' is not
    // reached. RPAD below begins with the text and has room for three units of fill.
    EXPECT_EQ(BufferUnits(*huge, 6), u"xyxyx");
    EXPECT_EQ(StringUnits(*huge, 3), u"xyx");
    EXPECT_EQ(ThrownBy([&] { huge->str_val(0, -1); }).code, 0x53504u);
    smart_ptr<I_ENode> right = Call("rpad", Str("ab"), Int(kMax32), Str("xy"));
    EXPECT_EQ(BufferUnits(*right, 6), u"abxyx");
}

TEST(Trimming, RemovesTheTrimSetAndSpacesFromTheEnds) {
    // Spaces are removed along with the given set, which is why ' x ab x ' with 'x' gives 'ab'. A
    // NULL set does not make the result NULL. The last three rows build the nodes directly, the
    // first of them with nullptr for the missing set.
    RunTextCases({
        {"trim('  ab  ')", Call("btrim", Str("  ab  ")), "ab"},
        {"ltrim('  ab  ')", Call("ltrim", Str("  ab  ")), "ab  "},
        {"rtrim('  ab  ')", Call("rtrim", Str("  ab  ")), "  ab"},
        {"trim('xxabxx', 'x')", Call("btrim", Str("xxabxx"), Str("x")), "ab"},
        {"trim(' x ab x ', 'x')", Call("btrim", Str(" x ab x "), Str("x")), "ab"},
        {"trim('xxabxx', NULL)", Call("btrim", Str("xxabxx"), Null()), "xxabxx"},
        {"trim('    ')", Call("btrim", Str("    ")), ""},
        {"trim('')", Call("btrim", Str("")), ""},
        {"trim(NULL)", Call("btrim", Null()), nullptr},
        {"ltrim(NULL, 'x')", Call("ltrim", Null(), Str("x")), nullptr},
        {"rtrim('abcba', 'ab')", Call("rtrim", Str("abcba"), Str("ab")), "abc"},
        {"ltrim('abcba', 'ab')", Call("ltrim", Str("abcba"), Str("ab")), "cba"},
        {"trim('aaa', 'a')", Call("btrim", Str("aaa"), Str("a")), ""},
        {"trim(' a b ', '')", Call("btrim", Str(" a b "), Str("")), "a b"},
        {"trim tabs stay", Call("btrim", Str("\tab\t")), "\tab\t"},
        {"trim('ĀxĀ', 'Ā')", Call("btrim", Str("\xC4\x80x\xC4\x80"), Str("\xC4\x80")), "x"},
        {"TRIM(BOTH FROM ' a ')", smart_ptr<I_ENode>(new ENode_Func_Trim(Str(" a "), nullptr)), "a"},
        {"TRIM(LEADING 'x' FROM 'xax')", smart_ptr<I_ENode>(new ENode_Func_LTrim(Str("xax"), Str("x"))), "ax"},
        {"TRIM(TRAILING 'x' FROM 'xax')", smart_ptr<I_ENode>(new ENode_Func_RTrim(Str("xax"), Str("x"))), "xa"},
    });
}

TEST(Trimming, ACutReadKeepsTheStartOfTheTrimmedText) {
    // A limit of 2 on LTRIM('   ab') keeps 'ab' whole; RTRIM's room of 3 units gives 'ab'.
    EXPECT_EQ(StringUnits(*Call("ltrim", Str("   ab")), 2), u"ab");
    // The limit applies after trimming: cutting '   ab' to two units first would leave nothing but
    // spaces.
    EXPECT_EQ(BufferUnits(*Call("ltrim", Str("   ab")), 3), u"ab");
    EXPECT_EQ(BufferUnits(*Call("rtrim", Str("ab   ")), 4), u"ab");
    // The space at the end of the cut lies inside 'a b' and has to stay. Trimming the cut text
    // instead would give 'a'.
    EXPECT_EQ(BufferUnits(*Call("rtrim", Str("a b  ")), 3), u"a ");
}

TEST(Trimming, MakesTheSetOfAColumnForEachRecord) {
    smart_ptr<I_ENode> sets(new TextColumn({u"x", u"y", std::nullopt}, 5));
    smart_ptr<I_ENode> node = Call("btrim", Str("xyx ay yx"), sets.get());
    // One node is read for three records in turn, so the set must follow the record. With the 'x'
    // of record 0 still in place, record 1 would lose its outer units instead of coming back
    // whole.
    ExpectText(*node, "yx ay y", Cut::kPrefix, 0);
    ExpectText(*node, "xyx ay yx", Cut::kPrefix, 1);
    ExpectText(*node, "xyx ay yx", Cut::kPrefix, 2);
    smart_ptr<I_ENode> texts(new TextColumn({u"  a ", std::nullopt}, 7, true));
    smart_ptr<I_ENode> perRecord = Call("rtrim", texts.get());
    ExpectText(*perRecord, "  a", Cut::kPrefix, 0);
    ExpectText(*perRecord, nullptr, Cut::kPrefix, 1);
    EXPECT_EQ(perRecord->GetLengthType(), 2u);
    // The announced length is that of the untrimmed text, 5, although the value itself has three
    // units.
    EXPECT_EQ(Call("btrim", Str("  abc")) ->max_length(0), 5u);
}

}  // namespace
}  // namespace orx
