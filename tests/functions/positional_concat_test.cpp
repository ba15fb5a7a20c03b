// CONCAT and ||, SUBSTR, LEFT, RIGHT and INSERT: tables of cases through
// both getters and every cut read, positions and counts at 0, negative and
// at the 32-bit ends, NULLs, surrogate pairs, and the lengths announced.
#include <gtest/gtest.h>

#include <limits>

#include "functions/function_fixture.h"
#include "functions/strings/concat.h"
#include "functions/operators/enode_func_arithmetic.h"
#include "functions/strings/positional.h"

namespace orx {
namespace {

using namespace test;

// Function nodes are built by name through Call, or directly with new, and their text is compared
// with an expected one, where nullptr stands for NULL and "" for an empty text that is not NULL.
// Tables of constant cases go through RunTextCases, while ExpectText reads a node at one record,
// which is how columns are tested. Separate tests check max_length and GetLengthType, the length a
// node announces before its text is read. Several results depend on the order in which a function
// reads its arguments, so a NULL may go unseen when an earlier argument already settles the
// answer.
constexpr long long kMin32 = std::numeric_limits<int>::min();
constexpr long long kMax32 = std::numeric_limits<int>::max();

// A pair of UTF-16 units for one character: U+1F600.
char const kFace[] = "\xF0\x9F\x98\x80";

// Positions count from 1, so (2, 3) skips one unit and takes three. A count of 0 means the same as
// no count, the rest of the text, while a negative count gives an empty text. A position below 1
// or past the end also gives an empty text, not NULL.
TEST(SubStr, CutsByPositionAndCount) {
    // The cases at the 32-bit ends guard the arithmetic: position plus count for (INT_MAX,
    // INT_MAX) is 4294967294, which a signed 32-bit sum cannot hold. The product cases cut the
    // text of a computed number: 12345 * 1000 is "12345000", whose units 3 to 6 are "3450".
    RunTextCases({
        {"('abcdef', 2, 3)", Call("substr", Str("abcdef"), Int(2), Int(3)), "bcd"},
        {"('abcdef', 4)", Call("substr", Str("abcdef"), Int(4)), "def"},
        {"('abcdef', 1)", Call("substr", Str("abcdef"), Int(1)), "abcdef"},
        {"('abcdef', 6)", Call("substr", Str("abcdef"), Int(6)), "f"},
        {"('abcdef', 0)", Call("substr", Str("abcdef"), Int(0)), ""},
        {"('abcdef', 7)", Call("substr", Str("abcdef"), Int(7)), ""},
        {"('abcdef', 9)", Call("substr", Str("abcdef"), Int(9)), ""},
        {"('abcdef', 2, 0)", Call("substr", Str("abcdef"), Int(2), Int(0)), "bcdef"},
        {"('abcdef', 2, -1)", Call("substr", Str("abcdef"), Int(2), Int(-1)), ""},
        {"('abcdef', 3, 100)", Call("substr", Str("abcdef"), Int(3), Int(100)), "cdef"},
        {"('abcdef', -1, 3)", Call("substr", Str("abcdef"), Int(-1), Int(3)), ""},
        {"('abcdef', INT_MIN)", Call("substr", Str("abcdef"), Int(kMin32)), ""},
        {"('abcdef', INT_MAX)", Call("substr", Str("abcdef"), Int(kMax32)), ""},
        {"('abcdef', 2, INT_MAX)", Call("substr", Str("abcdef"), Int(2), Int(kMax32)), "bcdef"},
        {"('abcdef', 2, INT_MIN)", Call("substr", Str("abcdef"), Int(2), Int(kMin32)), ""},
        {"('abcdef', INT_MAX, INT_MAX)", Call("substr", Str("abcdef"), Int(kMax32), Int(kMax32)), ""},
        // 2^32 + 2 reads as 2 through the 32-bit getter.
        {"('abcdef', 2^32 + 2, 2)", Call("substr", Str("abcdef"), Int(4294967298LL), Int(2)), "bc"},
        {"('', 1)", Call("substr", Str(""), Int(1)), ""},
        {"('abc', NULL)", Call("substr", Str("abc"), Null()), nullptr},
        {"('abc', 1, NULL)", Call("substr", Str("abc"), Int(1), Null()), nullptr},
        {"(NULL, 1)", Call("substr", Null(), Int(1)), nullptr},
        {"(NULL, 2, 1)", Call("substr", Null(), Int(2), Int(1)), nullptr},
        // A position below 1 ends the evaluation before the text is read.
        {"(NULL, 0)", Call("substr", Null(), Int(0)), ""},
        // Units, not characters: a surrogate pair can be cut in two.
        {"(face x, 2)", Call("substr", Str((std::string(kFace) + "x").c_str()), Int(3)), "x"},
        {"(12345 * 1000, 1, 2)", Call("substr", new ENode_Func_Mult(Int(12345), Int(1000)), Int(1), Int(2)), "12"},
        {"(12345 * 1000, 3, 4)", Call("substr", new ENode_Func_Mult(Int(12345), Int(1000)), Int(3), Int(4)), "3450"},
    });
    // The pair: its first unit alone.
    smart_ptr<I_ENode> half = Call("substr", Str(kFace), Int(1), Int(1));
    // Compared as UTF-16 units because half a surrogate pair has no valid UTF-8 form to write in
    // the table.
    EXPECT_EQ(StringUnits(*half), std::u16string(1, u'\xD83D'));
}

TEST(SubStr, ReadsConstantsOnceAndColumnsPerRecord) {
    // The entries are the values of records 0, 1 and 2, nullopt being a NULL record, and 10 is the
    // declared length. The smart pointer keeps the column at hand for a second node further down.
    smart_ptr<I_ENode> column(new TextColumn({u"abcdef", std::nullopt, u"xyz"}, 10));
    smart_ptr<I_ENode> node = Call("substr", column.get(), Int(2), Int(2));
    ExpectText(*node, "bc", Cut::kPrefix, 0);
    ExpectText(*node, nullptr, Cut::kPrefix, 1);
    ExpectText(*node, "yz", Cut::kPrefix, 2);
    auto* pos = new IntColumn({1, std::nullopt, 3});
    // Here the text is constant and the position changes by record: 1 gives "ab", NULL gives NULL
    // and 3 gives "cd". A position kept from record 0 would show up as "ab" in record 2.
    smart_ptr<I_ENode> byRecord = Call("substr", Str("abcdef"), pos, Int(2));
    ExpectText(*byRecord, "ab", Cut::kPrefix, 0);
    ExpectText(*byRecord, nullptr, Cut::kPrefix, 1);
    ExpectText(*byRecord, "cd", Cut::kPrefix, 2);
    // A constant NULL position: NULL for every record.
    smart_ptr<I_ENode> never = Call("substr", column.get(), Null());
    for (RecID id = 0; id < 3; ++id) ExpectText(*never, nullptr, Cut::kPrefix, id);
    // A copy reads its constants again.
    smart_ptr<I_Node> copy = dynamic_cast<I_Node&>(*node).Clone();
    smart_ptr<I_ENode> again(dynamic_cast<I_ENode*>(copy.get()));
    Environment env;
    // The clone goes through Preprocess before its first read. Record 2 holds "xyz", from which
    // (2, 2) takes "yz".
    again->Preprocess(&env);
    ExpectText(*again, "yz", Cut::kPrefix, 2);
}

TEST(SubStr, AnnouncesItsLength) {
    struct Case {
        smart_ptr<I_ENode> node;
        std::uint32_t length;
        // 1 goes with a length that holds for every record, 2 with one that depends on the record
        // asked for.
        std::uint32_t type;
    } const cases[] = {
        {Call("substr", Str("abcdef"), Int(2), Int(3)), 3, 1},
        {Call("substr", Str("abcdef"), Int(4)), 3, 1},
        {Call("substr", Str("abcdef"), Int(0)), 0, 1},
        {Call("substr", Str("abcdef"), Int(7)), 0, 1},
        {Call("substr", Str("abcdef"), Int(2), Int(-1)), 0, 1},
        {Call("substr", Str("abcdef"), Int(2), Int(0)), 5, 1},
        {Call("substr", Str("abcdef"), Int(kMin32), Int(kMax32)), 0, 1},
        {Call("substr", new TextColumn({u"abc"}, 10), Int(2)), 10, 1},
        {Call("substr", new TextColumn({u"abc"}, 10, true), Int(2)), 3, 2},
    };
    for (auto const& c : cases) {
        // With a constant text the length is worked out exactly: position 4 of six units leaves 3.
        // With a column of declared length 10 it stays 10 even though position 2 drops a unit, so
        // it is an upper bound. With a length per record, record 0's "abc" counts as 3, again not
        // reduced by the position.
        EXPECT_EQ(c.node->max_length(0), c.length);
        EXPECT_EQ(c.node->GetLengthType(), c.type);
    }
}

// One NULL argument makes the whole result NULL, wherever it stands, while an empty text just adds
// nothing. Numbers join as their texts: 1 + 2 and 1 / 4 give "3" and "0.25", hence "30.25".
TEST(Concat, JoinsTextsAndNumbersAndIsNullOnANullArgument) {
    RunTextCases({
        {"concat('a')", Call("concat", Str("a")), "a"},
        {"concat('a', 12)", Call("concat", Str("a"), Int(12)), "a12"},
        {"concat('ab', 'cd', 'ef')", Call("concat", Str("ab"), Str("cd"), Str("ef")), "abcdef"},
        {"concat('', '', '')", Call("concat", Str(""), Str(""), Str("")), ""},
        {"concat('x', 1.5, -3)", Call("concat", Str("x"), Dbl(1.5), Int(-3)), "x1.5-3"},
        {"concat(face, face)", Call("concat", Str(kFace), Str(kFace)), "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {"'ab' || NULL", smart_ptr<I_ENode>(new ENode_Func_Concat(Str("ab"), Null())), nullptr},
        {"NULL || 'ab'", smart_ptr<I_ENode>(new ENode_Func_Concat(Null(), Str("ab"))), nullptr},
        {"'ab' || 'cd'", smart_ptr<I_ENode>(new ENode_Func_Concat(Str("ab"), Str("cd"))), "abcd"},
        {"concat(upper-free numbers)", Call("concat", new ENode_Func_Plus(Int(1), Int(2)), new ENode_Func_Div(Int(1), Int(4))),
         "30.25"},
        // Texts read per record beside constants, first, between and last.
        {"col || 'x'", Call("concat", new TextColumn({u"abc"}, 10), Str("x")), "abcx"},
        {"'x' || col", Call("concat", Str("x"), new TextColumn({u"abc"}, 10)), "xabc"},
        {"'' || col || ''", Call("concat", Str(""), new TextColumn({u"abc"}, 10), Str("")), "abc"},
        {"upper(col) || '-' || col", Call("concat", Call("upper", new TextColumn({u"abc"}, 10)), Str("-"),
                                          new TextColumn({u"abc"}, 10)), "ABC-abc"},
        {"'[' || 7 || col || ']'", Call("concat", Str("["), Int(7), new TextColumn({u"\u00e9t\u00e9"}, 10), Str("]")),
         "[7\xC3\xA9t\xC3\xA9]"},
        {"NULL col || 'x'", Call("concat", new TextColumn({std::nullopt}, 10), Str("x")), nullptr},
        {"'x' || NULL col", Call("concat", Str("x"), new TextColumn({std::nullopt}, 10)), nullptr},
        {"'x' || empty col", Call("concat", Str("x"), new TextColumn({u""}, 10), Str("y")), "xy"},
    });
}

TEST(Concat, StaysNullWhenTheRoomEndsBeforeTheNullArgument) {
    smart_ptr<I_ENode> node = Call("concat", Str("abcdef"), Null());
    // Six units come before the NULL, so the small capacities are full before it is reached.
    // Stopping there would return a cut "abcdef" as if the result were not NULL; the arguments
    // after the full room still have to be checked for NULL.
    for (int capacity = 0; capacity <= 10; ++capacity) EXPECT_EQ(BufferUnits(*node, capacity), std::nullopt);
    // The same rule for reads with a limit: any limit up to 6 is used up by the first argument
    // alone.
    for (int limit = 0; limit <= 8; ++limit) EXPECT_EQ(StringUnits(*node, limit), std::nullopt);
    // LEFT gives CONCAT a cut room: the NULL still shows.
    ExpectText(*Call("left", node.get(), Int(2)), nullptr);
}

TEST(Concat, AnnouncesTheSumOfItsArgumentsLengths) {
    smart_ptr<I_ENode> fixed = Call("concat", Str("ab"), Str("cde"), Int(5));
    // A number announces the length of its text.
    EXPECT_EQ(fixed->max_length(0), 2u + 3u + 1u);
    EXPECT_EQ(fixed->GetLengthType(), 1u);
    smart_ptr<I_ENode> perRecord = Call("concat", Str("ab"), new TextColumn({u"xyz"}, 10, true));
    // One argument with a length per record is enough to make the whole result's length depend on
    // the record.
    EXPECT_EQ(perRecord->GetLengthType(), 2u);
    // 2 for "ab" plus 3 for record 0's "xyz"; the declared length of 10 is not used.
    EXPECT_EQ(perRecord->max_length(0), 5u);
    // The node built directly for || reports the same function name as CONCAT.
    EXPECT_STREQ(dynamic_cast<ENode_Func&>(*smart_ptr<I_ENode>(new ENode_Func_Concat(Str("a"), Str("b"))))
                     .get_NodeName(),
                 "CONCAT");
}

// LEFT and RIGHT share the count rules: more than the text has gives the whole text, 0 or less an
// empty one. They differ on a NULL text with a negative count: LEFT answers from the count alone
// and gives "", RIGHT gives NULL. RIGHT's cases carry Cut::kSuffix because a shortened read of it
// keeps the end of the result, not the start.
TEST(LeftRight, TakeTheEndsOfATextByCount) {
    RunTextCases({
        {"left('abc', 2)", Call("left", Str("abc"), Int(2)), "ab"},
        {"left('abc', 5)", Call("left", Str("abc"), Int(5)), "abc"},
        {"left('abc', 0)", Call("left", Str("abc"), Int(0)), ""},
        {"left('abc', -1)", Call("left", Str("abc"), Int(-1)), ""},
        {"left(NULL, -1)", Call("left", Null(), Int(-1)), ""},
        {"left(NULL, 1)", Call("left", Null(), Int(1)), nullptr},
        {"left('abc', NULL)", Call("left", Str("abc"), Null()), nullptr},
        {"left('abc', INT_MAX)", Call("left", Str("abc"), Int(kMax32)), "abc"},
        {"left('abc', INT_MIN)", Call("left", Str("abc"), Int(kMin32)), ""},
        {"right('abcdef', 2)", Call("right", Str("abcdef"), Int(2)), "ef", Cut::kSuffix},
        {"right('abcdef', 9)", Call("right", Str("abcdef"), Int(9)), "abcdef", Cut::kSuffix},
        {"right('abcdef', 0)", Call("right", Str("abcdef"), Int(0)), "", Cut::kSuffix},
        {"right('abcdef', -3)", Call("right", Str("abcdef"), Int(-3)), "", Cut::kSuffix},
        {"right(NULL, -3)", Call("right", Null(), Int(-3)), nullptr, Cut::kSuffix},
        {"right('abc', NULL)", Call("right", Str("abc"), Null()), nullptr, Cut::kSuffix},
        {"right('abc', INT_MAX)", Call("right", Str("abc"), Int(kMax32)), "abc", Cut::kSuffix},
        {"right('abc', INT_MIN)", Call("right", Str("abc"), Int(kMin32)), "", Cut::kSuffix},
        {"right('', 2)", Call("right", Str(""), Int(2)), "", Cut::kSuffix},
    });
    // A read with a limit keeps the last units.
    EXPECT_EQ(StringUnits(*Call("right", Str("abcdef"), Int(4)), 2), u"ef");
    // LEFT and RIGHT are told apart by their function type, 1 and 2.
    EXPECT_EQ(dynamic_cast<ENode_Func&>(*Call("left", Str("a"), Int(1))).get_FuncType(), 1u);
    EXPECT_EQ(dynamic_cast<ENode_Func&>(*Call("right", Str("a"), Int(1))).get_FuncType(), 2u);
    EXPECT_EQ(Call("left", Str("abcdef"), Int(2))->max_length(0), 2u);
    // A negative count must announce 0; carried into the unsigned length as it is, -2 would become
    // a huge number.
    EXPECT_EQ(Call("left", Str("abcdef"), Int(-2))->max_length(0), 0u);
    EXPECT_EQ(Call("right", Str("abcdef"), Int(20))->max_length(0), 6u);
    // A count from a column does not narrow the announcement: the length of the text, 6, stands
    // although record 0 asks for 3.
    EXPECT_EQ(Call("right", Str("abcdef"), new IntColumn({3}))->max_length(0), 6u);
}

// The new text never takes more room than the stretch it replaces: (2, 3, 'WXYZ') removes "bcd"
// and puts in "WXY". A shorter one goes in whole and the result shrinks, as in "aXYef". The
// stretch itself ends with the text, so (5, 9) covers only "ef".
TEST(Insert, ReplacesAStretchByANewTextCutToIt) {
    // A position outside the text, or a count of 0 or less, returns the text unchanged rather than
    // empty or NULL, unlike SUBSTR.
    RunTextCases({
        {"('abcdef', 2, 3, 'XY')", Call("insert", Str("abcdef"), Int(2), Int(3), Str("XY")), "aXYef"},
        {"('abcdef', 2, 3, 'WXYZ')", Call("insert", Str("abcdef"), Int(2), Int(3), Str("WXYZ")), "aWXYef"},
        {"('abcdef', 5, 9, 'XY')", Call("insert", Str("abcdef"), Int(5), Int(9), Str("XY")), "abcdXY"},
        {"('abcdef', 0, 1, 'X')", Call("insert", Str("abcdef"), Int(0), Int(1), Str("X")), "abcdef"},
        {"('abcdef', 7, 1, 'X')", Call("insert", Str("abcdef"), Int(7), Int(1), Str("X")), "abcdef"},
        {"('abcdef', 1, 0, 'X')", Call("insert", Str("abcdef"), Int(1), Int(0), Str("X")), "abcdef"},
        {"('abcdef', 6, 1, 'XYZ')", Call("insert", Str("abcdef"), Int(6), Int(1), Str("XYZ")), "abcdeX"},
        {"('abcdef', 2, -1, 'X')", Call("insert", Str("abcdef"), Int(2), Int(-1), Str("X")), "abcdef"},
        {"('abcdef', 1, INT_MAX, 'X')", Call("insert", Str("abcdef"), Int(1), Int(kMax32), Str("X")), "X"},
        {"('abcdef', INT_MAX, 1, 'X')", Call("insert", Str("abcdef"), Int(kMax32), Int(1), Str("X")), "abcdef"},
        {"('abcdef', INT_MIN, 1, 'X')", Call("insert", Str("abcdef"), Int(kMin32), Int(1), Str("X")), "abcdef"},
        {"('abcdef', 3, INT_MIN, 'X')", Call("insert", Str("abcdef"), Int(3), Int(kMin32), Str("X")), "abcdef"},
        {"('abc', 1, 1, NULL)", Call("insert", Str("abc"), Int(1), Int(1), Null()), nullptr},
        {"(NULL, 1, 1, 'x')", Call("insert", Null(), Int(1), Int(1), Str("x")), nullptr},
        {"('abc', NULL, 1, 'x')", Call("insert", Str("abc"), Null(), Int(1), Str("x")), nullptr},
        {"('abc', 1, NULL, 'x')", Call("insert", Str("abc"), Int(1), Null(), Str("x")), nullptr},
        // A position outside the text ends the evaluation: the NULL is not read.
        {"('abc', 9, 1, NULL)", Call("insert", Str("abc"), Int(9), Int(1), Null()), "abc"},
        {"insert_str('abc', 2, 1, 'Z')", Call("insert_str", Str("abc"), Int(2), Int(1), Str("Z")), "aZc"},
    });
    smart_ptr<I_ENode> node = Call("insert", Str("abcdef"), Int(2), Int(3), Str("WXYZ"));
    // 7 is 6 - 3 + 4, as if "WXYZ" went in whole. The value itself is "aWXYef" with 6 units, so
    // the announced length is an upper bound.
    EXPECT_EQ(node->max_length(0), 7u);
    EXPECT_STREQ(dynamic_cast<ENode_Func&>(*node).get_NodeName(), "insert");
}

}  // namespace
}  // namespace orx
