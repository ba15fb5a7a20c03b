// Sorting a million records of a table in a memory database by a 32-bit
// integer field: the record sorter (positions read from the field's cells,
// pairs sorted on the calling thread or on worker tasks) beside std::sort of the same (key, RecID) pairs and
// SQLite's ORDER BY over the same data in memory, and DuckDB's (in node,
// bench/peers/order_by.mjs) when node and its package are there. Two keys: a field of 100
// distinct values, then the wide field inside its groups.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <random>
#include <utility>
#include <vector>

#include "bench_peer.h"
#include "bench_database.h"
#include "bench_host_report.h"
#include "indexes/building/map_set.h"
#include "indexes/sorting/record_sorter.h"
#include "storage/fields/i_fld_storage.h"
#include "tasks/task_manager.h"
#include "zshared/values/field_types.h"
#include "zshared/threads/thread_count.h"
#include "zshared/values/value_factory.h"

namespace {

using namespace orx;

constexpr RecID kRows = 1'000'000;

// The wide values follow a formula that DuckDB computes the same way.
struct Data {
    std::vector<int> wide, narrow;
    Data() {
        std::mt19937 rng(9);
        for (RecID r = 0; r < kRows; ++r) {
            wide.push_back(static_cast<int>(static_cast<std::int64_t>((r * 2654435761ull) % 4294967296ull) -
                                            2147483648ll));
            narrow.push_back(static_cast<int>(rng() % 100));
        }
    }
};

Data const& Values() {
    static Data const d;
    return d;
}

// A table of a memory database with the two fields.
struct Table {
    bench::BenchTable table{kRows};
    smart_ptr<I_FieldEx> wide, narrow;
    Table() {
        wide = Make("wide", Values().wide);
        narrow = Make("narrow", Values().narrow);
    }
    smart_ptr<I_FieldEx> Make(char const* name, std::vector<int> const& values) {
        smart_ptr<I_FieldEx> f = table.AddField(name, kTypeLong);
        bench::WriteLongs(*f, values, kRows);
        return f;
    }
};

Table& Filled() {
    static Table t;
    return t;
}

// Threads for the sort: 0 keeps it on the calling thread. The started
// kernel has its task manager.
void UseThreads(bool threads) {
    if (threads && !gTaskManager) gTaskManager = new Task_Manager;
    gQSort_ItemsToUseThreads = threads ? 65536 : std::uint64_t{1} << 40;
    gRadixSort_ItemsPerTask = threads ? std::size_t{1} << 16 : std::size_t{1} << 40;
}

void RunSorter(benchmark::State& state, bool twoKeys) {
    Table& t = Filled();
    UseThreads(state.range(0) != 0);
    smart_ptr<Set> all(t.table->SelectAllRecords().get());
    for (auto _ : state) {
        smart_ptr<SortOrder> order(new SortOrder);
        if (twoKeys) order->AddKey(t.narrow.get(), kOrderAscending);
        order->AddKey(t.wide.get(), kOrderAscending);
        Sorter_OnTable sorter(t.table.get(), all, order, false);
        sorter.Sort();
        benchmark::DoNotOptimize(sorter.MakeResult());
    }
}

void BM_RecordSorter_OneKey(benchmark::State& state) { RunSorter(state, false); }
BENCHMARK(BM_RecordSorter_OneKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RecordSorter_TwoKeys(benchmark::State& state) { RunSorter(state, true); }
BENCHMARK(BM_RecordSorter_TwoKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// DuckDB's sort times by thread count, read once from the peer script.
std::map<unsigned, std::vector<double>> const& DuckDBSortTimes() {
    static unsigned const cores = std::max(1u, std::thread::hardware_concurrency());
    static std::map<unsigned, std::vector<double>> const times =
        bench::PeerTimesByThreads("order_by.mjs", std::to_string(kRows) + " 1," + std::to_string(cores) + " 10");
    return times;
}

using bench::Median;

// Manual time: DuckDB's own; our one-key sort on the same threads is timed
// after it for the ratio.
void BM_DuckDBOrderBy_OneKey(benchmark::State& state) {
    unsigned threads = state.range(0) ? std::max(1u, std::thread::hardware_concurrency()) : 1;
    auto found = DuckDBSortTimes().find(threads);
    if (found == DuckDBSortTimes().end() || found->second.empty()) {
        state.SkipWithError("node or bench/peers' @duckdb/node-api is missing (npm install in bench/peers)");
        return;
    }
    std::vector<double> const& duck = found->second;
    std::size_t i = 0;
    for (auto _ : state) state.SetIterationTime(duck[i++ % duck.size()]);
    Table& t = Filled();
    UseThreads(state.range(0) != 0);
    smart_ptr<Set> all(t.table->SelectAllRecords().get());
    std::vector<double> ours;
    for (std::size_t q = 0; q < duck.size(); ++q) {
        auto t0 = std::chrono::steady_clock::now();
        smart_ptr<SortOrder> order(new SortOrder);
        order->AddKey(t.wide.get(), kOrderAscending);
        Sorter_OnTable sorter(t.table.get(), all, order, false);
        sorter.Sort();
        benchmark::DoNotOptimize(sorter.MakeResult());
        ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["zk_ms"] = Median(ours) * 1e3;
    state.counters["duckdb_ms"] = Median(duck) * 1e3;
    state.counters["zk_over_duckdb"] = Median(ours) / Median(duck);
}
BENCHMARK(BM_DuckDBOrderBy_OneKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_StdSortPairs(benchmark::State& state) {
    std::vector<std::pair<std::uint32_t, RecID>> pairs;
    for (RecID r = 1; r <= kRows; ++r) pairs.emplace_back(static_cast<std::uint32_t>(Values().wide[r - 1]), r);
    for (auto _ : state) {
        auto work = pairs;
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_StdSortPairs)->Unit(benchmark::kMillisecond);

sqlite3* FilledSQLite() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_exec(d, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE t(n INTEGER, w INTEGER); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(d, "INSERT INTO t(rowid, n, w) VALUES(?, ?, ?)", -1, &st, nullptr);
        for (RecID r = 1; r <= kRows; ++r) {
            sqlite3_bind_int64(st, 1, r);
            sqlite3_bind_int(st, 2, Values().narrow[r - 1]);
            sqlite3_bind_int(st, 3, Values().wide[r - 1]);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

void RunSQLite(benchmark::State& state, char const* sql) {
    sqlite3* db = FilledSQLite();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        std::int64_t sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_SqliteOrderBy_OneKey(benchmark::State& state) { RunSQLite(state, "SELECT rowid FROM t ORDER BY w"); }
BENCHMARK(BM_SqliteOrderBy_OneKey)->Unit(benchmark::kMillisecond);

void BM_SqliteOrderBy_TwoKeys(benchmark::State& state) { RunSQLite(state, "SELECT rowid FROM t ORDER BY n, w"); }
BENCHMARK(BM_SqliteOrderBy_TwoKeys)->Unit(benchmark::kMillisecond);

// The sort a host asks for, I_TableEx::Sort by the wide field, on the
// calling thread (0) or on the workers (1), beside SQLite's ORDER BY of the
// same rows and DuckDB's on as many threads when its package is there:
// medians of ten, and their ratios.
void BM_HostSort_OneKey(benchmark::State& state) {
    Table& t = Filled();
    UseThreads(state.range(0) != 0);
    smart_ptr<Set> all(t.table->SelectAllRecords().get());
    smart_ptr<SortOrder> order(new SortOrder);
    order->AddKey(t.wide.get(), kOrderAscending);
    std::vector<double> ours;
    for (auto _ : state) {
        double seconds = bench::SecondsOf([&] { benchmark::DoNotOptimize(t.table->Sort(all, order)); });
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
    }
    static double const sqlite = [] {
        sqlite3* db = FilledSQLite();
        std::vector<double> times;
        for (int q = 0; q < 10; ++q)
            times.push_back(bench::SecondsOf([&] {
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(db, "SELECT rowid FROM t ORDER BY w", -1, &st, nullptr);
                std::int64_t sum = 0;
                while (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_int64(st, 0);
                sqlite3_finalize(st);
                benchmark::DoNotOptimize(sum);
            }));
        return Median(times);
    }();
    state.counters["zk_ms"] = Median(ours) * 1e3;
    state.counters["sqlite_ms"] = sqlite * 1e3;
    state.counters["zk_over_sqlite"] = Median(ours) / sqlite;
    unsigned threads = state.range(0) ? std::max(1u, std::thread::hardware_concurrency()) : 1;
    auto found = DuckDBSortTimes().find(threads);
    if (found != DuckDBSortTimes().end() && !found->second.empty()) {
        state.counters["duckdb_ms"] = Median(found->second) * 1e3;
        state.counters["zk_over_duckdb"] = Median(ours) / Median(found->second);
    }
    state.SetLabel("load " + bench::LoadAverage());
}
BENCHMARK(BM_HostSort_OneKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
