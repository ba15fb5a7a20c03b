// Aggregation and grouping through SQL text, beside SQLite on the same data,
// both in memory: 10^7 records of t(g10 LONG, g1k LONG, g1m LONG, v DOUBLE,
// n LONG with 10 % NULL), each query prepared once and its result read to
// the end through the cursor (ours) or sqlite3_step (SQLite):
// - COUNT(*) without and with WHERE;
// - SUM, AVG, MIN and MAX of a double over all records;
// - GROUP BY into 10, 10^3 and 10^6 groups with COUNT(*) and SUM.
// The ratios ours / SQLite are printed at the end. ZK_AGGREGATE_ROWS sets
// another record count (the goals are stated for 10^7).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_sql_database.h"
#include "bench_sqlite.h"
#include "bench_sql_walk.h"
#include "database/i_database.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"

namespace orx::bench {

#ifdef ZK_SANITIZED
constexpr int kDefaultRows = 20'000;
#else
constexpr int kDefaultRows = 10'000'000;
#endif
// Equal to the 262,144 KiB that Peer sets as its cache size.
constexpr std::uint32_t kCacheBytes = 256u << 20;

// Reads the environment once, at the first call, so both sides are filled with the same count.
// Text that is no number gives 0 and, like a negative count, falls back to the default: "5000"
// means 5,000 records, "abc" or "-3" kDefaultRows.
int Rows() {
    static int const rows = [] {
        char const* text = std::getenv("ZK_AGGREGATE_ROWS");
        int const n = text ? std::atoi(text) : 0;
        return n > 0 ? n : kDefaultRows;
    }();
    return rows;
}

// Record i (from 0): g10 = i % 10, g1k = i * 7 % 1000, g1m = i * 13 % 10^6,
// v = (i * 7919 % 10007) / 8, n = i % 97 unless i % 10 == 3 (NULL).
long long G1m(int i) { return static_cast<long long>(i) * 13 % 1'000'000; }
// Widened before multiplying: at 10^7 records the product reaches about 7.9 * 10^10, too large for
// an int. Values run from 0 to 1250.75 in steps of an eighth, which a double holds exactly; record
// 2 gives 15838 % 10007 = 5831, hence 728.875.
double V(int i) { return static_cast<double>(static_cast<long long>(i) * 7919 % 10007) / 8.0; }

struct Ours {
    smart_ptr<zsql::I_SqlDatabase> db;

