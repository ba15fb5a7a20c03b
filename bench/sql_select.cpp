// SELECT over one table through SQL text, beside SQLite on the same data:
// 10^5 and 10^6 records of t(id LONG indexed, a LONG, b LONG, c DOUBLE,
// s VARCHAR(16), g LONG) (ZK_BENCH_ROWS, a list such as
// "100000,1000000,10000000", sets the sizes: 10^7 takes a few GB and
// minutes, so it is not in the routine run), in memory and on disk, both engines with prepared
// statements and every result read to its end through the cursor (ours)
// or sqlite3_step (SQLite):
// - a point query by the indexed id, prepared and run each time (ours also
//   with the plan pool off, so that each preparation parses);
// - the same prepared once and run 10^5 times with other ids;
// - a filtered scan returning 1 % of the rows (b < 10, b unindexed);
// - ORDER BY c LIMIT 100 over all rows;
// - SELECT a * b + c FROM t and SELECT UPPER(s) || 'x' FROM t;
// - a WHERE whose condition is computed: a * b + c < 10000 (about 3 % of
//   the rows);
// - GROUP BY into 1,000 groups (a) and into 10^5 groups (g) with COUNT,
//   SUM and AVG, ours by default, on one thread and in a part a core (and
//   so in windows of 2^18 records);
// - ORDER BY c LIMIT 10 (c unindexed), a top 10 over every row;
// - an unindexed range of b with COUNT and SUM;
// - a full sort: every row and column ORDER BY c.
// Our whole-table results are read a run of rows at a time
// (I_Cursor::ReadRun), as DuckDB's side reads a chunk at a time; GROUP BY
// into 10^5 groups is read row by row too, beside.
// The ratios ours / SQLite are printed at the end, and ours / DuckDB (in
// memory, bench/peers/sql_select.mjs in node) where node and its package are
// there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_database.h"
#include "bench_peer.h"
#include "bench_ratio_reporter.h"
#include "bench_sqlite.h"
#include "bench_sql_walk.h"
#include "database/i_database.h"
#include "sql/aggregates/hash_aggregate.h"
#include "sql/aggregates/one_pass_aggregate.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"
#include "tables/derived/copied_runs_ahead.h"
#include "tables/table_hooks.h"
#include "tasks/task_manager.h"
#include "zshared/system/property_container.h"

