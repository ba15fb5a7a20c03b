// CREATE TABLE through SQL text beside SQLite: 1,000 tables of 10 columns
// (integers, a double, texts of two lengths, a date, one NOT NULL, one
// DEFAULT, one UNIQUE, one CHECK), made in a new database on disk, in one
// transaction on SQLite's side and flushed once at the end on ours. Each
// statement is a text of its own (parsed, prepared and run). The ratio
// ours / SQLite is printed at the end (goal 1.0).
#include <benchmark/benchmark.h>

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
constexpr int kTables = 50;
#else
constexpr int kTables = 1000;
#endif

std::vector<std::string> const& Statements() {
    static std::vector<std::string> const texts = [] {
        std::vector<std::string> all;
        for (int i = 0; i < kTables; ++i) {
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

void BM_CreateTables_Ours(benchmark::State& state) {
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
        for (std::string const& text : Statements()) db->SqlExecute(String::fromUtf8(text));
        base->Flush();
        state.PauseTiming();
        if (base->get_TableCount() != static_cast<std::uint32_t>(kTables)) state.SkipWithError("tables missing");
        base->Close();
        base = nullptr;
        db = nullptr;
        RemoveDatabaseFiles(path);
        state.ResumeTiming();
    }
}

void BM_CreateTables_Sqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto peer = std::make_unique<SqlitePeer>("sql_create_table.sqlite");
        state.ResumeTiming();
        peer->Exec("BEGIN");
        for (std::string const& text : Statements()) peer->Exec(text);
        peer->Exec("COMMIT");
        state.PauseTiming();
        peer = nullptr;
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CreateTables_Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_CreateTables_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace orx::bench

int main(int argc, char** argv) {
    orx::bench::ScopedKernel kernel(64u << 20);
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("\nCREATE TABLE of 1,000 tables of 10 columns (median ms): ours, SQLite, ours / SQLite",
                         {{"1,000 CREATE TABLE texts, on disk (goal 1.0)", "BM_CreateTables_Ours", "BM_CreateTables_Sqlite"}});
    benchmark::Shutdown();
    return 0;
}
