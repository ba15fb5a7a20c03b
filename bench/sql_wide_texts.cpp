// Wide statements through SQL text, each at three sizes ten times apart, so
// that the growth shows, beside SQLite on the same work where it takes it:
// - a script of n "SELECT 1;" statements (SqlExecute; SQLite's sqlite3_exec;
//   ours lets each SELECT's cursor go before the next statement runs);
// - a block of n "SET @x = 1;" statements (ours; SQLite has no block, its
//   figure is its script of n statements);
// - a UNION ALL of n branches, every row read, at four sizes, the last past
//   this machine's caches for both (SQLite takes 500 terms at most: its
//   figure is VALUES of the same n rows), and ours VALUES of those rows too;
// - a select list of n items (SQLite takes 2,000 columns at most: both
//   run at 60, 600 and 1,800 items, ours again at 6,000 and 60,000);
// - a JOIN of n tables (a table of one row under n names, each joined to
//   the first on its key; SQLite joins 64 tables at most: both at 64,
//   ours again at 1,000 and 4,000), one whose every step changes the
//   rows while later steps read the columns of tables joined long before,
//   and chains joined USING (id), by RIGHT JOIN USING (id) read through
//   the shared name, and by NATURAL JOIN of tables with a column each of
//   their own, or each sharing a name with the table before alone.
// The growth rows give SQLite's own growth beside ours where it runs all
// three sizes: a step over a heap past the caches costs either engine more
// than its share, and what grows beyond that is ours.
// Besides the time, each counts the peak of the bytes allocated while it
// runs as "peak_MB" (ours: what operator new hands out, which this binary
// counts; SQLite: its own allocator's high-water mark), so that memory, as
// time, shows it grows with the text and not with its square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_allocated_peak.h"
#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_sql_database.h"
#include "bench_sql_walk.h"
#include "bench_sqlite.h"
#include "database/i_database.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/sql_database.h"
#include "zshared/errors/exception.h"

namespace orx::bench {

constexpr std::uint32_t kCacheBytes = 64u << 20;

template <class Item>
std::string Joined(int n, char const* sep, Item item) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += sep;
        s += item(i);
    }
    return s;
}

std::string Script(int n) { return Joined(n, " ", [](int) { return std::string("SELECT 1;"); }); }
std::string Block(int n) {
    return "BEGIN " + Joined(n, " ", [](int) { return std::string("SET @x = 1;"); }) + " END";
}
std::string UnionAll(int n) {
    return Joined(n, " UNION ALL ", [](int i) { return "SELECT " + std::to_string(i); });
}
std::string ValuesRows(int n) {
    return "VALUES " + Joined(n, ",", [](int i) { return "(" + std::to_string(i) + ")"; });
}
std::string SelectList(int n) {
    return "SELECT " + Joined(n, ",", [](int i) { return std::to_string(i % 10); });
}
std::string WideJoin(int n) {
    return "SELECT COUNT(*) FROM j t0" + Joined(n - 1, "", [](int i) {
               std::string const t = "t" + std::to_string(i + 1);
               return " JOIN j " + t + " ON t0.id = " + t + ".id";
           });
}
// A JOIN of n tables whose every step changes the rows, each later step
// reading a column of a table joined long before: an odd step joins d, two
// records to each row, on the id of the table joined at half its place; an
// even step joins j, one record, on the last d's n, which keeps one row of
// each two. The rows go 1, 2, 1, 2, ...
std::string ChangingJoin(int n) {
    return "SELECT COUNT(*) FROM j t0" + Joined(n - 1, "", [](int i) {
               int const k = i + 1;
               std::string const t = "t" + std::to_string(k);
               if (k % 2 == 1) return " JOIN d " + t + " ON " + t + ".id = t" + std::to_string(k / 2) + ".id";
               return " JOIN j " + t + " ON " + t + ".id = t" + std::to_string(k - 1) + ".n";
           });
}
// A JOIN of n tables each joined to the one before by USING (id): the
// name one column of them all.
std::string UsingJoin(int n) {
    return "SELECT COUNT(*) FROM j t0" +
           Joined(n - 1, "", [](int i) { return " JOIN j t" + std::to_string(i + 1) + " USING (id)"; });
}
// A JOIN of n tables by NATURAL JOIN, the tables prefix1 to prefixn.
std::string NaturalChain(char const* prefix, int n) {
    return "SELECT COUNT(*) FROM " + std::string(prefix) + "1" +
           Joined(n - 1, "", [&](int i) { return " NATURAL JOIN " + std::string(prefix) + std::to_string(i + 2); });
}
// The tables prefix(from + 1) to prefix(to), each of one row: `columns`
// and `row` give table i's columns and values.
template <class Columns, class Row>
std::string OneRowTables(char const* prefix, int from, int to, Columns columns, Row row) {
    std::string s;
    for (int i = from + 1; i <= to; ++i) {
        std::string const t = prefix + std::to_string(i);
        s += "CREATE TABLE " + t + "(" + columns(i) + "); INSERT INTO " + t + " VALUES(" + row(i) + ");";
    }
    return s;
}
// NATURAL JOIN of tables (nt1 to ntn) each with the key id and a column of
// its own: each step looks up a name none of the tables before it has.
std::string NaturalJoin(int n) { return NaturalChain("nt", n); }
std::string NaturalTables(int from, int to) {
    return OneRowTables(
        "nt", from, to, [](int i) { return "id INTEGER, v" + std::to_string(i) + " INTEGER"; },
        [](int i) { return "1, " + std::to_string(i); });
}
// NATURAL JOIN of tables (nn1 to nnn) each sharing a name with the table
// before it alone: each step finds the one table before it with the name.
std::string NeighbourJoin(int n) { return NaturalChain("nn", n); }
std::string NeighbourTables(int from, int to) {
    return OneRowTables(
        "nn", from, to,
        [](int i) { return "a" + std::to_string(i - 1) + " INTEGER, a" + std::to_string(i) + " INTEGER"; },
        [](int) { return std::string("1, 1"); });
}
// A JOIN of n tables each joined to those before by RIGHT JOIN USING (id),
// the shared name read unqualified: it reads the last table's column,
// found through each table's sharing with the one before.
std::string RightUsingJoin(int n) {
    return "SELECT id FROM j t0" +
           Joined(n - 1, "", [](int i) { return " RIGHT JOIN j t" + std::to_string(i + 1) + " USING (id)"; });
}
constexpr char kJoinTable[] =
    "CREATE TABLE j(id INTEGER); INSERT INTO j VALUES(1); "
    "CREATE TABLE d(id INTEGER, n INTEGER); INSERT INTO d VALUES(1, 1); INSERT INTO d VALUES(1, 2);";