namespace orx::bench {

// The records of the size being run.
int gRows = 0;

// The sizes of the run, smallest first.
std::vector<int> RowCounts() {
#ifdef ZK_SANITIZED
    return {20'000};
#else
    std::vector<int> sizes;
    char const* list = std::getenv("ZK_BENCH_ROWS");
    for (char const* at = list ? list : "100000,1000000"; *at;) {
        char* end = nullptr;
        long const n = std::strtol(at, &end, 10);
        if (end == at) break;
        if (n > 0 && n <= 100'000'000) sizes.push_back(static_cast<int>(n));
        at = *end == ',' ? end + 1 : end;
    }
    if (sizes.empty()) sizes.push_back(1'000'000);
    return sizes;
#endif
}
constexpr int kPreparedRuns = 100'000;

// Each benchmark's iterations times this, for a profile where the query and
// not the table's making takes the samples (ZK_BENCH_TIMES=n; 1 by default).
int IterationsTimes() {
    char const* n = std::getenv("ZK_BENCH_TIMES");
    long const times = n ? std::strtol(n, nullptr, 10) : 1;
    return times >= 1 && times <= 100'000 ? static_cast<int>(times) : 1;
}
constexpr std::uint32_t kCacheBytes = 256u << 20;

// Record i (from 0): id = i + 1, a = i % 1000, b = a permutation of i % 1000,
// c = (i * 7919 % 10007) / 8.0, s = 8 to 16 letters of i, g = i * 7919 % 10^5.
struct Data {
    std::vector<int> b;
    Data() {
        std::mt19937 rng(57);
        b.resize(gRows);
        for (int i = 0; i < gRows; ++i) b[static_cast<std::size_t>(i)] = static_cast<int>(rng() % 1000);
    }
    static double C(int i) { return static_cast<double>((static_cast<long long>(i) * 7919) % 10007) / 8.0; }
    static std::string S(int i) {
        std::string s;
        for (int k = 0, v = i; k < 8 + i % 9; ++k, v = v / 3 + k) s += static_cast<char>('a' + v % 26);
        return s;
    }
    static int G(int i) { return static_cast<int>((static_cast<long long>(i) * 7919) % 100000); }
};

Data const& TheData() {
    static std::unique_ptr<Data> data;
    if (!data || data->b.size() != static_cast<std::size_t>(gRows)) data = std::make_unique<Data>();
    return *data;
}

struct Ours {
    smart_ptr<zsql::I_SqlDatabase> db;

    explicit Ours(bool disk) {
        zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
        db = zsql::CreateSqlDatabase(disk ? kStorage_Disk : kStorage_RAM, false);
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        std::string path = TempDir() + (disk ? "/sql_select_disk" : "/sql_select_memory");
        RemoveDatabaseFiles(path);
        base->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        base->Create();
        smart_ptr<I_TableEx> t = base->CreateTable(String("t"));
        I_FieldEx* id = t->CreateField(String("id"), kTypeLong, kFieldIndexed, nullptr).get();
        I_FieldEx* a = t->CreateField(String("a"), kTypeLong, 0, nullptr).get();
        I_FieldEx* b = t->CreateField(String("b"), kTypeLong, 0, nullptr).get();
        I_FieldEx* c = t->CreateField(String("c"), kTypeDouble, 0, nullptr).get();
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(new Prop_MaxLen(16));
        I_FieldEx* s = t->CreateField(String("s"), kTypeVarChar, 0, smart_ptr<I_PropertyContainer>(props.get())).get();
        I_FieldEx* g = t->CreateField(String("g"), kTypeLong, 0, nullptr).get();
        Data const& data = TheData();
        for (int i = 0; i < gRows; ++i) {
            id->get_Value(kValueAccessNew)->put_Long(i + 1);
            a->get_Value(kValueAccessNew)->put_Long(i % 1000);
            b->get_Value(kValueAccessNew)->put_Long(data.b[static_cast<std::size_t>(i)]);
            c->get_Value(kValueAccessNew)->put_Double(Data::C(i));
            s->get_Value(kValueAccessNew)->put_String(String::fromUtf8(Data::S(i)));
            g->get_Value(kValueAccessNew)->put_Long(Data::G(i));
            t->AddRecord();
        }
        if (disk) base->Flush();
    }
    ~Ours() {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        db = nullptr;
        base->ThrowOut();
    }
};

struct Peer : SqlitePeer {
    explicit Peer(bool disk) : SqlitePeer(disk ? "sql_select_peer.sqlite" : "") {
        Exec("PRAGMA synchronous = OFF");
        Exec("PRAGMA cache_size = -262144");
        Exec("CREATE TABLE t(id INTEGER, a INTEGER, b INTEGER, c REAL, s TEXT, g INTEGER)");
        Exec("CREATE INDEX t_id ON t(id)");
        Exec("BEGIN");
        sqlite3_stmt* ins = Prepare("INSERT INTO t VALUES(?, ?, ?, ?, ?, ?)");
        Data const& data = TheData();
        for (int i = 0; i < gRows; ++i) {
            std::string s = Data::S(i);
            sqlite3_bind_int(ins, 1, i + 1);
            sqlite3_bind_int(ins, 2, i % 1000);
            sqlite3_bind_int(ins, 3, data.b[static_cast<std::size_t>(i)]);
            sqlite3_bind_double(ins, 4, Data::C(i));
            sqlite3_bind_text(ins, 5, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 6, Data::G(i));
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        Exec("COMMIT");
    }
};

// One fixture of each kind for the whole run, gone before the kernel stops.
std::unique_ptr<Ours> gOurs[2];
std::unique_ptr<Peer> gPeers[2];

Ours& OursOf(bool disk) {
    if (!gOurs[disk]) gOurs[disk] = std::make_unique<Ours>(disk);
    return *gOurs[disk];
}
Peer& PeerOf(bool disk) {
    if (!gPeers[disk]) gPeers[disk] = std::make_unique<Peer>(disk);
    return *gPeers[disk];
}

long long RunOurs(zsql::I_SqlStatement& st) {
    smart_ptr<zsql::I_Cursor> cursor = st.SqlSelect();
    return cursor ? Walk(*cursor) : -1;
}

char const* const kPoint = "SELECT a, b, c, s FROM t WHERE id = ?";

// ---- a point query, prepared and run each time

void PrepareAndRunEach(Ours& ours, benchmark::State& state) {
    int id = 1;
    for (auto _ : state) {
        smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(kPoint));
        st->Bind_int32(0, id = id * 7 % gRows + 1);
        if (RunOurs(*st) != 1) state.SkipWithError("no row");
        ours.db->RemoveStatement(*st);
    }
}

void BM_PointPrepareRun_Ours(benchmark::State& state) { PrepareAndRunEach(OursOf(state.range(0) != 0), state); }

// The same with the database's plan pool switched off: each preparation
// parses the text again.
void BM_PointPrepareRunUnpooled_Ours(benchmark::State& state) {
    Ours& ours = OursOf(state.range(0) != 0);
    auto* ex = static_cast<zsql::I_SqlDatabaseEx*>(ours.db->QueryInterface(zsql::I_SqlDatabaseEx::kIID));
    ex->put_PlansPoolEnabled(false);
    PrepareAndRunEach(ours, state);
    ex->put_PlansPoolEnabled(true);
}

void BM_PointPrepareRun_Sqlite(benchmark::State& state) {
    Peer& peer = PeerOf(state.range(0) != 0);
    int id = 1;
    for (auto _ : state) {
        sqlite3_stmt* st = peer.Prepare(kPoint);
        sqlite3_bind_int(st, 1, id = id * 7 % gRows + 1);
        if (Walk(st) != 1) state.SkipWithError("no row");
        sqlite3_finalize(st);
    }
}

// ---- the same prepared once, run 10^5 times

void BM_PointPrepared_Ours(benchmark::State& state) {
    Ours& ours = OursOf(state.range(0) != 0);
    smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(kPoint));
    for (auto _ : state) {
        int id = 1;
        for (int r = 0; r < kPreparedRuns; ++r) {
            st->Bind_int32(0, id = id * 7 % gRows + 1);
            benchmark::DoNotOptimize(RunOurs(*st));
        }
    }
    ours.db->RemoveStatement(*st);
}
void BM_PointPrepared_Sqlite(benchmark::State& state) {
    Peer& peer = PeerOf(state.range(0) != 0);
    sqlite3_stmt* st = peer.Prepare(kPoint);
    for (auto _ : state) {
        int id = 1;
        for (int r = 0; r < kPreparedRuns; ++r) {
            sqlite3_bind_int(st, 1, id = id * 7 % gRows + 1);
            benchmark::DoNotOptimize(Walk(st));
        }
    }
    sqlite3_finalize(st);
}

// ---- whole-table queries, prepared once

// Whole results are read a run of rows at a time (as DuckDB's are a chunk
// at a time), unless this is set: row by row, a call a cell.
bool gReadRowByRow = false;

template <char const* const* Text>
void Ours_Query(benchmark::State& state) {
    Ours& ours = OursOf(state.range(0) != 0);
    smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(*Text));
    for (auto _ : state) {
        smart_ptr<zsql::I_Cursor> cursor = st->SqlSelect();
        benchmark::DoNotOptimize(!cursor ? -1 : gReadRowByRow ? Walk(*cursor) : WalkRuns(*cursor));
    }
    ours.db->RemoveStatement(*st);
}
template <char const* const* Text>
void Sqlite_Query(benchmark::State& state) {
    Peer& peer = PeerOf(state.range(0) != 0);
    sqlite3_stmt* st = peer.Prepare(*Text);
    for (auto _ : state) benchmark::DoNotOptimize(Walk(st));
    sqlite3_finalize(st);
}

