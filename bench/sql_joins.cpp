// Joins through SQL text beside SQLite on the same data, in memory, both
// engines with prepared statements and every result read through:
// a(id unique indexed, k indexed, v) of 10^5 records, b(id, ak indexed,
// bk indexed, w, cg) of 10^6 records (ak and bk name an a by id and by k,
// each a holding ten b), c(id indexed, g) of 1000 records; a link on
// values a.id <- b.ak named "ab":
// - the equi-join of a and b over the link, with COUNT and SUM;
// - the same over the plain key columns a.k = b.bk (no link of the schema);
// - a three-table star join b - a - c with a filter on each side table;
// - a correlated EXISTS over the 10^5 records of a;
// - the UNION of two 10^6-row results (b's key pairs by ak and by bk).
// The ratios ours / SQLite are printed at the end, then ours / DuckDB on
// every core (bench/peers/sql_joins.mjs, when node and its package are
// there: the same tables and queries).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bench_database.h"
#include "bench_peer.h"
#include "bench_ratio_reporter.h"
#include "bench_sql_database.h"
#include "bench_sqlite.h"
#include "database/i_database.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"
#include "zshared/system/property_container.h"

namespace orx::bench {

#ifdef ZK_SANITIZED
// Sanitized builds join 2,000 records of a with 20,000 of b. The DuckDB script gets kLeft as an
// argument, so the size follows there too.
constexpr int kLeft = 2'000;
#else
constexpr int kLeft = 100'000;
#endif
constexpr int kPerLeft = 10;
// 100,000 * 10 = 1,000,000 still fits an int, as do the loop counters and the ids j + 1 built from
// it.
constexpr int kRight = kLeft * kPerLeft;
// kLeft is a multiple of kSmall and of the 1000 used for b.w in both builds, so the ten b records
// of one a by ak share the same w and cg. The row counts noted at the queries below depend on
// this.
constexpr int kSmall = 1000;
constexpr std::uint32_t kCacheBytes = 256u << 20;

// a: id = i + 1, k = (i * 7) % kLeft + 1 (a permutation), v = i % 100.
// b: id = j + 1, ak = j % kLeft + 1, bk = (j / kPerLeft) + 1, w = j % 1000, cg = j % kSmall + 1.
// c: id = i + 1, g = i % 10.
int A_K(int i) { return static_cast<int>((static_cast<long long>(i) * 7) % kLeft) + 1; }

// Builds the three tables in the constructor, so a benchmark that gets it before its timed loop
// does not measure the load. Values and indexed columns must stay the same as in Peer, or the
// ratios compare different work.
struct Ours {
    smart_ptr<zsql::I_SqlDatabase> db;