struct Ours {
    smart_ptr<zsql::I_SqlDatabase> db;
    int naturalTables = 0, neighbourTables = 0;
    // The tables `make` gives up to n, `made` those there are.
    void HaveTables(int& made, std::string (*make)(int, int), int n) {
        if (n <= made) return;
        db->SqlExecute(String::fromUtf8(make(made, n)));
        made = n;
    }
    Ours() {
        db = NewMemorySqlDatabase(TempDir() + "/sql_wide_texts_memory");
        db->SqlExecute(String(kJoinTable));
    }
    ~Ours() {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        db = nullptr;
        base->ThrowOut();
    }
};

std::unique_ptr<Ours> gOurs;
Ours& TheOurs() {
    if (!gOurs) gOurs = std::make_unique<Ours>();
    return *gOurs;
}

void Ours_Execute(benchmark::State& state, std::string (*make)(int)) {
    Ours& ours = TheOurs();
    String const text = String::fromUtf8(make(static_cast<int>(state.range(0))));
    MeasuredPeak(state, [&] { benchmark::DoNotOptimize(ours.db->SqlExecute(text)); });
}

void Ours_Select(benchmark::State& state, std::string (*make)(int)) {
    Ours& ours = TheOurs();
    String const text = String::fromUtf8(make(static_cast<int>(state.range(0))));
    MeasuredPeak(state, [&] {
        smart_ptr<zsql::I_Cursor> cursor = ours.db->SqlSelect(text);
        benchmark::DoNotOptimize(cursor ? Walk(*cursor) : -1);
    });
}

void Sqlite_Exec(benchmark::State& state, std::string (*make)(int)) {
    SqlitePeer peer;
    std::string const text = make(static_cast<int>(state.range(0)));
    SqliteMeasuredPeak(state, peer.db, [&] { return peer.Exec(text) == SQLITE_OK; });
}

void Sqlite_Select(benchmark::State& state, std::string (*make)(int), std::string const& tables = "") {
    SqlitePeer peer;
    peer.Exec(kJoinTable);
    peer.Exec(tables);
    std::string const text = make(static_cast<int>(state.range(0)));
    SqliteMeasuredPeak(state, peer.db, [&] {
        sqlite3_stmt* st = peer.Prepare(text);
        if (!st) return false;
        benchmark::DoNotOptimize(Walk(st));
        sqlite3_finalize(st);
        return true;
    });
}

