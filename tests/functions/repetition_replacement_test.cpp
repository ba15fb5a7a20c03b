// REPEAT, REPLACE, REVERSE, SPACE and CHR: tables of cases through both
// getters and every cut read, counts at the 32-bit ends, per-record
// arguments, the lengths announced, and REPLACE against SQLite's replace().
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <random>

#include "functions/function_fixture.h"
#include "functions/strings/repetition_replacement.h"
#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

using namespace test;

// Builds call nodes by function name, reads them whole or cut, and compares the result with the
// expected text or 16-bit units. Tables of constant arguments go through RunTextCases, while
// StringUnits and BufferUnits cover single reads. The limit given to StringUnits counts units, but
// the room given to BufferUnits includes the terminator, so a room of 8 yields seven units.
// IntColumn and TextColumn supply arguments that change with the record number. REPLACE is also
// run beside an in-memory SQLite database on generated texts.
constexpr long long kMin32 = std::numeric_limits<int>::min();
constexpr long long kMax32 = std::numeric_limits<int>::max();

// A whole value past the bound is a coded error, not an allocation.
void ExpectRefused(I_ENode& node) {
    // ADD_FAILURE records the failure without throwing, so a value that was wrongly made is
    // reported once and the handler is not entered. An exception of another type is not caught
    // here and fails the test in gtest itself.
    try {
        node.str_val(0, -1);
        ADD_FAILURE() << "a whole value past the bound was made";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x53504u);
    }
}

