// BitSet intersection, union, count and walks over 10 million record ids,
// beside plain loops over std::vector<uint64_t> doing the same work.
// Bytes processed count the set data read: both operands for the binary
// operations, one set for count and walks.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/set_algebra.h"

namespace {

using orx::ArraySet;
using orx::BitSet;
using orx::RecID;

constexpr RecID kBits = 10'000'000;
// Rounded up to whole words: 10,000,000 ids take 156,250 words, or 1,250,000 bytes a set. The byte
// rates of the BitSet and plain loops are all computed from this.
constexpr std::size_t kWords = (kBits + 63) / 64;

// Every id kept with the given probability, from a fixed seed.
orx::smart_ptr<BitSet> RandomSet(double density, unsigned seed) {
    orx::smart_ptr<BitSet> b(new BitSet(kBits));
    std::mt19937 rng(seed);
    // The standard fixes the output of mt19937 but not how this distribution uses it, so a seed
    // gives the same set only under the same standard library.
    std::bernoulli_distribution keep(density);
    // Ids run from 1 to kBits inclusive. Zero is not an id, which lets the iterator walk below use
    // it as its end.
    for (RecID id = 1; id <= kBits; ++id) {
        if (keep(rng)) b->Include(id);
    }
    return b;
}

// Copies the words out, so the plain loops can overwrite their operands without touching the
// shared sets.
std::vector<std::uint64_t> WordsOf(BitSet const& b) {
    return std::vector<std::uint64_t>(b.get_Words(), b.get_Words() + b.get_WordCount());
}

// Built on first use and then shared by the benchmarks, which is why it is handed out as const;
// those that change a set take a copy. A and B use different seeds, so about a quarter of the ids
// are in both and three quarters in at least one.
BitSet const& SetA() {
    static auto a = RandomSet(0.5, 1);
    return *a;
}
BitSet const& SetB() {
    static auto b = RandomSet(0.5, 2);
    return *b;
}

void BM_BitSet_IntersectionInPlace(benchmark::State& state) {
    BitSet a(SetA());
    BitSet const& b = SetB();
    for (auto _ : state) {
        // From the second pass on, a already equals the intersection, so its members no longer
        // change and only the cost of the operation is measured.
        a.Intersection(b);
        benchmark::DoNotOptimize(a.get_Count());
    }
    // Both operands count: 2 * 156,250 * 8 = 2,500,000 bytes an iteration.
    state.SetBytesProcessed(state.iterations() * 2 * kWords * 8);
}
BENCHMARK(BM_BitSet_IntersectionInPlace);

void BM_BitSet_IntersectionNew(benchmark::State& state) {
    BitSet const& a = SetA();
    BitSet const& b = SetB();
    for (auto _ : state) {
        // The result is made and released within each pass, so its allocation is part of the time,
        // unlike in the in-place version.
        auto r = orx::Intersection(a, b);
        benchmark::DoNotOptimize(r->get_Count());
    }
    state.SetBytesProcessed(state.iterations() * 2 * kWords * 8);
}
BENCHMARK(BM_BitSet_IntersectionNew);

void BM_BitSet_UnionInPlace(benchmark::State& state) {
    BitSet a(SetA());
    BitSet const& b = SetB();
    for (auto _ : state) {
        // As with the in-place intersection, a stops changing after the first pass.
        a.Union(b);
        benchmark::DoNotOptimize(a.get_Count());
    }
    state.SetBytesProcessed(state.iterations() * 2 * kWords * 8);
}
BENCHMARK(BM_BitSet_UnionInPlace);

void BM_BitSet_Count(benchmark::State& state) {
    BitSet a(SetA());
    for (auto _ : state) {
        a.RecountItems();  // a full popcount pass, not the kept count
        benchmark::DoNotOptimize(a.get_Count());
    }
    state.SetBytesProcessed(state.iterations() * kWords * 8);
}
BENCHMARK(BM_BitSet_Count);

void BM_BitSet_ForEach(benchmark::State& state) {
    // At a density of 0.1 about a million ids are set, some six in each 64-bit word, so the walk
    // has several members to pick out of a typical word.
    auto a = RandomSet(0.1, 3);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        // Summing the ids gives the walk a result to keep; without it the compiler could drop the
        // loop.
        a->ForEach([&](RecID id) { sum += id; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kWords * 8);
    state.SetItemsProcessed(state.iterations() * a->get_Count());
}
BENCHMARK(BM_BitSet_ForEach);

void BM_BitSet_IteratorWalk(benchmark::State& state) {
    // Same density and seed as the ForEach benchmark, hence the same set, so the two differ only
    // in how they walk it.
    auto a = RandomSet(0.1, 3);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        // Made anew in each pass, so the cost of making the iterator is included.
        orx::smart_ptr<orx::SetIterator> it = a->MakeNewIterator();
        for (RecID id = it->First(); id; id = it->Next()) sum += id;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kWords * 8);
    state.SetItemsProcessed(state.iterations() * a->get_Count());
}
BENCHMARK(BM_BitSet_IteratorWalk);

// ---- plain baselines over std::vector<uint64_t> ----------------------------------

void BM_Plain_IntersectionInPlace(benchmark::State& state) {
    std::vector<std::uint64_t> a = WordsOf(SetA()), b = WordsOf(SetB());
    for (auto _ : state) {
        std::uint64_t c = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] &= b[i];
            // Counts in the same pass as the AND, since the BitSet benchmark also asks for the
            // count after each intersection.
            c += std::popcount(a[i]);
        }
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(state.iterations() * 2 * kWords * 8);
}
BENCHMARK(BM_Plain_IntersectionInPlace);

