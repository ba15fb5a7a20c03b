// Table walks and record locks. A walk of 1,000,000 records of a table of a
// memory database with FirstRecord/NextRecord, reading one field and reading all
// three, beside SQLite stepping through SELECT of the same columns of the
// same rows in a memory database; and LockSet/UnlockSet of 100,000-record
// sets (SQLite has no record locks: these figures stand alone).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "fields/i_field_ex.h"
#include "storage/tables/i_table_storage.h"
#include "tables/table.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace {

using namespace orx;

#ifdef ZK_SANITIZED
// Fills tables of three fields from one seeded list of rows and times walking their records and
// locking them, with the walks repeated in SQLite. Rows() feeds both FilledTable and Peer, so the
// two sides hold equal values. The tables and the SQLite database are statics built at first use,
// before a timed loop starts, and later runs reuse them. The walks only read, and the lock
// benchmark has a table of its own and unlocks it in each iteration.
constexpr RecID kRows = 20'000;
#else
constexpr RecID kRows = 1'000'000;
#endif
constexpr RecID kLockRows = 100'000;

struct Row {
    int a;
    double b;
    std::string c;
};

std::vector<Row> const& Rows() {
    static std::vector<Row> const rows = [] {
        std::vector<int> ints = bench::SeededInts(kRows, 1'000'000, 14);
        std::vector<Row> r(kRows);
        // The other two fields are worked out from the integer: 12345 gives 6172.5 and "name
        // 2345". There are at most 5,000 different names, none longer than 9 characters, well
        // within the 20 set for field c.
        for (RecID i = 0; i < kRows; ++i) r[i] = {ints[i], ints[i] * 0.5, "name " + std::to_string(ints[i] % 5000)};
        return r;
    }();
    return rows;
}

struct FilledTable {
    // Must stay ahead of table, whose initializer reads it. The 0 starts the table without
    // records, since the constructor adds them one by one. The pointers below own nothing and
    // depend on this member.
    bench::BenchTable memory{0};
    Table* table = dynamic_cast<Table*>(memory.get().get());
    I_FieldEx *a, *b, *c;
    explicit FilledTable(RecID rows) {
        a = memory.AddField("a", kTypeLong).get();
        b = memory.AddField("b", kTypeDouble).get();
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(smart_ptr<I_Property>(new Prop_MaxLen(20)));
        c = memory.AddField("c", kTypeVarChar, 0, props).get();
        auto const& data = Rows();
        for (RecID r = 0; r < rows; ++r) {
            // The three new values are set first and AddRecord then makes a record of them, so a
            // field has to be written before that call.
            a->get_Value(kValueAccessNew)->put_Long(data[r].a);
            b->get_Value(kValueAccessNew)->put_Double(data[r].b);
            c->get_Value(kValueAccessNew)->put_String(data[r].c.c_str());
            table->AddRecord();
        }
    }
};

FilledTable& Walked() {
    static FilledTable t(kRows);
    return t;
}

sqlite3* Peer() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_exec(d, "CREATE TABLE t(a INTEGER, b REAL, c TEXT); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(d, "INSERT INTO t VALUES(?, ?, ?)", -1, &ins, nullptr);
        for (Row const& r : Rows()) {
            sqlite3_bind_int(ins, 1, r.a);
            sqlite3_bind_double(ins, 2, r.b);
            // Bound without a copy. This works because r is a reference into the static Rows(); a
            // loop over copies would leave SQLite with a pointer to a string that is gone.
            sqlite3_bind_text(ins, 3, r.c.c_str(), -1, SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

void BM_Walk_OneField_Ours(benchmark::State& state) {
    FilledTable& t = Walked();
    // Names field a alone. Both the first and the next call get this array, so the whole walk is
    // limited to the field that is read.
    FieldArray one{smart_ptr<I_FieldEx>(t.a)};
    for (auto _ : state) {
        long long sum = 0;
        for (bool on = t.table->FirstRecord_ex(&one); on; on = t.table->NextRecord_ex(&one))
            sum += t.a->get_Value()->get_Long();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Walk_OneField_Ours)->Unit(benchmark::kMillisecond);

void BM_Walk_OneField_SQLite(benchmark::State& state) {
    sqlite3* db = Peer();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT a FROM t", -1, &s, nullptr);
    for (auto _ : state) {
        long long sum = 0;
        while (sqlite3_step(s) == SQLITE_ROW) sum += sqlite3_column_int(s, 0);
        // Puts the statement back before its first row, so that the next iteration walks the whole
        // table again without a new prepare.
        sqlite3_reset(s);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(s);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Walk_OneField_SQLite)->Unit(benchmark::kMillisecond);

void BM_Walk_AllFields_Ours(benchmark::State& state) {
    FilledTable& t = Walked();
    for (auto _ : state) {
        long long sum = 0;
        for (bool on = t.table->FirstRecord(); on; on = t.table->NextRecord()) {
            sum += t.a->get_Value()->get_Long();
            // The cast drops the fraction, so 6172.5 adds 6172. The sum just makes sure that the
            // values are really read.
            sum += static_cast<long long>(t.b->get_Value()->get_Double());
            sum += t.c->get_Value()->get_Length();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Walk_AllFields_Ours)->Unit(benchmark::kMillisecond);

void BM_Walk_AllFields_SQLite(benchmark::State& state) {
    sqlite3* db = Peer();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT a, b, c FROM t", -1, &s, nullptr);
    for (auto _ : state) {
        long long sum = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            sum += sqlite3_column_int(s, 0);
            sum += static_cast<long long>(sqlite3_column_double(s, 1));
            // Counts bytes of UTF-16, so SQLite has to convert the text it stores as UTF-8: "name
            // 2345" adds 18. The sum is not compared with that of our walk.
            sum += sqlite3_column_bytes16(s, 2);
        }
        sqlite3_reset(s);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(s);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Walk_AllFields_SQLite)->Unit(benchmark::kMillisecond);

FilledTable& Locked() {
    static FilledTable t(kLockRows);
    return t;
}

void BM_LockSet_UnlockSet(benchmark::State& state) {
    FilledTable& t = Locked();
    // Selected once, outside the timed loop, so the figures cover the locking and unlocking and
    // not the making of the set.
    smart_ptr<Set> all(t.table->SelectAllRecords().get());
    std::uint8_t kind = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        LockResult failure = t.table->LockSet(all, kind, 7, false);
        benchmark::DoNotOptimize(failure);
        // Gets the same set and the same 7 as LockSet, so the next iteration starts from unlocked
        // records again. The time per record is that of the pair of calls.
        t.table->UnlockSet(all, 7, false);
    }
    state.SetItemsProcessed(state.iterations() * kLockRows);
}
BENCHMARK(BM_LockSet_UnlockSet)->Arg(kLockShared)->Arg(kLockExclusive)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