char const* const kFilter = "SELECT id, c FROM t WHERE b < 10";
char const* const kOrderLimit = "SELECT id, c FROM t ORDER BY c LIMIT 100";
char const* const kArithmetic = "SELECT a * b + c FROM t";
char const* const kUpper = "SELECT UPPER(s) || 'x' FROM t";
char const* const kComputedWhere = "SELECT id FROM t WHERE a * b + c < 10000";
char const* const kGroup1k = "SELECT a, COUNT(*), SUM(b), AVG(c) FROM t GROUP BY a";
char const* const kGroup100k = "SELECT g, COUNT(*), SUM(b), AVG(c) FROM t GROUP BY g";
char const* const kTop10 = "SELECT id, c FROM t ORDER BY c LIMIT 10";
char const* const kRangeSum = "SELECT COUNT(*), SUM(c) FROM t WHERE b BETWEEN 100 AND 199";
char const* const kFullSort = "SELECT id, a, b, c, s, g FROM t ORDER BY c";

void BM_Filter_Ours(benchmark::State& s) { Ours_Query<&kFilter>(s); }
void BM_Filter_Sqlite(benchmark::State& s) { Sqlite_Query<&kFilter>(s); }
void BM_OrderLimit_Ours(benchmark::State& s) { Ours_Query<&kOrderLimit>(s); }
void BM_OrderLimit_Sqlite(benchmark::State& s) { Sqlite_Query<&kOrderLimit>(s); }
void BM_Arithmetic_Ours(benchmark::State& s) { Ours_Query<&kArithmetic>(s); }
void BM_Arithmetic_Sqlite(benchmark::State& s) { Sqlite_Query<&kArithmetic>(s); }
void BM_Upper_Ours(benchmark::State& s) { Ours_Query<&kUpper>(s); }
void BM_Upper_Sqlite(benchmark::State& s) { Sqlite_Query<&kUpper>(s); }
void BM_ComputedWhere_Ours(benchmark::State& s) { Ours_Query<&kComputedWhere>(s); }
// Ours with every expression computed record by record (no runs).
template <char const* const* Text>
void Ours_QueryRowByRow(benchmark::State& state) {
    MakeValueRunFn const runs = pMakeValueRun;
    pMakeValueRun = nullptr;
    Ours_Query<Text>(state);
    pMakeValueRun = runs;
}
void BM_ComputedWhere_OursRows(benchmark::State& s) { Ours_QueryRowByRow<&kComputedWhere>(s); }
void BM_Arithmetic_OursRows(benchmark::State& s) { Ours_QueryRowByRow<&kArithmetic>(s); }
void BM_Upper_OursRows(benchmark::State& s) { Ours_QueryRowByRow<&kUpper>(s); }
void BM_ComputedWhere_Sqlite(benchmark::State& s) { Sqlite_Query<&kComputedWhere>(s); }
// Ours on one thread: the grouping in one part.
template <char const* const* Text>
void Ours_QueryOneThread(benchmark::State& state) {
    zsql::gHashAggregate_Parts = 1;
    Ours_Query<Text>(state);
    zsql::gHashAggregate_Parts = 0;
}