    Ours() {
        db = NewMemorySqlDatabase(TempDir() + "/sql_joins_memory");
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        smart_ptr<I_TableEx> a = base->CreateTable(String("a"));
        // The raw field pointers outlive the smart_ptr returned here, so they rely on the table
        // keeping its fields; the table pointers stay in scope until the link is made.
        I_FieldEx* aid = a->CreateField(String("id"), kTypeLong, kFieldIndexed | kFieldUnique, nullptr).get();
        I_FieldEx* ak = a->CreateField(String("k"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr).get();
        I_FieldEx* av = a->CreateField(String("v"), kTypeLong, 0, nullptr).get();
        for (int i = 0; i < kLeft; ++i) {
            aid->get_Value(kValueAccessNew)->put_Long(i + 1);
            ak->get_Value(kValueAccessNew)->put_Long(A_K(i));
            av->get_Value(kValueAccessNew)->put_Long(i % 100);
            a->AddRecord();
        }
        smart_ptr<I_TableEx> b = base->CreateTable(String("b"));
        I_FieldEx* bid = b->CreateField(String("id"), kTypeLong, 0, nullptr).get();
        I_FieldEx* bak = b->CreateField(String("ak"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr).get();
        I_FieldEx* bbk = b->CreateField(String("bk"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr).get();
        I_FieldEx* bw = b->CreateField(String("w"), kTypeLong, 0, nullptr).get();
        I_FieldEx* bcg = b->CreateField(String("cg"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr).get();
        for (int j = 0; j < kRight; ++j) {
            bid->get_Value(kValueAccessNew)->put_Long(j + 1);
            // An a's ten records lie kLeft apart by ak but side by side by bk: at full size ak = 1
            // comes from j = 0, 100,000, ..., 900,000, while bk = 1 comes from j = 0 to 9. The
            // link join thus gathers scattered records and the key join adjacent ones.
            bak->get_Value(kValueAccessNew)->put_Long(j % kLeft + 1);
            bbk->get_Value(kValueAccessNew)->put_Long(j / kPerLeft + 1);
            bw->get_Value(kValueAccessNew)->put_Long(j % 1000);
            bcg->get_Value(kValueAccessNew)->put_Long(j % kSmall + 1);
            b->AddRecord();
        }
        smart_ptr<I_TableEx> c = base->CreateTable(String("c"));
        I_FieldEx* cid = c->CreateField(String("id"), kTypeLong, kFieldIndexed | kFieldUnique, nullptr).get();
        I_FieldEx* cgf = c->CreateField(String("g"), kTypeLong, 0, nullptr).get();
        for (int i = 0; i < kSmall; ++i) {
            cid->get_Value(kValueAccessNew)->put_Long(i + 1);
            cgf->get_Value(kValueAccessNew)->put_Long(i % 10);
            c->AddRecord();
        }
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(aid)));
        props->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(bak)));
        props->Add(new Prop_Simple(String("OnDeletion"), 1LL));
        props->Add(new Prop_Simple(String("OnUpdate"), 1LL));
        // Made last, since it needs the fields of both tables. The name is part of the SQL:
        // kLinkOurs joins with ON ab.
        base->CreateLink(String("ab"), kLink_OnValues, smart_ptr<I_PropertyContainer const>(props.get()), false, true);
    }
    ~Ours() {
        // The base database is reached through db, so it must be taken before db is dropped;
        // ThrowOut then runs on this remaining pointer.
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        db = nullptr;
        base->ThrowOut();
    }
};

// Fills SQLite with the same values by the same formulas. id is a plain column and not an INTEGER
// PRIMARY KEY, so finding a record by id goes through the a_id or c_id index and not straight by
// rowid.
struct Peer : SqlitePeer {
    Peer() {
        // A negative cache_size counts KiB: 262,144 KiB = 256 MiB.
        Exec("PRAGMA cache_size = -262144");
        Exec("CREATE TABLE a(id INTEGER, k INTEGER, v INTEGER)");
        Exec("CREATE TABLE b(id INTEGER, ak INTEGER, bk INTEGER, w INTEGER, cg INTEGER)");
        Exec("CREATE TABLE c(id INTEGER, g INTEGER)");
        // One transaction around the inserts saves a commit for each of the 1.1 million rows.
        Exec("BEGIN");
        sqlite3_stmt* ins = Prepare("INSERT INTO a VALUES(?, ?, ?)");
        for (int i = 0; i < kLeft; ++i) {
            sqlite3_bind_int(ins, 1, i + 1);
            sqlite3_bind_int(ins, 2, A_K(i));
            sqlite3_bind_int(ins, 3, i % 100);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        ins = Prepare("INSERT INTO b VALUES(?, ?, ?, ?, ?)");
        for (int j = 0; j < kRight; ++j) {
            sqlite3_bind_int(ins, 1, j + 1);
            sqlite3_bind_int(ins, 2, j % kLeft + 1);
            sqlite3_bind_int(ins, 3, j / kPerLeft + 1);
            sqlite3_bind_int(ins, 4, j % 1000);
            sqlite3_bind_int(ins, 5, j % kSmall + 1);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        ins = Prepare("INSERT INTO c VALUES(?, ?)");
        for (int i = 0; i < kSmall; ++i) {
            sqlite3_bind_int(ins, 1, i + 1);
            sqlite3_bind_int(ins, 2, i % 10);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        Exec("COMMIT");
        // Creating the indexes after the load builds each in one pass instead of updating it at
        // each insert.
        Exec("CREATE UNIQUE INDEX a_id ON a(id)");
        Exec("CREATE INDEX a_k ON a(k)");
        Exec("CREATE INDEX b_ak ON b(ak)");
        Exec("CREATE INDEX b_bk ON b(bk)");
        Exec("CREATE INDEX b_cg ON b(cg)");
        Exec("CREATE UNIQUE INDEX c_id ON c(id)");
        // Collects the statistics by which SQLite's planner picks join order and indexes; it has
        // to follow the load and the CREATE INDEX statements to see them.
        Exec("ANALYZE");
    }
};

// Each engine's data is built at first use and shared by its later benchmarks, so a run filtered
// to one engine loads only that one. main must reset both before it returns, as globals would
// otherwise outlive its kernel object.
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

// Touches each field of each row, so that reading the result is part of the measured time and
// can't be optimized away. Fields count from 1 here, SQLite's columns from 0. An empty result
// gives 0.
long long Walk(zsql::I_Cursor& cursor) {
    long long rows = 0;
    std::uint16_t const n = cursor.get_FieldCount();
    for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord(), ++rows)
        for (std::uint16_t i = 1; i <= n; ++i) benchmark::DoNotOptimize(cursor.get_FieldEx(i)->get_Value()->begin());
    return rows;
}

// SQLite does the query's work inside sqlite3_step, so this loop is the execution itself. The
// closing reset lets the next iteration run the same prepared statement again.
long long Walk(sqlite3_stmt* st) {
    long long rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) benchmark::DoNotOptimize(sqlite3_column_int64(st, i));
        ++rows;
    }
    sqlite3_reset(st);
    return rows;
}

// A string literal can't be a template argument, but the address of a namespace-scope pointer can,
// hence &kLinkOurs and the *Text here. The statement is prepared before the timed loop; each
// iteration opens a new cursor and reads it to the end.
template <char const* const* Text>
void Ours_Query(benchmark::State& state) {
    Ours& ours = TheOurs();
    smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(*Text));
    for (auto _ : state) {
        smart_ptr<zsql::I_Cursor> cursor = st->SqlSelect();
        // The null test comes first because Walk takes a reference. The COUNT queries give exactly
        // one row, so less than one means the select failed.
        if (!cursor || Walk(*cursor) < 1) state.SkipWithError("no row");
    }
    ours.db->RemoveStatement(*st);
}
template <char const* const* Text>
void Sqlite_Query(benchmark::State& state) {
    Peer& peer = ThePeer();
    sqlite3_stmt* st = peer.Prepare(*Text);
    // An error set before the loop makes the benchmark run no iterations.
    if (!st) state.SkipWithError(sqlite3_errmsg(peer.db));
    for (auto _ : state)
        if (st && Walk(st) < 1) state.SkipWithError("no row");
    // Does nothing on null, so a failed Prepare can pass through here as well.
    sqlite3_finalize(st);
}

