// Result tables and bulk changes beside SQLite on 1,000,000 records of
// T(a int indexed, b int, d double), both in memory. Selections are built
// as a query would build them: the index search of the WHERE (equality and
// range) as the result table's selection, ORDER BY and DISTINCT through the
// result table's sorts, LIMIT with OFFSET through its reduction, and every
// result walked row by row reading its columns, against the same SELECT
// stepped through its rows. Bulk changes: UpdateAllRecords over 10 %, 50 %
// and 100 % of the records and a DeleteAllRecords of a 10 % subset, against
// UPDATE and DELETE with the same WHERE in one transaction.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_sqlite.h"
#include "storage/tables/table_storage_indirect.h"
#include "tables/derived/table_indirect.h"
#include "values/sort_order.h"
#include "zshared/values/field_types.h"
#include "zshared/containers/range.h"

namespace orx::bench {
namespace {

#ifdef ZK_SANITIZED
constexpr int kRows = 20'000;
#else
constexpr int kRows = 1'000'000;
#endif
constexpr int kDistinct = 1000;
constexpr int kLookups = 1000;

constexpr std::uint32_t kCacheBytes = 256u << 20;

// Record i (from 0) holds a = a permutation of 0..N-1, b = a % 1000, d = a * 0.5.
std::vector<int> const& Values() {
    static std::vector<int> const values = ShuffledInts(kRows, 23);
    return values;
}

struct Ours {
    smart_ptr<I_Database> db;
    smart_ptr<I_TableEx> t;
    I_FieldEx *a, *b, *d;