// Ours in as many parts as the machine has cores.
template <char const* const* Text>
void Ours_QueryInParts(benchmark::State& state) {
    zsql::gHashAggregate_Parts = std::max(1u, std::thread::hardware_concurrency());
    Ours_Query<Text>(state);
    zsql::gHashAggregate_Parts = 0;
}

// Ours on one thread, the result read row by row.
template <char const* const* Text>
void Ours_QueryOneThreadRowByRow(benchmark::State& state) {
    gReadRowByRow = true;
    Ours_QueryOneThread<Text>(state);
    gReadRowByRow = false;
}

void BM_Group1k_Ours(benchmark::State& s) { Ours_Query<&kGroup1k>(s); }
void BM_Group1k_Ours1t(benchmark::State& s) { Ours_QueryOneThread<&kGroup1k>(s); }
void BM_Group1k_OursParts(benchmark::State& s) { Ours_QueryInParts<&kGroup1k>(s); }
// The same in windows of 2^18 records (by default up to 2^20): more rounds,
// each window's rows still in the processor's last cache when added.
void BM_Group1k_OursPartsSmallWindows(benchmark::State& s) {
    std::size_t const was = zsql::OnePassAggregate::sWindowMost;
    zsql::OnePassAggregate::sWindowMost = std::size_t(1) << 18;
    Ours_QueryInParts<&kGroup1k>(s);
    zsql::OnePassAggregate::sWindowMost = was;
}
void BM_Group1k_Sqlite(benchmark::State& s) { Sqlite_Query<&kGroup1k>(s); }
void BM_Group100k_Ours(benchmark::State& s) { Ours_Query<&kGroup100k>(s); }
void BM_Group100k_Ours1t(benchmark::State& s) { Ours_QueryOneThread<&kGroup100k>(s); }
void BM_Group100k_Ours1tRows(benchmark::State& s) { Ours_QueryOneThreadRowByRow<&kGroup100k>(s); }
void BM_Group100k_OursParts(benchmark::State& s) { Ours_QueryInParts<&kGroup100k>(s); }
void BM_Group100k_Sqlite(benchmark::State& s) { Sqlite_Query<&kGroup100k>(s); }
void BM_Top10_Ours(benchmark::State& s) { Ours_Query<&kTop10>(s); }
void BM_Top10_Sqlite(benchmark::State& s) { Sqlite_Query<&kTop10>(s); }
void BM_RangeSum_Ours(benchmark::State& s) { Ours_Query<&kRangeSum>(s); }
void BM_RangeSum_Sqlite(benchmark::State& s) { Sqlite_Query<&kRangeSum>(s); }
void BM_FullSort_Ours(benchmark::State& s) { Ours_Query<&kFullSort>(s); }
// Ours on the calling thread alone: no workers while it runs.
void BM_FullSort_Ours1t(benchmark::State& s) {
    smart_ptr<I_TaskManager> const workers = gTaskManager;
    gTaskManager = nullptr;
    Ours_Query<&kFullSort>(s);
    gTaskManager = workers;
}
void BM_FullSort_OursNoAhead(benchmark::State& s) {
    std::size_t const was = CopiedRunsAhead::sRowsAPart;
    CopiedRunsAhead::sRowsAPart = std::size_t(1) << 40;
    Ours_Query<&kFullSort>(s);
    CopiedRunsAhead::sRowsAPart = was;
}
// Ours gathering runs ahead on the workers at every size (by default a
// selection below CopiedRunsAhead::sRowsAtLeast rows is not).
void BM_FullSort_OursAheadAlways(benchmark::State& s) {
    std::size_t const was = CopiedRunsAhead::sRowsAtLeast;
    CopiedRunsAhead::sRowsAtLeast = 0;
    Ours_Query<&kFullSort>(s);
    CopiedRunsAhead::sRowsAtLeast = was;
}
void BM_FullSort_Sqlite(benchmark::State& s) { Sqlite_Query<&kFullSort>(s); }