// Each b meets exactly one a, here and in kKeys, so at full size both give COUNT 1,000,000 and SUM
// 1,000 * 499,500 = 499,500,000.
char const* const kLinkOurs = "SELECT COUNT(*), SUM(b.w) FROM a JOIN b ON ab";
char const* const kLinkPeer = "SELECT COUNT(*), SUM(b.w) FROM a JOIN b ON a.id = b.ak";
char const* const kKeys = "SELECT COUNT(*), SUM(b.w) FROM a JOIN b ON a.k = b.bk";
// a.v < 10 keeps the b with j % 100 < 10 and c.g = 3 those with j % 10 = 3, which together leave j
// % 100 = 3: 10,000 of the 10^6 rows.
char const* const kStar =
    "SELECT COUNT(*) FROM b JOIN a ON a.id = b.ak JOIN c ON c.id = b.cg WHERE a.v < 10 AND c.g = 3";
// w > 990 holds for 991 to 999, and an a's ten b share one w, so 9 of each 1000 a pass: 900 in
// all. For the others, none of the ten b qualifies.
char const* const kExists =
    "SELECT COUNT(*) FROM a WHERE EXISTS (SELECT 1 FROM b WHERE b.ak = a.id AND b.w > 990)";

// UNION removes duplicates: the first half shrinks to 100,000 distinct pairs, the second keeps its
// 1,000,000, and 1,000 pairs occur in both. That leaves 1,099,000 rows to read, where the other
// queries return one.
char const* const kUnion = "SELECT ak, w FROM b UNION SELECT bk, w FROM b";

void BM_JoinLink_Ours(benchmark::State& s) { Ours_Query<&kLinkOurs>(s); }
void BM_JoinLink_Sqlite(benchmark::State& s) { Sqlite_Query<&kLinkPeer>(s); }
void BM_JoinKeys_Ours(benchmark::State& s) { Ours_Query<&kKeys>(s); }
void BM_JoinKeys_Sqlite(benchmark::State& s) { Sqlite_Query<&kKeys>(s); }
void BM_Star_Ours(benchmark::State& s) { Ours_Query<&kStar>(s); }
void BM_Star_Sqlite(benchmark::State& s) { Sqlite_Query<&kStar>(s); }
void BM_Exists_Ours(benchmark::State& s) { Ours_Query<&kExists>(s); }
void BM_Exists_Sqlite(benchmark::State& s) { Sqlite_Query<&kExists>(s); }
void BM_Union_Ours(benchmark::State& s) { Ours_Query<&kUnion>(s); }
void BM_Union_Sqlite(benchmark::State& s) { Sqlite_Query<&kUnion>(s); }

