#include "storage/varchar/varchar_page_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace orx {
namespace {

using Layout = VarCharPageLayout;

struct PageBuffer {
    alignas(8) char bytes[Layout::kPageSize] = {};
    Layout layout() { return Layout(bytes); }
};

std::string Str(Layout const& page, std::uint32_t k) {
    std::string s(Layout::kMaxStringLength, '\0');
    s.resize(page.ReadString(k, s.data(), static_cast<std::uint32_t>(s.size())));
    return s;
}

void ExpectPage(Layout const& page, std::vector<std::string> const& model) {
    ASSERT_TRUE(page.IsSound());
    ASSERT_EQ(page.get_ItemCount(), model.size());
    for (std::uint32_t k = 0; k < model.size(); ++k) EXPECT_EQ(Str(page, k), model[k]) << k;
}

TEST(VarCharPageLayout, ZeroPageIsEmptyAndFullOfRoom) {
    PageBuffer b;
    Layout p = b.layout();
    EXPECT_TRUE(p.IsSound());
    EXPECT_EQ(p.get_ItemCount(), 0);
    EXPECT_EQ(p.get_FreeBytes(), 4092u);
    EXPECT_TRUE(p.HasRoomForNewString(4090));
    EXPECT_FALSE(p.HasRoomForNewString(4091));
}

TEST(VarCharPageLayout, EmptyStringsFillTheTableUpTo2046) {
    PageBuffer b;
    Layout p = b.layout();
    EXPECT_EQ(p.AppendEmptyStrings(3000), 3000u - 2046u);
    EXPECT_EQ(p.get_ItemCount(), Layout::kMaxOnPage);
    EXPECT_EQ(p.get_FreeBytes(), 0u);
    EXPECT_TRUE(p.IsSound());
}

TEST(VarCharPageLayout, LongestStringFillsAPageOfItsOwn) {
    PageBuffer b;
    Layout p = b.layout();
    std::string s(Layout::kMaxStringLength, 'x');
    p.AppendString(s.data(), static_cast<std::uint32_t>(s.size()));
    ExpectPage(p, {s});
    EXPECT_EQ(p.get_FreeBytes(), 0u);
    // Shrinking and growing back in place stays inside the page.
    EXPECT_TRUE(p.HasRoomForUpdate(0, Layout::kMaxStringLength));
    p.UpdateString(0, "ab", 2);
    ExpectPage(p, {"ab"});
    EXPECT_TRUE(p.HasRoomForUpdate(0, Layout::kMaxStringLength));
    p.UpdateString(0, s.data(), static_cast<std::uint32_t>(s.size()));
    ExpectPage(p, {s});
}

TEST(VarCharPageLayout, RandomUpdatesAgreeWithAModelAndZeroFreedBytes) {
    std::mt19937 rng(17);
    PageBuffer b;
    Layout p = b.layout();
    std::vector<std::string> model;
    auto randomString = [&](std::uint32_t max) {
        std::string s(rng() % (max + 1), '\0');
        for (char& c : s) c = static_cast<char>('a' + rng() % 26);
        return s;
    };
    for (int step = 0; step < 3000; ++step) {
        if (model.empty() || rng() % 4 == 0) {
            std::string s = randomString(60);
            if (!p.HasRoomForNewString(static_cast<std::uint32_t>(s.size()))) continue;
            p.AppendString(s.data(), static_cast<std::uint32_t>(s.size()));
            model.push_back(s);
        } else {
            std::uint32_t k = static_cast<std::uint32_t>(rng() % model.size());
            std::string s = randomString(120);
            if (!p.HasRoomForUpdate(k, static_cast<std::uint32_t>(s.size()))) continue;
            p.UpdateString(k, s.data(), static_cast<std::uint32_t>(s.size()));
            model[k] = s;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectPage(p, model));
        std::uint32_t n = p.get_ItemCount();
        for (std::uint32_t i = p.Off(n); i < Layout::kPageSize - 4 - 2 * n; ++i)
            ASSERT_EQ(b.bytes[i], 0) << "free byte " << i << " at step " << step;
    }
}

TEST(VarCharPageLayout, SplitMovesTheTailToAZeroedPage) {
    PageBuffer a, c;
    Layout p = a.layout();
    std::vector<std::string> model;
    for (int i = 0; i < 40; ++i) {
        model.push_back(std::string(100, static_cast<char>('A' + i % 26)));
        p.AppendString(model.back().data(), 100);
    }
    std::uint32_t s = p.FindBestSplit(5, 300);
    ASSERT_GT(s, 0u);
    ASSERT_LT(s, 40u);
    p.SplitInto(s, c.bytes);
    std::vector<std::string> head(model.begin(), model.begin() + s);
    std::vector<std::string> tail(model.begin() + s, model.end());
    ExpectPage(p, head);
    ExpectPage(c.layout(), tail);
    for (std::uint32_t i = p.Off(s); i < Layout::kPageSize - 4 - 2 * s; ++i) ASSERT_EQ(a.bytes[i], 0);
}

TEST(VarCharPageLayout, SplitPointCountsTheNewLength) {
    PageBuffer a;
    Layout p = a.layout();
    for (int i = 0; i < 4; ++i) p.AppendString("0123456789", 10);
    // Without growth the halves are even; a big first record moves the split
    // point to just after it.
    EXPECT_EQ(p.FindBestSplit(3, 10), 2u);
    EXPECT_EQ(p.FindBestSplit(0, 1000), 1u);
    PageBuffer one;
    one.layout().AppendString("x", 1);
    EXPECT_EQ(one.layout().FindBestSplit(0, 4000), 1u);
}

TEST(VarCharPageLayout, SplitPointCountsTheTableEntries) {
    // A thousand empty records before one of 1000 bytes: the first grows to
    // 1200. Counting the entries, the halves hold about 2100 bytes each.
    PageBuffer a;
    Layout p = a.layout();
    p.AppendEmptyStrings(1000);
    p.AppendString(std::string(1000, 'x').data(), 1000);
    ASSERT_FALSE(p.HasRoomForUpdate(0, 1200));
    EXPECT_EQ(p.FindBestSplit(0, 1200), 450u);
    // Filling in record order: ten records of 100 bytes, then empty ones up
    // to a full page. As many stay as would fit at the length so far, so
    // filling them in order packs the page; the rest go to the new page.
    PageBuffer e, moved;
    Layout q = e.layout();
    std::string v(100, 'v');
    for (int i = 0; i < 10; ++i) q.AppendString(v.data(), 100);
    q.AppendEmptyStrings(Layout::kMaxOnPage);
    ASSERT_EQ(q.get_FreeBytes(), 0u);
    std::uint32_t n = q.get_ItemCount();
    std::uint32_t s = q.FindBestSplit(10, 100);
    EXPECT_EQ(s, 40u);
    q.SplitInto(s, moved.bytes);
    for (std::uint32_t k = 10; k < s; ++k) {
        ASSERT_TRUE(q.HasRoomForUpdate(k, 100)) << k;
        q.UpdateString(k, v.data(), 100);
    }
    EXPECT_LT(q.get_FreeBytes(), 102u);
    EXPECT_EQ(moved.layout().get_ItemCount(), n - 40u);
    // Once the records before it fill the page, the one that grows starts
    // the next page.
    PageBuffer full;
    Layout f = full.layout();
    for (int i = 0; i < 40; ++i) f.AppendString(v.data(), 100);
    f.AppendEmptyStrings(Layout::kMaxOnPage);
    ASSERT_FALSE(f.HasRoomForUpdate(40, 100));
    EXPECT_EQ(f.FindBestSplit(40, 100), 40u);
}

TEST(VarCharPageLayout, SwapRoundTripAndForeignOrderOnDisk) {
    PageBuffer b;
    Layout p = b.layout();
    p.AppendString("hello", 5);
    p.AppendString("", 0);
    p.AppendString("world!", 6);
    PageBuffer copy = b;
    p.SwapFromNative();
    // The count 3 in the other order.
    std::uint16_t raw;
    std::memcpy(&raw, b.bytes + Layout::kPageSize - 2, 2);
    EXPECT_EQ(raw, 0x0300);
    std::memcpy(&raw, b.bytes + Layout::kPageSize - 4 - 2 * 3, 2);
    EXPECT_EQ(raw, 0x0B00);
    p.SwapToNative();
    EXPECT_EQ(std::memcmp(b.bytes, copy.bytes, Layout::kPageSize), 0);
}

TEST(VarCharPageLayout, DamagedPagesAreNotSound) {
    struct Case {
        char const* what;
        void (*damage)(Layout&);
    };
    Case const cases[] = {
        {"count past the maximum", [](Layout& p) { p.put_ItemCount(2047); }},
        {"count 65535", [](Layout& p) { p.put_ItemCount(0xFFFF); }},
        {"off[0] not zero", [](Layout& p) { p.PutOff(0, 1); }},
        {"offsets that decrease", [](Layout& p) { p.PutOff(2, 3); }},
        {"end inside the table", [](Layout& p) { p.PutOff(3, 4090); }},
    };
    for (Case const& c : cases) {
        PageBuffer b;
        Layout p = b.layout();
        p.AppendString("abcd", 4);
        p.AppendString("efgh", 4);
        p.AppendString("ijkl", 4);
        ASSERT_TRUE(p.IsSound());
        c.damage(p);
        EXPECT_FALSE(p.IsSound()) << c.what;
        // Swapping a damaged page stays inside it.
        p.SwapFromNative();
        p.SwapToNative();
    }
}

// The check reads the table eight entries at a time: a start above the one
// after it is found wherever it stands, in a block of eight, at a block's
// edge or in the entries after the last whole block, and at any fill.
TEST(VarCharPageLayout, ADecreasingStartIsFoundAtEveryPlace) {
    for (std::uint32_t n : {7u, 8u, 9u, 16u, 17u, 40u, 2046u}) {
        for (std::uint32_t j = 1; j <= n; ++j) {
            PageBuffer b;
            Layout p = b.layout();
            if (n == Layout::kMaxOnPage) {
                p.AppendEmptyStrings(n);
            } else {
                for (std::uint32_t k = 0; k < n; ++k) p.AppendString("xy", 2);
            }
            ASSERT_TRUE(p.IsSound()) << n;
            // A start above the next one, or a last end inside the table.
            if (j < n)
                p.PutOff(j, static_cast<std::uint16_t>(p.Off(j + 1) + 1));
            else
                p.PutOff(j, static_cast<std::uint16_t>(Layout::kPageSize - 4 - 2 * n + 1));
            EXPECT_FALSE(p.IsSound()) << n << " " << j;
        }
    }
}

// Emptying a set of records at once leaves the very bytes that emptying
// each one in turn leaves: strings, table and zeroed free room.
TEST(VarCharPageLayout, EmptyingASetMatchesEmptyingEachInTurn) {
    struct Case {
        char const* name;
        std::function<bool(std::uint32_t k, std::uint32_t n)> goes;
    };
    Case const cases[] = {
        {"none", [](std::uint32_t, std::uint32_t) { return false; }},
        {"all", [](std::uint32_t, std::uint32_t) { return true; }},
        {"first", [](std::uint32_t k, std::uint32_t) { return k == 0; }},
        {"last", [](std::uint32_t k, std::uint32_t n) { return k + 1 == n; }},
        {"leading half", [](std::uint32_t k, std::uint32_t n) { return k < n / 2; }},
        {"trailing half", [](std::uint32_t k, std::uint32_t n) { return k >= n / 2; }},
        {"every other", [](std::uint32_t k, std::uint32_t) { return k % 2 == 1; }},
        {"a middle run", [](std::uint32_t k, std::uint32_t n) { return k > n / 3 && k < 2 * n / 3; }},
    };
    std::mt19937 rng(29);
    for (int round = 0; round < 20; ++round) {
        PageBuffer full;
        Layout p = full.layout();
        // Texts of 0 to 40 bytes, a quarter of them empty, until the page is full.
        for (;;) {
            std::string s(rng() % 4 == 0 ? 0 : rng() % 41, '\0');
            for (char& c : s) c = static_cast<char>('a' + rng() % 26);
            if (!p.HasRoomForNewString(static_cast<std::uint32_t>(s.size()))) break;
            p.AppendString(s.data(), static_cast<std::uint32_t>(s.size()));
        }
        std::uint32_t const n = p.get_ItemCount();
        for (auto const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            PageBuffer once, each;
            std::memcpy(once.bytes, full.bytes, Layout::kPageSize);
            std::memcpy(each.bytes, full.bytes, Layout::kPageSize);
            bool empty[Layout::kMaxOnPage] = {};
            for (std::uint32_t k = 0; k < n; ++k) {
                empty[k] = c.goes(k, n);
                if (empty[k]) each.layout().UpdateString(k, nullptr, 0);
            }
            once.layout().EmptyStrings(empty);
            ASSERT_TRUE(once.layout().IsSound());
            ASSERT_EQ(std::memcmp(once.bytes, each.bytes, Layout::kPageSize), 0);
        }
    }
}

}  // namespace
}  // namespace orx
