// Boolean searches beside SQLite on the same data: 10 million booleans of a
// table in a memory database, searched for TRUE (the field's FindValue, which reads the bits
// straight into a set, against SELECT count(*) ... WHERE b = 1), and written
// one value per record.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>
#include <vector>

#include "bench_database.h"
#include "bench_sqlite.h"
#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace {

using namespace orx;

constexpr RecID kRows = 10'000'000;

// Filled once, on the first call, and shared from then on. The fixed seed gives every run the same
// sequence, so the field and the SQLite table are searched over identical data.
std::vector<char> const& Values() {
    static std::vector<char> const values = [] {
        std::mt19937 rng(11);
        std::vector<char> v(kRows);
        for (auto& x : v) x = static_cast<char>(rng() & 1);
        return v;
    }();
    return values;
}

using bench::BenchTable;

smart_ptr<I_FieldEx> NewBoolField(BenchTable& table) { return table.AddField("b", kTypeBoolean); }

// One value object is refilled for each record instead of being created anew. Record numbers start
// at 1 and the vector at 0, so record 1 takes values[0] and record 10,000,000 takes
// values[9,999,999].
void Fill(I_FieldEx& f) {
    smart_ptr<I_Value> v = internal::CreateValue(kTypeBoolean);
    auto const& values = Values();
    for (RecID r = 1; r <= kRows; ++r) {
        v->put_Boolean(values[r - 1] != 0);
        f.WriteValue(r, v.get());
    }
}

// The table is declared before the field because members are constructed in that order: the field
// is made from the table, and on destruction its pointer is released first.
struct FilledField {
    BenchTable table{kRows};
    smart_ptr<I_FieldEx> field;
    FilledField() {
        field = NewBoolField(table);
        Fill(*field);
    }
};

void BM_BooleanFindTrue(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count. Being
    // static, the 10 million records are written only on the first call and stay outside the timed
    // loop.
    static FilledField f;
    smart_ptr<I_Value> v = internal::CreateValue(kTypeBoolean);
    v->put_Boolean(true);
    for (auto _ : state) {
        // The result may be null, which counts as 0. Reading the count inside DoNotOptimize also
        // keeps the search from being dropped as unused.
        smart_ptr<BitSet> r = f.field->FindValue(v, nullptr);
        benchmark::DoNotOptimize(r ? r->get_Count() : 0);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_BooleanFindTrue)->Unit(benchmark::kMillisecond);

void BM_SqliteCountTrue(benchmark::State& state) {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        bench::FillIntTable(d, "CREATE TABLE t(b INTEGER); BEGIN", Values());
        return d;
    }();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE b = 1", -1, &st, nullptr);
    for (auto _ : state) {
        // A count(*) without GROUP BY yields exactly one row, so one step is enough. The reset
        // then lets the next step run the query again.
        sqlite3_step(st);
        benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_SqliteCountTrue)->Unit(benchmark::kMillisecond);

void BM_BooleanWriteValues(benchmark::State& state) {
    BenchTable table{kRows};
    for (auto _ : state) {
        smart_ptr<I_FieldEx> f = NewBoolField(table);
        Fill(*f);
        benchmark::ClobberMemory();
        // Each round adds a field of the same name to the same table, so the field just written is
        // dropped first, with the clock stopped.
        state.PauseTiming();
        table->DropField(f.get());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_BooleanWriteValues)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