TEST(Repeat, CopiesCutToTheRoom) {
    // NULL wins over a zero count: repeat(NULL, 0) is NULL, while repeat('ab', 0) is empty. The
    // bound applies to the resulting length and not to the count, so an empty text repeated
    // INT_MAX times is still a valid empty value.
    RunTextCases({
        {"repeat('ab', 3)", Call("repeat", Str("ab"), Int(3)), "ababab"},
        {"repeat('ab', 1)", Call("repeat", Str("ab"), Int(1)), "ab"},
        {"repeat('ab', 0)", Call("repeat", Str("ab"), Int(0)), ""},
        {"repeat('ab', -2)", Call("repeat", Str("ab"), Int(-2)), ""},
        {"repeat('ab', INT_MIN)", Call("repeat", Str("ab"), Int(kMin32)), ""},
        {"repeat('', INT_MAX)", Call("repeat", Str(""), Int(kMax32)), ""},
        {"repeat(NULL, 2)", Call("repeat", Null(), Int(2)), nullptr},
        {"repeat(NULL, 0)", Call("repeat", Null(), Int(0)), nullptr},
        {"repeat('ab', NULL)", Call("repeat", Str("ab"), Null()), nullptr},
        {"repeat(pair, 2)", Call("repeat", Str("\xF0\x9F\x98\x80"), Int(2)), "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {"repeat('5', '3')", Call("repeat", Str("5"), Str("3")), "555"},
    });
}

TEST(Repeat, HugeCountsAreCutOrRefusedNeverWrapped) {
    // Three units per copy push each product past a signed 32-bit length. With 1 << 30 the product
    // is 3221225472, which would wrap to -1073741824; with kMax32 it would wrap to the plausible
    // 2147483645.
    for (long long count : {kMax32, kMax32 - 1, 1LL << 30}) {
        SCOPED_TRACE(count);
        smart_ptr<I_ENode> node = Call("repeat", Str("xyz"), Int(count));
        // Seven units fit before the terminator, so the copying has to stop inside the third
        // 'xyz'.
        EXPECT_EQ(BufferUnits(*node, 8), std::u16string(u"xyzxyzx"));
        EXPECT_EQ(StringUnits(*node, 4), std::u16string(u"xyzx"));
        ExpectRefused(*node);
        // The announced length saturates instead of wrapping.
        EXPECT_EQ(node->max_length(0), kMaxTextLength);
    }
    // A count past 32 bits reads as its low 32 bits, like every int getter.
    smart_ptr<I_ENode> wrapped = Call("repeat", Str("a"), Int((1LL << 32) + 2));
    EXPECT_EQ(StringUnits(*wrapped), std::u16string(u"aa"));
}

TEST(Repeat, CountFromAColumnGivesEachRecordItsLength) {
    smart_ptr<I_ENode> counts(new IntColumn({2, 0, std::nullopt, 300}));
    smart_ptr<I_ENode> node = Call("repeat", Str("ab"), counts.get());
    // Length type 2 goes with a count taken from a column, 1 with constant arguments as at the end
    // of this test. With type 2 a length holds just for the record it was asked for: 2 * 2 = 4
    // units at record 0, 2 * 300 = 600 at record 3.
    EXPECT_EQ(node->GetLengthType(), 2u);
    ExpectText(*node, "abab", Cut::kPrefix, 0);
    ExpectText(*node, "", Cut::kPrefix, 1);
    ExpectText(*node, nullptr, Cut::kPrefix, 2);
    EXPECT_EQ(node->max_length(0), 4u);
    // 600 units: past the inline room of the readers that size by length.
    EXPECT_EQ(node->max_length(3), 600u);
    EXPECT_EQ(StringUnits(*node, -1, 3)->size(), 600u);
    smart_ptr<I_ENode> fixed = Call("repeat", Str("ab"), Int(3));
    EXPECT_EQ(fixed->GetLengthType(), 1u);
    EXPECT_EQ(fixed->max_length(0), 6u);
}

TEST(Replace, EveryOccurrenceFromTheStartWithoutOverlap) {
    // The search resumes behind the matched text and does not look at what was inserted. In 'aaa'
    // the match at 0 moves the scan to 2, where a single 'a' is left, giving 'ba'. The result
    // 'baba' contains a new 'ab' at its second unit, which has to stay.
    RunTextCases({
        {"replace('aaa', 'aa', 'b')", Call("replace", Str("aaa"), Str("aa"), Str("b")), "ba"},
        {"replace('abc', 'b', 'bb')", Call("replace", Str("abc"), Str("b"), Str("bb")), "abbc"},
        {"replace('abc', 'b', '')", Call("replace", Str("abc"), Str("b"), Str("")), "ac"},
        {"replace('abab', 'ab', 'ba')", Call("replace", Str("abab"), Str("ab"), Str("ba")), "baba"},
        {"replace('abc', 'abc', 'x')", Call("replace", Str("abc"), Str("abc"), Str("x")), "x"},
        {"replace('abc', 'abcd', 'x')", Call("replace", Str("abc"), Str("abcd"), Str("x")), "abc"},
        {"replace('', 'a', 'x')", Call("replace", Str(""), Str("a"), Str("x")), ""},
        // No occurrence: To_Str is not read, so its NULL does not count.
        {"replace('abc', 'x', NULL)", Call("replace", Str("abc"), Str("x"), Null()), "abc"},
        {"replace('abc', 'b', NULL)", Call("replace", Str("abc"), Str("b"), Null()), nullptr},
        {"replace(NULL, 'a', 'b')", Call("replace", Null(), Str("a"), Str("b")), nullptr},
        {"replace('abc', NULL, 'b')", Call("replace", Str("abc"), Null(), Str("b")), nullptr},
        // An empty search text gives Str through both getters.
        {"replace('abc', '', 'x')", Call("replace", Str("abc"), Str(""), Str("x")), "abc"},
        {"replace('abc', '', NULL)", Call("replace", Str("abc"), Str(""), Null()), "abc"},
    });
}

TEST(Replace, HalfAPairIsAUnitAndTheResultIsCutAtTheRoom) {
    // The search text is the first unit of the pair alone. It is given through Str16 because half
    // a pair has no valid UTF-8 form, and the result is compared by units for the same reason.
    smart_ptr<I_ENode> half = Call("replace", Str("a\xF0\x9F\x98\x80"), Str16(u"\xD83D"), Str("x"));
    EXPECT_EQ(StringUnits(*half), std::u16string(u"ax\xDE00"));
    // A growing replacement over a long text: each cut read is the start
    // of the whole value, and the scan ends at the room.
    std::u16string text(5000, u'a');
    smart_ptr<I_ENode> grow = Call("replace", Str16(text).get(), Str("a"), Str("bcd"));
    EXPECT_EQ(StringUnits(*grow)->size(), 15000u);
    // Two whole replacements and one unit of the third fill the limit of 7. The buffer read below
    // has room for four units and the terminator.
    EXPECT_EQ(StringUnits(*grow, 7), std::u16string(u"bcdbcdb"));
    EXPECT_EQ(BufferUnits(*grow, 5), std::u16string(u"bcdb"));
    EXPECT_EQ(grow->max_length(0), 15000u);
}

TEST(Replace, ColumnsAreReadForEachRecord) {
    smart_ptr<I_ENode> str(new TextColumn({u"a-b-c", u"x", std::nullopt, u"--"}, 10));
    smart_ptr<I_ENode> to(new TextColumn({u"+", std::nullopt, u"+", std::nullopt}, 10));
    // Records 1 and 3 both have a NULL replacement. Record 1 holds no '-', so 'x' comes back;
    // record 3 holds two, so the result is NULL.
    smart_ptr<I_ENode> node = Call("replace", str.get(), Str("-"), to.get());
    ExpectText(*node, "a+b+c", Cut::kPrefix, 0);
    ExpectText(*node, "x", Cut::kPrefix, 1);
    ExpectText(*node, nullptr, Cut::kPrefix, 2);
    ExpectText(*node, nullptr, Cut::kPrefix, 3);
}

TEST(Replace, AnnouncesTheLongestResult) {
    auto len = [](char const* s, char const* f, char const* t) {
        return Call("replace", Str(s), Str(f), Str(t))->max_length(0);
    };
    // Six units hold at most 6 / 2 = 3 matches, and each match adds 5 - 2 = 3 units, so 15 is
    // announced.
    EXPECT_EQ(len("aaaaaa", "aa", "bbbbb"), 6u + 3u * 3u);
    // A shorter replacement can only shrink the text, so the longest result is the one without a
    // match.
    EXPECT_EQ(len("aaaaaa", "aa", "b"), 6u);
    EXPECT_EQ(len("aaaaaa", "", "bbbbb"), 6u);
}

// SQLite's replace() over random texts of a small alphabet, so occurrences
// and overlaps are frequent. One difference is the engine's own rule: a
// NULL To_Str counts only when From_Str occurs (SQLite: always NULL).
TEST(Replace, AgreesWithSqliteOverRandomTexts) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT replace(?1, ?2, ?3)", -1, &st, nullptr), SQLITE_OK);
    // The seed is fixed and printed in the trace, so a failing round can be run again with the
    // same library.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        auto text = [&](int most) {
            std::string s;
            int n = std::uniform_int_distribution<int>(0, most)(rng);
            // The third entry takes two bytes in UTF-8 but one 16-bit unit, so a mix-up of byte
            // and unit counts shows as a difference.
            static char const* const kUnits[] = {"a", "b", "\xC3\xA9"};
            for (int i = 0; i < n; ++i) s += kUnits[std::uniform_int_distribution<int>(0, 2)(rng)];
            return s;
        };
        for (int round = 0; round < 200; ++round) {
            // The three texts are drawn in this order, and changing it changes the cases of every
            // seed. Each may be empty, which includes the empty search text.
            std::string s = text(12), f = text(3), t = text(4);
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            // SQLITE_TRANSIENT makes it take its own copy of each text.
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, s.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, f.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, t.c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            // The column's text stays valid only until the statement is stepped, reset or
            // finalized, so it is copied at once.
            std::string peer(reinterpret_cast<char const*>(sqlite3_column_text(st, 0)));
            smart_ptr<I_ENode> node = Call("replace", Str(s.c_str()), Str(f.c_str()), Str(t.c_str()));
            SCOPED_TRACE("seed " + std::to_string(seed) + ": replace('" + s + "', '" + f + "', '" + t + "')");
            EXPECT_EQ(StringForm(*node), Text(peer));
            // The room is counted in units plus one for the terminator: a result of 'a' and the
            // two-byte letter is three bytes but needs a room of 3, not 4.
            EXPECT_EQ(BufferForm(*node, static_cast<int>(U16(peer).size()) + 1), Text(peer));
        }
    }
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(Reverse, UnitsFromTheLastToTheFirst) {
    // The literal is split before its final 'e' because 'e' is a hex digit and would otherwise be
    // read as part of the escape.
    RunTextCases({
        {"reverse('abc')", Call("reverse", Str("abc")), "cba"},
        {"reverse('')", Call("reverse", Str("")), ""},
        {"reverse('a')", Call("reverse", Str("a")), "a"},
        {"reverse(NULL)", Call("reverse", Null()), nullptr},
        // A combining mark goes before its letter: units, not characters.
        {"reverse('e' + acute)", Call("reverse", Str("e\xCC\x81x")), "x\xCC\x81" "e"},
    });
    // A cut read gives the start of the reversed text in both getters.
    smart_ptr<I_ENode> node = Call("reverse", Str("abcdef"));
    // The cut counts from the end of the source. Cutting 'abcdef' to three units before reversing
    // would give 'cba'.
    EXPECT_EQ(BufferUnits(*node, 4), std::u16string(u"fed"));
    EXPECT_EQ(StringUnits(*node, 3), std::u16string(u"fed"));
    // The two units of a pair change places like any two.
    EXPECT_EQ(StringUnits(*Call("reverse", Str("a\xF0\x9F\x98\x80"))), std::u16string(u"\xDE00\xD83D" u"a"));
    // A column longer than the inline room.
    std::u16string longText(1000, u'x');
    // One differing unit at the front shows the order: after the reversal it must be the last.
    longText[0] = u'y';
    smart_ptr<I_ENode> column(new TextColumn({longText}, 1000));
    std::optional<std::u16string> reversed = StringUnits(*Call("reverse", column.get()));
    // Stops the test before the optional is dereferenced without a value.
    ASSERT_TRUE(reversed);
    EXPECT_EQ(reversed->size(), 1000u);
    EXPECT_EQ(reversed->back(), u'y');
}

