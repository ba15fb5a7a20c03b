// HashMap lookups by name over 10^4 names, case-insensitive (the schema
// maps) and case-sensitive (the plan pool), beside std::unordered_map; and
// the filing of a record's field names as a table adds its fields (each
// name looked up, then added) at 1,000, 4,000 and 16,000 fields, beside
// std::unordered_map, with the growth four times the fields (4 is linear).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bench_ratio_reporter.h"
#include "values/hash_map.h"

namespace {

// Makes n distinct names, "Table_0", "Table_7919", "Table_15838" and on, in the same order on each
// call. The product is an int: at 16,000 names the last one is 15,999 * 7919 = 126,696,081, and it
// would overflow once i passes 271,181.
std::vector<orx::String> MakeNames(int n) {
    std::vector<orx::String> names;
    names.reserve(n);
    for (int i = 0; i < n; ++i) names.push_back(orx::String::fromUtf8("Table_" + std::to_string(i * 7919)));
    return names;
}

// The case rule is set while the map is empty, so the names are filed and looked up under one
// rule. The probes are the filed names themselves, so only hits are timed, in filing order.
void BM_HashMapFind(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    auto names = MakeNames(n);
    orx::HashMap map;
    map.mCaseSensitive = state.range(1) != 0;
    // The map is given addresses of these ints. The vector is never resized, so the addresses hold
    // as long as the map is used.
    std::vector<int> objects(n);
    for (int i = 0; i < n; ++i) map.Add(names[i], &objects[i]);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Find(names[i]));
        // Wraps by a compare, with no division in the timed loop: after name 9,999 of 10,000 comes
        // name 0. It needs n of at least 1.
        if (++i == n) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// The keys compare exactly, so the fair partner is the case-sensitive run of BM_HashMapFind, the
// one with second argument 1.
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

// The map is built and destroyed inside the timed loop, so its growth from empty and its release
// count too. The item count is n per iteration, which makes the rate one per name.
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

// A record's names as its fields come: each new name is looked up first
// (a table refuses a name it has), then filed.
void BM_FileFields_Ours(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    auto names = MakeNames(n);
    std::vector<int> objects(n);
    for (auto _ : state) {
        orx::HashMap map;
        for (int i = 0; i < n; ++i) {
            // The map is new in each iteration and the names are distinct, so this lookup always
            // misses; the hit path is timed in BM_HashMapFind.
            benchmark::DoNotOptimize(map.Find(names[i]));
            map.Add(names[i], &objects[i]);
        }
        benchmark::DoNotOptimize(map.get_Count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FileFields_UnorderedMap(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    auto names = MakeNames(n);
    std::vector<int> objects(n);
    for (auto _ : state) {
        std::unordered_map<std::u16string, int*> map;
        for (int i = 0; i < n; ++i) {
            std::u16string key(names[i].c_str(), names[i].length());
            benchmark::DoNotOptimize(map.find(key));
            // The lookup leaves the key intact, so it can be moved into the map here: one string
            // is built per field, not two.
            map.emplace(std::move(key), &objects[i]);
        }
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_HashMapFind)->Args({10000, 0})->Args({10000, 1});
BENCHMARK(BM_UnorderedMapFind)->Arg(10000);
BENCHMARK(BM_HashMapAdd)->Arg(10000);
BENCHMARK(BM_FileFields_Ours)->Arg(1000)->Arg(4000)->Arg(16000)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_FileFields_UnorderedMap)->Arg(1000)->Arg(4000)->Arg(16000)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered function and its argument, as in
    // "BM_FileFields_Ours/1000", and the ratios can be printed only after the run has filled the
    // reporter.
    reporter.PrintRatios("\nA record's names filed (median ns): ours, std::unordered_map, ours / it",
                         {{"1,000 fields", "BM_FileFields_Ours/1000", "BM_FileFields_UnorderedMap/1000"},
                          {"4,000 fields", "BM_FileFields_Ours/4000", "BM_FileFields_UnorderedMap/4000"},
                          {"16,000 fields", "BM_FileFields_Ours/16000", "BM_FileFields_UnorderedMap/16000"}});
    // One iteration files the whole set, so its time grows with n: 50 us at 1,000 fields and 200
    // us at 4,000 give 4, while quadratic work would give about 16.
    reporter.PrintRatios("\nGrowth four times the fields (median ns): the larger, the smaller, ratio (4 is linear)",
                         {{"ours 4,000 / 1,000", "BM_FileFields_Ours/4000", "BM_FileFields_Ours/1000"},
                          {"ours 16,000 / 4,000", "BM_FileFields_Ours/16000", "BM_FileFields_Ours/4000"},
                          {"unordered_map 4,000 / 1,000", "BM_FileFields_UnorderedMap/4000",
                           "BM_FileFields_UnorderedMap/1000"},
                          {"unordered_map 16,000 / 4,000", "BM_FileFields_UnorderedMap/16000",
                           "BM_FileFields_UnorderedMap/4000"}});
    benchmark::Shutdown();
    return 0;
}
