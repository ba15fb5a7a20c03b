// INSERT, INSERT ... SELECT, UPDATE and DELETE through SQL text on disk,
// beside SQLite on the same data, each phase one transaction on both sides
// (ours: the statements, then one commit; SQLite: BEGIN ... COMMIT with its
// rollback journal, journal_mode=DELETE, synchronous=NORMAL), prepared
// statements on both sides:
// - 10^6 rows of t(id LONG, g LONG, h LONG, v DOUBLE, s VARCHAR(20))
//   added by one prepared single-row INSERT with binds (also 10^4 and 10^5
//   rows, to show how it grows);
// - INSERT INTO t2 SELECT * FROM t (10^6 rows);
// - UPDATE t SET v = v * 1.01 WHERE h < 100000 (10 % by a range on an
//   indexed column, each value computed from the record);
// - DELETE FROM t WHERE h < 100000 (10 %);
// - DELETE FROM t (every row).
// The UPDATE and the DELETE by a range run over 10^5 rows too (a table of
// its own, 10 % of it changed), to show how they grow.
// Each iteration starts from a fresh copy of its input, made outside the
// timing. The ratios ours / SQLite are printed at the end with the load, and
// ours / DuckDB on disk (bench/peers/sql_data_change.mjs in node) where node
// and its package are there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bench_database.h"
#include "bench_host_report.h"
#include "bench_peer.h"
#include "bench_ratio_reporter.h"
#include "bench_sqlite.h"
#include "database/i_database.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"
#include "zshared/system/property_container.h"

namespace orx::bench {

#ifdef ZK_SANITIZED
constexpr int kRows = 20'000;
#else
constexpr int kRows = 1'000'000;
#endif
// The smaller table of the changes by a range.
constexpr int kFewerRows = kRows / 10;
constexpr std::uint32_t kCacheBytes = 256u << 20;

// Row i (from 0) of `rows`: id = i + 1, g = i % 1000, h = a permutation of
// 0..rows-1, v = i / 8.0, s = "s" and the digits of i.
long long H(int i, int rows) { return (static_cast<long long>(i) * 7919) % rows; }
std::string S(int i) { return "s" + std::to_string(i); }

char const* const kInsert = "INSERT INTO t (id, g, h, v, s) VALUES (?, ?, ?, ?, ?)";
char const* const kInsertSelect = "INSERT INTO t2 SELECT id, g, h, v, s FROM t";
char const* const kUpdate = "UPDATE t SET v = v * 1.01 WHERE h < ?";
char const* const kDelete = "DELETE FROM t WHERE h < ?";

struct Ours {
    smart_ptr<zsql::I_SqlDatabase> db;
    std::string path;
    int rows;

    Ours(char const* name, int rows) : path(TempDir() + "/" + name), rows(rows) {
        zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
        db = zsql::CreateSqlDatabase(kStorage_Disk, false);
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        RemoveDatabaseFiles(path);
        base->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        base->Create();
        for (char const* table : {"t", "t2"}) {
            smart_ptr<I_TableEx> t = base->CreateTable(String(table));
            t->CreateField(String("id"), kTypeLong, 0, nullptr);
            t->CreateField(String("g"), kTypeLong, 0, nullptr);
            t->CreateField(String("h"), kTypeLong, kFieldIndexed, nullptr);
            t->CreateField(String("v"), kTypeDouble, 0, nullptr);
            smart_ptr<PropertyContainer> props(new PropertyContainer);
            props->Add(new Prop_MaxLen(20));
            t->CreateField(String("s"), kTypeVarChar, kFieldNullable, smart_ptr<I_PropertyContainer>(props.get()));
        }
        base->Flush();
    }
    ~Ours() {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        db = nullptr;
        base->ThrowOut();
    }
    void Commit() { db->get_BaseDatabase()->Flush(); }
    void Empty() {
        db->SqlExecute(String("DELETE FROM t"));
        db->SqlExecute(String("DELETE FROM t2"));
        Commit();
    }
    void Fill() {
        smart_ptr<zsql::I_SqlStatement> st = db->CreateStatement(String(kInsert));
        for (int i = 0; i < rows; ++i) {
            std::string s = S(i);
            st->Bind_int32(0, i + 1);
            st->Bind_int32(1, i % 1000);
            st->Bind_int32(2, static_cast<int>(H(i, rows)));
            st->Bind_double(3, i / 8.0);
            st->Bind_string(4, String::fromUtf8(s));
            st->SqlExecute();
        }
        db->RemoveStatement(*st);
        Commit();
    }
};

struct Peer : SqlitePeer {
    int rows;

