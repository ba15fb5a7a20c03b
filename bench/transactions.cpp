// Transactions beside SQLite, in one run:
// - 10^4 transactions of 10 INSERTs each, committed one by one: ours as BEGIN
//   TRANSACTION and COMMIT statements around ten records added to a disk
//   table (id LONG indexed, a LONG, s VARCHAR(32)), whose commit writes the
//   changed pages back, syncs the volumes and empties the rollback journal;
//   SQLite with the same journal (a rollback journal cut back at each
//   commit: journal_mode=TRUNCATE) and the same syncs (synchronous=FULL),
//   the same rows through a prepared INSERT.
// - 10^4 transactions of one INSERT each, against SQLite with
//   journal_mode=DELETE, synchronous=FULL.
// - ROLLBACK of a 10-row change in tables of 10^4, 10^5 and 10^6 rows: BEGIN,
//   one UPDATE of 10 rows by the indexed key, ROLLBACK, as statements on both
//   sides (SQLite journal_mode=DELETE, synchronous=FULL); an iteration is
//   the whole cycle, and the counter "rollback_us" the ROLLBACK alone. Its
//   cost must not grow with the table.
// The ratios ours / SQLite are printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_sqlite.h"
#include "database/database_imp.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_sql_statement.h"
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

// Our database on disk with the table t (id LONG indexed, a LONG, s
// VARCHAR(32)), flushed; closed and removed at the end.
struct OurTable {
    explicit OurTable(char const* file) : path(TempDir() + "/" + file) {
        Kernel::Start();
        zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
        RemoveDatabaseFiles(path);
        sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
        db = sql->get_BaseDatabase();
        db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        db->Create();
        t = db->CreateTable(String("t"));
        id = t->CreateField(String("id"), kTypeLong, kFieldIndexed, nullptr).get();
        a = t->CreateField(String("a"), kTypeLong, 0, nullptr).get();
        smart_ptr<PropertyContainer> len(new PropertyContainer);
        len->Add(new Prop_MaxLen(32));
        s = t->CreateField(String("s"), kTypeVarChar, 0, smart_ptr<I_PropertyContainer>(len.get())).get();
        db->Flush();
    }
    ~OurTable() {
        t = nullptr;
        db->Close();
        RemoveDatabaseFiles(path);
    }
    OurTable(OurTable const&) = delete;
    OurTable& operator=(OurTable const&) = delete;

    void Add(long long n) {
        t->SetBlank(kValueAccessNew);
        PutText(id, std::to_string(n));
        PutText(a, std::to_string(n * 7 % 1000));
        PutText(s, "row " + std::to_string(n));
        t->AddRecord();
    }
    void Exec(String const& text) { sql->SqlExecute(text, smart_ptr<zsql::BindValues>()); }

    std::string const path;
    smart_ptr<zsql::I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
    smart_ptr<I_TableEx> t;
    I_FieldEx* id = nullptr;
    I_FieldEx* a = nullptr;
    I_FieldEx* s = nullptr;
};

