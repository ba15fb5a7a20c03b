// LIST_NTHITEM with its tokenizer, and FORMAT through the value formatter:
// tables of cases through both getters and every cut read, lists and
// patterns from columns, and FORMAT's refusals.
#include <gtest/gtest.h>

#include "functions/function_fixture.h"
#include "functions/strings/format.h"
#include "functions/strings/list_items.h"
#include "functions/strings/string_tokenizer.h"
#include "kernel/errors/exceptions.h"
#include "kernel/locale/value_formater.h"

namespace orx {
namespace {

using namespace test;

// Checks list splitting and value formatting from the bottom up. The tokenizer is first run
// directly and its start and length pairs compared; the same splitting is then read through
// list_nthitem nodes, and last come the format nodes. Constant cases go through RunTextCases,
// where a nullptr expectation stands for NULL, while column cases read one node at several record
// numbers to show what it carries from one record to the next. The format tests depend on a
// process-wide formatter factory, which their fixture puts in place before each test.
TEST(StringTokenizer, SplitsAtEveryDelimiter) {
    struct Split {
        char const* text;
        char const* delimiter;
        // Start and length of each expected item. Splitting "1<>2<>3" skips two units per
        // delimiter, so items start at 0, 3 and 6. In "aaa" the delimiter "aa" matches at 0,
        // leaving an empty first item, and scanning resumes at 2; the overlapping match at 1 does
        // not count.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
    };
    for (Split const& c : std::initializer_list<Split>{
             {"a,b,c", ",", {{0, 1}, {2, 1}, {4, 1}}},
             {"", ",", {{0, 0}}},
             {",", ",", {{0, 0}, {1, 0}}},
             {"a,,c", ",", {{0, 1}, {2, 0}, {3, 1}}},
             {"1<>2<>3", "<>", {{0, 1}, {3, 1}, {6, 1}}},
             {"aaa", "aa", {{0, 0}, {2, 1}}},
             {"abc", "", {{0, 3}}},
         }) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.delimiter);
        std::vector<StringPosition> positions;
        bool tooFew = false;
        // All items are asked for, yet the wanted count of 2 still decides tooFew: "a,b,c" returns
        // three items and leaves it false, while "abc" with an empty delimiter returns one item
        // and sets it.
        StringTokenizer(String(c.delimiter), std::make_unique<String>(c.text), true, 2)
            .GetListOfTokens(positions, tooFew);
        // A fatal check, because the loop below indexes c.items by the size of positions.
        ASSERT_EQ(positions.size(), c.items.size());
        for (std::size_t i = 0; i < positions.size(); ++i) {
            EXPECT_EQ(positions[i].start, c.items[i].first) << i;
            EXPECT_EQ(positions[i].length, c.items[i].second) << i;
        }
        EXPECT_EQ(tooFew, c.items.size() < 2);
    }
    // Without "all items" the split stops at the wanted count; -1 is all.
    std::vector<StringPosition> some;
    bool tooFew = false;
    StringTokenizer(String(","), std::make_unique<String>("a,b,c,d"), false, 2).GetListOfTokens(some, tooFew);
    EXPECT_EQ(some.size(), 2u);
    EXPECT_FALSE(tooFew);
    std::vector<StringPosition> all;
    StringTokenizer(String(","), std::make_unique<String>("a,b,c,d"), false, -1).GetListOfTokens(all, tooFew);
    EXPECT_EQ(all.size(), 4u);
    EXPECT_FALSE(tooFew);
}