    Ours() {
        db = NewMemorySqlDatabase(TempDir() + "/sql_aggregate_memory");
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        smart_ptr<I_TableEx> t = base->CreateTable(String("t"));
        // The raw pointers hold no reference of their own; they are used only within this
        // constructor, while t holds the table.
        I_FieldEx* g10 = t->CreateField(String("g10"), kTypeLong, 0, nullptr).get();
        I_FieldEx* g1k = t->CreateField(String("g1k"), kTypeLong, 0, nullptr).get();
        I_FieldEx* g1m = t->CreateField(String("g1m"), kTypeLong, 0, nullptr).get();
        I_FieldEx* v = t->CreateField(String("v"), kTypeDouble, 0, nullptr).get();
        I_FieldEx* n = t->CreateField(String("n"), kTypeLong, kFieldNullable, nullptr).get();
        for (int i = 0; i < Rows(); ++i) {
            g10->get_Value(kValueAccessNew)->put_Long(i % 10);
            // 7 and 1000 share no factor, so every 1,000 consecutive records take each value from
            // 0 to 999 once. At the default count the int product stays below 70,000,000.
            g1k->get_Value(kValueAccessNew)->put_Long(i * 7 % 1000);
            // The cast loses nothing, as the remainder is below 10^6.
            g1m->get_Value(kValueAccessNew)->put_Long(static_cast<int>(G1m(i)));
            v->get_Value(kValueAccessNew)->put_Double(V(i));
            if (i % 10 == 3)
                n->get_Value(kValueAccessNew)->put_IsNull(true);
            else
                n->get_Value(kValueAccessNew)->put_Long(i % 97);
            t->AddRecord();
        }
    }
    // The base database is fetched first because db is the way to it; the SQL layer is then
    // released before ThrowOut is called on the base.
    ~Ours() {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        db = nullptr;
        base->ThrowOut();
    }
};

// The same records in SQLite, computed by the same expressions and inserted through one statement
// in a single transaction.
struct Peer : SqlitePeer {
    Peer() : SqlitePeer("") {
        Exec("PRAGMA cache_size = -262144");
        Exec("CREATE TABLE t(g10 INTEGER, g1k INTEGER, g1m INTEGER, v REAL, n INTEGER)");
        Exec("BEGIN");
        sqlite3_stmt* ins = Prepare("INSERT INTO t VALUES(?, ?, ?, ?, ?)");
        for (int i = 0; i < Rows(); ++i) {
            sqlite3_bind_int(ins, 1, i % 10);
            sqlite3_bind_int(ins, 2, i * 7 % 1000);
            sqlite3_bind_int64(ins, 3, G1m(i));
            sqlite3_bind_double(ins, 4, V(i));
            // All five parameters are bound again for each row, since a reset keeps the old
            // bindings; a NULL therefore does not carry over to the next row.
            if (i % 10 == 3)
                sqlite3_bind_null(ins, 5);
            else
                sqlite3_bind_int(ins, 5, i % 97);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        Exec("COMMIT");
    }
};

// Held in globals so that all queries share one filled database a side. main releases them by
// hand: left to static destruction, gOurs would outlive the kernel, which is local to main.
std::unique_ptr<Ours> gOurs;
std::unique_ptr<Peer> gPeer;

// Fills the database at the first call. The query functions call it before their timing loop, so
// the fill is not measured, and a run filtered to the SQLite benchmarks never builds this side.
Ours& TheOurs() {
    if (!gOurs) gOurs = std::make_unique<Ours>();
    return *gOurs;
}
Peer& ThePeer() {
    if (!gPeer) gPeer = std::make_unique<Peer>();
    return *gPeer;
}

// The parameter is the address of a text constant, since a string literal cannot be a template
// argument; *Text gives the SQL itself.
template <char const* const* Text>
void Ours_Query(benchmark::State& state) {
    Ours& ours = TheOurs();
    // Created once outside the loop, so an iteration covers running the query and reading its
    // rows, as with the prepared statement in Sqlite_Query.
    smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(*Text));
    for (auto _ : state) {
        smart_ptr<zsql::I_Cursor> cursor = st->SqlSelect();
        // Without a cursor the iteration yields -1 in place of a walk.
        benchmark::DoNotOptimize(cursor ? Walk(*cursor) : -1);
    }
    ours.db->RemoveStatement(*st);
}
template <char const* const* Text>
void Sqlite_Query(benchmark::State& state) {
    Peer& peer = ThePeer();
    sqlite3_stmt* st = peer.Prepare(*Text);
    for (auto _ : state) benchmark::DoNotOptimize(Walk(st));
    sqlite3_finalize(st);
}

char const* const kCount = "SELECT COUNT(*) FROM t";
// g1k is spread evenly over 0 to 999, so the condition keeps a tenth of the records, 1,000,000 of
// 10^7.
char const* const kCountWhere = "SELECT COUNT(*) FROM t WHERE g1k < 100";
char const* const kSumAvgMinMax = "SELECT SUM(v), AVG(v), MIN(v), MAX(v) FROM t";
char const* const kGroup10 = "SELECT g10, COUNT(*), SUM(v) FROM t GROUP BY g10";
char const* const kGroup1k = "SELECT g1k, COUNT(*), SUM(v) FROM t GROUP BY g1k";
// 13 and 10^6 share no factor, so 10^7 records make 10^6 groups of 10 each. With fewer than 10^6
// records each one is a group of its own: 20,000 records give 20,000 groups.
char const* const kGroup1m = "SELECT g1m, COUNT(*), SUM(v) FROM t GROUP BY g1m";

// Makes two plain functions from one query: Count with kCount gives BM_Count_Ours and
// BM_Count_Sqlite. These names are registered below and written out once more as strings in main,
// so a renamed pair has to change in all three places.
#define ZK_AGGREGATE_PAIR(Name, Text)                                 \
    void BM_##Name##_Ours(benchmark::State& s) { Ours_Query<&Text>(s); } \
    void BM_##Name##_Sqlite(benchmark::State& s) { Sqlite_Query<&Text>(s); }

ZK_AGGREGATE_PAIR(Count, kCount)
ZK_AGGREGATE_PAIR(CountWhere, kCountWhere)
ZK_AGGREGATE_PAIR(SumAvgMinMax, kSumAvgMinMax)
ZK_AGGREGATE_PAIR(Group10, kGroup10)
ZK_AGGREGATE_PAIR(Group1k, kGroup1k)
ZK_AGGREGATE_PAIR(Group1m, kGroup1m)

#define ZK_AGGREGATE_BENCH(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)

ZK_AGGREGATE_BENCH(BM_Count_Ours);
// Each repetition runs its query once, and only the aggregates of the three repetitions are
// reported.
ZK_AGGREGATE_BENCH(BM_Count_Sqlite);
ZK_AGGREGATE_BENCH(BM_CountWhere_Ours);
ZK_AGGREGATE_BENCH(BM_CountWhere_Sqlite);
ZK_AGGREGATE_BENCH(BM_SumAvgMinMax_Ours);
ZK_AGGREGATE_BENCH(BM_SumAvgMinMax_Sqlite);
ZK_AGGREGATE_BENCH(BM_Group10_Ours);
ZK_AGGREGATE_BENCH(BM_Group10_Sqlite);
ZK_AGGREGATE_BENCH(BM_Group1k_Ours);
ZK_AGGREGATE_BENCH(BM_Group1k_Sqlite);
ZK_AGGREGATE_BENCH(BM_Group1m_Ours);
ZK_AGGREGATE_BENCH(BM_Group1m_Sqlite);

}  // namespace orx::bench

