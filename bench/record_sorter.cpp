// Sorting a million records by a 32-bit integer field: the record sorter
// (positions read from the field's cells, pairs sorted on the calling thread
// or on worker tasks) beside std::sort of the same (key, RecID) pairs and
// SQLite's ORDER BY over the same data in memory. Two keys: a field of 100
// distinct values, then the wide field inside its groups.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "bench_table.h"
#include "fields/field_factory.h"
#include "indexes/record_sorter.h"
#include "storage/i_fld_storage.h"
#include "tasks/task_manager.h"
#include "zshared/field_types.h"
#include "zshared/thread_count.h"
#include "zshared/value_factory.h"

namespace {

using namespace orx;

constexpr RecID kRows = 1'000'000;

struct Data {
    std::vector<int> wide, narrow;
    Data() {
        std::mt19937 rng(9);
        for (RecID r = 0; r < kRows; ++r) {
            wide.push_back(static_cast<int>(rng()));
            narrow.push_back(static_cast<int>(rng() % 100));
        }
    }
};

Data const& Values() {
    static Data const d;
    return d;
}

struct Table {
    bench::BenchTable table{kRows};
    smart_ptr<I_FieldEx> wide, narrow;
    Table() {
        internal::RegisterStandardValues();
        wide = Make("wide", Values().wide);
        narrow = Make("narrow", Values().narrow);
    }
    smart_ptr<I_FieldEx> Make(char const* name, std::vector<int> const& values) {
        smart_ptr<I_FieldEx> f = CreateFieldInstance(&table, String(name), kTypeLong, 0, nullptr);
        f->get_Storage()->Create();
        smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
        for (RecID r = 1; r <= kRows; ++r) {
            v->put_Long(values[r - 1]);
            f->WriteValue(r, v.get());
        }
        return f;
    }
};

Table& Filled() {
    static Table t;
    return t;
}

// Threads for the sort: 0 keeps it on the calling thread.
void UseThreads(bool threads) {
    static bool started = false;
    if (threads && !started) {
        gTaskManager = new Task_Manager;
        started = true;
    }
    gQSort_ItemsToUseThreads = threads ? 65536 : std::uint64_t{1} << 40;
}

void RunSorter(benchmark::State& state, bool twoKeys) {
    Table& t = Filled();
    UseThreads(state.range(0) != 0);
    smart_ptr<Set> all(t.table.SelectAllRecords().get());
    for (auto _ : state) {
        smart_ptr<SortOrder> order(new SortOrder);
        if (twoKeys) order->AddKey(t.narrow.get(), kOrderAscending);
        order->AddKey(t.wide.get(), kOrderAscending);
        Sorter_OnTable sorter(smart_ptr<I_TableEx>(&t.table), all, order, false);
        sorter.Sort();
        benchmark::DoNotOptimize(sorter.MakeResult());
    }
}

void BM_RecordSorter_OneKey(benchmark::State& state) { RunSorter(state, false); }
BENCHMARK(BM_RecordSorter_OneKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RecordSorter_TwoKeys(benchmark::State& state) { RunSorter(state, true); }
BENCHMARK(BM_RecordSorter_TwoKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

}  // namespace

BENCHMARK_MAIN();
