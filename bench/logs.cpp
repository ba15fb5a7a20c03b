// Logging hot paths: a warning collected into an installed per-query array
// with the file off (what every query with warnings pays), and counting into
// the process-wide kernel statistics from many threads at once.
#include <benchmark/benchmark.h>

#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "kernel/logs/statistics.h"

namespace {

using namespace orx;

void BM_LogWarningIntoArray(benchmark::State& state) {
    gWarningsMode.set_global_value(0);
    for (auto _ : state) {
        state.PauseTiming();
        LogArrayPtr array(new LogArray(0, kNotOwnItems));
        InitQueryOptions(array, nullptr, nullptr);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) LogWarning("Index-By_Words search", u"field f of table t");
        benchmark::DoNotOptimize(array->get_Count());
        state.PauseTiming();
        InitQueryOptions(nullptr, nullptr, nullptr);
        array = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LogWarningIntoArray);

void BM_LogWarningNarrowIntoArray(benchmark::State& state) {
    gWarningsMode.set_global_value(0);
    for (auto _ : state) {
        state.PauseTiming();
        LogArrayPtr array(new LogArray(0, kNotOwnItems));
        InitQueryOptions(array, nullptr, nullptr);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) LogWarning("Set indexed ignored", "field f of table t");
        benchmark::DoNotOptimize(array->get_Count());
        state.PauseTiming();
        InitQueryOptions(nullptr, nullptr, nullptr);
        array = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LogWarningNarrowIntoArray);

// With no array and the file off a warning only takes the lock and counts.
void BM_LogWarningNowhere(benchmark::State& state) {
    gWarningsMode.set_global_value(0);
    InitQueryOptions(nullptr, nullptr, nullptr);
    for (auto _ : state) LogWarning("P", u"text");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogWarningNowhere);

void BM_KernelStatisticsIncrement(benchmark::State& state) {
    for (auto _ : state) gKernelStatistics.Increment(kKS_CacheRequestRead);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelStatisticsIncrement)->Threads(1)->Threads(8)->UseRealTime();

// A counter of one object touched by a single thread, for comparison.
void BM_LocalStatisticsIncrement(benchmark::State& state) {
    Table_Statistics t;
    for (auto _ : state) t.Increment(0);
    benchmark::DoNotOptimize(t.Get(0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalStatisticsIncrement);

}  // namespace

BENCHMARK_MAIN();
