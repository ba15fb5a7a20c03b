// Round trip of the task manager: AddTask plus the wait for many trivial
// tasks (the goal is a few microseconds a task), and the parallel sort of
// record pairs beside std::sort on the calling thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tasks/qsort_comparators.h"
#include "tasks/task_manager.h"
#include "tasks/task_mt.h"
#include "tasks/task_qsort_mt.h"
#include "zshared/resource_monitor.h"
#include "zshared/thread_count.h"

namespace {

using namespace orx;

class TrivialTask : public Task_MT {
public:
    explicit TrivialTask(smart_ptr<ResourceMonitor> const& monitor)
        : Task_MT(String(u"Trivial"), monitor) {}
    void Run() override { benchmark::ClobberMemory(); }
};

// A manager with `threads` workers in gTaskManager while it lives.
struct ManagerScope {
    explicit ManagerScope(std::uint32_t threads) {
        SetOptimalThreadCountOverride(threads);
        gTaskManager = new Task_Manager;
    }
    ~ManagerScope() {
        gTaskManager = nullptr;
        SetOptimalThreadCountOverride(0);
    }
};

void BM_AddTaskAndWait(benchmark::State& state) {
    ManagerScope scope(static_cast<std::uint32_t>(state.range(0)));
    constexpr int kTasks = 10000;
    for (auto _ : state) {
        smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
        for (int i = 0; i < kTasks; ++i)
            gTaskManager->AddTask(smart_ptr<I_Task_MT>(new TrivialTask(monitor)));
        monitor->Wait();
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
    // Seconds per task (shown inverted from the rate).
    state.counters["per_task"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kTasks,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddTaskAndWait)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<RecordPair> Pairs(std::size_t n) {
    std::mt19937 rng(42);
    std::vector<RecordPair> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = {static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(i + 1)};
    return v;
}

void BM_SortPairs_StdSort(benchmark::State& state) {
    std::vector<RecordPair> input = Pairs(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<RecordPair> v = input;
        state.ResumeTiming();
        std::sort(v.begin(), v.end(), PairLessByFirst{});
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortPairs_StdSort)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortPairs_Threaded(benchmark::State& state) {
    ManagerScope scope(static_cast<std::uint32_t>(state.range(1)));
    std::vector<RecordPair> input = Pairs(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<RecordPair> v = input;
        state.ResumeTiming();
        qsort_threaded_mt(v.data(), v.data() + v.size(), PairLessByFirst{});
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortPairs_Threaded)
    ->Args({1 << 20, 1})
    ->Args({1 << 20, 4})
    ->Args({1 << 20, 8})
    ->Args({10 << 20, 4})
    ->Args({10 << 20, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