TEST(Space, NSpacesAtAnyCount) {
    RunTextCases({
        {"space(3)", Call("space", Int(3)), "   "},
        {"space(0)", Call("space", Int(0)), ""},
        {"space(-1)", Call("space", Int(-1)), ""},
        {"space(INT_MIN)", Call("space", Int(kMin32)), ""},
        {"space(NULL)", Call("space", Null()), nullptr},
        {"space('2')", Call("space", Str("2")), "  "},
    });
    smart_ptr<I_ENode> huge = Call("space", Int(kMax32));
    EXPECT_EQ(BufferUnits(*huge, 3), std::u16string(u"  "));
    EXPECT_EQ(StringUnits(*huge, 5), std::u16string(u"     "));
    ExpectRefused(*huge);
    EXPECT_EQ(huge->max_length(0), kMaxTextLength);
    EXPECT_EQ(Call("space", Int(7))->max_length(0), 7u);
    // A negative count announces zero units, in line with the empty text it gives, and does not
    // turn into a huge unsigned length.
    EXPECT_EQ(Call("space", Int(-7))->max_length(0), 0u);
    smart_ptr<I_ENode> counts(new IntColumn({1, 4}));
    smart_ptr<I_ENode> perRecord = Call("space", counts.get());
    EXPECT_EQ(perRecord->GetLengthType(), 2u);
    EXPECT_EQ(perRecord->max_length(1), 4u);
    ExpectText(*perRecord, "    ", Cut::kPrefix, 1);
}