    Ours() {
        db = CreateDatabase(kStorage_RAM);
        db->put_Location(CreateDiskLocation(String::fromUtf8(TempDir() + "/result_tables_ours")));
        db->Create();
        t = db->CreateTable(String("T"));
        a = t->CreateField(String("a"), kTypeLong, kFieldIndexed, nullptr).get();
        b = t->CreateField(String("b"), kTypeLong, 0, nullptr).get();
        d = t->CreateField(String("d"), kTypeDouble, 0, nullptr).get();
        for (int v : Values()) {
            a->get_Value(kValueAccessNew)->put_Long(v);
            b->get_Value(kValueAccessNew)->put_Long(v % kDistinct);
            d->get_Value(kValueAccessNew)->put_Double(v * 0.5);
            t->AddRecord();
        }
    }
    ~Ours() {
        t = nullptr;
        db->Close();
        db = nullptr;
    }
    // A few records: the index answers them as an ordered array.
    smart_ptr<ArraySet> Equal(int v) const {
        smart_ptr<I_Value> value = a->get_Value()->Clone(false);
        value->put_Long(v);
        return a->FindValueAsArraySet(smart_ptr<I_Value const>(value), nullptr, 0xFFFFFFFF);
    }
    // from <= a < to
    smart_ptr<BitSet> Between(int from, int to) const {
        smart_ptr<I_Value> left = a->get_Value()->Clone(false), right = a->get_Value()->Clone(false);
        left->put_Long(from);
        right->put_Long(to);
        smart_ptr<Range const> range(new Range(true, smart_ptr<I_Value const>(left), smart_ptr<I_Value const>(right), false));
        return a->FindRange(range, nullptr);
    }
    template <class S>
    smart_ptr<Table_Indirect> Result(smart_ptr<S> selection) const {
        smart_ptr<Table_Indirect> r(new Table_Indirect(t, String("R"), -9, 4));
        r->AppendAllOriginalFields();
        if (selection)
            dynamic_cast<TableStorage_Indirect*>(r->get_Storage().get())->SetSelection(selection);
        else
            r->put_Where(nullptr);
        return r;
    }
};

// Walks the result reading every column; answers the rows walked.
long long Walk(I_TableEx& r) {
    long long sum = 0, rows = 0;
    I_FieldEx* a = r.get_FieldEx(1);
    for (bool on = r.FirstRecord(); on; on = r.NextRecord(), ++rows) sum += a->get_Value()->get_Long();
    benchmark::DoNotOptimize(sum);
    return rows;
}

struct Peer : SqlitePeer {
    Peer() {
        Exec("CREATE TABLE t(a INTEGER, b INTEGER, d REAL)");
        Exec("CREATE INDEX t_a ON t(a)");
        Exec("BEGIN");
        sqlite3_stmt* ins = Prepare("INSERT INTO t VALUES(?, ?, ?)");
        for (int v : Values()) {
            sqlite3_bind_int(ins, 1, v);
            sqlite3_bind_int(ins, 2, v % kDistinct);
            sqlite3_bind_double(ins, 3, v * 0.5);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        Exec("COMMIT");
    }
    // Steps the statement through its rows reading every column.
    static long long Walk(sqlite3_stmt* s) {
        long long sum = 0, rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            sum += sqlite3_column_int(s, 0);
            for (int c = 1; c < sqlite3_column_count(s); ++c) benchmark::DoNotOptimize(sqlite3_column_double(s, c));
            ++rows;
        }
        sqlite3_reset(s);
        benchmark::DoNotOptimize(sum);
        return rows;
    }
};

// ---- selections ------------------------------------------------------------------------------

// Arguments: 0 a new result table for every lookup, 1 one result table
// given each lookup's selection (as a prepared statement runs again).
void BM_WhereEqual_Ours(benchmark::State& state) {
    ScopedKernel kernel(kCacheBytes);
    Ours ours;
    smart_ptr<Table_Indirect> prepared = ours.Result(ours.Equal(0));
    auto* selection = dynamic_cast<TableStorage_Indirect*>(prepared->get_Storage().get());
    for (auto _ : state)
        for (int i = 0; i < kLookups; ++i) {
            if (state.range(0)) {
                selection->SetSelection(ours.Equal((i * 7919) % kRows));
                Walk(*prepared);
            } else {
                Walk(*ours.Result(ours.Equal((i * 7919) % kRows)));
            }
        }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_WhereEqual_SQLite(benchmark::State& state) {
    Peer peer;
    sqlite3_stmt* s = peer.Prepare("SELECT a, b, d FROM t WHERE a = ?");
    for (auto _ : state)
        for (int i = 0; i < kLookups; ++i) {
            sqlite3_bind_int(s, 1, (i * 7919) % kRows);
            Peer::Walk(s);
        }
    sqlite3_finalize(s);
    state.SetItemsProcessed(state.iterations() * kLookups);
}

BENCHMARK(BM_WhereEqual_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhereEqual_SQLite)->Unit(benchmark::kMillisecond);

// Arguments: the share of the records in the range, in percent.
void BM_WhereRange_Ours(benchmark::State& state) {
    ScopedKernel kernel(kCacheBytes);
    Ours ours;
    int to = static_cast<int>(kRows * state.range(0) / 100);
    for (auto _ : state) Walk(*ours.Result(ours.Between(0, to)));
    state.SetItemsProcessed(state.iterations() * to);
}

void BM_WhereRange_SQLite(benchmark::State& state) {
    Peer peer;
    int to = static_cast<int>(kRows * state.range(0) / 100);
    sqlite3_stmt* s = peer.Prepare("SELECT a, b, d FROM t WHERE a >= 0 AND a < ?");
    sqlite3_bind_int(s, 1, to);
    for (auto _ : state) Peer::Walk(s);
    sqlite3_finalize(s);
    state.SetItemsProcessed(state.iterations() * to);
}

BENCHMARK(BM_WhereRange_Ours)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhereRange_SQLite)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Arguments: 0 the sort alone, 1 the sort and the walk.
void BM_OrderBy_Ours(benchmark::State& state) {
    ScopedKernel kernel(kCacheBytes);
    Ours ours;
    for (auto _ : state) {
        smart_ptr<Table_Indirect> r = ours.Result(smart_ptr<BitSet>());
        smart_ptr<SortOrder> order(new SortOrder);
        order->AddKey(r->get_FieldEx(3), kOrderDescending);
        r->Sort(nullptr, order);
        if (state.range(0)) Walk(*r);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_OrderBy_SQLite(benchmark::State& state) {
    Peer peer;
    sqlite3_stmt* s = peer.Prepare("SELECT a, b, d FROM t ORDER BY d DESC");
    for (auto _ : state) Peer::Walk(s);
    sqlite3_finalize(s);
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_OrderBy_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderBy_SQLite)->Unit(benchmark::kMillisecond);

// WHERE a < 10 % ORDER BY d LIMIT 100 OFFSET 1000.
void BM_LimitOffset_Ours(benchmark::State& state) {
    ScopedKernel kernel(kCacheBytes);
    Ours ours;
    for (auto _ : state) {
        smart_ptr<Table_Indirect> r = ours.Result(ours.Between(0, kRows / 10));
        smart_ptr<SortOrder> order(new SortOrder);
        order->AddKey(r->get_FieldEx(3), kOrderAscending);
        // As the query runs it: only OFFSET + LIMIT rows need their order.
        r->SortTop(nullptr, order, 1000 + 100);
        r->ReduceSelection(100, 1000);
        Walk(*r);
    }
}

void BM_LimitOffset_SQLite(benchmark::State& state) {
    Peer peer;
    sqlite3_stmt* s = peer.Prepare("SELECT a, b, d FROM t WHERE a >= 0 AND a < ? ORDER BY d LIMIT 100 OFFSET 1000");
    sqlite3_bind_int(s, 1, kRows / 10);
    for (auto _ : state) Peer::Walk(s);
    sqlite3_finalize(s);
}

BENCHMARK(BM_LimitOffset_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitOffset_SQLite)->Unit(benchmark::kMillisecond);

void BM_Distinct_Ours(benchmark::State& state) {
    ScopedKernel kernel(kCacheBytes);
    Ours ours;
    for (auto _ : state) {
        smart_ptr<Table_Indirect> r(new Table_Indirect(ours.t, String("R"), -9, 4));
        r->AppendField(ours.b, String());
        r->put_Where(nullptr);
        r->put_Distinct(true);
        if (Walk(*r) != kDistinct) state.SkipWithError("wrong row count");
    }
}

void BM_Distinct_SQLite(benchmark::State& state) {
    Peer peer;
    sqlite3_stmt* s = peer.Prepare("SELECT DISTINCT b FROM t");
    for (auto _ : state)
        if (Peer::Walk(s) != kDistinct) state.SkipWithError("wrong row count");
    sqlite3_finalize(s);
}

BENCHMARK(BM_Distinct_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Distinct_SQLite)->Unit(benchmark::kMillisecond);

// ---- bulk changes ----------------------------------------------------------------------------

// Arguments: the share of the records updated, in percent.
void BM_UpdateAllRecords_Ours(benchmark::State& state) {
    ScopedKernel kernel(kCacheBytes);
    Ours ours;
    int to = static_cast<int>(kRows * state.range(0) / 100);
    int round = 0;
    for (auto _ : state) {
        smart_ptr<BitSet> records = ours.Between(0, to);
        ours.d->get_Value(kValueAccessUpdate)->put_Double(++round);
        ours.d->put_IsDirty(true);
        ours.t->UpdateAllRecords(smart_ptr<Set>(records.get()));
    }
    state.SetItemsProcessed(state.iterations() * to);
}

void BM_UpdateAllRecords_SQLite(benchmark::State& state) {
    Peer peer;
    int to = static_cast<int>(kRows * state.range(0) / 100);
    sqlite3_stmt* s = peer.Prepare("UPDATE t SET d = ? WHERE a >= 0 AND a < ?");
    int round = 0;
    for (auto _ : state) {
        peer.Exec("BEGIN");
        sqlite3_bind_double(s, 1, ++round);
        sqlite3_bind_int(s, 2, to);
        sqlite3_step(s);
        sqlite3_reset(s);
        peer.Exec("COMMIT");
    }
    sqlite3_finalize(s);
    state.SetItemsProcessed(state.iterations() * to);
}

BENCHMARK(BM_UpdateAllRecords_Ours)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateAllRecords_SQLite)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_DeleteSubset_Ours(benchmark::State& state) {
    ScopedKernel kernel(kCacheBytes);
    for (auto _ : state) {
        state.PauseTiming();
        {
            Ours ours;
            state.ResumeTiming();
            smart_ptr<BitSet> records = ours.Between(0, kRows / 10);
            ours.t->DeleteAllRecords(smart_ptr<Set>(records.get()));
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (kRows / 10));
}

void BM_DeleteSubset_SQLite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            Peer peer;
            state.ResumeTiming();
            peer.Exec("BEGIN");
            sqlite3_stmt* s = peer.Prepare("DELETE FROM t WHERE a >= 0 AND a < ?");
            sqlite3_bind_int(s, 1, kRows / 10);
            sqlite3_step(s);
            sqlite3_finalize(s);
            peer.Exec("COMMIT");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (kRows / 10));
}

BENCHMARK(BM_DeleteSubset_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DeleteSubset_SQLite)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace orx::bench

BENCHMARK_MAIN();