// The same AND without the popcount; the gap to the loop above is the price of counting.
void BM_Plain_AndOnly(benchmark::State& state) {
    std::vector<std::uint64_t> a = WordsOf(SetA()), b = WordsOf(SetB());
    for (auto _ : state) {
        for (std::size_t i = 0; i < a.size(); ++i) a[i] &= b[i];
        benchmark::DoNotOptimize(a.data());
        // Makes the compiler treat the stored words as read, so it cannot skip or merge the writes
        // of successive passes.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2 * kWords * 8);
}
BENCHMARK(BM_Plain_AndOnly);

void BM_Plain_Count(benchmark::State& state) {
    std::vector<std::uint64_t> a = WordsOf(SetA());
    for (auto _ : state) {
        std::uint64_t c = 0;
        for (std::uint64_t w : a) c += std::popcount(w);
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(state.iterations() * kWords * 8);
}
BENCHMARK(BM_Plain_Count);

// ---- array sets: linear merges of sorted arrays ------------------------------------

ArraySet const& ArrayA() {
    // The BitSet is a temporary that lives only until this initialization ends; the array set is
    // what stays for later calls.
    static ArraySet a(*RandomSet(0.1, 4));
    return a;
}
ArraySet const& ArrayB() {
    static ArraySet b(*RandomSet(0.1, 5));
    return b;
}

void BM_ArraySet_Intersection(benchmark::State& state) {
    for (auto _ : state) {
        auto r = orx::Intersection(ArrayA(), ArrayB());
        benchmark::DoNotOptimize(r->get_Count());
    }
    // Items are the ids of both inputs, not those of the result, because a merge is paid for by
    // what it reads.
    state.SetItemsProcessed(state.iterations() * (ArrayA().get_Count() + ArrayB().get_Count()));
}
BENCHMARK(BM_ArraySet_Intersection);

void BM_ArraySet_Union(benchmark::State& state) {
    for (auto _ : state) {
        auto r = orx::Union(ArrayA(), ArrayB());
        benchmark::DoNotOptimize(r->get_Count());
    }
    state.SetItemsProcessed(state.iterations() * (ArrayA().get_Count() + ArrayB().get_Count()));
}
BENCHMARK(BM_ArraySet_Union);

void BM_ArraySet_SortShuffled(benchmark::State& state) {
    std::vector<RecID> ids(ArrayA().begin(), ArrayA().end());
    // A fixed seed keeps the shuffled order the same from run to run of one build.
    std::shuffle(ids.begin(), ids.end(), std::mt19937(6));
    for (auto _ : state) {
        // Constructed inside the loop, so the time covers making the set from the ids as well as
        // sorting it.
        ArraySet a(ids.data(), static_cast<RecID>(ids.size()));
        a.Sort();
        benchmark::DoNotOptimize(a.get_IsSorted());
    }
    state.SetItemsProcessed(state.iterations() * ids.size());
}
BENCHMARK(BM_ArraySet_SortShuffled);

// An ArraySet of every member of a BitSet (a whole table's selection, made
// for each query over it), at 10^5 and 10^6 ids with every id in (each word
// full) and with nine in ten, beside a plain loop writing the same ids into
// a fresh array.
orx::smart_ptr<BitSet> DenseSet(RecID count, int percent) {
    orx::smart_ptr<BitSet> b(new BitSet(count));
    std::mt19937 rng(7);
    // At 100 percent the random test is skipped and every id goes in. At 90 an id is kept when its
    // draw from 0 to 99 is below 90. With 100,000 ids the last of the 1,563 words is only half
    // used, while 1,000,000 ids fill 15,625 words exactly.
    for (RecID id = 1; id <= count; ++id)
        if (percent == 100 || static_cast<int>(rng() % 100) < percent) b->Include(id);
    return b;
}

void BM_ArraySet_FromDenseBitSet(benchmark::State& state) {
    auto const b = DenseSet(static_cast<RecID>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        ArraySet a(*b);
        benchmark::DoNotOptimize(a.begin());
    }
    state.SetItemsProcessed(state.iterations() * b->get_Count());
}
// Four runs: both sizes at both densities. The plain loop below is registered with the same
// arguments so that the rows pair up.
BENCHMARK(BM_ArraySet_FromDenseBitSet)->ArgNames({"ids", "percent"})->ArgsProduct({{100'000, 1'000'000}, {100, 90}});

void BM_Plain_FromDenseWords(benchmark::State& state) {
    auto const b = DenseSet(static_cast<RecID>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint64_t> const words = WordsOf(*b);
    for (auto _ : state) {
        // Allocated in each pass, as a new ArraySet is above. The size is the set's kept count, so
        // that count must match the bits in the words or the loop would write past the end.
        std::unique_ptr<RecID[]> ids(new RecID[b->get_Count()]);
        RecID n = 0;
        // Each round takes the lowest set bit, and bits & (bits - 1) then clears it, so the inner
        // loop runs once per member and the ids come out ascending. Bit 0 of word 0 is id 1: word
        // 1 holding binary 101 gives 64 + 0 + 1 = 65 and 64 + 2 + 1 = 67.
        for (std::size_t w = 0; w < words.size(); ++w)
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
                ids[n++] = static_cast<RecID>((w << 6) + std::countr_zero(bits) + 1);
        benchmark::DoNotOptimize(ids.get());
    }
    state.SetItemsProcessed(state.iterations() * b->get_Count());
}
BENCHMARK(BM_Plain_FromDenseWords)->ArgNames({"ids", "percent"})->ArgsProduct({{100'000, 1'000'000}, {100, 90}});

}  // namespace

BENCHMARK_MAIN();