// The fixed iteration count stops the library from choosing its own for these long queries; only
// the aggregates of the three repetitions are reported.
#define ZK_JOIN_BENCH(name, iterations) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(iterations)->Repetitions(3)->ReportAggregatesOnly(true)

ZK_JOIN_BENCH(BM_JoinLink_Ours, 2);
ZK_JOIN_BENCH(BM_JoinLink_Sqlite, 2);
ZK_JOIN_BENCH(BM_JoinKeys_Ours, 2);
ZK_JOIN_BENCH(BM_JoinKeys_Sqlite, 2);
ZK_JOIN_BENCH(BM_Star_Ours, 2);
ZK_JOIN_BENCH(BM_Star_Sqlite, 2);
ZK_JOIN_BENCH(BM_Exists_Ours, 1);
ZK_JOIN_BENCH(BM_Exists_Sqlite, 1);
ZK_JOIN_BENCH(BM_Union_Ours, 1);
ZK_JOIN_BENCH(BM_Union_Sqlite, 1);

}  // namespace orx::bench

int main(int argc, char** argv) {
    // Declared first so that it is destroyed last, after the databases are released below.
    orx::bench::ScopedKernel kernel(orx::bench::kCacheBytes);
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("\nJoins in memory (median ms of the iterations): ours, SQLite, ours / SQLite",
                         {{"10^5 x 10^6 over a link, COUNT + SUM (goal 0.5)", "BM_JoinLink_Ours", "BM_JoinLink_Sqlite"},
                          {"10^5 x 10^6 over key columns, COUNT + SUM (goal 0.5)", "BM_JoinKeys_Ours",
                           "BM_JoinKeys_Sqlite"},
                          {"three-table star join with filters", "BM_Star_Ours", "BM_Star_Sqlite"},
                          {"correlated EXISTS over 10^5 records", "BM_Exists_Ours", "BM_Exists_Sqlite"},
                          {"UNION of two 10^6-row results", "BM_Union_Ours", "BM_Union_Sqlite"}});
    // Releases both data sets while the kernel still exists, and before DuckDB runs, so they don't
    // take up memory beside it.
    orx::bench::gOurs = nullptr;
    orx::bench::gPeer = nullptr;
    // hardware_concurrency may return 0 when the number is unknown. The same value goes to the
    // script and into the lookup key below, so the two must agree.
    unsigned const cores = std::max(1u, std::thread::hardware_concurrency());
    auto const duck = orx::bench::PeerQueryMedians(
        "sql_joins.mjs", std::to_string(orx::bench::kLeft) + " " + std::to_string(cores) + " 3");
    if (!duck.empty()) std::printf("\nours (one thread) / DuckDB on %u threads, median ms:\n", cores);
    // Ties a printed label to the script's name for the query and to our benchmark's name; a wrong
    // name in either lookup loses the line without an error.
    struct Row {
        char const* what;
        char const* query;
        char const* ours;
    };
    for (Row const& row : {Row{"over a link (DuckDB: a.id = b.ak) (goal 1.0)", "link", "BM_JoinLink_Ours"},
                           Row{"over key columns (goal 1.0)", "keys", "BM_JoinKeys_Ours"},
                           Row{"three-table star join", "star", "BM_Star_Ours"},
                           Row{"correlated EXISTS", "exists", "BM_Exists_Ours"},
                           Row{"UNION (DuckDB's rows read into node)", "union", "BM_Union_Ours"}}) {
        auto it = duck.find({row.query, cores});
        double const ours = reporter.medians[row.ours];
        // Skips a query that has no DuckDB result or no median of ours, as when a filter left the
        // benchmark out.
        if (it == duck.end() || ours <= 0) continue;
        double const peer = it->second;
        // A ratio below 1 means ours took less time, on one thread against DuckDB's many.
        std::printf("  %-52s %9.3f %9.3f   %.2f\n", row.what, ours, peer, ours / peer);
    }
    benchmark::Shutdown();
    return 0;
}
