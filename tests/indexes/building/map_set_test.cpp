// Map sets: key images in key order (the smallest 32-bit integer first),
// the same order from the threaded sort as from a single thread, and the
// one-pass load of an index in both byte orders.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>

#include "indexes/index_harness.h"
#include "indexes/kinds/index_not_unique.h"
#include "indexes/kinds/index_unique.h"
#include "indexes/building/map_set.h"
#include "tasks/task_manager.h"
#include "tasks/task_qsort_mt.h"
#include "zshared/threads/thread_count.h"

namespace orx {
namespace {

TEST(MapSet, SignedImagesPutTheSmallestIntegerFirst) {
    smart_ptr<I_Value> v = test::MakeKey(kTypeLong, 0);
    std::vector<std::int32_t> keys = {std::numeric_limits<std::int32_t>::min(), -5, 0, 7,
                                      std::numeric_limits<std::int32_t>::max()};
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        v->put_Long(keys[i]);
        // The image is compared as an unsigned number. The plain bits of the smallest integer,
        // 0x80000000, would rank above those of 7, so the image has to shift the order for
        // negative keys to come first.
        std::uint32_t image = MapSet::ImageOf(*v);
        if (i > 0) {
            EXPECT_GT(image, previous) << keys[i];
        }
        previous = image;
        // Starts from 1, which is none of the keys, so a PutImage that wrote nothing would be
        // noticed.
        smart_ptr<I_Value> back = test::MakeKey(kTypeLong, 1);
        MapSet::PutImage(*back, image);
        EXPECT_EQ(back->get_Long(), keys[i]);
    }
}

// Items in record order take the radix sort; it must give the order of the
// comparison sort, ascending and descending: keys spread over every digit,
// keys already in order (with repeats), and in order but for the last.
TEST(MapSet, RadixSortGivesTheComparisonSortOrder) {
    struct Keys {
        char const* name;
        std::function<std::uint32_t(RecID r, std::mt19937& rng)> key;
    };
    // Being constexpr, it can be read in the lambdas below without a capture.
    RecID constexpr kCount = 50000;
    Keys const layouts[] = {
        {"spread", [](RecID, std::mt19937& rng) {
             // A quarter of the keys are the largest possible value. The rest are multiples up to
             // 2999 * 1431655 = 4293533345, which still fits in 32 bits, so the keys reach into
             // the highest byte without wrapping.
             return rng() % 4 == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rng()) % 3000 * 1431655;
         }},
        {"ascending", [](RecID r, std::mt19937&) { return r / 3 * 40503; }},
        {"descending", [](RecID r, std::mt19937&) { return 0xFFFFFFFFu - r / 3 * 40503; }},
        {"ascending but the last", [](RecID r, std::mt19937&) { return r == kCount ? 7u : r * 85899; }},
        {"one key", [](RecID, std::mt19937&) { return 12345u; }},
    };
    for (auto const& layout : layouts)
        for (bool descending : {false, true}) {
            SCOPED_TRACE(std::string(layout.name) + (descending ? ", descending" : ", ascending"));
            // Seeded anew for each run, so the ascending and descending sorts of a layout work on
            // the same items.
            std::mt19937 rng(5);
            std::vector<MapSet::Item> items;
            for (RecID r = 1; r <= kCount; ++r) items.push_back({layout.key(r, rng), r});
            MapSet radix, compared;
            for (auto const& item : items) radix.Append(item.key, item.rec);
            // The same items go in backwards. Their records are then out of order, which keeps
            // this set off the radix sort and makes it the reference.
            for (auto it = items.rbegin(); it != items.rend(); ++it) compared.Append(it->key, it->rec);
            if (descending) {
                radix.qsort_desc();
                compared.qsort_desc();
            } else {
                radix.qsort_std();
                compared.qsort_std();
            }
            for (std::uint32_t i = 0; i < radix.get_Count(); ++i) {
                ASSERT_EQ(radix.get_Item(i).key, compared.get_Item(i).key) << i;
                // Equal keys must also agree on the order of their records; in the layout with one
                // key this is all that is compared.
                ASSERT_EQ(radix.get_Item(i).rec, compared.get_Item(i).rec) << i;
            }
        }
}

TEST(MapSet, ThreadedSortGivesTheSingleThreadOrder) {
    SetOptimalThreadCountOverride(4);
    // The threaded sort needs a task manager to run its parts; it is created for this test and
    // released again below.
    gTaskManager = new Task_Manager;
    std::mt19937 rng(3);
    MapSet a, b;
    // Records out of order: the comparison sorts run, not the radix sort.
    for (RecID r = 200000; r >= 1; --r) {
        // 200000 records over 5000 keys give about 40 records a key, so the order of equal keys
        // matters as much as that of the keys.
        std::uint32_t k = rng() % 5000;
        a.Append(k, r);
        b.Append(k, r);
    }
    std::uint64_t saved = gQSort_ItemsToUseThreads.load();
    // With 200000 items, a limit of 1000 sends the first sort to the threads, and one of 2^40
    // keeps the second on a single thread.
    gQSort_ItemsToUseThreads = 1000;
    a.qsort_std();
    gQSort_ItemsToUseThreads = std::uint64_t{1} << 40;
    b.qsort_std();
    // The limit and the task manager are put back before the checks, because a failed ASSERT
    // leaves the test at once.
    gQSort_ItemsToUseThreads = saved;
    gTaskManager = nullptr;
    ASSERT_TRUE(a.get_IsSorted());
    for (std::uint32_t i = 0; i < a.get_Count(); ++i) {
        ASSERT_EQ(a.get_Item(i).key, b.get_Item(i).key);
        ASSERT_EQ(a.get_Item(i).rec, b.get_Item(i).rec);
    }
    std::vector<std::uint32_t> groups = a.BuildGroupMap();
    // The keys are 0..4999, so there cannot be more than 5000 groups.
    EXPECT_LE(groups.size(), 5000u);
    EXPECT_EQ(groups.front(), 0u);
}

