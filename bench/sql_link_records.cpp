// LINK RECORDS of 10^6 pairs through SQL on disk beside SQLite's INSERT of
// the same pairs into a junction table indexed on both columns, each one
// transaction (ours: the statement, then one flush; SQLite: BEGIN ...
// COMMIT, journal_mode=DELETE, synchronous=NORMAL):
// - one statement over two subquery lists, (i, i) for every record, beside
//   INSERT INTO j SELECT from the two tables joined on their rowids and
//   beside one prepared INSERT run per pair with binds;
// - one prepared LINK RECORD (?) OF a WITH RECORD (?) OF b run per pair with
//   binds, beside the prepared INSERT.
// The link is many-to-many (and, in one case more, one-to-many), the
// junction has no other constraint. Each
// repetition starts from an empty link or junction, made outside the
// timing. The ratios ours / SQLite are printed at the end with the load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_database.h"
#include "bench_host_report.h"
#include "bench_ratio_reporter.h"
#include "bench_sqlite.h"
#include "database/i_database.h"
#include "links/i_link.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"

namespace orx::bench {

#ifdef ZK_SANITIZED
constexpr int kPairs = 20'000;
#else
constexpr int kPairs = 1'000'000;
#endif
constexpr std::uint32_t kCacheBytes = 256u << 20;

char const* const kLinkAll = "LINK RECORDS (SELECT id FROM a) OF a WITH RECORDS (SELECT id FROM b) OF b";
char const* const kLinkOne = "LINK RECORD (?) OF a WITH RECORD (?) OF b";

struct Ours {
    smart_ptr<zsql::I_SqlDatabase> db;
    std::string path = TempDir() + "/sql_link_records_ours";

