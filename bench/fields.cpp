// Field scans and writes beside SQLite on the same data: 10 million 32-bit
// values in memory, searched for one value without an index (the field's
// FindValue against SELECT count(*) ... WHERE f = ?), and written one value
// per record (the field's WriteValue against INSERT in one transaction).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

#include "bench_table.h"
#include "fields/field_factory.h"
#include "fields/i_field_ex.h"
#include "storage/i_fld_storage.h"
#include "storage/i_table_storage.h"
#include "tables/i_record.h"
#include "tables/i_table_ex.h"
#include "zshared/field_types.h"
#include "zshared/file_ram.h"
#include "zshared/value_factory.h"

namespace {

using namespace orx;

constexpr RecID kRows = 10'000'000;
constexpr int kDistinct = 1000;

std::vector<int> const& Values() {
    static std::vector<int> const values = bench::SeededInts(kRows, kDistinct, 7);
    return values;
}

using bench::BenchTable;

smart_ptr<I_FieldEx> NewLongField(BenchTable& table, char const* name) {
    internal::RegisterStandardValues();
    smart_ptr<I_FieldEx> f = CreateFieldInstance(&table, String(name), kTypeLong, 0, nullptr);
    f->get_Storage()->Create();
    return f;
}

struct FilledField {
    BenchTable table{kRows};
    smart_ptr<I_FieldEx> field;
    FilledField() {
        field = NewLongField(table, "f");
        smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
        auto const& values = Values();
        for (RecID r = 1; r <= kRows; ++r) {
            v->put_Long(values[r - 1]);
            field->WriteValue(r, v.get());
        }
    }
};

FilledField& Filled() {
    static FilledField f;
    return f;
}

struct SqliteTable {
    sqlite3* db = nullptr;
    SqliteTable() {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE t(f INTEGER); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?)", -1, &st, nullptr);
        for (int x : Values()) {
            sqlite3_bind_int(st, 1, x);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~SqliteTable() { sqlite3_close(db); }
};

SqliteTable& Sqlite() {
    static SqliteTable t;
    return t;
}

void BM_FieldFindValue(benchmark::State& state) {
    FilledField& f = Filled();
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
    int probe = 0;
    for (auto _ : state) {
        v->put_Long(probe++ % kDistinct);
        smart_ptr<BitSet> r = f.field->FindValue(v, nullptr, kSearchScan);
        benchmark::DoNotOptimize(r ? r->get_Count() : 0);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_FieldFindValue)->Unit(benchmark::kMillisecond);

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

void BM_FieldWriteValues(benchmark::State& state) {
    auto const& values = Values();
    for (auto _ : state) {
        BenchTable table{kRows};
        smart_ptr<I_FieldEx> f = NewLongField(table, "w");
        smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
        for (RecID r = 1; r <= kRows; ++r) {
            v->put_Long(values[r - 1]);
            f->WriteValue(r, v.get());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_FieldWriteValues)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SqliteInsertValues(benchmark::State& state) {
    auto const& values = Values();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE t(f INTEGER); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?)", -1, &st, nullptr);
        for (int x : values) {
            sqlite3_bind_int(st, 1, x);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_SqliteInsertValues)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
