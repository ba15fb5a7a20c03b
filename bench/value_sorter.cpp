// The value sorter on a million items, as an index build uses it: numbers
// and short strings gathered, sorted and handed to an index that only
// counts, in one buffer and in a small budget's many; beside std::sort of
// the same (key, record id) pairs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "indexes/building/value_sorter.h"
#include "tasks/task_manager.h"
#include "values/value_numeric.h"

namespace orx {
namespace {

constexpr RecID kItems = 1000000;

// Takes pairs and counts them.
class CountingIndex : public I_Index {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit CountingIndex(I_Value* base) : mBase(base) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool) override {}
    std::uint64_t get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}
    std::uint32_t get_ID() const override { return 1; }
    String get_Name() const override { return String("count"); }
    bool get_IsUnique() const override { return false; }
    void OpenIndex2(I_FieldEx*) override {}
    void ThrowOutIndex2(I_FieldEx*) override {}
    I_Value* get_BaseValue() const override { return mBase.get(); }
    void AddPair(I_Value const*, RecID recID) override { sum += recID; }

    std::uint64_t sum = 0;

private:
    smart_ptr<I_Value> mBase;
};

std::vector<long long> Keys() {
    std::mt19937_64 rng(1);
    std::vector<long long> keys(kItems);
    for (auto& k : keys) k = static_cast<long long>(rng() % 100000);
    return keys;
}

// Args: the memory budget in MiB (0: half of the machine's memory), and
// whether sorts of 65536 pointers and more go to worker tasks.
void BM_SorterNumbers(benchmark::State& state) {
    std::vector<long long> keys = Keys();
    gValueSorter_MemoryLimit = static_cast<std::uint64_t>(state.range(0)) << 20;
    if (state.range(1)) gTaskManager = new Task_Manager;
    Value_llong v;
    for (auto _ : state) {
        smart_ptr<CountingIndex> index(new CountingIndex(new Value_llong));
        smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index.get(), 0);
        sorter->Init(kItems);
        for (RecID r = 0; r < kItems; ++r) {
            v.put_LLong(keys[r]);
            sorter->Add(&v, r + 1);
        }
        sorter->FinalFlushToIndex();
        benchmark::DoNotOptimize(index->sum);
    }
    gValueSorter_MemoryLimit = 0;
    gTaskManager = nullptr;
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SorterNumbers)->Args({0, 0})->Args({0, 1})->Args({4, 0})->Unit(benchmark::kMillisecond);

void BM_StdSortPairs(benchmark::State& state) {
    std::vector<long long> keys = Keys();
    for (auto _ : state) {
        std::vector<std::pair<long long, RecID>> pairs(kItems);
        for (RecID r = 0; r < kItems; ++r) pairs[r] = {keys[r], r + 1};
        std::sort(pairs.begin(), pairs.end());
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_StdSortPairs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orx

BENCHMARK_MAIN();
