// Adding 1,000,000 rows to a table with a primary key and a unique compound
// index over (int, varchar), beside SQLite inserting the same rows into a
// table with the same PRIMARY KEY and UNIQUE constraints, in one
// transaction through one prepared statement. Both in memory: ours a
// memory table (of a database on disk, which only holds its schema),
// SQLite a ":memory:" database. Every add of ours asks the key and the
// compound constraint, writes the row and puts the keys into both indexes.
// Keys arrive in a seeded random order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_sqlite.h"
#include "indexes/i_index.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx::bench {
namespace {

#ifdef ZK_SANITIZED
constexpr int kRows = 20'000;
#else
constexpr int kRows = 1'000'000;
#endif

struct Row {
    int id;
    int n;
    std::string s;
};

std::vector<Row> const& Rows() {
    static std::vector<Row> const rows = [] {
        std::vector<int> keys(kRows);
        for (int i = 0; i < kRows; ++i) keys[i] = i + 1;
        std::mt19937 rng(16);
        std::shuffle(keys.begin(), keys.end(), rng);
        std::vector<Row> r(kRows);
        // (n, s) is unique because the key it is made from is.
        for (int i = 0; i < kRows; ++i)
            r[i] = {keys[i], keys[i] % 1000, "item " + std::to_string(keys[i] / 1000) + std::string(keys[i] % 17, 'x')};
        return r;
    }();
    return rows;
}

void BM_AddRowsWithKeyAndUniquePair(benchmark::State& state) {
    ScopedKernel kernel(64u << 20);
    auto const& rows = Rows();
    for (auto _ : state) {
        state.PauseTiming();
        std::string path = TempDir() + "/constraints_db";
        smart_ptr<I_Database> db = NewDiskDatabase(path);
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"), kTableKindUser, kStorage_RAM);
        I_FieldEx* id = t->CreateField(String("id"), kTypeLong, 0, nullptr).get();
        I_FieldEx* n = t->CreateField(String("n"), kTypeLong, 0, nullptr).get();
        smart_ptr<PropertyContainer> len = new PropertyContainer;
        len->Add(new Prop_MaxLen(40));
        I_FieldEx* s = t->CreateField(String("s"), kTypeVarChar, 0, len).get();
        smart_ptr<PropertyContainer> pk = new PropertyContainer;
        pk->Add(new Prop_PrimaryKey(smart_ptr<I_Unknown>(id)));
        t->CreateConstraint(String("pk"), kConstraint_PrimaryKey, false, smart_ptr<I_PropertyContainer const>(pk.get()));
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> pair = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        pair->AddItem(n);
        pair->AddItem(s);
        t->CreateCompoundIndex(String("ns"), pair, true);
        state.ResumeTiming();
        for (Row const& r : rows) {
            id->get_Value(kValueAccessNew)->put_Long(r.id);
            n->get_Value(kValueAccessNew)->put_Long(r.n);
            s->get_Value(kValueAccessNew)->put_String(String(r.s.c_str()));
            t->AddRecord();
        }
        state.PauseTiming();
        if (t->get_RecordCount() != static_cast<RecID>(kRows)) state.SkipWithError("rows were refused");
        t = nullptr;
        db->Close();
        db = nullptr;
        RemoveDatabaseFiles(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteInsertRowsWithKeyAndUniquePair(benchmark::State& state) {
    auto const& rows = Rows();
    for (auto _ : state) {
        state.PauseTiming();
        auto peer = std::make_unique<SqlitePeer>();
        peer->Exec("CREATE TABLE T(id INTEGER PRIMARY KEY, n INTEGER, s VARCHAR(40), UNIQUE(n, s))");
        sqlite3_stmt* insert = peer->Prepare("INSERT INTO T VALUES(?, ?, ?)");
        state.ResumeTiming();
        peer->Exec("BEGIN");
        for (Row const& r : rows) {
            sqlite3_bind_int(insert, 1, r.id);
            sqlite3_bind_int(insert, 2, r.n);
            sqlite3_bind_text(insert, 3, r.s.c_str(), static_cast<int>(r.s.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        peer->Exec("COMMIT");
        state.PauseTiming();
        sqlite3_finalize(insert);
        peer.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_AddRowsWithKeyAndUniquePair)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteInsertRowsWithKeyAndUniquePair)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orx::bench

BENCHMARK_MAIN();
