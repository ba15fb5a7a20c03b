// HashMap lookups by name over 10^4 names, case-insensitive (the schema
// maps) and case-sensitive (the plan pool), beside std::unordered_map.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "values/hash_map.h"

namespace {

std::vector<orx::String> MakeNames(int n) {
    std::vector<orx::String> names;
    names.reserve(n);
    for (int i = 0; i < n; ++i) names.push_back(orx::String::fromUtf8("Table_" + std::to_string(i * 7919)));
    return names;
}

void BM_HashMapFind(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    auto names = MakeNames(n);
    orx::HashMap map;
    map.mCaseSensitive = state.range(1) != 0;
    std::vector<int> objects(n);
    for (int i = 0; i < n; ++i) map.Add(names[i], &objects[i]);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Find(names[i]));
        if (++i == n) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UnorderedMapFind(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    auto names = MakeNames(n);
    std::unordered_map<std::u16string, int*> map;
    std::vector<int> objects(n);
    for (int k = 0; k < n; ++k) map.emplace(std::u16string(names[k].c_str(), names[k].length()), &objects[k]);
    int i = 0;
    for (auto _ : state) {
        // The key is built per lookup, as HashMap builds its scratch copy.
        std::u16string key(names[i].c_str(), names[i].length());
        benchmark::DoNotOptimize(map.find(key));
        if (++i == n) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HashMapAdd(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    auto names = MakeNames(n);
    std::vector<int> objects(n);
    for (auto _ : state) {
        orx::HashMap map;
        for (int i = 0; i < n; ++i) map.Add(names[i], &objects[i]);
        benchmark::DoNotOptimize(map.get_Count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_HashMapFind)->Args({10000, 0})->Args({10000, 1});
BENCHMARK(BM_UnorderedMapFind)->Arg(10000);
BENCHMARK(BM_HashMapAdd)->Arg(10000);

BENCHMARK_MAIN();