TEST(ListNthItem, TablesOfCases) {
    // Item numbers start at 1, and zero, negative or too large numbers give NULL. An empty item
    // that exists is an empty string instead: item 2 of 'a,,c' and item 3 of 'a,b,'. A NULL
    // delimiter falls back to the comma, whereas an empty one leaves the list whole, so item 1 of
    // 'a,b' is 'a,b' and item 2 is NULL. Delimiters match by case: 'aXbxc' splits only at the
    // small x.
    RunTextCases({
        {"('a,b,c', 2)", Call("list_nthitem", Str("a,b,c"), Int(2)), "b"},
        {"('a,b,c', 4)", Call("list_nthitem", Str("a,b,c"), Int(4)), nullptr},
        {"('a,b,c', 0)", Call("list_nthitem", Str("a,b,c"), Int(0)), nullptr},
        {"('a,b,c', -1)", Call("list_nthitem", Str("a,b,c"), Int(-1)), nullptr},
        {"('a,b,c', INT_MIN)", Call("list_nthitem", Str("a,b,c"), Int(std::numeric_limits<int>::min())), nullptr},
        {"('a,b,c', INT_MAX)", Call("list_nthitem", Str("a,b,c"), Int(std::numeric_limits<int>::max())), nullptr},
        {"('a,,c', 2)", Call("list_nthitem", Str("a,,c"), Int(2)), ""},
        {"('a,b,', 3)", Call("list_nthitem", Str("a,b,"), Int(3)), ""},
        {"('a; b', 2, ';')", Call("list_nthitem", Str("a; b"), Int(2), Str(";")), " b"},
        {"('1<>2<>3', 3, '<>')", Call("list_nthitem", Str("1<>2<>3"), Int(3), Str("<>")), "3"},
        {"('abc', 1, 'x')", Call("list_nthitem", Str("abc"), Int(1), Str("x")), "abc"},
        {"('aXbxc', 2, 'x')", Call("list_nthitem", Str("aXbxc"), Int(2), Str("x")), "c"},
        {"('a,b', 2, NULL)", Call("list_nthitem", Str("a,b"), Int(2), Null()), "b"},
        {"('a,b', 1, '')", Call("list_nthitem", Str("a,b"), Int(1), Str("")), "a,b"},
        {"('a,b', 2, '')", Call("list_nthitem", Str("a,b"), Int(2), Str("")), nullptr},
        {"(NULL, 1)", Call("list_nthitem", Null(), Int(1)), nullptr},
        {"('a', NULL)", Call("list_nthitem", Str("a"), Null()), nullptr},
        {"(pairs, 2)", Call("list_nthitem", Str("\xF0\x9F\x98\x80,\xF0\x9F\x98\x81"), Int(2)), "\xF0\x9F\x98\x81"},
        {"('x,y', '2')", Call("list_nthitem", Str("x,y"), Str("2")), "y"},
    });
    // The node is built without arguments, so its family and name must not depend on having any.
    EXPECT_EQ(ENode_Func_GetListItem().get_Family(), 6u);
    EXPECT_STREQ(ENode_Func_GetListItem().get_NodeName(), "GetListItem");
}

TEST(ListNthItem, AColumnIsSplitForEachRecord) {
    smart_ptr<I_ENode> lists(new TextColumn({u"a,b", u"c", std::nullopt, u"d;e,f"}, 10));
    smart_ptr<I_ENode> node = Call("list_nthitem", lists.get(), Int(2));
    // One node serves all four records, so neither items nor the NULL flag may survive a read:
    // record 3 must give "f" right after two NULL results.
    ExpectText(*node, "b", Cut::kPrefix, 0);
    ExpectText(*node, nullptr, Cut::kPrefix, 1);
    ExpectText(*node, nullptr, Cut::kPrefix, 2);
    ExpectText(*node, "f", Cut::kPrefix, 3);
    // A delimiter from a column, NULL in one record: that record splits at
    // the comma, not at the delimiter of the record before.
    smart_ptr<I_ENode> delimiters(new TextColumn({u";", std::nullopt}, 3));
    // The list holds both delimiters so that the results differ: the semicolon leaves "b,c" as
    // item 2, the comma leaves "c".
    smart_ptr<I_ENode> byDelimiter = Call("list_nthitem", Str("a;b,c"), Int(2), delimiters.get());
    ExpectText(*byDelimiter, "b,c", Cut::kPrefix, 0);
    ExpectText(*byDelimiter, "c", Cut::kPrefix, 1);
    // A long list past the inline room of the readers.
    std::u16string longList;
    for (int i = 0; i < 500; ++i) longList += u"item,";
    longList += u"last";
    ExpectText(*Call("list_nthitem", Str16(longList).get(), Int(501)), "last");
    // A copy of a constant node splits again.
    smart_ptr<I_ENode> constant = Call("list_nthitem", Str("p,q"), Int(2));
    smart_ptr<I_ENode> copy = constant->CloneORX();
    // The copy is read once before its own Preprocess and once after it; both reads must give the
    // second item.
    EXPECT_EQ(StringUnits(*copy), std::u16string(u"q"));
    Environment env;
    copy->Preprocess(&env);
    ExpectText(*copy, "q");
}