TEST(Chr, TheLowByteWidenedWithItsSign) {
    struct Code {
        long long x;
        char16_t unit;
    };
    // The low byte is taken first and then extended with its sign. 321 is 0x141 and leaves 0x41,
    // 'A'; -191 also ends in 0x41; 0x80 is -128 as a signed byte and becomes 0xFF80.
    for (Code c : {Code{65, u'A'}, Code{321, u'A'}, Code{0x7F, 0x7F}, Code{0x80, 0xFF80}, Code{0xFF, 0xFFFF},
                   Code{-1, 0xFFFF}, Code{kMin32, 0}, Code{kMax32, 0xFFFF}, Code{-191, u'A'}}) {
        SCOPED_TRACE(c.x);
        smart_ptr<I_ENode> node = Call("chr", Int(c.x));
        // The count constructor keeps a zero unit, so for kMin32 the expected value is one unit of
        // 0 and not an empty text.
        EXPECT_EQ(StringUnits(*node), std::u16string(1, c.unit));
        EXPECT_EQ(BufferUnits(*node, 2), std::u16string(1, c.unit));
        // A room of 1 holds just the terminator.
        EXPECT_EQ(BufferUnits(*node, 1), std::u16string());
        EXPECT_EQ(node->max_length(0), 2u);
    }
    ExpectText(*Call("chr", Null()), nullptr);
}

TEST(RepetitionReplacement, DisplayNamesAndLimits) {
    struct Limits {
        char const* name;
        std::uint32_t args;
    };
    for (Limits l : {Limits{"repeat", 2}, Limits{"replace", 3}, Limits{"reverse", 1}, Limits{"space", 1},
                     Limits{"chr", 1}}) {
        SCOPED_TRACE(l.name);
        register_standart_funcs();
        smart_ptr<ArgumentList> none(new ArgumentList(4, kOwnItems));
        // Adds one argument fewer than the function takes, which for a limit of 1 is an empty
        // list. The loop further down runs to l.args inclusive and so adds one too many.
        for (std::uint32_t i = 0; i + 1 < l.args; ++i) none->AddItem(Str("a"));
        EXPECT_THROW(make_func(l.name, none, nullptr), xException) << "one argument too few";
        smart_ptr<ArgumentList> more(new ArgumentList(4, kOwnItems));
        for (std::uint32_t i = 0; i <= l.args; ++i) more->AddItem(Str("a"));
        EXPECT_THROW(make_func(l.name, more, nullptr), xException) << "one argument too many";
    }
    EXPECT_STREQ(ENode_Func_Repeat().get_NodeName(), "REPEAT");
    EXPECT_STREQ(ENode_Func_CHR().get_NodeName(), "CHR");
    EXPECT_EQ(ENode_Func_Space().get_Family(), 11u);
}

}  // namespace
}  // namespace orx
