// Joins whose condition pairs the rows by no key, through SQL text beside
// SQLite on the same data, in memory, at n x n rows for n = 1,000 and
// 3,000 (so that the growth shows): ka and kb (id, k) with k = id % 997,
// and kc (z) of 100 rows for the subquery:
// - LEFT JOIN ON ka.k > kb.k + 990: a few pairs a row pass, every left row
//   comes back, those meeting none with NULLs;
// - FULL JOIN on the same condition;
// - CROSS JOIN with a WHERE over both sides holding a subquery, the same
//   few pairs kept;
// - CROSS JOIN with a WHERE testing a value over both sides IN the values
//   of a subquery, a few pairs kept.
// Each engine judges the n^2 pairs; what it holds while it does shows as
// "peak_MB", the peak of the bytes allocated above what lived before the
// run (ours: what operator new hands out, which this binary counts;
// SQLite: its allocator's high-water mark). The answer is some n rows, so
// a join that held its product would show it in the peak, growing nine
// times from the first size to the second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_allocated_peak.h"
#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_sql_database.h"
#include "bench_sql_walk.h"
#include "bench_sqlite.h"
#include "database/i_database.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/sql_database.h"
#include "zshared/errors/exception.h"

namespace orx::bench {

constexpr std::uint32_t kCacheBytes = 64u << 20;

constexpr char kLeftJoin[] = "SELECT ka.id, kb.id FROM ka LEFT JOIN kb ON ka.k > kb.k + 990";
constexpr char kFullJoin[] = "SELECT ka.id, kb.id FROM ka FULL JOIN kb ON ka.k > kb.k + 990";
constexpr char kCrossSubquery[] =
    "SELECT ka.id, kb.id FROM ka CROSS JOIN kb WHERE ka.k > kb.k + 990 + (SELECT MIN(z) FROM kc)";
constexpr char kCrossInSubquery[] =
    "SELECT ka.id, kb.id FROM ka CROSS JOIN kb WHERE ka.k - kb.k IN (SELECT z + 990 FROM kc)";

// The statements that make the tables of n rows each.
std::string Tables(int n) {
    std::string s = "CREATE TABLE ka (id INTEGER, k INTEGER); CREATE TABLE kb (id INTEGER, k INTEGER); "
                    "CREATE TABLE kc (z INTEGER);";
    for (char const* t : {"ka", "kb"})
        for (int i = 1; i <= n; ++i)
            s += std::string(" INSERT INTO ") + t + " VALUES (" + std::to_string(i) + ", " + std::to_string(i % 997) +
                 ");";
    for (int i = 0; i < 100; ++i) s += " INSERT INTO kc VALUES (" + std::to_string(i) + ");";
    return s;
}

// Our database of the tables at the size last asked for.
struct Ours {
    smart_ptr<zsql::I_SqlDatabase> db;
    int rows = 0;
    ~Ours() { Drop(); }
    void Drop() {
        if (!db) return;
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        db = nullptr;
        base->ThrowOut();
    }
    zsql::I_SqlDatabase& At(int n) {
        if (n != rows) {
            Drop();
            db = NewMemorySqlDatabase(TempDir() + "/sql_keyless_joins_memory");
            db->SqlExecute(String::fromUtf8(Tables(n)));
            rows = n;
        }
        return *db;
    }
};

std::unique_ptr<Ours> gOurs;

void Ours_Select(benchmark::State& state, char const* text) {
    if (!gOurs) gOurs = std::make_unique<Ours>();
    zsql::I_SqlDatabase& db = gOurs->At(static_cast<int>(state.range(0)));
    String const sql = String::fromUtf8(text);
    long long rows = 0;
    MeasuredPeak(state, [&] {
        smart_ptr<zsql::I_Cursor> cursor = db.SqlSelect(sql);
        rows = cursor ? Walk(*cursor) : -1;
        benchmark::DoNotOptimize(rows);
    });
    state.counters["rows"] = static_cast<double>(rows);
}

void Sqlite_Select(benchmark::State& state, char const* text) {
    SqlitePeer peer;
    peer.Exec(Tables(static_cast<int>(state.range(0))));
    long long rows = 0;
    SqliteMeasuredPeak(state, peer.db, [&] {
        sqlite3_stmt* st = peer.Prepare(text);
        if (!st) return false;
        rows = Walk(st);
        benchmark::DoNotOptimize(rows);
        sqlite3_finalize(st);
        return true;
    });
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_LeftJoin_Ours(benchmark::State& s) { Ours_Select(s, kLeftJoin); }
void BM_LeftJoin_Sqlite(benchmark::State& s) { Sqlite_Select(s, kLeftJoin); }
void BM_FullJoin_Ours(benchmark::State& s) { Ours_Select(s, kFullJoin); }
void BM_FullJoin_Sqlite(benchmark::State& s) { Sqlite_Select(s, kFullJoin); }
void BM_CrossSubquery_Ours(benchmark::State& s) { Ours_Select(s, kCrossSubquery); }
void BM_CrossSubquery_Sqlite(benchmark::State& s) { Sqlite_Select(s, kCrossSubquery); }
void BM_CrossInSubquery_Ours(benchmark::State& s) { Ours_Select(s, kCrossInSubquery); }
void BM_CrossInSubquery_Sqlite(benchmark::State& s) { Sqlite_Select(s, kCrossInSubquery); }

#define ZK_KEYLESS_BENCH(name)                                                                                      \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->Arg(1000)->Arg(3000)

// Ours and SQLite by turns at each size.
ZK_KEYLESS_BENCH(BM_LeftJoin_Ours);
ZK_KEYLESS_BENCH(BM_LeftJoin_Sqlite);
ZK_KEYLESS_BENCH(BM_FullJoin_Ours);
ZK_KEYLESS_BENCH(BM_FullJoin_Sqlite);
ZK_KEYLESS_BENCH(BM_CrossSubquery_Ours);
ZK_KEYLESS_BENCH(BM_CrossSubquery_Sqlite);
ZK_KEYLESS_BENCH(BM_CrossInSubquery_Ours);
ZK_KEYLESS_BENCH(BM_CrossInSubquery_Sqlite);

}  // namespace orx::bench

int main(int argc, char** argv) {
    orx::bench::ScopedKernel kernel(orx::bench::kCacheBytes);
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("\nJoins paired by no key (median ms): ours, SQLite, ours / SQLite",
                         {{"LEFT JOIN, 10^3 x 10^3", "BM_LeftJoin_Ours/1000", "BM_LeftJoin_Sqlite/1000"},
                          {"LEFT JOIN, 3*10^3 x 3*10^3", "BM_LeftJoin_Ours/3000", "BM_LeftJoin_Sqlite/3000"},
                          {"FULL JOIN, 10^3 x 10^3", "BM_FullJoin_Ours/1000", "BM_FullJoin_Sqlite/1000"},
                          {"FULL JOIN, 3*10^3 x 3*10^3", "BM_FullJoin_Ours/3000", "BM_FullJoin_Sqlite/3000"},
                          {"CROSS JOIN, WHERE with a subquery, 10^3 x 10^3", "BM_CrossSubquery_Ours/1000",
                           "BM_CrossSubquery_Sqlite/1000"},
                          {"CROSS JOIN, WHERE with a subquery, 3*10^3 x 3*10^3", "BM_CrossSubquery_Ours/3000",
                           "BM_CrossSubquery_Sqlite/3000"},
                          {"CROSS JOIN, WHERE with IN (subquery), 10^3 x 10^3", "BM_CrossInSubquery_Ours/1000",
                           "BM_CrossInSubquery_Sqlite/1000"},
                          {"CROSS JOIN, WHERE with IN (subquery), 3*10^3 x 3*10^3", "BM_CrossInSubquery_Ours/3000",
                           "BM_CrossInSubquery_Sqlite/3000"}});
    orx::bench::gOurs = nullptr;
    benchmark::Shutdown();
    return 0;
}