int main(int argc, char** argv) {
    // Created before any database and destroyed at the end of main, after both globals have been
    // released.
    orx::bench::ScopedKernel kernel(orx::bench::kCacheBytes);
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::string const title = "\nAggregation over " + std::to_string(orx::bench::Rows()) +
                              " records in memory (median ms): ours, SQLite, ours / SQLite";
    // Each row is a label, our benchmark and the SQLite one, given by the names under which they
    // are registered. A ratio of 0.5 means half of SQLite's time, as 100 ms against 200 ms.
    reporter.PrintRatios(title.c_str(),
                         {{"COUNT(*) (goal 0.5)", "BM_Count_Ours", "BM_Count_Sqlite"},
                          {"COUNT(*) WHERE g1k < 100 (goal 0.5)", "BM_CountWhere_Ours", "BM_CountWhere_Sqlite"},
                          {"SUM, AVG, MIN, MAX of v (goal 0.5)", "BM_SumAvgMinMax_Ours", "BM_SumAvgMinMax_Sqlite"},
                          {"GROUP BY into 10 groups (goal 0.5)", "BM_Group10_Ours", "BM_Group10_Sqlite"},
                          {"GROUP BY into 10^3 groups (goal 0.5)", "BM_Group1k_Ours", "BM_Group1k_Sqlite"},
                          {"GROUP BY into 10^6 groups (goal 0.5)", "BM_Group1m_Ours", "BM_Group1m_Sqlite"}});
    // Has to come before main returns, while the kernel still exists.
    orx::bench::gOurs = nullptr;
    orx::bench::gPeer = nullptr;
    benchmark::Shutdown();
    return 0;
}
