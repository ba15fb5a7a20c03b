// Index engine beside its peers on the same seeded keys: adding 1,000,000
// random 32-bit keys to a not-unique index (memory file behind a page
// cache), to a std::multimap and to an indexed SQLite column in one
// transaction (in-memory database); point lookups on each; a range search
// gathered as an array of record ids; adding keys in
// ascending order (the build of an index from sorted values) beside SQLite's
// CREATE INDEX on a filled table; and a full walk in key order beside
// std::sort of the pairs, the map-set sort of (key image, record id) pairs
// on one thread and on the task manager, and SQLite's ORDER BY; the one-pass
// load of an index from a sorted map set.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "indexes/kinds/index_not_unique.h"
#include "indexes/building/map_set.h"
#include "tasks/task_manager.h"
#include "tasks/task_qsort_mt.h"
#include "storage/volume/file_aspect_cached.h"
#include "values/value_numeric.h"
#include "zshared/containers/array_set.h"
#include "zshared/streams/file_ram.h"
#include "zshared/containers/range.h"

namespace {

using namespace orx;

constexpr std::uint32_t kPairs = 1000000;
constexpr std::uint32_t kLookups = 100000;

std::vector<std::uint32_t> const& Keys() {
    static std::vector<std::uint32_t> keys = [] {
        std::mt19937 rng(77);
        std::vector<std::uint32_t> k(kPairs);
        for (auto& v : k) v = rng();
        return k;
    }();
    return keys;
}

std::vector<std::uint32_t> const& Probes() {
    static std::vector<std::uint32_t> probes = [] {
        std::mt19937 rng(78);
        std::vector<std::uint32_t> p(kLookups);
        for (auto& v : p) v = Keys()[rng() % kPairs];
        return p;
    }();
    return probes;
}

// An index over a memory file with a cache that holds all its pages.
struct IndexWorld {
    Cache cache{256u << 20, 4096, Cache::kMain};
    smart_ptr<File_RAM> file = new File_RAM();
    smart_ptr<File_Aspect_Cached> aspect;
    smart_ptr<I_Index> index;
    smart_ptr<Value_ulong> key = new Value_ulong();
    IndexWorld() {
        aspect = new File_Aspect_Cached(smart_ptr<I_File>(file.get()), &cache);
        index = CreateIndex_NotUnique(smart_ptr<I_Value>(key.get()), smart_ptr<I_File>(file.get()), 1, String(u"k"));
        index->Create();
    }
    ~IndexWorld() { index->Close(); }
    void Add(std::vector<std::uint32_t> const& keys) {
        for (std::uint32_t i = 0; i < keys.size(); ++i) {
            key->put_ULong(keys[i]);
            index->AddPair(key.get(), i + 1);
        }
    }
};

void BM_Index_AddRandom(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<IndexWorld>();
        state.ResumeTiming();
        w->Add(Keys());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_Index_AddRandom)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Multimap_AddRandom(benchmark::State& state) {
    for (auto _ : state) {
        std::multimap<std::uint32_t, std::uint32_t> m;
        auto const& keys = Keys();
        for (std::uint32_t i = 0; i < keys.size(); ++i) m.emplace(keys[i], i + 1);
        benchmark::DoNotOptimize(m.size());
        state.PauseTiming();
        m.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_Multimap_AddRandom)->Unit(benchmark::kMillisecond)->Iterations(2);

sqlite3* OpenSQLite(bool withIndex) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE t(k INTEGER);", nullptr,
                 nullptr, nullptr);
    if (withIndex) sqlite3_exec(db, "CREATE INDEX tk ON t(k);", nullptr, nullptr, nullptr);
    return db;
}