// The kernel's formatter, as start-up installs it.
class Format : public ::testing::Test {
protected:
    void SetUp() override {
        // A factory that is already set is kept. Nothing removes it afterwards, so it stays for
        // later tests in the process.
        if (!GetCreateValueFormaterFunction()) SetCreateValueFormaterFunction(&CreateValueFormater);
    }
};

TEST_F(Format, FormatsByKindAndLocale) {
    // Text passes through unchanged even with a numeric pattern, and a NULL value stays NULL
    // whatever the format type. The locale picks the separators: 1234.5 becomes 1,234.5 in en_US
    // and 1.234,5 in de_DE. The percentage type multiplies by 100, so 0.25 reads 25%.
    RunTextCases({
        {"format('abc', '#,##0')", Call("format", Str("abc"), Str("#,##0")), "abc"},
        {"format(NULL)", Call("format", Null()), nullptr},
        {"format(NULL, NULL, 'kDateFormatShort')", Call("format", Null(), Null(), Str("kDateFormatShort")), nullptr},
        {"format(1234.5, NULL, NULL, 'en_US')", Call("format", Dbl(1234.5), Null(), Null(), Str("en_US")), "1,234.5"},
        {"format(1234567, '#,##0', NULL, 'en_US')", Call("format", Int(1234567), Str("#,##0"), Null(), Str("en_US")),
         "1,234,567"},
        {"format(0.25, NULL, 'kPercentageFormat', 'en_US')",
         Call("format", Dbl(0.25), Null(), Str("kPercentageFormat"), Str("en_US")), "25%"},
        {"format(3, NULL, 'krulebasedformat_spellout', 'en_US')",
         Call("format", Int(3), Null(), Str("krulebasedformat_spellout"), Str("en_US")), "three"},
        {"format(1234.5, NULL, NULL, 'de_DE')", Call("format", Dbl(1234.5), Null(), Null(), Str("de_DE")), "1.234,5"},
    });
}

TEST_F(Format, RefusesUnknownAndIncompatibleKinds) {
    // The lambda only builds the node, so an unknown type name must be refused before any value is
    // read.
    EXPECT_EQ(ThrownBy([] { Call("format", Int(1), Null(), Str("kDate")); }).code, 0xA000u);
    EXPECT_EQ(ThrownBy([] { Call("format", Int(1), Null(), Str("kDate")); }).args[0], "Unknown format type");
    // The code equals that of an unknown name, so only the first argument tells the two refusals
    // apart.
    Thrown thisFormat = ThrownBy([] { Call("format", Int(1), Null(), Str("kDateFormat"))->str_val(0, -1); });
    EXPECT_EQ(thisFormat.code, 0xA000u);
    EXPECT_EQ(thisFormat.args[0], "This format");
    Thrown incompatible =
        ThrownBy([] { Call("format", Int(1), Null(), Str("kDateFormatShort"), Str("en_US"))->str_val(0, -1); });
    EXPECT_EQ(incompatible.code, 0x93505u);
    // A pattern from a column: the first evaluated record's decides.
    smart_ptr<I_ENode> patterns(new TextColumn({u"0.0", u"0.000"}, 10));
    smart_ptr<I_ENode> node = Call("format", Dbl(2.5), patterns.get(), Null(), Str("en_US"));
    // The order of these reads matters. Record 0 fixes the pattern "0.0"; had record 1 applied its
    // own "0.000", the text would be 2.500.
    EXPECT_EQ(StringUnits(*node, -1, 0), std::u16string(u"2.5"));
    EXPECT_EQ(StringUnits(*node, -1, 1), std::u16string(u"2.5"));
    EXPECT_EQ(node->max_length(0), 2044u);
}

}  // namespace
}  // namespace orx