void BM_Transactions_Ours(benchmark::State& state) {
    OurTable ours("transactions.zdb");
    String const begin("BEGIN TRANSACTION"), commit("COMMIT");
    long long next = 1;
    for (auto _ : state) {
        ours.Exec(begin);
        for (int i = 0; i < kInsertsPerTransaction; ++i) ours.Add(next++);
        ours.Exec(commit);
    }
    state.counters["inserts/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kInsertsPerTransaction), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Transactions_Ours)
    ->Iterations(Transactions())
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// One INSERT a transaction, as a prepared statement with binds.
void BM_OneInsertTransactions_Ours(benchmark::State& state) {
    OurTable ours("one_insert.zdb");
    smart_ptr<zsql::I_SqlStatement> begin = ours.sql->CreateStatement(String("BEGIN TRANSACTION"));
    smart_ptr<zsql::I_SqlStatement> commit = ours.sql->CreateStatement(String("COMMIT"));
    smart_ptr<zsql::I_SqlStatement> insert = ours.sql->CreateStatement(String("INSERT INTO t VALUES (?, ?, ?)"));
    long long next = 1;
    for (auto _ : state) {
        begin->SqlExecute();
        insert->Bind_int64(0, next);
        insert->Bind_int64(1, next * 7 % 1000);
        insert->Bind_string(2, String::fromUtf8("row " + std::to_string(next)));
        insert->SqlExecute();
        commit->SqlExecute();
        ++next;
    }
    state.counters["inserts/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    for (auto* s : {begin.get(), commit.get(), insert.get()}) ours.sql->RemoveStatement(*s);
}
BENCHMARK(BM_OneInsertTransactions_Ours)
    ->Iterations(Transactions())
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_OneInsertTransactions_SQLite(benchmark::State& state) {
    SqlitePeer peer("one_insert.sqlite");
    peer.Exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA page_size=4096;");
    peer.Exec("CREATE TABLE t(id INTEGER, a INTEGER, s TEXT)");
    peer.Exec("CREATE INDEX t_id ON t(id)");
    sqlite3_stmt* begin = peer.Prepare("BEGIN");
    sqlite3_stmt* commit = peer.Prepare("COMMIT");
    sqlite3_stmt* insert = peer.Prepare("INSERT INTO t VALUES(?, ?, ?)");
    long long next = 1;
    for (auto _ : state) {
        std::string text = "row " + std::to_string(next);
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_bind_int64(insert, 1, next);
        sqlite3_bind_int64(insert, 2, next * 7 % 1000);
        sqlite3_bind_text(insert, 3, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_step(commit);
        sqlite3_reset(commit);
        ++next;
    }
    state.counters["inserts/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    for (sqlite3_stmt* s : {begin, commit, insert}) sqlite3_finalize(s);
}
BENCHMARK(BM_OneInsertTransactions_SQLite)
    ->Iterations(Transactions())
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// ---- ROLLBACK of a 10-row change

constexpr long long kChangedRows = 10;
constexpr int kRollbacks = 300;
// More cycles for a profile: ZK_BENCH_ROLLBACKS=n.
int Rollbacks() {
    char const* n = std::getenv("ZK_BENCH_ROLLBACKS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : kRollbacks;
}

// The first key of the 10 rows an iteration changes, spread over the table.
long long FirstKey(long long iteration, long long rows) { return 1 + (iteration * 7919) % (rows - kChangedRows); }

std::string ChangeText(long long first) {
    return "UPDATE t SET a = a + 1, s = 'changed' WHERE id >= " + std::to_string(first) +
           " AND id < " + std::to_string(first + kChangedRows);
}

// A table made and filled with 10 rows: the ROLLBACK undoes a schema change.
std::string SchemaChangeText(long long iteration) {
    std::string text = "CREATE TABLE m (id INTEGER, s VARCHAR(20)); INSERT INTO m VALUES ";
    for (long long r = 0; r < kChangedRows; ++r)
        text += (r ? ", (" : "(") + std::to_string(iteration * kChangedRows + r) + ", 'made')";
    return text;
}

// The cycles of a ROLLBACK run: BEGIN, the iteration's change, then the
// timed ROLLBACK, whose mean goes in the counter.
template <class Exec, class Change>
void RunRollbacks(benchmark::State& state, Exec const& exec, Change const& change) {
    double rollbackSeconds = 0;
    long long iteration = 0;
    for (auto _ : state) {
        exec("BEGIN");
        exec(change(iteration++));
        auto const started = std::chrono::steady_clock::now();
        exec("ROLLBACK");
        rollbackSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["rollback_us"] = benchmark::Counter(rollbackSeconds * 1e6 / static_cast<double>(state.iterations()));
}

// The sizes and counts both sides of the ROLLBACK run share.
void RollbackRuns(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(Rollbacks())->Repetitions(3)->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
}

// Each side's table of `rows` rows and its statements, BEGIN in its form.
template <class Change>
void RollbacksOfOurs(benchmark::State& state, Change const& change) {
    long long const rows = state.range(0);
    OurTable ours("rollback.zdb");
    for (long long r = 1; r <= rows; ++r) ours.Add(r);
    ours.db->Flush();
    RunRollbacks(
        state, [&](std::string const& text) { ours.Exec(String::fromUtf8(text == "BEGIN" ? "BEGIN TRANSACTION" : text)); },
        change);
}

template <class Change>
void RollbacksOfSqlite(benchmark::State& state, Change const& change) {
    long long const rows = state.range(0);
    SqlitePeer peer("rollback.sqlite");
    peer.Exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA page_size=4096;");
    peer.Exec("CREATE TABLE t(id INTEGER, a INTEGER, s TEXT)");
    peer.Exec("CREATE INDEX t_id ON t(id)");
    peer.Exec("BEGIN");
    sqlite3_stmt* insert = peer.Prepare("INSERT INTO t VALUES(?, ?, ?)");
    for (long long r = 1; r <= rows; ++r) {
        std::string text = "row " + std::to_string(r);
        sqlite3_bind_int64(insert, 1, r);
        sqlite3_bind_int64(insert, 2, r * 7 % 1000);
        sqlite3_bind_text(insert, 3, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    peer.Exec("COMMIT");
    RunRollbacks(state, [&](std::string const& text) { peer.Exec(text); }, change);
}

void BM_Rollback_Ours(benchmark::State& state) {
    RollbacksOfOurs(state, [rows = state.range(0)](long long i) { return ChangeText(FirstKey(i, rows)); });
}
BENCHMARK(BM_Rollback_Ours)->Apply(RollbackRuns);

void BM_Rollback_SQLite(benchmark::State& state) {
    RollbacksOfSqlite(state, [rows = state.range(0)](long long i) { return ChangeText(FirstKey(i, rows)); });
}
BENCHMARK(BM_Rollback_SQLite)->Apply(RollbackRuns);

void BM_SchemaRollback_Ours(benchmark::State& state) { RollbacksOfOurs(state, SchemaChangeText); }
BENCHMARK(BM_SchemaRollback_Ours)->Apply(RollbackRuns);

void BM_SchemaRollback_SQLite(benchmark::State& state) { RollbacksOfSqlite(state, SchemaChangeText); }
BENCHMARK(BM_SchemaRollback_SQLite)->Apply(RollbackRuns);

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
    reporter.PrintRatios("Ours / SQLite, one transaction of one INSERT committed, SQLite journal_mode=DELETE "
                         "(median, us; goal <= 1.0):",
                         {{"transaction", "BM_OneInsertTransactions_Ours", "BM_OneInsertTransactions_SQLite"}});
    reporter.PrintRatios("Ours / SQLite, BEGIN, UPDATE of 10 rows by key, ROLLBACK (median, us; goal <= 1.0 at "
                         "every size):",
                         {{"10^4 rows", "BM_Rollback_Ours/10000", "BM_Rollback_SQLite/10000"},
                          {"10^5 rows", "BM_Rollback_Ours/100000", "BM_Rollback_SQLite/100000"},
                          {"10^6 rows", "BM_Rollback_Ours/1000000", "BM_Rollback_SQLite/1000000"}});
    reporter.PrintRatios("Ours / SQLite, BEGIN, CREATE TABLE and an INSERT of 10 rows into it, ROLLBACK (median, us; "
                         "the cost flat with the database):",
                         {{"10^4 rows", "BM_SchemaRollback_Ours/10000", "BM_SchemaRollback_SQLite/10000"},
                          {"10^5 rows", "BM_SchemaRollback_Ours/100000", "BM_SchemaRollback_SQLite/100000"},
                          {"10^6 rows", "BM_SchemaRollback_Ours/1000000", "BM_SchemaRollback_SQLite/1000000"}});
    benchmark::Shutdown();
    return 0;
}