void BM_Script_Ours(benchmark::State& s) { Ours_Execute(s, Script); }
void BM_Script_Sqlite(benchmark::State& s) { Sqlite_Exec(s, Script); }
void BM_Block_Ours(benchmark::State& s) { Ours_Execute(s, Block); }
void BM_UnionAll_Ours(benchmark::State& s) { Ours_Select(s, UnionAll); }
void BM_Values_Sqlite(benchmark::State& s) { Sqlite_Select(s, ValuesRows); }
void BM_Values_Ours(benchmark::State& s) { Ours_Select(s, ValuesRows); }
void BM_SelectList_Ours(benchmark::State& s) { Ours_Select(s, SelectList); }
void BM_SelectList_Sqlite(benchmark::State& s) { Sqlite_Select(s, SelectList); }
void BM_Join_Ours(benchmark::State& s) { Ours_Select(s, WideJoin); }
void BM_Join_Sqlite(benchmark::State& s) { Sqlite_Select(s, WideJoin); }
void BM_ChangingJoin_Ours(benchmark::State& s) { Ours_Select(s, ChangingJoin); }
void BM_ChangingJoin_Sqlite(benchmark::State& s) { Sqlite_Select(s, ChangingJoin); }
void BM_UsingJoin_Ours(benchmark::State& s) { Ours_Select(s, UsingJoin); }
void BM_UsingJoin_Sqlite(benchmark::State& s) { Sqlite_Select(s, UsingJoin); }
// A join over tables of its own, `tables` making those up to the size.
void Ours_SelectOver(benchmark::State& state, int Ours::*made, std::string (*tables)(int, int),
                     std::string (*make)(int)) {
    Ours& ours = TheOurs();
    ours.HaveTables(ours.*made, tables, static_cast<int>(state.range(0)));
    Ours_Select(state, make);
}
void Sqlite_SelectOver(benchmark::State& state, std::string (*tables)(int, int), std::string (*make)(int)) {
    Sqlite_Select(state, make, tables(0, static_cast<int>(state.range(0))));
}
void BM_NaturalJoin_Ours(benchmark::State& s) { Ours_SelectOver(s, &Ours::naturalTables, NaturalTables, NaturalJoin); }
void BM_NaturalJoin_Sqlite(benchmark::State& s) { Sqlite_SelectOver(s, NaturalTables, NaturalJoin); }
void BM_NeighbourJoin_Ours(benchmark::State& s) {
    Ours_SelectOver(s, &Ours::neighbourTables, NeighbourTables, NeighbourJoin);
}
void BM_NeighbourJoin_Sqlite(benchmark::State& s) { Sqlite_SelectOver(s, NeighbourTables, NeighbourJoin); }
void BM_RightUsingJoin_Ours(benchmark::State& s) { Ours_Select(s, RightUsingJoin); }
void BM_RightUsingJoin_Sqlite(benchmark::State& s) { Sqlite_Select(s, RightUsingJoin); }

#define ZK_WIDE_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)

ZK_WIDE_BENCH(BM_Script_Ours)->Arg(600)->Arg(6000)->Arg(60000);
ZK_WIDE_BENCH(BM_Script_Sqlite)->Arg(600)->Arg(6000)->Arg(60000);
ZK_WIDE_BENCH(BM_Block_Ours)->Arg(600)->Arg(6000)->Arg(60000);
ZK_WIDE_BENCH(BM_UnionAll_Ours)->Arg(200)->Arg(2000)->Arg(20000)->Arg(200000);
ZK_WIDE_BENCH(BM_Values_Sqlite)->Arg(200)->Arg(2000)->Arg(20000)->Arg(200000);
ZK_WIDE_BENCH(BM_Values_Ours)->Arg(200)->Arg(2000)->Arg(20000)->Arg(200000);
ZK_WIDE_BENCH(BM_SelectList_Ours)->Arg(60)->Arg(600)->Arg(1800)->Arg(6000)->Arg(60000);
ZK_WIDE_BENCH(BM_SelectList_Sqlite)->Arg(60)->Arg(600)->Arg(1800);
ZK_WIDE_BENCH(BM_Join_Ours)->Arg(64)->Arg(1000)->Arg(4000);
ZK_WIDE_BENCH(BM_Join_Sqlite)->Arg(64);
ZK_WIDE_BENCH(BM_ChangingJoin_Ours)->Arg(64)->Arg(1000)->Arg(4000);
ZK_WIDE_BENCH(BM_ChangingJoin_Sqlite)->Arg(64);
ZK_WIDE_BENCH(BM_UsingJoin_Ours)->Arg(64)->Arg(1000)->Arg(4000);
ZK_WIDE_BENCH(BM_UsingJoin_Sqlite)->Arg(64);
ZK_WIDE_BENCH(BM_NaturalJoin_Ours)->Arg(64)->Arg(1000)->Arg(4000);
ZK_WIDE_BENCH(BM_NaturalJoin_Sqlite)->Arg(64);
ZK_WIDE_BENCH(BM_NeighbourJoin_Ours)->Arg(64)->Arg(1000)->Arg(4000);
ZK_WIDE_BENCH(BM_NeighbourJoin_Sqlite)->Arg(64);
ZK_WIDE_BENCH(BM_RightUsingJoin_Ours)->Arg(64)->Arg(1000)->Arg(4000);
ZK_WIDE_BENCH(BM_RightUsingJoin_Sqlite)->Arg(64);

}  // namespace orx::bench

