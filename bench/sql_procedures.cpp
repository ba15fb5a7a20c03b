// Procedural SQL beside the same work inline, in one run:
// - a block, and a stored procedure called once, looping 10^6 times over an
//   assignment and an IF (ours), against the same sum by a recursive query
//   in SQLite;
// - an SQL function called in a query over 10^6 records (ours), against the
//   same expression inline, ours and SQLite's (goal: the call costs at most
//   twice the inline expression);
// - a function whose body declares a variable and branches, beside the same
//   CASE inline.
// The ratios are printed at the end. ZK_PROCEDURE_ROWS sets another count
// of turns and records.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_sql_database.h"
#include "bench_sql_walk.h"
#include "bench_sqlite.h"
#include "database/i_database.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"

namespace orx::bench {

#ifdef ZK_SANITIZED
constexpr int kDefaultRows = 20'000;
#else
constexpr int kDefaultRows = 1'000'000;
#endif
// 256 MiB for our kernel. The peer's cache_size of -262144 is counted in KiB, so it comes to the
// same 256 MiB; change both together or the engines no longer run with equal caches.
constexpr std::uint32_t kCacheBytes = 256u << 20;

// The count is read once and kept, because both tables, both loop texts and the printed titles
// must agree on it. Unset, zero, negative or non-numeric text falls back to the default. atoi
// stops at the first character that is no digit, so "1e6" gives 1 turn, not a million.
int Rows() {
    static int const rows = [] {
        char const* text = std::getenv("ZK_PROCEDURE_ROWS");
        int const n = text ? std::atoi(text) : 0;
        return n > 0 ? n : kDefaultRows;
    }();
    return rows;
}

// i is raised before it is tested, so the IF sees 1 up to Rows(), and s ends as the count of
// multiples of 3: 333,333 for 1,000,000 turns. LoopPeer must give the same number.
std::string LoopBlock() {
    return "BEGIN DECLARE i, s INTEGER DEFAULT 0; WHILE i < " + std::to_string(Rows()) +
           " DO SET i = i + 1; IF i % 3 = 0 THEN SET s = s + 1; END IF END WHILE SET @bench = s; END";
}

struct Ours {
    smart_ptr<zsql::I_SqlDatabase> db;