// Registers every benchmark of one size (run, then cleared, before the next).
void RegisterAll() {
    auto add = [](char const* name, void (*fn)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(name, fn)
            ->ArgName("disk")
            ->Arg(0)
            ->Arg(1)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations * IterationsTimes())
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    };
    add("BM_PointPrepareRun_Ours", BM_PointPrepareRun_Ours, 2000);
    add("BM_PointPrepareRun_Sqlite", BM_PointPrepareRun_Sqlite, 2000);
    add("BM_PointPrepareRunUnpooled_Ours", BM_PointPrepareRunUnpooled_Ours, 2000);
    add("BM_PointPrepared_Ours", BM_PointPrepared_Ours, 1);
    add("BM_PointPrepared_Sqlite", BM_PointPrepared_Sqlite, 1);
    add("BM_Filter_Ours", BM_Filter_Ours, 5);
    add("BM_Filter_Sqlite", BM_Filter_Sqlite, 5);
    add("BM_OrderLimit_Ours", BM_OrderLimit_Ours, 5);
    add("BM_OrderLimit_Sqlite", BM_OrderLimit_Sqlite, 5);
    add("BM_Arithmetic_Ours", BM_Arithmetic_Ours, 3);
    add("BM_Arithmetic_Sqlite", BM_Arithmetic_Sqlite, 3);
    add("BM_Upper_Ours", BM_Upper_Ours, 3);
    add("BM_Upper_Sqlite", BM_Upper_Sqlite, 3);
    add("BM_ComputedWhere_Ours", BM_ComputedWhere_Ours, 5);
    add("BM_ComputedWhere_Sqlite", BM_ComputedWhere_Sqlite, 3);
    add("BM_ComputedWhere_OursRows", BM_ComputedWhere_OursRows, 3);
    add("BM_Arithmetic_OursRows", BM_Arithmetic_OursRows, 3);
    add("BM_Upper_OursRows", BM_Upper_OursRows, 3);
    add("BM_Group1k_Ours", BM_Group1k_Ours, 5);
    add("BM_Group1k_Ours1t", BM_Group1k_Ours1t, 5);
    add("BM_Group1k_OursParts", BM_Group1k_OursParts, 5);
    add("BM_Group1k_OursPartsSmallWindows", BM_Group1k_OursPartsSmallWindows, 5);
    add("BM_Group1k_Sqlite", BM_Group1k_Sqlite, 3);
    add("BM_Group100k_Ours", BM_Group100k_Ours, 5);
    add("BM_Group100k_Ours1t", BM_Group100k_Ours1t, 5);
    add("BM_Group100k_Ours1tRows", BM_Group100k_Ours1tRows, 5);
    add("BM_Group100k_OursParts", BM_Group100k_OursParts, 5);
    add("BM_Group100k_Sqlite", BM_Group100k_Sqlite, 3);
    add("BM_Top10_Ours", BM_Top10_Ours, 5);
    add("BM_Top10_Sqlite", BM_Top10_Sqlite, 5);
    add("BM_RangeSum_Ours", BM_RangeSum_Ours, 5);
    add("BM_RangeSum_Sqlite", BM_RangeSum_Sqlite, 5);
    add("BM_FullSort_Ours", BM_FullSort_Ours, 3);
    add("BM_FullSort_Ours1t", BM_FullSort_Ours1t, 3);
    add("BM_FullSort_OursNoAhead", BM_FullSort_OursNoAhead, 3);
    add("BM_FullSort_OursAheadAlways", BM_FullSort_OursAheadAlways, 3);
    add("BM_FullSort_Sqlite", BM_FullSort_Sqlite, 3);
}

