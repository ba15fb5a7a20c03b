// RAND_STRING, RAND_BINARY and RAND_REGEXP: lengths and their NULL and
// negative forms, the alphabet and the byte range over many draws, cut
// reads, huge lengths refused with a code, and patterns driven by one value
// (including those the parser refuses, which give NULL).
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "expressions/functions/enode_func.h"
#include "functions/function_fixture.h"
#include "functions/strings/text_limits.h"
#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

using namespace test;

// Nodes built through Call are read as UTF-16 units and checked by what must hold for any draw:
// the length, the range of the units and the NULL state. Exact texts are expected only where the
// input fixes them, as when RAND_REGEXP gets a value that makes its choices. Units turns NULL into
// a marker text, so an empty result and a NULL one cannot be confused, while BufferUnits gives
// nullopt for NULL. Lengths and patterns come both as constants and from columns, where each
// record must be handled by itself.
TEST(RandString, LengthsAndTheirNullForms) {
    // Two names for each function, all four held to the same length rules.
    for (char const* name : {"rand_string", "next_string_rand", "rand_binary", "next_binary_rand"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Units(*Call(name, Int(5))).size(), 5u);
        EXPECT_EQ(Units(*Call(name, Int(0))), u"");
        EXPECT_EQ(Units(*Call(name, Int(-1))), u"<null>");
        EXPECT_EQ(Units(*Call(name, Null())), u"<null>");
        EXPECT_EQ(Units(*Call(name, Int(std::numeric_limits<int>::min()))), u"<null>");
        // A requested length below the argument cuts the result.
        EXPECT_EQ(Units(*Call(name, Int(10)), 0, 3).size(), 3u);
        // A buffer capacity of 4 gives 3 units, one fewer, whereas the requested length of 3 above
        // gives all 3.
        EXPECT_EQ(BufferUnits(*Call(name, Int(10)), 4)->size(), 3u);
        EXPECT_EQ(BufferUnits(*Call(name, Int(-1)), 4), std::nullopt);
        smart_ptr<I_ENode> fixed = Call(name, Int(7));
        EXPECT_EQ(fixed->GetLengthType(), 1u);
        EXPECT_EQ(fixed->max_length(0), 7u);
        // From a column: each record its own length.
        smart_ptr<I_ENode> lengths(new IntColumn({2, std::nullopt, 9}));
        smart_ptr<I_ENode> column = Call(name, lengths.get());
        EXPECT_EQ(column->GetLengthType(), 2u);
        EXPECT_EQ(Units(*column, 0).size(), 2u);
        EXPECT_EQ(Units(*column, 1), u"<null>");
        EXPECT_EQ(Units(*column, 2).size(), 9u);
    }
}

TEST(RandString, EveryLetterAndEveryByteCanOccurAndNothingElse) {
    std::set<char16_t> letters, bytes;
    // 4000 letters and 8000 bytes in total. With even draws the chance of missing even one of the
    // 256 byte values is far below one in a billion, so the exact set sizes below are not a matter
    // of luck.
    for (int i = 0; i < 40; ++i) {
        for (char16_t c : Units(*Call("rand_string", Int(100)))) {
            ASSERT_TRUE(c >= u'a' && c <= u'z') << int(c);
            letters.insert(c);
        }
        for (char16_t c : Units(*Call("rand_binary", Int(200)))) {
            // Each byte fills one UTF-16 unit, so no unit may exceed 255.
            ASSERT_LE(c, 255) << int(c);
            bytes.insert(c);
        }
    }
    EXPECT_EQ(letters.size(), 26u);
    EXPECT_EQ(bytes.size(), 256u);
    // Two evaluations draw anew.
    smart_ptr<I_ENode> node = Call("rand_string", Int(30));
    // Two even draws of 30 letters agree once in 26^30, so equal texts would mean a kept result.
    EXPECT_NE(Units(*node), Units(*node));
}

TEST(RandString, WholeResultsPastTheBoundAreRefusedButCutReadsWork) {
    smart_ptr<I_ENode> node = Call("rand_string", Int(std::numeric_limits<int>::max()));
    // The argument is INT_MAX, but the announced length stops at the bound.
    EXPECT_EQ(node->max_length(0), kMaxTextLength);
    EXPECT_EQ(Units(*node, 0, 4).size(), 4u);
    try {
        // -1 asks for the whole result, which must throw; the next line is reached only if it does
        // not.
        node->str_val(0, -1);
        ADD_FAILURE() << "a value past the bound was made";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x53504u);
    }
}

TEST(RandRegexp, OneValueDrivesEveryChoice) {
    // The results follow the value modulo the number of choices: 5 % 3 = 2 picks "c" from [a-c] at
    // each repeat, and for x{2,4} 1 % 3 = 1 adds one to the minimum of 2, giving "xxx".
    RunTextCases({
        {"'[a-c]{3}', 5", Call("rand_regexp", Str("[a-c]{3}"), Int(5)), "ccc"},
        {"'(ab|cd)', 1", Call("rand_regexp", Str("(ab|cd)"), Int(1)), "cd"},
        {"'(ab|cd)', 0", Call("rand_regexp", Str("(ab|cd)"), Int(0)), "ab"},
        {"'x{2,4}', 1", Call("rand_regexp", Str("x{2,4}"), Int(1)), "xxx"},
        {"'abc', 9", Call("rand_regexp", Str("abc"), Int(9)), "abc"},
        {"NULL pattern", Call("rand_regexp", Null(), Int(1)), nullptr},
        {"NULL value", Call("rand_regexp", Str("abc"), Null()), nullptr},
        {"'', 1", Call("rand_regexp", Str(""), Int(1)), ""},
    });
    // The longest possible text counts: five letters and the "x".
    EXPECT_EQ(Call("rand_regexp", Str("[a-z]{2,5}x"))->max_length(0), 6u);
    std::u16string free = Units(*Call("rand_regexp", Str("[0-9]{4}")));
    ASSERT_EQ(free.size(), 4u);
    for (char16_t c : free) EXPECT_TRUE(c >= u'0' && c <= u'9');
}

TEST(RandRegexp, PatternsThatCannotGenerateGiveNull) {
    for (char const* pattern : {"ab)", "{2}", "x{3,2}", "x{2,1}", "(ab", "abc\\", "x{99999999}"}) {
        SCOPED_TRACE(pattern);
        smart_ptr<I_ENode> node = Call("rand_regexp", Str(pattern), Int(3));
        EXPECT_EQ(Units(*node), u"<null>");
        EXPECT_EQ(BufferUnits(*node, 8), std::nullopt);
        // A refused pattern announces 0, in line with its NULL result.
        EXPECT_EQ(node->max_length(0), 0u);
    }
    // From a column: each record's pattern parsed for it.
    smart_ptr<I_ENode> patterns(new TextColumn({u"a{2}", u"x{3,2}", std::nullopt, u"(q|r)"}, 10));
    // The refused pattern in record 1 must not affect later records: record 3 still picks the
    // second branch with the value 1.
    smart_ptr<I_ENode> node = Call("rand_regexp", patterns.get(), Int(1));
    EXPECT_EQ(Units(*node, 0), u"aa");
    EXPECT_EQ(Units(*node, 1), u"<null>");
    EXPECT_EQ(Units(*node, 2), u"<null>");
    EXPECT_EQ(Units(*node, 3), u"r");
}

}  // namespace
}  // namespace orx
