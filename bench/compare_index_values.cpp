// The index hot path for 64-bit keys: CompareIndexValues and CopyToIndex of a
// signed 64-bit value, called through I_Value as an index calls them, beside
// a plain inline comparison and copy of the same keys.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "values/value_numeric.h"

namespace {

// At 8 bytes a key this makes a buffer of 32 KiB.
constexpr std::size_t kKeys = 4096;  // a page's worth of keys, and then some

// Keys as an index page holds them: 8 bytes each, in the machine's order or
// reversed.
std::vector<unsigned char> MakeKeys(bool swap) {
    // The fixed seed hands the virtual and the inline benchmark the same keys, so both take the
    // same branches.
    std::mt19937_64 rng(12345);
    std::vector<unsigned char> keys(kKeys * 8);
    for (std::size_t i = 0; i < kKeys; ++i) {
        long long v = static_cast<long long>(rng());
        // The reversed form is what a comparison with swap set expects, so keys and comparison
        // must be given the same flag.
        if (swap) v = static_cast<long long>(__builtin_bswap64(static_cast<std::uint64_t>(v)));
        std::memcpy(&keys[i * 8], &v, 8);
    }
    return keys;
}

// Returns -1, 0 or 1. The keys are compared rather than subtracted, since the difference of two
// 64-bit values can overflow. Reversed keys must be turned back first: 1 and 256 read in reversed
// order as 2^56 and 2^48, which would put 256 before 1.
inline int InlineCompare(void const* a, void const* b, bool swap) {
    long long x, y;
    // memcpy reads the key without asking for alignment or breaking the aliasing rules; the buffer
    // is one of plain bytes.
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (swap) {
        x = static_cast<long long>(__builtin_bswap64(static_cast<std::uint64_t>(x)));
        y = static_cast<long long>(__builtin_bswap64(static_cast<std::uint64_t>(y)));
    }
    if (x == y) return 0;
    return x < y ? -1 : 1;
}

void BM_CompareIndexValues(benchmark::State& state) {
    bool swap = state.range(0) != 0;
    auto keys = MakeKeys(swap);
    orx::smart_ptr<orx::I_Value> value(new orx::Value_llong());
    orx::I_Value* v = value.get();
    // Makes the pointer visible to the outside as far as the optimiser knows; the loop then calls
    // through the I_Value interface.
    benchmark::DoNotOptimize(v);
    for (auto _ : state) {
        int sum = 0;
        // Compares each key with its right neighbour, so 4,096 keys give 4,095 comparisons, the
        // number reported as items. The sum uses every result, so no call can be dropped.
        for (std::size_t i = 0; i + 1 < kKeys; ++i)
            sum += v->CompareIndexValues(&keys[i * 8], &keys[(i + 1) * 8], swap);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (kKeys - 1));
}

void BM_InlineCompare(benchmark::State& state) {
    bool swap = state.range(0) != 0;
    auto keys = MakeKeys(swap);
    for (auto _ : state) {
        int sum = 0;
        for (std::size_t i = 0; i + 1 < kKeys; ++i)
            sum += InlineCompare(&keys[i * 8], &keys[(i + 1) * 8], swap);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (kKeys - 1));
}

void BM_CopyToIndex(benchmark::State& state) {
    bool swap = state.range(0) != 0;
    std::vector<unsigned char> page(kKeys * 8);
    orx::smart_ptr<orx::I_Value> value(new orx::Value_llong());
    orx::I_Value* v = value.get();
    benchmark::DoNotOptimize(v);
    for (auto _ : state) {
        // Each key takes two calls, one to set the value and one to write it out, so the time
        // covers both.
        for (std::size_t i = 0; i < kKeys; ++i) {
            v->put_LLong(static_cast<long long>(i));
            v->CopyToIndex(&page[i * 8], swap);
        }
        benchmark::DoNotOptimize(page.data());
        // Together with the escaped data pointer this makes the compiler treat the page as read
        // after each pass; otherwise writes that the next pass repeats could be removed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_InlineCopy(benchmark::State& state) {
    bool swap = state.range(0) != 0;
    std::vector<unsigned char> page(kKeys * 8);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kKeys; ++i) {
            long long x = static_cast<long long>(i);
            if (swap) x = static_cast<long long>(__builtin_bswap64(static_cast<std::uint64_t>(x)));
            std::memcpy(&page[i * 8], &x, 8);
        }
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

}  // namespace

// Argument 0 runs with keys in the machine's order, 1 with reversed bytes. All four benchmarks
// take the same pair so that their results can be set side by side.
BENCHMARK(BM_CompareIndexValues)->Arg(0)->Arg(1);
BENCHMARK(BM_InlineCompare)->Arg(0)->Arg(1);
BENCHMARK(BM_CopyToIndex)->Arg(0)->Arg(1);
BENCHMARK(BM_InlineCopy)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
