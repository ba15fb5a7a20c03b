// A real not-unique index filled through the value sorter, several buffers
// at a time, holds the same pairs in the same order as one filled record by
// record, and diagnoses clean.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "indexes/index_harness.h"
#include "indexes/kinds/index_not_unique.h"
#include "indexes/building/value_sorter.h"

namespace orx {
namespace {

// Fills one index by direct AddPair calls and a second through a value sorter, both from the same
// 20000 keys, then compares counts and the full iteration order. Each index has its own cache and
// test file. Members are destroyed after the destructor body has run, so the index is closed while
// its file and cache still exist. Pairs reads an index back in its own order and takes record id 0
// as the end of the iteration.
struct IndexOnMemory {
    Cache cache{64 * 4096, 4096, Cache::kMain};
    smart_ptr<test::TestFile> file = new test::TestFile();
    smart_ptr<I_Index> index;

    IndexOnMemory() {
        test::Attach(file, cache);
        index = CreateIndex_NotUnique(test::MakeKey(kTypeLLong, 0), smart_ptr<I_File>(file.get()), 1, String(u"n"));
        index->Create();
    }
    ~IndexOnMemory() {
        if (index && index->get_IsOpen()) index->Close();
    }

    std::vector<std::pair<long long, RecID>> Pairs() {
        std::vector<std::pair<long long, RecID>> pairs;
        smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
        smart_ptr<I_Value> key = test::MakeKey(kTypeLLong, 0);
        for (RecID r = it->FirstPair(); r != 0; r = it->NextPair()) {
            it->get_Value(*key);
            pairs.emplace_back(key->get_LLong(), r);
        }
        return pairs;
    }
};

TEST(ValueSorterIntoIndex, SameIndexAsRecordByRecord) {
    constexpr RecID kRecords = 20000;
    std::mt19937_64 rng(11);
    // Record ids start at 1, so keys[0] is filled but not used.
    std::vector<long long> keys(kRecords + 1);
    for (auto& k : keys) k = static_cast<long long>(rng() % 3000) - 1500;

    IndexOnMemory plain;
    for (RecID r = 1; r <= kRecords; ++r) plain.index->AddPair(test::MakeKey(kTypeLLong, keys[r]).get(), r);

    IndexOnMemory sorted;
    // An item is a 4-byte record id, an 8-byte key and an 8-byte pointer. 60000 bytes therefore
    // hold 3000 items, and 20000 records need six full buffers and one of 2000.
    gValueSorter_MemoryLimit = 3000 * (12 + 8);  // seven buffers
    smart_ptr<I_ValueSorter> sorter = CreateValueSorter(sorted.index, kRecords);
    ASSERT_TRUE(sorter);
    sorter->Init(kRecords);
    smart_ptr<I_Value> v = test::MakeKey(kTypeLLong, 0);
    for (RecID r = 1; r <= kRecords; ++r) {
        v->put_LLong(keys[r]);
        sorter->Add(v.get(), r);
    }
    sorter->FinalFlushToIndex();
    gValueSorter_MemoryLimit = 0;

    EXPECT_EQ(sorted.index->get_RecordCount(), kRecords);
    EXPECT_EQ(sorted.index->get_DistinctValuesCount(), plain.index->get_DistinctValuesCount());
    EXPECT_TRUE(sorted.index->Diagnose(nullptr, 0));
    EXPECT_EQ(sorted.Pairs(), plain.Pairs());
}

}  // namespace
}  // namespace orx
