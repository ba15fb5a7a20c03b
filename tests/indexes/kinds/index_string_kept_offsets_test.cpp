// A text index keeps the entry offsets of pages it has left and takes them
// up again on the next visit. These cases change pages in every way the
// index and its file do (adds that split, deletes that empty middle pages so
// the file moves its last page into their place, re-adds, a reopen) with a
// cache small enough that pages leave it and come back, and check after
// each step that every search still answers as the model does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "indexes/index_harness.h"
#include "indexes/kinds/index_string.h"
#include "indexes/pages/index_string_page.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

// Ten digits a key: short entries, so a page holds a few hundred of them.
test::KeyCodec DigitsCodec(long long lo) {
    return {[lo](long long k) -> smart_ptr<I_Value> {
                smart_ptr<I_Value> v = internal::CreateValue_String(0, 40, nullptr, false);
                char digits[16];
                std::snprintf(digits, sizeof digits, "%010lld", k - lo);
                std::u16string text(digits, digits + 10);
                v->put_String(text.data(), text.data() + text.size());
                return v;
            },
            [lo](I_Value const& v) -> long long { return lo + std::stoll(v.get_String().toUtf8()); }};
}

struct Case {
    char const* name;
    std::uint32_t cachePages;
    bool swap;
};

class KeptOffsets : public ::testing::TestWithParam<Case> {};

std::size_t KeptPages(I_Index& index) {
    auto& nu = dynamic_cast<Index_String&>(index);
    return static_cast<Index_String_Page*>(nu.get_TypedPage())->get_KeptPageCount();
}

TEST_P(KeptOffsets, SearchesFollowEveryChangeOfThePages) {
    Case c = GetParam();
    long long lo = 0, hi = 0;
    test::KeyRange(kTypeULong, lo, hi);
    test::IndexFactory factory = [](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return CreateIndex_NotUnique_String(key, nullptr, file, 1, String(u"idx"), nullptr, false, nullptr);
    };
    test::IndexHarness h(factory, kTypeULong, c.swap, false, 5, DigitsCodec(lo), c.cachePages);

    constexpr long long kKeys = 6000;
    std::vector<long long> keys(kKeys);
    for (long long k = 0; k < kKeys; ++k) keys[k] = lo + k;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(11));
    // Two records a key, added in random order: pages split all over.
    for (int round = 0; round < 2; ++round)
        for (long long k : keys) ASSERT_NO_FATAL_FAILURE(h.Add(k, h.NewRecID()));
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    EXPECT_GT(KeptPages(h.Index()), 0u);
    // While every page stays cached, a page changed again and again keeps
    // its offsets between visits: most pages have theirs kept.
    if (c.cachePages >= 4096) {
        EXPECT_GE(2 * KeptPages(h.Index()), h.Index().get_DataPageCount());
    }

    // Every pair of the middle third goes: its pages empty and leave the
    // file, which moves its last pages into their places.
    std::uint32_t pagesBefore = h.Index().get_DataPageCount();
    for (long long k = lo + kKeys / 3; k < lo + 2 * kKeys / 3; ++k) {
        std::vector<RecID> ids(h.Model().at(k).begin(), h.Model().at(k).end());
        for (RecID r : ids) {
            ASSERT_NO_FATAL_FAILURE(h.Delete(k, r));
        }
    }
    EXPECT_LT(h.Index().get_DataPageCount(), pagesBefore);
    ASSERT_NO_FATAL_FAILURE(h.Verify());

    // The keys come back with new records, into the moved pages' places.
    for (long long k : keys) {
        if (k < lo + kKeys / 3 || k >= lo + 2 * kKeys / 3) continue;
        ASSERT_NO_FATAL_FAILURE(h.Add(k, h.NewRecID()));
    }
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    ASSERT_NO_FATAL_FAILURE(h.RandomBatch(2000));
    ASSERT_NO_FATAL_FAILURE(h.Verify());

    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

INSTANTIATE_TEST_SUITE_P(Caches, KeptOffsets,
                         ::testing::Values(Case{"AllPagesCached", 4096, false}, Case{"FewPagesCached", 6, false},
                                           Case{"FewPagesCachedSwapped", 6, true}),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx
