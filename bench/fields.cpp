// Field scans and writes beside SQLite and DuckDB on the same data: 10
// million 32-bit values of a table in a memory database, searched for one value without an index
// (the field's FindValue against SELECT count(*) ... WHERE f = ?), on the
// calling thread and on all cores, and written one value per record (the
// field's WriteValue against INSERT in one transaction). DuckDB runs in node
// (bench/peers/count_where.mjs) when node and its package are there; its
// benchmark times our scan on the same probes and thread count, and prints
// the ratio of our time over DuckDB's. The scan also runs over a disk
// database's field, its pages in the page cache, beside SQLite's count.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_host_report.h"
#include "bench_peer.h"
#include "bench_database.h"
#include "bench_sqlite.h"
#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"
#include "tasks/task_manager.h"
#include "zshared/values/field_types.h"
#include "zshared/threads/thread_count.h"
#include "zshared/values/value_factory.h"

namespace {

using namespace orx;

constexpr RecID kRows = 10'000'000;
constexpr int kDistinct = 1000;

// Value of record i + 1: a formula DuckDB computes the same way in SQL.
int ValueAt(std::uint64_t i) { return static_cast<int>((i * 2654435761ull) % 4294967296ull % kDistinct); }

std::vector<int> const& Values() {
    static std::vector<int> const values = [] {
        std::vector<int> v(kRows);
        for (RecID r = 0; r < kRows; ++r) v[r] = ValueAt(r);
        return v;
    }();
    return values;
}

using bench::BenchTable;

struct FilledField {
    BenchTable table;
    smart_ptr<I_FieldEx> field;
    explicit FilledField(I_Database& db = bench::MemoryDatabase::Get()) : table(db, kRows) {
        field = table.AddField("f", kTypeLong);
        bench::WriteLongs(*field, Values(), kRows);
    }
};

FilledField& Filled() {
    static FilledField f;
    return f;
}

unsigned AllCores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Workers for the scan while it lives: none for 1 thread, else a manager of
// `threads` - 1 workers beside the calling thread; the started kernel's
// manager comes back after.
struct Workers {
    explicit Workers(unsigned threads) : kernels(gTaskManager) {
        gTaskManager = nullptr;
        if (threads <= 1) return;
        SetOptimalThreadCountOverride(threads - 1);
        gTaskManager = new Task_Manager;
    }
    ~Workers() {
        gTaskManager = kernels;
        SetOptimalThreadCountOverride(0);
    }
    smart_ptr<I_TaskManager> kernels;
};

std::uint32_t ScanOnce(FilledField& f, I_Value* v, int probe) {
    v->put_Long(probe % kDistinct);
    smart_ptr<BitSet> r = f.field->FindValue(smart_ptr<I_Value const>(v), nullptr, kSearchScan);
    return r ? r->get_Count() : 0;
}

// Arg: 0 on the calling thread, 1 on all cores.
void BM_FieldFindValue(benchmark::State& state) {
    FilledField& f = Filled();
    Workers workers(state.range(0) ? AllCores() : 1);
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
    int probe = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ScanOnce(f, v.get(), probe++));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_FieldFindValue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

double SqliteCountWhereSeconds();

// The field in a disk database, its pages in the page cache.
FilledField& DiskFilled() {
    static std::string const path = [] {
        std::string p = bench::TempDir() + "/fields_scan_db";
        bench::RemoveDatabaseFiles(p);
        return p;
    }();
    static bench::DiskDatabase disk(path);
    static FilledField f(*disk);
    return f;
}

// The same scan of a disk database's field, its pages in the page cache.
// Arg: 0 on the calling thread, 1 on all cores; the counters hold ours
// beside SQLite's count in memory on one run.
void BM_FieldFindValue_Disk(benchmark::State& state) {
    FilledField& f = DiskFilled();
    Workers workers(state.range(0) ? AllCores() : 1);
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
    int probe = 0;
    std::vector<double> ours;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ScanOnce(f, v.get(), probe++));
        ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    double sqlite = SqliteCountWhereSeconds();
    state.counters["zk_ms"] = bench::Median(ours) * 1e3;
    state.counters["sqlite_ms"] = sqlite * 1e3;
    state.counters["zk_over_sqlite"] = bench::Median(ours) / sqlite;
    state.SetLabel("load " + bench::LoadAverage());
}
BENCHMARK(BM_FieldFindValue_Disk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// DuckDB's query times by thread count, read once from the peer script.
std::map<unsigned, std::vector<double>> const& DuckDBTimes() {
    static std::map<unsigned, std::vector<double>> const times = bench::PeerTimesByThreads(
        "count_where.mjs", std::to_string(kRows) + " " + std::to_string(kDistinct) + " 1," +
                               std::to_string(AllCores()) + " 30");
    return times;
}

using bench::Median;

// Args: 0 for one thread, 1 for all cores; ours in a memory (0) or a disk
// (1) database. Manual time: DuckDB's own.
void BM_DuckDBCountWhere(benchmark::State& state) {
    unsigned threads = state.range(0) ? AllCores() : 1;
    auto found = DuckDBTimes().find(threads);
    if (found == DuckDBTimes().end() || found->second.empty()) {
        state.SkipWithError("node or bench/peers' @duckdb/node-api is missing (npm install in bench/peers)");
        return;
    }
    std::vector<double> const& duck = found->second;
    std::size_t i = 0;
    for (auto _ : state) state.SetIterationTime(duck[i++ % duck.size()]);
    // Ours on the same probes and threads, right after, for the ratio.
    FilledField& f = state.range(1) ? DiskFilled() : Filled();
    Workers workers(threads);
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
    std::vector<double> ours;
    for (std::size_t q = 0; q < duck.size(); ++q) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ScanOnce(f, v.get(), static_cast<int>(q)));
        ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["zk_ms"] = Median(ours) * 1e3;
    state.counters["duckdb_ms"] = Median(duck) * 1e3;
    state.counters["zk_over_duckdb"] = Median(ours) / Median(duck);
    state.SetLabel("load " + bench::LoadAverage());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_DuckDBCountWhere)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
