// The error tables and the bounded message formatter.
#include <gtest/gtest.h>

#include <string>

#include "zshared/errors/error_map.h"
#include "zshared/errors/error_message_format.h"

namespace orx {
namespace {

TEST(ErrorMap, TablesAreSortedWithoutDuplicates) {
    // Strictly less fails on a repeated code as well as on a wrong order.
    for (std::size_t i = 1; i < gErrorMapSize; ++i) EXPECT_LT(gErrorMap[i - 1].mCode, gErrorMap[i].mCode);
    for (std::size_t i = 1; i < zsql::gErrorMapSize; ++i)
        EXPECT_LT(zsql::gErrorMap[i - 1].mCode, zsql::gErrorMap[i].mCode);
}

TEST(ErrorMap, FindsCodesOfTheirOwnTableOnly) {
    struct Case {
        std::uint32_t code;
        bool kernel;
        bool sql;
    } const cases[] = {
        {0x01501, true, false}, {0x0A000, true, false}, {0x23503, true, false}, {0x59502, true, false},
        {0x8250D, true, false}, {0x93504, true, false}, {0x99000, true, false}, {0x99513, true, false},
        {0x54000, true, false}, {0x83507, true, false}, {0x81540, true, false}, {0x07001, false, true},
        {0x22023, false, true}, {0x42512, false, true}, {0x55502, false, true}, {0x68502, false, true},
        {0x12345, false, false}, {0, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.code);
        // Each code is looked up in both tables, so one that turned up in the wrong table would
        // fail too. The last two cases belong to neither and must give null.
        ErrorEntry* k = FindErrorEntry(c.code);
        ErrorEntry* s = zsql::FindErrorEntry(c.code);
        EXPECT_EQ(k != nullptr, c.kernel);
        EXPECT_EQ(s != nullptr, c.sql);
        // A failed expectation does not end the test, so the pointer is checked before it is used.
        if (k) {
            EXPECT_EQ(k->mCode, c.code);
        }
        if (s) {
            EXPECT_EQ(s->mCode, c.code);
        }
    }
}

TEST(ErrorTextList, PositionsByLanguageId) {
    ErrorTextList list;
    EXPECT_EQ(list.get_Text(1), nullptr);
    // Language ids count from 1. Setting text 2 in an empty list grows it to two entries and
    // leaves the first without a text.
    list.put_Text(2, u"zwei");
    EXPECT_EQ(list.get_Count(), 2u);
    EXPECT_EQ(list.get_Text(1), nullptr);
    EXPECT_EQ(std::u16string(list.get_Text(2)), u"zwei");
    list.put_Text(2, u"deux");
    EXPECT_EQ(std::u16string(list.get_Text(2)), u"deux");
    EXPECT_EQ(list.get_Text(0), nullptr);
    EXPECT_EQ(list.get_Text(3), nullptr);
    // Growing the list this way needs no text for the new entries.
    list.EnsureCount(4);
    EXPECT_EQ(list.get_Count(), 4u);
    list.Clear();
    EXPECT_EQ(list.get_Count(), 0u);
}

std::u16string Format(char16_t const* text, char16_t const* a1 = nullptr, char16_t const* a2 = nullptr,
                      char16_t const* a3 = nullptr, char16_t const* a4 = nullptr, std::size_t size = 64) {
    char16_t buffer[64];
    // The returned length has to match the terminated text in the buffer, terminator not counted.
    // A size above 64 would exceed the local array.
    std::size_t n = FormatErrorMessage_printf(buffer, size, text, a1, a2, a3, a4);
    EXPECT_EQ(n, std::u16string(buffer).size());
    return buffer;
}

TEST(ErrorMessageFormat, FillsPlaceholders) {
    struct Case {
        char16_t const* text;
        char16_t const* a1;
        char16_t const* a2;
        std::u16string expected;
    } const cases[] = {
        {u"Table '%1' not found.", u"T", nullptr, u"Table 'T' not found."},
        {u"%2 then %1", u"a", u"b", u"b then a"},
        {u"%s and %s", u"a", u"b", u"a and b"},
        {u"%ls/%S", u"a", u"b", u"a/b"},
        {u"100%% sure", u"x", nullptr, u"100% sure"},
        {u"missing: [%3] [%s%s%s%s%s]", u"a", nullptr, u"missing: [] [a]"},
        {u"first null: [%1] [%2]", nullptr, u"b", u"first null: [] [b]"},
        {u"odd %d %x %", u"a", nullptr, u"odd %d %x %"},
        {u"%9 %0", u"a", nullptr, u"%9 %0"},
    };
    // Numbered placeholders pick their argument, while %s, %ls and %S take the next one in turn.
    // With only "a" given, "[%s%s%s%s%s]" becomes "[a]": absent arguments, and the fifth %s beyond
    // the four possible ones, print nothing. Sequences it does not know, such as %d, %9 or a lone
    // %, stay as written.
    for (Case const& c : cases) EXPECT_EQ(Format(c.text, c.a1, c.a2), c.expected);
}

TEST(ErrorMessageFormat, NeverWritesPastTheBuffer) {
    char16_t buffer[8];
    // The marker shows whether a unit past the permitted size was touched.
    for (char16_t& u : buffer) u = u'#';
    // The size includes the terminator, so 5 leaves room for "abcd", and the cut falls inside the
    // first argument.
    std::size_t n = FormatErrorMessage_printf(buffer, 5, u"%1%1%1", u"abcdef");
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    EXPECT_EQ(buffer[5], u'#');

    EXPECT_EQ(FormatErrorMessage_printf(buffer, 1, u"abc"), 0u);
    EXPECT_EQ(buffer[0], 0);
    // With a size of 0 there is no room even for the terminator. A null text, by contrast, yields
    // an empty string.
    EXPECT_EQ(FormatErrorMessage_printf(buffer, 0, u"abc"), 0u);
    EXPECT_EQ(FormatErrorMessage_printf(buffer, 8, nullptr), 0u);
    EXPECT_EQ(buffer[0], 0);
}

}  // namespace
}  // namespace orx