    Ours() {
        db = NewMemorySqlDatabase(TempDir() + "/sql_procedures_memory");
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        smart_ptr<I_TableEx> t = base->CreateTable(String("t"));
        // The smart_ptr returned here is a temporary, so the raw pointer relies on t holding the
        // field throughout the loop below.
        I_FieldEx* x = t->CreateField(String("x"), kTypeLong, 0, nullptr).get();
        for (int i = 0; i < Rows(); ++i) {
            // x repeats 0 to 99,999, the same values Peer inserts. The results stay small: at most
            // 199,999 from f and 499,990 from g.
            x->get_Value(kValueAccessNew)->put_Long(i % 100000);
            t->AddRecord();
        }
        // f and g must compute what kInline and kBranchInline spell out, or the ratios compare
        // different work. For g, 4 gives 20 and 3 gives 10.
        db->SqlExecute(String("CREATE FUNCTION f(v INTEGER) RETURNS INTEGER BEGIN RETURN v * 2 + 1; END"));
        db->SqlExecute(String("CREATE FUNCTION g(v INTEGER) RETURNS INTEGER BEGIN DECLARE r INTEGER DEFAULT 0; "
                              "IF v % 2 = 0 THEN SET r = v * 5; ELSE SET r = v * 3 + 1; END IF RETURN r; END"));
        // The body is the very text BM_Loop_Ours runs, so the two loop figures differ only in how
        // the block is reached.
        db->SqlExecute(String::fromUtf8("CREATE PROCEDURE loop_p() " + LoopBlock()));
    }
    ~Ours() {
        // base is taken before db is let go, since ThrowOut still needs it afterwards.
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        db = nullptr;
        base->ThrowOut();
    }
};

struct Peer : SqlitePeer {
    Peer() : SqlitePeer("") {
        Exec("PRAGMA cache_size = -262144");
        Exec("CREATE TABLE t(x INTEGER)");
        // One transaction around all the inserts; without it SQLite would commit each row by
        // itself.
        Exec("BEGIN");
        sqlite3_stmt* ins = Prepare("INSERT INTO t VALUES(?)");
        for (int i = 0; i < Rows(); ++i) {
            sqlite3_bind_int(ins, 1, i % 100000);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        Exec("COMMIT");
    }
};

std::unique_ptr<Ours> gOurs;
std::unique_ptr<Peer> gPeer;

// Built on first use, so a filtered run makes only the engines it needs. The benchmarks call this
// ahead of their state loop, which keeps the filling out of the time.
Ours& TheOurs() {
    if (!gOurs) gOurs = std::make_unique<Ours>();
    return *gOurs;
}
Peer& ThePeer() {
    if (!gPeer) gPeer = std::make_unique<Peer>();
    return *gPeer;
}

// The recursion adds a row only while i is below Rows(), so c holds 1 up to Rows(), the values the
// WHILE loop tests.
std::string LoopPeer() {
    return "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + std::to_string(Rows()) +
           ") SELECT SUM(CASE WHEN i % 3 = 0 THEN 1 ELSE 0 END) FROM c";
}

void BM_Loop_Ours(benchmark::State& state) {
    Ours& ours = TheOurs();
    String const text = String::fromUtf8(LoopBlock());
    // The text is handed over inside the timed loop, whereas BM_Loop_Sqlite prepares its statement
    // before timing starts.
    for (auto _ : state) benchmark::DoNotOptimize(ours.db->SqlExecute(text));
}

void BM_LoopProcedure_Ours(benchmark::State& state) {
    Ours& ours = TheOurs();
    String const text("CALL loop_p()");
    for (auto _ : state) benchmark::DoNotOptimize(ours.db->SqlExecute(text));
}

void BM_Loop_Sqlite(benchmark::State& state) {
    Peer& peer = ThePeer();
    sqlite3_stmt* st = peer.Prepare(LoopPeer().c_str());
    for (auto _ : state) benchmark::DoNotOptimize(Walk(st));
    sqlite3_finalize(st);
}

// A string literal cannot be a template argument, but the address of a namespace-scope pointer
// can; hence the extra level of indirection.
template <char const* const* Text>
void Ours_Query(benchmark::State& state) {
    Ours& ours = TheOurs();
    smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(*Text));
    for (auto _ : state) {
        // The cursor lives for one turn of the loop, so none is left open when the statement is
        // removed below.
        smart_ptr<zsql::I_Cursor> cursor = st->SqlSelect();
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

char const* const kCall = "SELECT f(x) FROM t";
// This text and kBranchInline run on both engines, so they must stay within SQL that both accept.
char const* const kInline = "SELECT x * 2 + 1 FROM t";
char const* const kBranchCall = "SELECT g(x) FROM t";
char const* const kBranchInline = "SELECT CASE WHEN x % 2 = 0 THEN x * 5 ELSE x * 3 + 1 END FROM t";

void BM_Function_Ours(benchmark::State& s) { Ours_Query<&kCall>(s); }
void BM_Inline_Ours(benchmark::State& s) { Ours_Query<&kInline>(s); }
void BM_Inline_Sqlite(benchmark::State& s) { Sqlite_Query<&kInline>(s); }
void BM_BranchFunction_Ours(benchmark::State& s) { Ours_Query<&kBranchCall>(s); }
void BM_BranchInline_Ours(benchmark::State& s) { Ours_Query<&kBranchInline>(s); }
void BM_BranchInline_Sqlite(benchmark::State& s) { Sqlite_Query<&kBranchInline>(s); }

// Each repetition is a single pass, and the median is the middle one of three. The fixtures
// outlive the repetitions, so the tables are filled once.
#define ZK_PROCEDURE_BENCH(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)

ZK_PROCEDURE_BENCH(BM_Loop_Ours);
ZK_PROCEDURE_BENCH(BM_LoopProcedure_Ours);
ZK_PROCEDURE_BENCH(BM_Loop_Sqlite);
ZK_PROCEDURE_BENCH(BM_Function_Ours);
ZK_PROCEDURE_BENCH(BM_Inline_Ours);
ZK_PROCEDURE_BENCH(BM_Inline_Sqlite);
ZK_PROCEDURE_BENCH(BM_BranchFunction_Ours);
ZK_PROCEDURE_BENCH(BM_BranchInline_Ours);
ZK_PROCEDURE_BENCH(BM_BranchInline_Sqlite);

}  // namespace orx::bench

int main(int argc, char** argv) {
    orx::bench::ScopedKernel kernel(orx::bench::kCacheBytes);
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::string const n = std::to_string(orx::bench::Rows());
    // The benchmarks are named here by strings, so the compiler will not notice if one is renamed
    // above. The title is a temporary that lives until the call ends.
    reporter.PrintRatios(("\nA loop of " + n + " turns (median ms): ours, SQLite's recursive query, ours / SQLite").c_str(),
                         {{"WHILE over SET and IF, a block", "BM_Loop_Ours", "BM_Loop_Sqlite"},
                          {"the same, CALL of a procedure", "BM_LoopProcedure_Ours", "BM_Loop_Sqlite"}});
    reporter.PrintRatios(("\nAn SQL function over " + n + " records (median ms): the call, the inline expression, ratio").c_str(),
                         {{"f(x) / x * 2 + 1, ours (goal 2)", "BM_Function_Ours", "BM_Inline_Ours"},
                          {"f(x) ours / x * 2 + 1 SQLite", "BM_Function_Ours", "BM_Inline_Sqlite"},
                          {"x * 2 + 1 ours / SQLite", "BM_Inline_Ours", "BM_Inline_Sqlite"}});
    reporter.PrintRatios(("\nA function with a variable and a branch over " + n +
                          " records (median ms): the call, the CASE inline, ratio").c_str(),
                         {{"g(x) / CASE, ours", "BM_BranchFunction_Ours", "BM_BranchInline_Ours"},
                          {"g(x) ours / CASE SQLite", "BM_BranchFunction_Ours", "BM_BranchInline_Sqlite"}});
    // As globals these would otherwise be destroyed after main returns, when kernel is already
    // gone; ~Ours still works on its database, so they are released here.
    orx::bench::gOurs = nullptr;
    orx::bench::gPeer = nullptr;
    benchmark::Shutdown();
    return 0;
}
