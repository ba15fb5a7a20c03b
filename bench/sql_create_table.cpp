// CREATE TABLE through SQL text beside SQLite: 100 and 1,000 tables of 10
// columns (integers, a double, texts of two lengths, a date, one NOT NULL,
// one DEFAULT, one UNIQUE, one CHECK), made in a new database on disk. Two
// forms: all in one transaction on SQLite's side and flushed once at the
// end on ours; and each statement committed on its own (SQLite's
// autocommit, our Flush after each statement), where every statement is a
// commit and syncs. Each statement is a text of its own (parsed, prepared
// and run). The ratios ours / SQLite are printed at the end (goal 1.0).
#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_sqlite.h"
#include "database/i_database.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/sql_database.h"

namespace orx::bench {

#ifdef ZK_SANITIZED
constexpr int kSizes[] = {10, 50};
#else
constexpr int kSizes[] = {100, 1000};
#endif

std::vector<std::string> const& Statements() {
    static std::vector<std::string> const texts = [] {
        std::vector<std::string> all;
        for (int i = 0; i < kSizes[std::size(kSizes) - 1]; ++i) {
            std::string const n = std::to_string(i);
            all.push_back("CREATE TABLE t" + n +
                          " (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b BIGINT DEFAULT 7, c SMALLINT, "
                          "d DOUBLE CHECK (d >= 0), e VARCHAR(20) UNIQUE, f VARCHAR(200), g TEXT, h DATE, "
                          "k BOOLEAN)");
        }
        return all;
    }();
    return texts;
}

// range(0): the tables; range(1): 1 commits each statement.
void BM_CreateTables_Ours(benchmark::State& state) {
    int const tables = static_cast<int>(state.range(0));
    bool const each = state.range(1) != 0;
    zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
    std::string const path = TempDir() + "/sql_create_table";
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDatabaseFiles(path);
        smart_ptr<zsql::I_SqlDatabase> db = zsql::CreateSqlDatabase(kStorage_Disk, false);
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        base->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        base->Create();
        state.ResumeTiming();
        for (int i = 0; i < tables; ++i) {
            db->SqlExecute(String::fromUtf8(Statements()[i]));
            if (each) base->Flush();
        }
        base->Flush();
        state.PauseTiming();
        if (base->get_TableCount() != static_cast<std::uint32_t>(tables)) state.SkipWithError("tables missing");
        base->Close();
        base = nullptr;
        db = nullptr;
        RemoveDatabaseFiles(path);
        state.ResumeTiming();
    }
}

void BM_CreateTables_Sqlite(benchmark::State& state) {
    int const tables = static_cast<int>(state.range(0));
    bool const each = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto peer = std::make_unique<SqlitePeer>("sql_create_table.sqlite");
        peer->Exec("PRAGMA journal_mode = DELETE");
        peer->Exec("PRAGMA synchronous = FULL");
        state.ResumeTiming();
        if (!each) peer->Exec("BEGIN");
        for (int i = 0; i < tables; ++i) peer->Exec(Statements()[i]);
        if (!each) peer->Exec("COMMIT");
        state.PauseTiming();
        peer = nullptr;
        state.ResumeTiming();
    }
}

void Shapes(benchmark::internal::Benchmark* b) {
    for (int each : {0, 1})
        for (int n : kSizes) b->Args({n, each});
}

BENCHMARK(BM_CreateTables_Ours)->ArgNames({"tables", "each"})->Apply(Shapes)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_CreateTables_Sqlite)->ArgNames({"tables", "each"})->Apply(Shapes)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace orx::bench

int main(int argc, char** argv) {
    orx::bench::ScopedKernel kernel(64u << 20);
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int each : {0, 1})
        for (int n : orx::bench::kSizes) {
            std::string const arg = "/tables:" + std::to_string(n) + "/each:" + std::to_string(each);
            std::string const ours = "BM_CreateTables_Ours" + arg, peer = "BM_CreateTables_Sqlite" + arg;
            std::string const title = "\n" + std::to_string(n) + " CREATE TABLE texts of 10 columns, on disk, " +
                                      (each ? "each committed" : "one commit") + " (median ms): ours, SQLite, ours / SQLite";
            reporter.PrintRatios(title.c_str(), {{"CREATE TABLE (goal 1.0)", ours.c_str(), peer.c_str()}});
        }
    benchmark::Shutdown();
    return 0;
}