    Ours() {
        zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
        db = zsql::CreateSqlDatabase(kStorage_Disk, false);
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        RemoveDatabaseFiles(path);
        base->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        base->Create();
        // Record i holds id = i.
        for (char const* name : {"a", "b"}) {
            smart_ptr<I_TableEx> t = base->CreateTable(String(name));
            I_FieldEx* id = t->CreateField(String("id"), kTypeLong, 0, nullptr).get();
            for (int i = 1; i <= kPairs; ++i) {
                id->get_Value(kValueAccessNew)->put_Long(i);
                t->AddRecord();
            }
        }
        base->Flush();
    }
    ~Ours() {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        db = nullptr;
        base->ThrowOut();
    }
    void EmptyLink(char const* kind = "MANY TO MANY") {
        db->SqlExecute(String("DROP LINK IF EXISTS ab"));
        db->SqlExecute(String("CREATE BINARY LINK ab ON TABLES (a, b) AS ") << kind);
        db->get_BaseDatabase()->Flush();
    }
    std::uint32_t Pairs() const { return db->get_BaseDatabase()->get_Link(String("ab"))->get_Count(); }
};

struct Peer : SqlitePeer {
    Peer() : SqlitePeer("sql_link_records_peer") {
        Exec("PRAGMA journal_mode = DELETE");
        Exec("PRAGMA synchronous = NORMAL");
        Exec("PRAGMA cache_size = -262144");
        Exec("CREATE TABLE a(id INTEGER); CREATE TABLE b(id INTEGER)");
        for (char const* name : {"a", "b"})
            FillRows((std::string("INSERT INTO ") + name + " VALUES (?)").c_str(), 1, kPairs + 1,
                     [](sqlite3_stmt* ins, long long i) { sqlite3_bind_int(ins, 1, static_cast<int>(i)); });
    }
    void EmptyJunction() {
        Exec("DROP TABLE IF EXISTS j");
        Exec("CREATE TABLE j(l INTEGER NOT NULL, r INTEGER NOT NULL)");
        Exec("CREATE INDEX jl ON j(l)");
        Exec("CREATE INDEX jr ON j(r)");
    }
};

std::unique_ptr<Ours> gOurs;
std::unique_ptr<Peer> gPeer;
Ours& TheOurs() {
    if (!gOurs) gOurs = std::make_unique<Ours>();
    return *gOurs;
}
Peer& ThePeer() {
    if (!gPeer) gPeer = std::make_unique<Peer>();
    return *gPeer;
}

void BM_LinkAll_Ours(benchmark::State& state) {
    Ours& ours = TheOurs();
    ours.EmptyLink();
    for (auto _ : state) {
        ours.db->SqlExecute(String(kLinkAll));
        ours.db->get_BaseDatabase()->Flush();
    }
    if (ours.Pairs() != static_cast<std::uint32_t>(kPairs)) state.SkipWithError("pairs missing");
}

// One to many: an index on a's side, a column of a records on b's.
void BM_LinkAll1M_Ours(benchmark::State& state) {
    Ours& ours = TheOurs();
    ours.EmptyLink("ONE TO MANY");
    for (auto _ : state) {
        ours.db->SqlExecute(String(kLinkAll));
        ours.db->get_BaseDatabase()->Flush();
    }
    if (ours.Pairs() != static_cast<std::uint32_t>(kPairs)) state.SkipWithError("pairs missing");
}

void BM_InsertSelect_Sqlite(benchmark::State& state) {
    Peer& peer = ThePeer();
    peer.EmptyJunction();
    for (auto _ : state) {
        peer.Exec("BEGIN");
        peer.Exec("INSERT INTO j SELECT a.rowid, b.rowid FROM a JOIN b ON b.rowid = a.rowid");
        peer.Exec("COMMIT");
    }
    if (peer.CountRows("j") != kPairs) state.SkipWithError("rows missing");
}

void BM_InsertEach_Sqlite(benchmark::State& state) {
    Peer& peer = ThePeer();
    peer.EmptyJunction();
    for (auto _ : state)
        peer.FillRows("INSERT INTO j VALUES (?, ?)", 1, kPairs + 1, [](sqlite3_stmt* ins, long long i) {
            sqlite3_bind_int(ins, 1, static_cast<int>(i));
            sqlite3_bind_int(ins, 2, static_cast<int>(i));
        });
    if (peer.CountRows("j") != kPairs) state.SkipWithError("rows missing");
}

void BM_LinkEach_Ours(benchmark::State& state) {
    Ours& ours = TheOurs();
    ours.EmptyLink();
    for (auto _ : state) {
        smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(kLinkOne));
        for (int i = 1; i <= kPairs; ++i) {
            st->Bind_int32(0, i);
            st->Bind_int32(1, i);
            st->SqlExecute();
        }
        ours.db->RemoveStatement(*st);
        ours.db->get_BaseDatabase()->Flush();
    }
    if (ours.Pairs() != static_cast<std::uint32_t>(kPairs)) state.SkipWithError("pairs missing");
}

#define ZK_LINK_BENCH(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)

ZK_LINK_BENCH(BM_LinkAll_Ours);
ZK_LINK_BENCH(BM_LinkAll1M_Ours);
ZK_LINK_BENCH(BM_InsertSelect_Sqlite);
ZK_LINK_BENCH(BM_InsertEach_Sqlite);
ZK_LINK_BENCH(BM_LinkEach_Ours);

}  // namespace orx::bench

int main(int argc, char** argv) {
    orx::bench::ScopedKernel kernel(orx::bench::kCacheBytes);
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(
        "\nLINK RECORDS of 10^6 pairs on disk, one transaction (median ms): ours, SQLite, ours / SQLite",
        {{"one statement / INSERT ... SELECT (goal 0.5)", "BM_LinkAll_Ours", "BM_InsertSelect_Sqlite"},
         {"one statement / prepared INSERT per pair (goal 0.5)", "BM_LinkAll_Ours", "BM_InsertEach_Sqlite"},
         {"the same into a one-to-many link", "BM_LinkAll1M_Ours", "BM_InsertEach_Sqlite"},
         {"prepared LINK per pair / prepared INSERT per pair", "BM_LinkEach_Ours", "BM_InsertEach_Sqlite"}});
    std::printf("load (1, 5, 15 min): %s\n", orx::bench::LoadAverage().c_str());
    orx::bench::gOurs = nullptr;
    orx::bench::gPeer = nullptr;
    benchmark::Shutdown();
    return 0;
}
