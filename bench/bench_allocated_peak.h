// The peak of the bytes a run allocates, for benchmarks that show memory
// as well as time: ours counted by replacing operator new (this header is
// included by the one source of a benchmark binary, whose allocations it
// then counts), SQLite's by its allocator's high-water mark. Each run's
// peak above what lived before it becomes the counter "peak_MB".
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "zshared/errors/exception.h"

namespace orx::bench {

// The bytes operator new has handed out and not taken back, and their peak
// since the last reset.
inline std::atomic<long long> gLive{0};
inline std::atomic<long long> gPeak{0};

inline void* CountedAllocation(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    auto const size = static_cast<long long>(malloc_usable_size(p));
    long long const live = gLive.fetch_add(size) + size;
    long long peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

inline void UncountedRelease(void* p) {
    if (!p) return;
    gLive.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}

// Our runs of `run`, the peak of their allocations as "peak_MB"; a refusal
// ends the benchmark with its message.
template <class Run>
void MeasuredPeak(benchmark::State& state, Run run) {
    long long peak = 0;
    for (auto _ : state) {
        gPeak = gLive.load();
        long long const before = gLive.load();
        try {
            run();
        } catch (xException const& e) {
            state.SkipWithError(e.get_ErrorString().toUtf8().c_str());
            break;
        }
        peak = std::max(peak, gPeak.load() - before);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
}

// SQLite's runs, the peak of its allocator as "peak_MB"; `run` answers
// false when SQLite refused the text, which ends the benchmark with
// `db`'s message.
template <class Run>
void SqliteMeasuredPeak(benchmark::State& state, sqlite3* db, Run run) {
    long long peak = 0;
    for (auto _ : state) {
        long long const before = sqlite3_memory_used();
        sqlite3_memory_highwater(1);
        if (!run()) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        peak = std::max(peak, sqlite3_memory_highwater(0) - before);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
}

}  // namespace orx::bench

void* operator new(std::size_t n) { return orx::bench::CountedAllocation(n); }
void* operator new[](std::size_t n) { return orx::bench::CountedAllocation(n); }
void operator delete(void* p) noexcept { orx::bench::UncountedRelease(p); }
void operator delete[](void* p) noexcept { orx::bench::UncountedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { orx::bench::UncountedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { orx::bench::UncountedRelease(p); }