class LoadMapSet : public ::testing::TestWithParam<bool> {};

TEST_P(LoadMapSet, NotUniqueLoadMatchesPairByPairAdds) {
    bool swap = GetParam();
    auto factory = [](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return CreateIndex_NotUnique(key, file, 1, String(u"n"));
    };
    test::IndexHarness loaded(factory, kTypeLong, swap, false, 1);
    MapSet set;
    std::mt19937 rng(11);
    std::map<long long, std::set<RecID>> model;
    for (RecID r = 1; r <= 30000; ++r) {
        // Every seventh record has key 42, at least 4285 of them, so one key has a very long
        // record list beside many short ones.
        std::int32_t k = r % 7 == 0 ? 42 : static_cast<std::int32_t>(rng() % 20000) - 10000;
        // The smallest integer lies outside the random range of -10000..9999, so record 5 alone
        // has it and must come first.
        if (r == 5) k = std::numeric_limits<std::int32_t>::min();
        smart_ptr<I_Value> v = test::MakeKey(kTypeLong, k);
        set.Append(MapSet::ImageOf(*v), r);
        model[k].insert(r);
    }
    auto* index = static_cast<Index_Imp*>(&loaded.Index());
    // The set is handed over in record order, not sorted by key; the test leaves putting it in key
    // order to the load.
    index->LoadMapSet(set);
    // The same pairs through the ordinary adds, for the model's walk.
    test::IndexHarness added(factory, kTypeLong, swap, false, 1);
    // The model is sorted by key and then by record, so these adds arrive in another order than
    // the loaded pairs did; the finished indexes must still list the same records.
    for (auto const& [k, ids] : model)
        for (RecID r : ids) added.Add(k, r);
    EXPECT_EQ(loaded.Index().get_RecordCount(), 30000u);
    EXPECT_EQ(loaded.Index().get_DistinctValuesCount(), model.size());
    EXPECT_TRUE(loaded.Index().Diagnose(nullptr, 0)) << loaded.DiagnoseText();
    smart_ptr<I_IndexIterator> a = loaded.Index().MakeNewIndexIterator();
    smart_ptr<I_IndexIterator> b = added.Index().MakeNewIndexIterator();
    RecID ra = a->FirstPair(), rb = b->FirstPair();
    smart_ptr<I_Value> first = test::MakeKey(kTypeLong, 0);
    a->get_Value(*first);
    EXPECT_EQ(first->get_Long(), std::numeric_limits<std::int32_t>::min());
    std::uint32_t n = 0;
    for (; ra != 0 && rb != 0; ra = a->NextPair(), rb = b->NextPair(), ++n) ASSERT_EQ(ra, rb) << n;
    // The walk stops as soon as either index ends; both must be at 0, or one holds more pairs than
    // the other.
    EXPECT_EQ(ra, rb);
    EXPECT_EQ(n, 30000u);
    std::uint32_t count = 0;
    EXPECT_TRUE(loaded.Index().ValueExists(*test::MakeKey(kTypeLong, 42), &count));
    EXPECT_EQ(count, model[42].size());
    // Changes after the load keep the index sound.
    loaded.Reopen();
    loaded.Index().AddPair(test::MakeKey(kTypeLong, 42).get(), 40000);
    loaded.Index().DeletePair(test::MakeKey(kTypeLong, 42).get(), 7);
    EXPECT_TRUE(loaded.Index().ValueExists(*test::MakeKey(kTypeLong, 42), &count));
    // Record 40000 joins key 42 and record 7, a multiple of 7, leaves it, so the count is the same
    // as before.
    EXPECT_EQ(count, model[42].size());
    EXPECT_TRUE(loaded.Index().Diagnose(nullptr, 0)) << loaded.DiagnoseText();
}

TEST_P(LoadMapSet, UniqueLoadRefusesRepeatedKeysBeforeAnyChange) {
    auto factory = [](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return CreateIndex_Unique(key, file, 1, String(u"u"));
    };
    test::IndexHarness h(factory, kTypeULong, GetParam(), true, 1);
    auto* index = static_cast<Index_Imp*>(&h.Index());
    MapSet twice;
    twice.Append(5, 1);
    twice.Append(5, 2);
    std::uint32_t code = 0;
    try {
        index->LoadMapSet(twice);
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x83504u);
    EXPECT_EQ(h.Index().get_RecordCount(), 0u);
    // No data page either: the repeat is found before the load writes anything, so the same index
    // can take the valid set next.
    EXPECT_EQ(h.Index().get_DataPageCount(), 0u);
    MapSet set;
    // Keys fall from 2999 to 1000 as records rise, so the first pair in key order is record 2000
    // and the last is record 1.
    for (RecID r = 1; r <= 2000; ++r) set.Append(3000 - r, r);
    index->LoadMapSet(set);
    EXPECT_TRUE(h.Index().Diagnose(nullptr, 0));
    smart_ptr<I_IndexIterator> it = h.Index().MakeNewIndexIterator();
    EXPECT_EQ(it->FirstPair(), 2000u);
    EXPECT_EQ(it->LastPair(), 1u);
    std::uint32_t count = 0;
    EXPECT_TRUE(h.Index().ValueExists(*test::MakeKey(kTypeULong, 1500), &count));
    EXPECT_EQ(count, 1u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, LoadMapSet, ::testing::Bool(),
    [](auto const& i) { return std::string(i.param ? "Swapped" : "NativeOrder"); });

}  // namespace
}  // namespace orx