struct SqliteTable {
    sqlite3* db = nullptr;
    SqliteTable() {
        sqlite3_open(":memory:", &db);
        bench::FillIntTable(db, "CREATE TABLE t(f INTEGER); BEGIN", Values());
    }
    ~SqliteTable() { sqlite3_close(db); }
};

SqliteTable& Sqlite() {
    static SqliteTable t;
    return t;
}


void BM_SqliteCountWhere(benchmark::State& state) {
    SqliteTable& t = Sqlite();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(t.db, "SELECT count(*) FROM t WHERE f = ?", -1, &st, nullptr);
    int probe = 0;
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, probe++ % kDistinct);
        sqlite3_step(st);
        benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_SqliteCountWhere)->Unit(benchmark::kMillisecond);

double SqliteCountWhereSeconds() {
    static double const seconds = [] {
        SqliteTable& t = Sqlite();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(t.db, "SELECT count(*) FROM t WHERE f = ?", -1, &st, nullptr);
        std::vector<double> times;
        for (int probe = 0; probe < 10; ++probe) {
            auto t0 = std::chrono::steady_clock::now();
            sqlite3_bind_int(st, 1, probe);
            sqlite3_step(st);
            benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
            sqlite3_reset(st);
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        sqlite3_finalize(st);
        return bench::Median(times);
    }();
    return seconds;
}

void BM_FieldWriteValues(benchmark::State& state) {
    auto const& values = Values();
    BenchTable table{kRows};
    for (auto _ : state) {
        smart_ptr<I_FieldEx> f = table.AddField("w", kTypeLong);
        bench::WriteLongs(*f, values, kRows);
        benchmark::ClobberMemory();
        state.PauseTiming();
        table->DropField(f.get());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_FieldWriteValues)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SqliteInsertValues(benchmark::State& state) {
    auto const& values = Values();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        bench::FillIntTable(db, "CREATE TABLE t(f INTEGER); BEGIN", values);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_SqliteInsertValues)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