    Peer(char const* name, int rows) : SqlitePeer(name), rows(rows) {
        Exec("PRAGMA journal_mode = DELETE");
        Exec("PRAGMA synchronous = NORMAL");
        Exec("PRAGMA cache_size = -262144");
        for (char const* table : {"t", "t2"}) {
            Exec(std::string("CREATE TABLE ") + table + "(id INTEGER, g INTEGER, h INTEGER, v REAL, s TEXT)");
            Exec(std::string("CREATE INDEX ") + table + "_h ON " + table + "(h)");
        }
    }
    void Empty() { Exec("DELETE FROM t; DELETE FROM t2"); }
    void Fill() {
        FillRows(kInsert, 0, rows, [this](sqlite3_stmt* ins, long long r) {
            int const i = static_cast<int>(r);
            std::string s = S(i);
            sqlite3_bind_int(ins, 1, i + 1);
            sqlite3_bind_int(ins, 2, i % 1000);
            sqlite3_bind_int64(ins, 3, H(i, rows));
            sqlite3_bind_double(ins, 4, i / 8.0);
            sqlite3_bind_text(ins, 5, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        });
    }
};

// One database a side and size, made at its first use.
std::map<int, std::unique_ptr<Ours>> gOurs;
std::map<int, std::unique_ptr<Peer>> gPeer;

Ours& TheOurs(int rows = kRows) {
    std::unique_ptr<Ours>& ours = gOurs[rows];
    if (!ours) ours = std::make_unique<Ours>(("sql_data_change_ours_" + std::to_string(rows)).c_str(), rows);
    return *ours;
}
Peer& ThePeer(int rows = kRows) {
    std::unique_ptr<Peer>& peer = gPeer[rows];
    if (!peer) peer = std::make_unique<Peer>(("sql_data_change_peer_" + std::to_string(rows) + ".sqlite").c_str(), rows);
    return *peer;
}

// ---- INSERT of 10^6 rows through one prepared statement with binds

void BM_Insert_Ours(benchmark::State& state) {
    Ours& ours = TheOurs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ours.Empty();
        state.ResumeTiming();
        ours.Fill();
    }
}
void BM_Insert_Sqlite(benchmark::State& state) {
    Peer& peer = ThePeer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        peer.Empty();
        state.ResumeTiming();
        peer.Fill();
    }
}

// ---- INSERT ... SELECT of 10^6 rows

void BM_InsertSelect_Ours(benchmark::State& state) {
    Ours& ours = TheOurs();
    for (auto _ : state) {
        state.PauseTiming();
        ours.Empty();
        ours.Fill();
        state.ResumeTiming();
        if (ours.db->SqlExecute(String(kInsertSelect)) != static_cast<std::uint32_t>(kRows))
            state.SkipWithError("rows");
        ours.Commit();
    }
}
void BM_InsertSelect_Sqlite(benchmark::State& state) {
    Peer& peer = ThePeer();
    for (auto _ : state) {
        state.PauseTiming();
        peer.Empty();
        peer.Fill();
        state.ResumeTiming();
        peer.Exec("BEGIN");
        peer.Exec(kInsertSelect);
        peer.Exec("COMMIT");
    }
}

// ---- UPDATE and DELETE of 10 % by a range condition, the table's rows
// the benchmark's argument

template <char const* const* Text>
void Ours_Change(benchmark::State& state) {
    Ours& ours = TheOurs(static_cast<int>(state.range(0)));
    int const tenth = ours.rows / 10;
    for (auto _ : state) {
        state.PauseTiming();
        ours.Empty();
        ours.Fill();
        smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(*Text));
        st->Bind_int32(0, tenth);
        state.ResumeTiming();
        if (st->SqlExecute() != static_cast<std::uint32_t>(tenth)) state.SkipWithError("rows");
        ours.Commit();
        state.PauseTiming();
        ours.db->RemoveStatement(*st);
        state.ResumeTiming();
    }
}
template <char const* const* Text>
void Sqlite_Change(benchmark::State& state) {
    Peer& peer = ThePeer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        peer.Empty();
        peer.Fill();
        sqlite3_stmt* st = peer.Prepare(*Text);
        sqlite3_bind_int(st, 1, peer.rows / 10);
        state.ResumeTiming();
        peer.Exec("BEGIN");
        sqlite3_step(st);
        peer.Exec("COMMIT");
        state.PauseTiming();
        sqlite3_finalize(st);
        state.ResumeTiming();
    }
}

// ---- DELETE of every row (no WHERE)

void BM_DeleteAll_Ours(benchmark::State& state) {
    Ours& ours = TheOurs();
    for (auto _ : state) {
        state.PauseTiming();
        ours.Empty();
        ours.Fill();
        state.ResumeTiming();
        if (ours.db->SqlExecute(String("DELETE FROM t")) != static_cast<std::uint32_t>(kRows)) state.SkipWithError("rows");
        ours.Commit();
    }
}
void BM_DeleteAll_Sqlite(benchmark::State& state) {
    Peer& peer = ThePeer();
    for (auto _ : state) {
        state.PauseTiming();
        peer.Empty();
        peer.Fill();
        state.ResumeTiming();
        peer.Exec("BEGIN");
        peer.Exec("DELETE FROM t");
        peer.Exec("COMMIT");
    }
}

void BM_Update_Ours(benchmark::State& s) { Ours_Change<&kUpdate>(s); }
void BM_Update_Sqlite(benchmark::State& s) { Sqlite_Change<&kUpdate>(s); }
void BM_Delete_Ours(benchmark::State& s) { Ours_Change<&kDelete>(s); }
void BM_Delete_Sqlite(benchmark::State& s) { Sqlite_Change<&kDelete>(s); }

