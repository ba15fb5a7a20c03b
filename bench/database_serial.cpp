// The process's serialisation as a host's calls take it: one taking and
// letting go with nothing inside, a taking with one nested inside (a
// cursor's call that reaches a field), and two threads taking it in turns
// of one and of 1,000 takings. The first two are what reading a result a
// cell at a time costs in locking; the third what sharing it costs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "kernel/objects/database_serial.h"

namespace orx::bench {
namespace {

void BM_SerialTaking(benchmark::State& state) {
    for (auto _ : state) {
        StDatabaseSerial serial;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SerialTaking);

void BM_SerialTakingNested(benchmark::State& state) {
    for (auto _ : state) {
        StDatabaseSerial serial;
        StDatabaseSerial nested;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SerialTakingNested);

// Two threads, each taking it kTakings times a round; the figure is a round.
void BM_SerialTwoThreads(benchmark::State& state) {
    constexpr int kTakings = 10'000;
    int const run = static_cast<int>(state.range(0));  // takings in a row a thread
    for (auto _ : state) {
        auto work = [run] {
            for (int i = 0; i < kTakings; i += run) {
                for (int k = 0; k < run; ++k) {
                    StDatabaseSerial serial;
                    benchmark::ClobberMemory();
                }
                std::this_thread::yield();
            }
        };
        std::thread other(work);
        work();
        other.join();
    }
}
BENCHMARK(BM_SerialTwoThreads)->ArgName("run")->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orx::bench

BENCHMARK_MAIN();