int main(int argc, char** argv) {
    orx::bench::ScopedKernel kernel(orx::bench::kCacheBytes);
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("\nWide statements (median ms): ours, SQLite, ours / SQLite",
                         {{"script of 600 / SQLite's", "BM_Script_Ours/600", "BM_Script_Sqlite/600"},
                          {"script of 6,000 / SQLite's", "BM_Script_Ours/6000", "BM_Script_Sqlite/6000"},
                          {"script of 60,000 / SQLite's", "BM_Script_Ours/60000", "BM_Script_Sqlite/60000"},
                          {"block of 600 / SQLite's script", "BM_Block_Ours/600", "BM_Script_Sqlite/600"},
                          {"block of 6,000 / SQLite's script", "BM_Block_Ours/6000", "BM_Script_Sqlite/6000"},
                          {"block of 60,000 / SQLite's script", "BM_Block_Ours/60000", "BM_Script_Sqlite/60000"},
                          {"UNION ALL of 200 / SQLite's VALUES", "BM_UnionAll_Ours/200", "BM_Values_Sqlite/200"},
                          {"UNION ALL of 2,000 / SQLite's VALUES", "BM_UnionAll_Ours/2000", "BM_Values_Sqlite/2000"},
                          {"UNION ALL of 20,000 / SQLite's VALUES", "BM_UnionAll_Ours/20000", "BM_Values_Sqlite/20000"},
                          {"UNION ALL of 200,000 / SQLite's VALUES", "BM_UnionAll_Ours/200000", "BM_Values_Sqlite/200000"},
                          {"VALUES of 200 / SQLite's", "BM_Values_Ours/200", "BM_Values_Sqlite/200"},
                          {"VALUES of 2,000 / SQLite's", "BM_Values_Ours/2000", "BM_Values_Sqlite/2000"},
                          {"VALUES of 20,000 / SQLite's", "BM_Values_Ours/20000", "BM_Values_Sqlite/20000"},
                          {"VALUES of 200,000 / SQLite's", "BM_Values_Ours/200000", "BM_Values_Sqlite/200000"},
                          {"select list of 60 / SQLite's", "BM_SelectList_Ours/60", "BM_SelectList_Sqlite/60"},
                          {"select list of 600 / SQLite's", "BM_SelectList_Ours/600", "BM_SelectList_Sqlite/600"},
                          {"select list of 1,800 / SQLite's", "BM_SelectList_Ours/1800", "BM_SelectList_Sqlite/1800"},
                          {"JOIN of 64 tables / SQLite's", "BM_Join_Ours/64", "BM_Join_Sqlite/64"},
                          {"JOIN of 64 tables changing the rows / SQLite's", "BM_ChangingJoin_Ours/64",
                           "BM_ChangingJoin_Sqlite/64"},
                          {"JOIN of 64 tables USING (id) / SQLite's", "BM_UsingJoin_Ours/64", "BM_UsingJoin_Sqlite/64"},
                          {"NATURAL JOIN of 64 tables / SQLite's", "BM_NaturalJoin_Ours/64", "BM_NaturalJoin_Sqlite/64"},
                          {"NATURAL JOIN of 64 tables, each sharing a name with the one before / SQLite's",
                           "BM_NeighbourJoin_Ours/64", "BM_NeighbourJoin_Sqlite/64"},
                          {"RIGHT JOIN USING (id) of 64 tables / SQLite's", "BM_RightUsingJoin_Ours/64",
                           "BM_RightUsingJoin_Sqlite/64"}});
    reporter.PrintRatios("\nGrowth ten times the text (median ms): the larger, the smaller, ratio (10 is linear)",
                         {{"script 6,000 / 600", "BM_Script_Ours/6000", "BM_Script_Ours/600"},
                          {"script 60,000 / 6,000", "BM_Script_Ours/60000", "BM_Script_Ours/6000"},
                          {"SQLite's script 6,000 / 600", "BM_Script_Sqlite/6000", "BM_Script_Sqlite/600"},
                          {"SQLite's script 60,000 / 6,000", "BM_Script_Sqlite/60000", "BM_Script_Sqlite/6000"},
                          {"block 6,000 / 600", "BM_Block_Ours/6000", "BM_Block_Ours/600"},
                          {"block 60,000 / 6,000", "BM_Block_Ours/60000", "BM_Block_Ours/6000"},
                          {"UNION ALL 2,000 / 200", "BM_UnionAll_Ours/2000", "BM_UnionAll_Ours/200"},
                          {"UNION ALL 20,000 / 2,000", "BM_UnionAll_Ours/20000", "BM_UnionAll_Ours/2000"},
                          {"UNION ALL 200,000 / 20,000", "BM_UnionAll_Ours/200000", "BM_UnionAll_Ours/20000"},
                          {"VALUES 2,000 / 200", "BM_Values_Ours/2000", "BM_Values_Ours/200"},
                          {"VALUES 20,000 / 2,000", "BM_Values_Ours/20000", "BM_Values_Ours/2000"},
                          {"VALUES 200,000 / 20,000", "BM_Values_Ours/200000", "BM_Values_Ours/20000"},
                          {"SQLite's VALUES 2,000 / 200", "BM_Values_Sqlite/2000", "BM_Values_Sqlite/200"},
                          {"SQLite's VALUES 20,000 / 2,000", "BM_Values_Sqlite/20000", "BM_Values_Sqlite/2000"},
                          {"SQLite's VALUES 200,000 / 20,000", "BM_Values_Sqlite/200000", "BM_Values_Sqlite/20000"},
                          {"select list 6,000 / 600", "BM_SelectList_Ours/6000", "BM_SelectList_Ours/600"},
                          {"select list 60,000 / 6,000", "BM_SelectList_Ours/60000", "BM_SelectList_Ours/6000"},
                          {"JOIN of 1,000 / 64 tables (15.6 is linear)", "BM_Join_Ours/1000", "BM_Join_Ours/64"},
                          {"JOIN of 4,000 / 1,000 tables (4 is linear)", "BM_Join_Ours/4000", "BM_Join_Ours/1000"},
                          {"JOIN changing the rows, 1,000 / 64 tables (15.6 is linear)", "BM_ChangingJoin_Ours/1000",
                           "BM_ChangingJoin_Ours/64"},
                          {"JOIN changing the rows, 4,000 / 1,000 tables (4 is linear)", "BM_ChangingJoin_Ours/4000",
                           "BM_ChangingJoin_Ours/1000"},
                          {"USING (id), 1,000 / 64 tables (15.6 is linear)", "BM_UsingJoin_Ours/1000",
                           "BM_UsingJoin_Ours/64"},
                          {"USING (id), 4,000 / 1,000 tables (4 is linear)", "BM_UsingJoin_Ours/4000",
                           "BM_UsingJoin_Ours/1000"},
                          {"NATURAL, 1,000 / 64 tables (15.6 is linear)", "BM_NaturalJoin_Ours/1000",
                           "BM_NaturalJoin_Ours/64"},
                          {"NATURAL, 4,000 / 1,000 tables (4 is linear)", "BM_NaturalJoin_Ours/4000",
                           "BM_NaturalJoin_Ours/1000"},
                          {"NATURAL, each sharing with the one before, 1,000 / 64 tables (15.6 is linear)",
                           "BM_NeighbourJoin_Ours/1000", "BM_NeighbourJoin_Ours/64"},
                          {"NATURAL, each sharing with the one before, 4,000 / 1,000 tables (4 is linear)",
                           "BM_NeighbourJoin_Ours/4000", "BM_NeighbourJoin_Ours/1000"},
                          {"RIGHT USING (id), 1,000 / 64 tables (15.6 is linear)", "BM_RightUsingJoin_Ours/1000",
                           "BM_RightUsingJoin_Ours/64"},
                          {"RIGHT USING (id), 4,000 / 1,000 tables (4 is linear)", "BM_RightUsingJoin_Ours/4000",
                           "BM_RightUsingJoin_Ours/1000"}});
    orx::bench::gOurs = nullptr;
    benchmark::Shutdown();
    return 0;
}
