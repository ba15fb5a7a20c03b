// Word boundaries through the break iterator.
#include "kernel/text/break_iterator_icu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/locale/localizable_sys.h"
#include "zshared/strings/language_factories.h"

namespace orx {
namespace {

// Collects the offsets a break iterator reports, in UTF-16 units, and compares them with expected
// lists. Boundaries takes First, then each Next up to and including the closing -1. The limit of
// 1000 steps turns an iterator that never ends into a failed comparison instead of a hang.
std::vector<int> Boundaries(I_BreakIterator& it, std::u16string const& text) {
    it.SetText(text.data(), text.data() + text.size());
    std::vector<int> out{it.First()};
    for (int i = 0; i < 1000; ++i) {
        int b = it.Next();
        out.push_back(b);
        if (b == -1) break;
    }
    return out;
}

TEST(BreakIterator, WalksWordBoundaries) {
    auto sys = GetLocalizableSys();
    ASSERT_NE(sys, nullptr);
    auto it = CreateBreakIterator(sys.get());
    // The space is a segment of its own, from 2 to 3, and the end of the text, 5, is a boundary
    // too.
    EXPECT_EQ(Boundaries(*it, u"ab cd"), (std::vector<int>{0, 2, 3, 5, -1}));
    EXPECT_EQ(Boundaries(*it, u"hello, world"), (std::vector<int>{0, 5, 6, 7, 12, -1}));
    // A second text starts afresh.
    EXPECT_EQ(Boundaries(*it, u"one"), (std::vector<int>{0, 3, -1}));
    EXPECT_EQ(Boundaries(*it, u""), (std::vector<int>{0, -1}));
}

TEST(BreakIterator, WithoutTextTheWalkIsEmpty) {
    auto it = CreateBreakIterator(nullptr);
    EXPECT_EQ(it->First(), 0);
    EXPECT_EQ(it->Next(), -1);
    // An empty range given as null pointers behaves like no text at all.
    it->SetText(nullptr, nullptr);
    EXPECT_EQ(it->First(), 0);
    EXPECT_EQ(it->Next(), -1);
}

TEST(BreakIterator, ReadsTheLocaleAtEachText) {
    struct Release {
        void operator()(Localizable_Sys* p) const { p->Release(); }
    };
    // The object is given up through Release, not delete, hence the custom deleter.
    std::unique_ptr<Localizable_Sys, Release> loc(new Localizable_Sys());
    auto it = CreateBreakIterator(loc.get());
    std::u16string const text = u"U.S.A. rules";
    loc->put_LocaleName("en_US");
    std::vector<int> standard = Boundaries(*it, text);
    // Changes the locale behind an existing iterator; the next SetText has to notice it.
    loc->put_LocaleName("en_US_POSIX");
    std::vector<int> posix = Boundaries(*it, text);
    // Only a difference is required, so the test does not depend on the exact rules of either
    // locale.
    EXPECT_NE(standard, posix);
    loc->put_LocaleName("en_US");
    EXPECT_EQ(Boundaries(*it, text), standard);
}

TEST(BreakIterator, AnswersItsInterface) {
    auto it = CreateBreakIterator(nullptr);
    EXPECT_EQ(it->QueryInterface(IID_I_BreakIterator), static_cast<void*>(it.get()));
    EXPECT_EQ(it->QueryInterface(2), nullptr);
}

}  // namespace
}  // namespace orx