#define ZK_CHANGE_BENCH(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)
#define ZK_RANGE_CHANGE_BENCH(name) ZK_CHANGE_BENCH(name)->Arg(kFewerRows)->Arg(kRows)

// The INSERT at three sizes, to show how it grows.
#define ZK_INSERT_BENCH(name) ZK_CHANGE_BENCH(name)->Arg(kRows / 100)->Arg(kFewerRows)->Arg(kRows)
ZK_INSERT_BENCH(BM_Insert_Ours);
ZK_INSERT_BENCH(BM_Insert_Sqlite);
ZK_CHANGE_BENCH(BM_InsertSelect_Ours);
ZK_CHANGE_BENCH(BM_InsertSelect_Sqlite);
ZK_RANGE_CHANGE_BENCH(BM_Update_Ours);
ZK_RANGE_CHANGE_BENCH(BM_Update_Sqlite);
ZK_RANGE_CHANGE_BENCH(BM_Delete_Ours);
ZK_RANGE_CHANGE_BENCH(BM_Delete_Sqlite);
ZK_CHANGE_BENCH(BM_DeleteAll_Ours);
ZK_CHANGE_BENCH(BM_DeleteAll_Sqlite);

}  // namespace orx::bench

int main(int argc, char** argv) {
    using orx::bench::kFewerRows;
    using orx::bench::kRows;
    orx::bench::ScopedKernel kernel(orx::bench::kCacheBytes);
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::string const fewer = "/" + std::to_string(kFewerRows), all = "/" + std::to_string(kRows);
    std::string const fewest = "/" + std::to_string(kRows / 100);
    std::string const update = "BM_Update_Ours", del = "BM_Delete_Ours", ins = "BM_Insert_Ours";
    reporter.PrintRatios("\nData changes over 10^6 records on disk, one transaction (median ms): ours, SQLite, ours / SQLite",
                         {{"INSERT 10^4 rows, prepared with binds", (ins + fewest).c_str(), ("BM_Insert_Sqlite" + fewest).c_str()},
                          {"INSERT 10^5 rows, prepared with binds", (ins + fewer).c_str(), ("BM_Insert_Sqlite" + fewer).c_str()},
                          {"INSERT 10^6 rows, prepared with binds (goal 1.0)", (ins + all).c_str(),
                           ("BM_Insert_Sqlite" + all).c_str()},
                          {"INSERT ... SELECT 10^6 rows (goal 0.5)", "BM_InsertSelect_Ours", "BM_InsertSelect_Sqlite"},
                          {"UPDATE 10 % of 10^5 by a range, v = v * 1.01", (update + fewer).c_str(),
                           ("BM_Update_Sqlite" + fewer).c_str()},
                          {"UPDATE 10 % by a range, v = v * 1.01 (goal 0.5)", (update + all).c_str(),
                           ("BM_Update_Sqlite" + all).c_str()},
                          {"DELETE 10 % of 10^5 by a range", (del + fewer).c_str(), ("BM_Delete_Sqlite" + fewer).c_str()},
                          {"DELETE 10 % by a range (goal 0.5)", (del + all).c_str(), ("BM_Delete_Sqlite" + all).c_str()},
                          {"DELETE of every row, no WHERE", "BM_DeleteAll_Ours", "BM_DeleteAll_Sqlite"}});
    // DuckDB on disk, on one thread and on all (bench/peers/sql_data_change.mjs
    // in node, where node and its package are there), at both sizes.
    unsigned const cores = std::max(1u, std::thread::hardware_concurrency());
    auto duck = [cores](int rows) {
        return orx::bench::PeerQueryMedians("sql_data_change.mjs", std::to_string(rows) + " 1," + std::to_string(cores) +
                                                                       " 3 " + orx::bench::TempDir() +
                                                                       "/sql_data_change_duck.db");
    };
    orx::bench::PrintPeerRatios("10^5 rows on disk", duck(kFewerRows), reporter.medians, cores,
                                {{"UPDATE 10 % by a range", "update", update + fewer},
                                 {"DELETE 10 % by a range", "delete", del + fewer}});
    orx::bench::PrintPeerRatios("10^6 rows on disk", duck(kRows), reporter.medians, cores,
                                {{"INSERT 10^6 rows (DuckDB: its appender)", "insert", ins + all},
                                 {"INSERT ... SELECT 10^6 rows", "insertselect", "BM_InsertSelect_Ours"},
                                 {"UPDATE 10 % by a range", "update", update + all},
                                 {"DELETE 10 % by a range", "delete", del + all},
                                 {"DELETE of every row", "deleteall", "BM_DeleteAll_Ours"}});
    std::printf("load (1, 5, 15 min): %s\n", orx::bench::LoadAverage().c_str());
    orx::bench::gOurs.clear();
    orx::bench::gPeer.clear();
    benchmark::Shutdown();
    return 0;
}
