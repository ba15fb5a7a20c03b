// Transactions of 10 INSERTs each, committed one by one: ours as BEGIN
// TRANSACTION and COMMIT statements around ten records added to a disk
// table (id LONG indexed, a LONG, s VARCHAR(32)), whose commit writes the
// changed pages back, syncs the volumes and empties the rollback journal;
// SQLite with the same journal (a rollback journal cut back at each commit:
// journal_mode=TRUNCATE) and the same syncs (synchronous=FULL), the same
// rows through a prepared INSERT. One iteration is one transaction; 10,000
// of them a repetition. The ratio ours / SQLite is printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_sqlite.h"
#include "database/database_imp.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/sql_database.h"

namespace orx::bench {
namespace {

constexpr int kInsertsPerTransaction = 10;
constexpr int kTransactions = 10000;
// A shorter run for a quick look: ZK_BENCH_TRANSACTIONS=n.
int Transactions() {
    char const* n = std::getenv("ZK_BENCH_TRANSACTIONS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : kTransactions;
}

void PutText(I_FieldEx* f, std::string const& text) {
    f->get_Value(kValueAccessNew)->put_String(String::fromUtf8(text));
    f->put_IsNull(false, kValueAccessNew);
}

void BM_Transactions_Ours(benchmark::State& state) {
    Kernel::Start();
    zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
    std::string path = TempDir() + "/transactions.zdb";
    RemoveDatabaseFiles(path);
    smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    smart_ptr<I_Database> db = sql->get_BaseDatabase();
    db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
    db->Create();
    smart_ptr<I_TableEx> t = db->CreateTable(String("t"));
    I_FieldEx* id = t->CreateField(String("id"), kTypeLong, kFieldIndexed, nullptr).get();
    I_FieldEx* a = t->CreateField(String("a"), kTypeLong, 0, nullptr).get();
    smart_ptr<PropertyContainer> len(new PropertyContainer);
    len->Add(new Prop_MaxLen(32));
    I_FieldEx* s = t->CreateField(String("s"), kTypeVarChar, 0, smart_ptr<I_PropertyContainer>(len.get())).get();
    db->Flush();
    String const begin("BEGIN TRANSACTION"), commit("COMMIT");
    long long next = 1;
    for (auto _ : state) {
        sql->SqlExecute(begin, smart_ptr<zsql::BindValues>());
        for (int i = 0; i < kInsertsPerTransaction; ++i, ++next) {
            t->SetBlank(kValueAccessNew);
            PutText(id, std::to_string(next));
            PutText(a, std::to_string(next * 7 % 1000));
            PutText(s, "row " + std::to_string(next));
            t->AddRecord();
        }
        sql->SqlExecute(commit, smart_ptr<zsql::BindValues>());
    }
    state.counters["inserts/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kInsertsPerTransaction), benchmark::Counter::kIsRate);
    t = nullptr;
    db->Close();
    RemoveDatabaseFiles(path);
}
BENCHMARK(BM_Transactions_Ours)
    ->Iterations(Transactions())
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_Transactions_SQLite(benchmark::State& state) {
    SqlitePeer peer("transactions.sqlite");
    peer.Exec("PRAGMA journal_mode=TRUNCATE; PRAGMA synchronous=FULL; PRAGMA page_size=4096;");
    peer.Exec("CREATE TABLE t(id INTEGER, a INTEGER, s TEXT)");
    peer.Exec("CREATE INDEX t_id ON t(id)");
    sqlite3_stmt* insert = peer.Prepare("INSERT INTO t VALUES(?, ?, ?)");
    long long next = 1;
    for (auto _ : state) {
        peer.Exec("BEGIN");
        for (int i = 0; i < kInsertsPerTransaction; ++i, ++next) {
            std::string text = "row " + std::to_string(next);
            sqlite3_bind_int64(insert, 1, next);
            sqlite3_bind_int64(insert, 2, next * 7 % 1000);
            sqlite3_bind_text(insert, 3, text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        peer.Exec("COMMIT");
    }
    state.counters["inserts/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kInsertsPerTransaction), benchmark::Counter::kIsRate);
    sqlite3_finalize(insert);
}
BENCHMARK(BM_Transactions_SQLite)
    ->Iterations(Transactions())
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace orx::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter keys its medians by the function's name alone.
    reporter.PrintRatios("Ours / SQLite, one transaction of 10 INSERTs committed (median, us; goal <= 1.0):",
                         {{"transaction", "BM_Transactions_Ours", "BM_Transactions_SQLite"}});
    benchmark::Shutdown();
    return 0;
}
