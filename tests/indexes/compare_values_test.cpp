// The value sorter's item order: by the value's index bytes, then by record
// id, the same whether the pointers are sorted on the calling thread or
// split into sort tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "indexes/compare_values.h"
#include "tasks/task_manager.h"
#include "values/value_numeric.h"
#include "zshared/threads/thread_count.h"

namespace orx {
namespace {

// Sorts pointers to packed items and checks the result against std::sort on the decoded pairs. An
// item is a 4-byte record id followed by an 8-byte key, 12 bytes with no padding. MakeItems builds
// the items, the sort moves only the pointers, and Keys reads the pairs back in pointer order.
constexpr std::size_t kItemSize = 4 + sizeof(long long);

// The pointers lead into bytes, so bytes must not grow once they are taken.
struct Items {
    std::vector<char> bytes;
    std::vector<char*> pointers;
};

Items MakeItems(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<long long> key(-50, 50);  // many ties, both signs
    Items items;
    items.bytes.resize(n * kItemSize);
    for (std::size_t i = 0; i < n; ++i) {
        char* item = items.bytes.data() + i * kItemSize;
        // Ids fall from n to 1, so equal keys start in the wrong order and the id comparison has
        // to act.
        RecID id = static_cast<RecID>(n - i);
        long long k = key(rng);
        std::memcpy(item, &id, 4);
        // Items are 12 bytes apart, so a key may be misaligned for a long long and is copied
        // bytewise.
        std::memcpy(item + 4, &k, sizeof k);
        items.pointers.push_back(item);
    }
    return items;
}

std::vector<std::pair<long long, RecID>> Keys(std::vector<char*> const& pointers) {
    std::vector<std::pair<long long, RecID>> keys;
    for (char const* p : pointers) {
        long long k;
        std::memcpy(&k, p + 4, sizeof k);
        keys.emplace_back(k, CompareValues::RecIdOf(p));
    }
    return keys;
}

TEST(TaskCompareValues, OrdersByValueThenRecordId) {
    smart_ptr<I_Value> work(new Value_llong);
    SetOptimalThreadCountOverride(8);
    gTaskManager = new Task_Manager;
    // 5000 items exceed the threshold 1 and stay far below 2 to the 40th, so both ways of sorting
    // are run.
    for (std::uint64_t threshold : {std::uint64_t{1}, std::uint64_t{1} << 40}) {
        SCOPED_TRACE(threshold);
        gQSort_ItemsToUseThreads = threshold;
        Items items = MakeItems(5000, 9);
        std::vector<std::pair<long long, RecID>> expected = Keys(items.pointers);
        std::sort(expected.begin(), expected.end());
        sort_on_task_manager(items.pointers.data(), items.pointers.data() + items.pointers.size(),
                             CompareValues(work.get()));
        EXPECT_EQ(Keys(items.pointers), expected);
    }
    gTaskManager = nullptr;
    SetOptimalThreadCountOverride(0);
    gQSort_ItemsToUseThreads = 65536;
    gQSort_MaxRecursionLevels = 4;
}

}  // namespace
}  // namespace orx