void PrintRatios(MedianReporter& reporter) {
    for (char const* where : {"0", "1"}) {
        std::string const arg = std::string("/disk:") + where;
        auto key = [&](char const* name) { return std::string(name) + arg; };
        std::string const k[] = {key("BM_PointPrepareRun_Ours"), key("BM_PointPrepareRun_Sqlite"),
                                 key("BM_PointPrepared_Ours"),   key("BM_PointPrepared_Sqlite"),
                                 key("BM_Filter_Ours"),          key("BM_Filter_Sqlite"),
                                 key("BM_OrderLimit_Ours"),      key("BM_OrderLimit_Sqlite"),
                                 key("BM_Arithmetic_Ours"),      key("BM_Arithmetic_Sqlite"),
                                 key("BM_Upper_Ours"),           key("BM_Upper_Sqlite"),
                                 key("BM_PointPrepareRunUnpooled_Ours"),
                                 key("BM_Group1k_Ours"),         key("BM_Group1k_Sqlite"),
                                 key("BM_Group100k_Ours"),       key("BM_Group100k_Sqlite"),
                                 key("BM_Top10_Ours"),           key("BM_Top10_Sqlite"),
                                 key("BM_RangeSum_Ours"),        key("BM_RangeSum_Sqlite"),
                                 key("BM_ComputedWhere_Ours"),   key("BM_ComputedWhere_Sqlite"),
                                 key("BM_FullSort_Ours"),        key("BM_FullSort_Sqlite")};
        std::string const title = "\nSELECT over " + std::to_string(gRows) + " records " +
                                  (where[0] == '1' ? "on disk" : "in memory") +
                                  " (median ms of the iterations): ours, SQLite, ours / SQLite";
        reporter.PrintRatios(title.c_str(),
                             {{"point query, prepare + run (goal 1.0)", k[0].c_str(), k[1].c_str()},
                              {"  the same, our plan pool off (every text parsed)", k[12].c_str(), k[1].c_str()},
                              {"point query prepared, 10^5 runs (goal 0.7)", k[2].c_str(), k[3].c_str()},
                              {"filtered scan, 1 % returned (goal 0.5)", k[4].c_str(), k[5].c_str()},
                              {"ORDER BY c LIMIT 100 (goal 0.5)", k[6].c_str(), k[7].c_str()},
                              {"SELECT a * b + c (goal 0.5)", k[8].c_str(), k[9].c_str()},
                              {"SELECT UPPER(s) || 'x' (goal 0.5)", k[10].c_str(), k[11].c_str()},
                              {"WHERE a * b + c < 10000", k[21].c_str(), k[22].c_str()},
                              {"GROUP BY into 1,000 groups, COUNT + SUM + AVG", k[13].c_str(), k[14].c_str()},
                              {"GROUP BY into 10^5 groups, COUNT + SUM + AVG", k[15].c_str(), k[16].c_str()},
                              {"ORDER BY c LIMIT 10", k[17].c_str(), k[18].c_str()},
                              {"unindexed range, COUNT + SUM", k[19].c_str(), k[20].c_str()},
                              {"full sort, every row and column", k[23].c_str(), k[24].c_str()}});
    }
    // DuckDB in memory, on one thread and on all, beside our in-memory runs.
    unsigned const cores = std::max(1u, std::thread::hardware_concurrency());
    auto const duck = PeerQueryMedians("sql_select.mjs", std::to_string(gRows) + " 1," + std::to_string(cores) + " 3");
    std::string const where = "in memory, " + std::to_string(gRows) + " records";
    PrintPeerRatios(where.c_str(), duck, reporter.medians, cores,
                    {{"filtered scan, 1 % returned (goal 1.0 on all threads)", "filter", "BM_Filter_Ours/disk:0"},
                     {"ORDER BY c LIMIT 100", "orderlimit", "BM_OrderLimit_Ours/disk:0"},
                     {"SELECT a * b + c", "arithmetic", "BM_Arithmetic_Ours/disk:0"},
                     {"  the same, ours computed record by record", "arithmetic", "BM_Arithmetic_OursRows/disk:0"},
                     {"SELECT UPPER(s) || 'x'", "upper", "BM_Upper_Ours/disk:0"},
                     {"  the same, ours computed record by record", "upper", "BM_Upper_OursRows/disk:0"},
                     {"WHERE a * b + c < 10000", "computedwhere", "BM_ComputedWhere_Ours/disk:0"},
                     {"  the same, ours computed record by record", "computedwhere", "BM_ComputedWhere_OursRows/disk:0"},
                     {"GROUP BY into 1,000 groups (goal 1.0)", "group1k", "BM_Group1k_Ours/disk:0"},
                     {"  the same, ours on one thread", "group1k", "BM_Group1k_Ours1t/disk:0"},
                     {"  the same, ours in a part a core", "group1k", "BM_Group1k_OursParts/disk:0"},
                     {"  the same, in a part a core, windows of 2^18 records", "group1k",
                      "BM_Group1k_OursPartsSmallWindows/disk:0"},
                     {"GROUP BY into 10^5 groups (goal 1.0)", "group100k", "BM_Group100k_Ours/disk:0"},
                     {"  the same, ours on one thread", "group100k", "BM_Group100k_Ours1t/disk:0"},
                     {"  the same, ours in a part a core", "group100k", "BM_Group100k_OursParts/disk:0"},
                     {"  the same, ours on one thread read row by row", "group100k", "BM_Group100k_Ours1tRows/disk:0"},
                     {"ORDER BY c LIMIT 10 (goal 1.0)", "top10", "BM_Top10_Ours/disk:0"},
                     {"unindexed range, COUNT + SUM (goal 0.7)", "rangesum", "BM_RangeSum_Ours/disk:0"},
                     {"full sort, every row and column (goal 1.0)", "fullsort", "BM_FullSort_Ours/disk:0"},
                     {"  the same, ours on one thread", "fullsort", "BM_FullSort_Ours1t/disk:0"},
                     {"  the same, no runs gathered ahead", "fullsort", "BM_FullSort_OursNoAhead/disk:0"},
                     {"  the same, runs gathered ahead at every size", "fullsort",
                      "BM_FullSort_OursAheadAlways/disk:0"}});
}

}  // namespace orx::bench