void InsertAll(sqlite3* db, std::vector<std::uint32_t> const& keys) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(rowid, k) VALUES(?, ?)", -1, &st, nullptr);
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        sqlite3_bind_int64(st, 1, i + 1);
        sqlite3_bind_int64(st, 2, keys[i]);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_SQLite_InsertIndexed(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = OpenSQLite(true);
        state.ResumeTiming();
        InsertAll(db, Keys());
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_SQLite_InsertIndexed)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Index_Lookup(benchmark::State& state) {
    IndexWorld w;
    w.Add(Keys());
    smart_ptr<Value_ulong> probe = new Value_ulong();
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (std::uint32_t k : Probes()) {
            probe->put_ULong(k);
            std::uint32_t count = 0;
            w.index->ValueExists(*probe, &count);
            total += count;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_Index_Lookup)->Unit(benchmark::kMillisecond);

// Point lookups gathered as a query's selection: the record ids of each key
// as an array set, beside the same rows stepped out of SQLite's index.
void BM_Index_FindEqual(benchmark::State& state) {
    IndexWorld w;
    w.Add(Keys());
    smart_ptr<Value_ulong> probe = new Value_ulong();
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (std::uint32_t k : Probes()) {
            probe->put_ULong(k);
            smart_ptr<ArraySet> found = w.index->FindAsArraySet(*probe, 0xFFFFFFFFu);
            if (found) total += found->get_ItemAt(1);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_Index_FindEqual)->Unit(benchmark::kMillisecond);

// A range over a twentieth of the key space as an array of record ids: the
// records come key by key, not in id order.
void BM_Index_RangeAsArraySet(benchmark::State& state) {
    IndexWorld w;
    w.Add(Keys());
    smart_ptr<Value_ulong> left = new Value_ulong(), right = new Value_ulong();
    left->put_ULong(0x40000000u);
    right->put_ULong(0x40000000u + 0xFFFFFFFFu / 20);
    smart_ptr<Range> range = new Range(true, smart_ptr<I_Value const>(left.get()),
                                       smart_ptr<I_Value const>(right.get()), true);
    std::uint64_t found = 0;
    for (auto _ : state) {
        smart_ptr<ArraySet> ids = w.index->FindAsArraySet(*range, kPairs);
        found = ids ? ids->get_Count() : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["records"] = static_cast<double>(found);
}
BENCHMARK(BM_Index_RangeAsArraySet)->Unit(benchmark::kMillisecond);

void BM_Multimap_Lookup(benchmark::State& state) {
    std::multimap<std::uint32_t, std::uint32_t> m;
    for (std::uint32_t i = 0; i < kPairs; ++i) m.emplace(Keys()[i], i + 1);
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (std::uint32_t k : Probes()) total += m.count(k);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_Multimap_Lookup)->Unit(benchmark::kMillisecond);

// One prepared statement per probe; every row's first column is summed, so a
// count gives its count and a list of rowids their sum.
void RunSQLiteProbes(benchmark::State& state, char const* sql) {
    sqlite3* db = OpenSQLite(true);
    InsertAll(db, Keys());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (std::uint32_t k : Probes()) {
            sqlite3_bind_int64(st, 1, k);
            while (sqlite3_step(st) == SQLITE_ROW) total += sqlite3_column_int64(st, 0);
            sqlite3_reset(st);
        }
        benchmark::DoNotOptimize(total);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_SQLite_Lookup(benchmark::State& state) { RunSQLiteProbes(state, "SELECT count(*) FROM t WHERE k = ?"); }
BENCHMARK(BM_SQLite_Lookup)->Unit(benchmark::kMillisecond);

void BM_SQLite_FindEqual(benchmark::State& state) { RunSQLiteProbes(state, "SELECT rowid FROM t WHERE k = ?"); }
BENCHMARK(BM_SQLite_FindEqual)->Unit(benchmark::kMillisecond);

std::vector<std::uint32_t> const& SortedKeys() {
    static std::vector<std::uint32_t> sorted = [] {
        std::vector<std::uint32_t> s = Keys();
        std::sort(s.begin(), s.end());
        return s;
    }();
    return sorted;
}

void BM_Index_BuildFromSorted(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<IndexWorld>();
        state.ResumeTiming();
        w->Add(SortedKeys());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_Index_BuildFromSorted)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SQLite_CreateIndex(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = OpenSQLite(false);
        InsertAll(db, Keys());
        state.ResumeTiming();
        sqlite3_exec(db, "CREATE INDEX tk ON t(k);", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_SQLite_CreateIndex)->Unit(benchmark::kMillisecond)->Iterations(2);

// Record ids in key order: a walk of the index, a sort of the pairs, and
// SQLite reading rowids by ORDER BY on its index.
void BM_Index_WalkInKeyOrder(benchmark::State& state) {
    IndexWorld w;
    w.Add(Keys());
    for (auto _ : state) {
        smart_ptr<I_IndexIterator> it = w.index->MakeNewIndexIterator();
        std::uint64_t sum = 0;
        for (RecID r = it->FirstPair(); r != 0; r = it->NextPair()) sum += r;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_Index_WalkInKeyOrder)->Unit(benchmark::kMillisecond);

void BM_StdSort_Pairs(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(kPairs);
        for (std::uint32_t i = 0; i < kPairs; ++i) pairs[i] = {Keys()[i], i + 1};
        state.ResumeTiming();
        std::sort(pairs.begin(), pairs.end());
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_StdSort_Pairs)->Unit(benchmark::kMillisecond);

// The argument is the item count from which the sort splits into tasks.
void BM_MapSet_Sort(benchmark::State& state) {
    if (!gTaskManager) gTaskManager = new Task_Manager;
    std::uint64_t saved = gQSort_ItemsToUseThreads.load();
    gQSort_ItemsToUseThreads = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        MapSet set(kPairs);
        for (std::uint32_t i = 0; i < kPairs; ++i) set.Append(Keys()[i], i + 1);
        state.ResumeTiming();
        set.qsort_std();
        benchmark::DoNotOptimize(set.begin());
    }
    gQSort_ItemsToUseThreads = saved;
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_MapSet_Sort)->Arg(65536)->Arg(1LL << 40)->Unit(benchmark::kMillisecond);

void BM_Index_LoadMapSet(benchmark::State& state) {
    MapSet sorted(kPairs);
    for (std::uint32_t i = 0; i < kPairs; ++i) sorted.Append(Keys()[i], i + 1);
    sorted.qsort_std();
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<IndexWorld>();
        MapSet copy(kPairs);
        for (MapSet::Item const* item = sorted.begin(); item != sorted.end(); ++item) copy.Append(item->key, item->rec);
        state.ResumeTiming();
        static_cast<Index_Imp*>(w->index.get())->LoadMapSet(copy);
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_Index_LoadMapSet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SQLite_OrderBy(benchmark::State& state) {
    sqlite3* db = OpenSQLite(false);
    InsertAll(db, Keys());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM t ORDER BY k", -1, &st, nullptr);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_SQLite_OrderBy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
