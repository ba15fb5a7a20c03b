// A million random 32-bit keys, not unique and unique: every pair comes back
// in key order, the file diagnoses clean, and a sample of lookups agrees
// with the sorted pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "indexes/index_not_unique.h"
#include "indexes/index_unique.h"
#include "storage/cache_fixture.h"
#include "values/value_numeric.h"

namespace orx {
namespace {

constexpr std::uint32_t kPairs = 1000000;

class MillionPairs : public ::testing::TestWithParam<bool> {};

TEST_P(MillionPairs, WalkAndLookupsMatchTheSortedPairs) {
    bool unique = GetParam();
    Cache cache(128u << 20, 4096, Cache::kMain);
    smart_ptr<test::TestFile> file = new test::TestFile();
    test::Attach(file, cache);
    smart_ptr<Value_ulong> key = new Value_ulong();
    smart_ptr<I_Index> index = unique ? CreateIndex_Unique(smart_ptr<I_Value>(key.get()), smart_ptr<I_File>(file.get()), 1, String(u"u"))
                                      : CreateIndex_NotUnique(smart_ptr<I_Value>(key.get()), smart_ptr<I_File>(file.get()), 1, String(u"n"));
    index->Create();
    std::mt19937 rng(2027);
    std::vector<std::pair<std::uint32_t, RecID>> pairs(kPairs);
    for (RecID r = 1; r <= kPairs; ++r) {
        // Unique keys: a multiplier that is odd maps distinct ids to distinct keys.
        std::uint32_t k = unique ? r * 2654435761u : rng() % (kPairs / 4);
        pairs[r - 1] = {k, r};
        key->put_ULong(k);
        index->AddPair(key.get(), r);
    }
    std::sort(pairs.begin(), pairs.end());
    ASSERT_TRUE(index->Diagnose(nullptr, 0));
    smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
    smart_ptr<Value_ulong> got = new Value_ulong();
    std::uint32_t i = 0;
    for (RecID r = it->FirstPair(); r != 0; r = it->NextPair(), ++i) {
        ASSERT_LT(i, kPairs);
        ASSERT_EQ(r, pairs[i].second) << i;
        if (i % 997 == 0) {
            it->get_Value(*got);
            ASSERT_EQ(got->get_ULong(), pairs[i].first) << i;
        }
    }
    ASSERT_EQ(i, kPairs);
    for (std::uint32_t n = 0; n < 2000; ++n) {
        auto const& p = pairs[(n * 7919u) % kPairs];
        key->put_ULong(p.first);
        auto range = std::equal_range(pairs.begin(), pairs.end(), std::make_pair(p.first, RecID(0)),
                                      [](auto const& a, auto const& b) { return a.first < b.first; });
        std::uint32_t count = 0;
        ASSERT_TRUE(index->ValueExists(*key, &count));
        ASSERT_EQ(count, std::uint32_t(range.second - range.first));
    }
    index->Close();
}

INSTANTIATE_TEST_SUITE_P(Kinds, MillionPairs, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "Unique" : "NotUnique"; });

}  // namespace
}  // namespace orx