int main(int argc, char** argv) {
    orx::bench::ScopedKernel kernel(orx::bench::kCacheBytes);
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    // Each size whole, its fixtures gone before the next is made.
    std::vector<std::pair<int, std::map<std::string, double>>> sizes;
    for (int rows : orx::bench::RowCounts()) {
        orx::bench::gRows = rows;
        orx::bench::RegisterAll();
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::ClearRegisteredBenchmarks();
        orx::bench::PrintRatios(reporter);
        sizes.emplace_back(rows, std::move(reporter.medians));
        reporter.medians.clear();
        for (auto& ours : orx::bench::gOurs) ours = nullptr;
        for (auto& peer : orx::bench::gPeers) peer = nullptr;
    }
    // How our in-memory times grow from one size to the next.
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        std::printf("\nours in memory, %d records against %d (median ms; %.0f is linear)\n", sizes[i].first,
                    sizes[i - 1].first, static_cast<double>(sizes[i].first) / sizes[i - 1].first);
        for (auto const& [name, ms] : sizes[i].second) {
            auto before = sizes[i - 1].second.find(name);
            if (name.find("_Ours") == std::string::npos || name.find("/disk:0") == std::string::npos ||
                before == sizes[i - 1].second.end() || before->second <= 0)
                continue;
            std::printf("  %-44s %9.3f %9.3f   %.2f\n", name.c_str(), ms, before->second, ms / before->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
