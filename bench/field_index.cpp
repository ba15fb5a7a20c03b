// Indexed fields beside SQLite on the same data: a million 32-bit values of
// a thousand distinct ones, in a table of a memory database. Making the field indexed (building
// the index from the stored values) against CREATE INDEX; one value found
// through the index against the full scan and against SQLite's indexed
// count; records added with their index kept in step against INSERT into an
// indexed SQLite table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

#include "bench_database.h"
#include "bench_sqlite.h"
#include "storage/fields/i_fld_storage.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace {

using namespace orx;

constexpr RecID kRows = 1'000'000;
// The searches cycle through 0 to 999, so with a million rows each value is held by about a
// thousand of them.
constexpr int kDistinct = 1000;

// Drawn once and kept. Row r of either side takes element r, counted from 0, so a smaller load is
// a prefix of the full one.
std::vector<int> const& Values() {
    static std::vector<int> const values = bench::SeededInts(kRows, kDistinct, 11);
    return values;
}

// A table of one integer field holding the first rows of Values(). The field is left without an
// index, for the benchmark to make when it needs one.
struct World {
    bench::BenchTable table;
    smart_ptr<I_FieldEx> field;
    explicit World(RecID rows = kRows) : table(rows) {
        field = table.AddField("f", kTypeLong);
        bench::WriteLongs(*field, Values(), rows);
    }
};

// The second static exists for its initialiser: the comma expression makes the field indexed once,
// at the first call, after the table is filled. The indexed search and the scan share this table.
World& Indexed() {
    static World w;
    static bool const indexed = (w.field->put_Indexed(true), true);
    (void)indexed;
    return w;
}

struct Sqlite {
    sqlite3* db = nullptr;
    explicit Sqlite(bool withIndex, RecID rows = kRows) {
        sqlite3_open(":memory:", &db);
        // With withIndex the index is there before any row, so each insert has to keep it up to
        // date. The transaction begun here is ended by the constructor's COMMIT.
        sqlite3_exec(db, withIndex ? "CREATE TABLE t(f INTEGER); CREATE INDEX i ON t(f); BEGIN"
                                   : "CREATE TABLE t(f INTEGER); BEGIN",
                     nullptr, nullptr, nullptr);
        Insert(0, rows);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Takes rows from up to but not including to, counted from 0: (0, kHalf) and then (kHalf,
    // kRows) cover all the rows with no overlap.
    void Insert(RecID from, RecID to) {
        bench::InsertRows(db, from, to, [](sqlite3_stmt* st, std::size_t r) { sqlite3_bind_int(st, 1, Values()[r]); });
    }
    ~Sqlite() { sqlite3_close(db); }
};

void BM_FieldMakeIndexed(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        w.field->put_Indexed(true);
        // The index is dropped off the clock, so that each iteration builds it from nothing.
        state.PauseTiming();
        w.field->put_Indexed(false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_FieldMakeIndexed)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteCreateIndex(benchmark::State& state) {
    Sqlite s(false);
    for (auto _ : state) {
        sqlite3_exec(s.db, "CREATE INDEX i ON t(f)", nullptr, nullptr, nullptr);
        // Dropped untimed, as on the engine's side; the next CREATE INDEX would also fail on a
        // name already in use.
        state.PauseTiming();
        sqlite3_exec(s.db, "DROP INDEX i", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_SqliteCreateIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// Shared by the indexed search and the scan, which differ only in kind. Each iteration looks for
// the next value, going back to 0 after 999.
void FindValue(benchmark::State& state, ESearch kind) {
    World& w = Indexed();
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
    int probe = 0;
    for (auto _ : state) {
        v->put_Long(probe++ % kDistinct);
        smart_ptr<BitSet> r = w.field->FindValue(v, nullptr, kind);
        // A null result counts as no records. Reading the count is part of the measured time, to
        // match SQLite's count(*).
        benchmark::DoNotOptimize(r ? r->get_Count() : 0);
    }
}

void BM_IndexedFieldFindValue(benchmark::State& state) { FindValue(state, kSearchUseIndex); }
BENCHMARK(BM_IndexedFieldFindValue)->Unit(benchmark::kMicrosecond);

void BM_FieldScanFindValue(benchmark::State& state) { FindValue(state, kSearchScan); }
BENCHMARK(BM_FieldScanFindValue)->Unit(benchmark::kMicrosecond);

void BM_SqliteIndexedCountWhere(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the number
    // of iterations; the million rows are loaded once.
    static Sqlite s(true);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s.db, "SELECT count(*) FROM t WHERE f = ?", -1, &st, nullptr);
    int probe = 0;
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, probe++ % kDistinct);
        // One step is enough, as count(*) without grouping gives exactly one row.
        sqlite3_step(st);
        benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
        // A statement that has been stepped must be reset before it can be bound again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_SqliteIndexedCountWhere)->Unit(benchmark::kMicrosecond);

// The second half of the records added one by one to the table, the
// field's index kept in step.
void BM_IndexedFieldAddRecords(benchmark::State& state) {
    constexpr RecID kHalf = kRows / 2;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs its own half-filled table, as the timed loop fills it up. Building
        // it, indexing it and destroying it are all kept off the clock.
        auto w = std::make_unique<World>(kHalf);
        w->field->put_Indexed(true);
        state.ResumeTiming();
        for (RecID r = kHalf + 1; r <= kRows; ++r) {
            // The new record's value is set first and AddRecord then adds the record. Record
            // 500,001 takes element 500,000 of Values().
            w->field->get_Value(kValueAccessNew)->put_Long(Values()[r - 1]);
            w->table->AddRecord();
        }
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kHalf);
}
BENCHMARK(BM_IndexedFieldAddRecords)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SqliteIndexedInsert(benchmark::State& state) {
    constexpr RecID kHalf = kRows / 2;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Sqlite>(true, kHalf);
        state.ResumeTiming();
        // One transaction around the half million inserts; its BEGIN and COMMIT are timed with
        // them.
        sqlite3_exec(s->db, "BEGIN", nullptr, nullptr, nullptr);
        s->Insert(kHalf, kRows);
        sqlite3_exec(s->db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kHalf);
}
BENCHMARK(BM_SqliteIndexedInsert)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
