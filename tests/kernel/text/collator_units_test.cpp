// The units collator: the order and search of UTF-16 code units that text
// fields without a collation keep, standing in where a collator is asked.
#include <gtest/gtest.h>

#include "kernel/text/collator_units.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/strings/language_factories.h"

namespace orx {
namespace {

TEST(UnitsCollator, OrdersByCodeUnitsAndTakesNoTwoDifferentTextsAsEqual) {
    I_Collator* units = UnitsCollator();
    struct Case {
        std::u16string a, b;
        int order;
    } const cases[] = {
        {u"abc", u"abc", 0},
        {u"\u00E0bc", u"a\u0300bc", 1},  // canonical equivalents differ
        {u"abc", u"ab\u00ADc", -1},      // an ignorable unit counts
        {u"ABC", u"abc", -1},
        {u"ab", u"abc", -1},
        {u"", u"", 0},
        {u"\U0001F600", u"\uFFFD", -1},  // a surrogate unit orders below U+E000
        {std::u16string(u"a\0b", 3), u"a", 1},  // an embedded zero is a unit
    };
    for (Case const& c : cases) {
        int err = 0;
        EXPECT_EQ(units->compare(c.a.data(), static_cast<int>(c.a.size()), c.b.data(), static_cast<int>(c.b.size()), err),
                  c.order);
        EXPECT_EQ(units->compare(c.b.data(), static_cast<int>(c.b.size()), c.a.data(), static_cast<int>(c.a.size()), err),
                  -c.order);
        EXPECT_EQ(err, 0);
    }
    int err = 0;
    EXPECT_EQ(units->compare(u"abc", -1, u"abd", -1, err), -1);  // zero-terminated
}

TEST(UnitsCollator, SearchesUnitsAndIsEqualOnlyToItself) {
    I_Collator* units = UnitsCollator();
    std::u16string text = u"xa\u0300bc abc";
    int err = 0;
    EXPECT_EQ(units->strstr(text.data(), static_cast<int>(text.size()), u"abc", 3, err), text.data() + 6);
    EXPECT_EQ(units->strstr(text.data(), static_cast<int>(text.size()), u"\u00E0", 1, err), nullptr);
    EXPECT_EQ(units->strstr(text.data(), -1, u"", 0, err), text.data());
    EXPECT_EQ(units->get_Imp(), nullptr);
    EXPECT_TRUE(IsUnitsCollator(units));
    EXPECT_TRUE(units->get_IsEqual(units));
    EXPECT_FALSE(IsUnitsCollator(nullptr));
    EXPECT_FALSE(units->get_IsEqual(nullptr));
    smart_ptr<I_Localizable> system = GetLocalizableSys();
    if (I_Collator* icu = system ? system->get_Collator() : nullptr) {
        EXPECT_FALSE(units->get_IsEqual(icu));
        EXPECT_FALSE(icu->get_IsEqual(units));
        EXPECT_FALSE(IsUnitsCollator(icu));
    }
}

}  // namespace
}  // namespace orx
