// A not-unique index's range search against the model, with the range's
// ends and its limit at and beside every page's last key: a page whose last
// key lies inside the range is taken whole, the page where the range ends
// pair by pair, and the two must meet without losing or adding a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "indexes/index_harness.h"
#include "indexes/kinds/index_not_unique.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/range.h"

namespace orx {
namespace {

test::IndexFactory NotUnique() {
    return [](smart_ptr<I_Value> key, smart_ptr<I_File> file) { return CreateIndex_NotUnique(key, file, 1, String(u"idx")); };
}

// How the keys are shared among the records.
enum class Spread {
    kDistinct,   // a key a record, in a scattered order
    kFewEach,    // one to five records a key
    kBigGroups,  // keys of a few records around keys of thousands (groups of many pages)
};

struct Shape {
    char const* name;
    Spread spread;
    int records;
};

void Fill(test::IndexHarness& h, Shape const& shape, std::uint32_t seed) {
    std::mt19937 random(seed);
    switch (shape.spread) {
        case Spread::kDistinct:
            for (int i = 0; i < shape.records; ++i) h.Add(static_cast<long long>(i) * 7919 % shape.records, h.NewRecID());
            break;
        case Spread::kFewEach:
            for (int i = 0; i < shape.records; ++i) h.Add(static_cast<long long>(random() % (shape.records / 3)), h.NewRecID());
            break;
        case Spread::kBigGroups:
            for (int i = 0; i < shape.records; ++i) {
                long long k = random() % 4 == 0 ? 1000 * (1 + random() % 3) : random() % 4000;
                h.Add(k, h.NewRecID());
            }
            break;
    }
}

// The records of the keys in [a, b] (ends as included) in the walk's
// order: key by key, and by ascending record within a key.
std::vector<RecID> InWalkOrder(test::IndexHarness& h, long long a, bool ai, long long b, bool bi) {
    std::vector<RecID> ids;
    for (auto it = h.Model().lower_bound(a); it != h.Model().end() && it->first <= b; ++it) {
        if ((it->first == a && !ai) || (it->first == b && !bi)) continue;
        ids.insert(ids.end(), it->second.begin(), it->second.end());
    }
    return ids;
}

// The first `limit` of them, sorted.
std::vector<RecID> FirstSorted(std::vector<RecID> const& walk, std::uint32_t limit) {
    std::vector<RecID> ids(walk.begin(), walk.begin() + std::min<std::size_t>(limit, walk.size()));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The last key of every data page, read by walking the index.
std::vector<long long> PageLastKeys(I_Index& index) {
    std::vector<long long> keys;
    smart_ptr<I_IndexIterator> it = index.MakeNewIndexIterator();
    smart_ptr<I_Value> key = it->get_BaseValue()->Clone(false);
    std::uint32_t page = 0, place = 0, lastPage = 0;
    for (RecID r = it->FirstPair(); r != 0; r = it->NextPair()) {
        it->get_Place(page, place);
        it->get_Value(*key);
        if (page != lastPage || keys.empty()) keys.push_back(key->get_LLong());
        else keys.back() = key->get_LLong();
        lastPage = page;
    }
    return keys;
}

std::vector<RecID> Sorted(Set const& found) {
    ArraySet copy(found);
    std::vector<RecID> ids(copy.begin(), copy.end());
    std::sort(ids.begin(), ids.end());
    return ids;
}

class IndexRange : public ::testing::TestWithParam<Shape> {};

TEST_P(IndexRange, EndsAndLimitsAtPageEdgesMatchTheModel) {
    Shape const shape = GetParam();
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        test::IndexHarness h(NotUnique(), kTypeLong, seed == 2, false, seed);
        Fill(h, shape, seed);
        // The searches read what a reopen brings back from the file.
        h.Reopen();
        std::vector<long long> lasts = PageLastKeys(h.Index());
        ASSERT_GT(lasts.size(), 8u);
        long long const lowest = h.Model().begin()->first;
        std::vector<long long> lefts = {lowest, lowest - 1, lasts[lasts.size() / 3], lasts[lasts.size() / 3] + 1};
        for (std::size_t p = 0; p < lasts.size(); p += 1 + lasts.size() / 10) {
            for (long long right : {lasts[p] - 1, lasts[p], lasts[p] + 1}) {
                for (long long left : lefts) {
                    if (left > right) continue;
                    for (bool li : {true, false}) {
                        for (bool ri : {true, false}) {
                            std::vector<RecID> walk = InWalkOrder(h, left, li, right, ri);
                            // Limits that end the range before, at and past
                            // a page's end, and none.
                            std::uint32_t const n = static_cast<std::uint32_t>(walk.size());
                            for (std::uint32_t limit : {n + 1, n ? n - 1 : 0u, n / 2 + 1, 0xFFFFFFFFu}) {
                                SCOPED_TRACE(::testing::Message() << (li ? "[" : "(") << left << ", " << right
                                                                  << (ri ? "]" : ")") << " limit " << limit);
                                std::vector<RecID> expected = FirstSorted(walk, limit);
                                smart_ptr<I_Value> a = test::MakeKey(kTypeLong, left), b = test::MakeKey(kTypeLong, right);
                                BitSet bits(h.NextRecID() + 1);
                                std::uint32_t rest = limit;
                                h.Index().FindRange(a.get(), li, b.get(), ri, bits, rest);
                                ASSERT_EQ(Sorted(bits), expected);
                                EXPECT_EQ(rest, limit - expected.size());
                                // A sorted array places each id by a move:
                                // only the narrower ranges go to one.
                                if (expected.size() > 3000) continue;
                                ArraySet array;
                                rest = limit;
                                h.Index().FindRange(a.get(), li, b.get(), ri, array, rest);
                                ASSERT_EQ(Sorted(array), expected);
                            }
                            Range range(li, smart_ptr<I_Value const>(test::MakeKey(kTypeLong, left).get()),
                                        smart_ptr<I_Value const>(test::MakeKey(kTypeLong, right).get()), ri);
                            smart_ptr<ArraySet> gathered = h.Index().FindAsArraySet(range, 0xFFFFFFFFu);
                            ASSERT_EQ(gathered ? Sorted(*gathered) : std::vector<RecID>(), FirstSorted(walk, n));
                        }
                    }
                }
            }
        }
        // No right end: every page from the left end on.
        std::uint32_t limit = 0xFFFFFFFFu;
        BitSet bits(h.NextRecID() + 1);
        smart_ptr<I_Value> a = test::MakeKey(kTypeLong, lefts[2]);
        h.Index().FindRange(a.get(), true, nullptr, false, bits, limit);
        ASSERT_EQ(Sorted(bits), FirstSorted(InWalkOrder(h, lefts[2], true, h.Model().rbegin()->first, true), 0xFFFFFFFFu));
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, IndexRange,
                         ::testing::Values(Shape{"DistinctKeys", Spread::kDistinct, 20000},
                                           Shape{"FewRecordsAKey", Spread::kFewEach, 15000},
                                           Shape{"GroupsOfManyPages", Spread::kBigGroups, 12000}),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx
