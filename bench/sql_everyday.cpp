// The everyday statements through SQL text beside SQLite, at 10^4, 10^5 and
// 10^6 rows so that the growth shows, both engines on disk with 256 MiB
// caches, the same texts into both, prepared statements on both sides and
// every result read to its end (bench_sql_walk.h):
// - a point query by the primary key, prepared once and run 10^5 times with
//   a bound key, on disk and again with both databases in memory;
// - an UPDATE of one column by the primary key, prepared once and run 10^5
//   times with a bound value and key, both databases in memory; the same
//   again with a row trigger of UPDATE on the table counting the changes
//   into a table of one row;
// - a DELETE by the primary key, prepared once and run for 2,000 fresh keys
//   of the table's middle, both databases in memory; the rows are added
//   back outside the timing, so the table keeps its size;
// - a full sort: every row and column ORDER BY a double, ours read row by
//   row and again a run of rows at a time;
// - DELETE of the first tenth of the rows by a range of the primary key,
//   then a commit (ours: Flush; SQLite: BEGIN ... COMMIT, journal_mode=
//   DELETE, synchronous=FULL); the table is filled again outside the timing.
// Peak resident memory (VmHWM) of a process that starts the kernel (or opens
// SQLite) with a 256 MiB cache, inserts N rows in one transaction and runs a
// GROUP BY over them: each side in a child process of its own (this binary
// run again with --rss), printed after the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_sql_walk.h"
#include "bench_sqlite.h"
#include "database/i_database.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"

namespace orx::bench {

#ifdef ZK_SANITIZED
constexpr int kSizes[] = {1'000, 10'000};
constexpr int kPointRuns = 1'000;
#else
constexpr int kSizes[] = {10'000, 100'000, 1'000'000};
constexpr int kPointRuns = 100'000;
#endif
constexpr std::uint32_t kCacheBytes = 256u << 20;

char const* const kCreate = "CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, b DOUBLE, s VARCHAR(20))";
char const* const kInsert = "INSERT INTO t (id, a, b, s) VALUES (?, ?, ?, ?)";
char const* const kPoint = "SELECT a, b, s FROM t WHERE id = ?";
char const* const kUpdateByKey = "UPDATE t SET b = ? WHERE id = ?";
char const* const kDeleteByKey = "DELETE FROM t WHERE id = ?";
char const* const kCounter[] = {"CREATE TABLE c (n INTEGER)", "INSERT INTO c VALUES (0)",
                                "CREATE TRIGGER tu AFTER UPDATE ON t FOR EACH ROW BEGIN UPDATE c SET n = n + 1; END"};
char const* const kCounterGone[] = {"DROP TRIGGER tu", "DROP TABLE c"};
#ifdef ZK_SANITIZED
constexpr int kKeyDeletes = 200;
#else
constexpr int kKeyDeletes = 2'000;
#endif
char const* const kSort = "SELECT id, a, b, s FROM t ORDER BY b";
char const* const kDelete = "DELETE FROM t WHERE id <= ?";
char const* const kGroup = "SELECT a, COUNT(*), SUM(b) FROM t GROUP BY a";

// Row i (from 0): id = i + 1, a = i % 1000, b = a scatter of i, s = "s" and
// the digits of i.
double B(int i) { return static_cast<double>((static_cast<long long>(i) * 7919) % 1000003) / 4.0; }
std::string S(int i) { return "s" + std::to_string(i); }

struct Ours {
    smart_ptr<zsql::I_SqlDatabase> db;
    std::string path;
    int rows = 0;

    explicit Ours(int n, bool memory = false)
        : path(TempDir() + (memory ? "/sql_everyday_memory_" : "/sql_everyday_") + std::to_string(n)) {
        zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
        db = zsql::CreateSqlDatabase(memory ? kStorage_RAM : kStorage_Disk, false);
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        RemoveDatabaseFiles(path);
        base->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        base->Create();
        db->SqlExecute(String(kCreate));
        Commit();
        Fill(0, n);
    }
    ~Ours() {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        db = nullptr;
        base->ThrowOut();
        RemoveDatabaseFiles(path);
    }
    void Commit() { db->get_BaseDatabase()->Flush(); }
    // Adds rows [from, to) and commits.
    void Fill(int from, int to) {
        Add(from, to);
        rows = to;
    }
    // Adds rows [from, to) back and commits; the size stays as it was.
    void Add(int from, int to) {
        smart_ptr<zsql::I_SqlStatement> st = db->CreateStatement(String(kInsert));
        for (int i = from; i < to; ++i) {
            st->Bind_int32(0, i + 1);
            st->Bind_int32(1, i % 1000);
            st->Bind_double(2, B(i));
            st->Bind_string(3, String::fromUtf8(S(i)));
            st->SqlExecute();
        }
        db->RemoveStatement(*st);
        Commit();
    }
    void Exec(char const* sql) { db->SqlExecute(String(sql)); }
};

struct Peer : SqlitePeer {
    int rows = 0;
    // In memory when `memory`.
    explicit Peer(int n, bool memory = false)
        : SqlitePeer(memory ? std::string() : "sql_everyday_" + std::to_string(n) + ".sqlite") {
        Exec("PRAGMA journal_mode = DELETE");
        Exec("PRAGMA synchronous = FULL");
        Exec("PRAGMA cache_size = -262144");
        Exec(kCreate);
        Fill(0, n);
    }
    void Fill(int from, int to) {
        Add(from, to);
        rows = to;
    }
    void Add(int from, int to) {
        FillRows(kInsert, from, to, [](sqlite3_stmt* ins, long long r) {
            int const i = static_cast<int>(r);
            std::string s = S(i);
            sqlite3_bind_int(ins, 1, i + 1);
            sqlite3_bind_int(ins, 2, i % 1000);
            sqlite3_bind_double(ins, 3, B(i));
            sqlite3_bind_text(ins, 4, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        });
    }
};

// One fixture of each size for the whole run; the larger ones are made when
// first asked for, and each goes before the next size is made.
std::unique_ptr<Ours> gOurs;
std::unique_ptr<Peer> gPeer;

Ours& OursOf(int n) {
    if (!gOurs || gOurs->path != TempDir() + "/sql_everyday_" + std::to_string(n)) {
        gOurs = nullptr;
        gOurs = std::make_unique<Ours>(n);
    }
    return *gOurs;
}
Peer& PeerOf(int n) {
    if (!gPeer || gPeer->path != TempDir() + "/sql_everyday_" + std::to_string(n) + ".sqlite") {
        gPeer = nullptr;
        gPeer = std::make_unique<Peer>(n);
    }
    return *gPeer;
}

// The in-memory pair of the size being run, apart from the files above.
std::unique_ptr<Ours> gOursInMemory;
std::unique_ptr<Peer> gPeerInMemory;

Ours& OursInMemoryOf(int n) {
    if (!gOursInMemory || gOursInMemory->rows != n) {
        gOursInMemory = nullptr;
        gOursInMemory = std::make_unique<Ours>(n, true);
    }
    return *gOursInMemory;
}
Peer& PeerInMemoryOf(int n) {
    if (!gPeerInMemory || gPeerInMemory->rows != n) {
        gPeerInMemory = nullptr;
        gPeerInMemory = std::make_unique<Peer>(n, true);
    }
    return *gPeerInMemory;
}

long long RunOurs(zsql::I_SqlStatement& st) {
    smart_ptr<zsql::I_Cursor> cursor = st.SqlSelect();
    return cursor ? Walk(*cursor) : -1;
}

// ---- the point query, 10^5 runs

void PointRuns(Ours& ours, benchmark::State& state) {
    int const n = ours.rows;
    smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(kPoint));
    for (auto _ : state) {
        int id = 1;
        for (int r = 0; r < kPointRuns; ++r) {
            st->Bind_int32(0, id = id * 7 % n + 1);
            if (RunOurs(*st) != 1) state.SkipWithError("no row");
        }
    }
    ours.db->RemoveStatement(*st);
}
void PointRuns(Peer& peer, benchmark::State& state) {
    int const n = peer.rows;
    sqlite3_stmt* st = peer.Prepare(kPoint);
    for (auto _ : state) {
        int id = 1;
        for (int r = 0; r < kPointRuns; ++r) {
            sqlite3_bind_int(st, 1, id = id * 7 % n + 1);
            if (Walk(st) != 1) state.SkipWithError("no row");
        }
    }
    sqlite3_finalize(st);
}
void BM_Point_Ours(benchmark::State& state) { PointRuns(OursOf(static_cast<int>(state.range(0))), state); }
void BM_Point_Sqlite(benchmark::State& state) { PointRuns(PeerOf(static_cast<int>(state.range(0))), state); }
void BM_PointInMemory_Ours(benchmark::State& state) {
    PointRuns(OursInMemoryOf(static_cast<int>(state.range(0))), state);
}
void BM_PointInMemory_Sqlite(benchmark::State& state) {
    PointRuns(PeerInMemoryOf(static_cast<int>(state.range(0))), state);
}

// ---- UPDATE by the primary key, 10^5 runs

void UpdateByKeyRuns(Ours& ours, benchmark::State& state) {
    int const n = ours.rows;
    smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(kUpdateByKey));
    for (auto _ : state) {
        int id = 1;
        for (int r = 0; r < kPointRuns; ++r) {
            st->Bind_double(0, r * 0.5);
            st->Bind_int32(1, id = id * 7 % n + 1);
            if (st->SqlExecute() != 1) state.SkipWithError("no row");
        }
    }
    ours.db->RemoveStatement(*st);
}
void UpdateByKeyRuns(Peer& peer, benchmark::State& state) {
    int const n = peer.rows;
    sqlite3_stmt* st = peer.Prepare(kUpdateByKey);
    for (auto _ : state) {
        int id = 1;
        for (int r = 0; r < kPointRuns; ++r) {
            sqlite3_bind_double(st, 1, r * 0.5);
            sqlite3_bind_int(st, 2, id = id * 7 % n + 1);
            sqlite3_step(st);
            if (sqlite3_changes(peer.db) != 1) state.SkipWithError("no row");
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
}
void BM_UpdateByKeyInMemory_Ours(benchmark::State& state) {
    UpdateByKeyRuns(OursInMemoryOf(static_cast<int>(state.range(0))), state);
}
void BM_UpdateByKeyInMemory_Sqlite(benchmark::State& state) {
    UpdateByKeyRuns(PeerInMemoryOf(static_cast<int>(state.range(0))), state);
}

// The same with a row trigger of UPDATE counting the changes, made for the
// run and dropped after it.
template <class Side>
void UpdateByKeyCountedRuns(Side& side, benchmark::State& state) {
    for (char const* sql : kCounter) side.Exec(sql);
    UpdateByKeyRuns(side, state);
    for (char const* sql : kCounterGone) side.Exec(sql);
}
void BM_UpdateByKeyTriggerInMemory_Ours(benchmark::State& state) {
    UpdateByKeyCountedRuns(OursInMemoryOf(static_cast<int>(state.range(0))), state);
}
void BM_UpdateByKeyTriggerInMemory_Sqlite(benchmark::State& state) {
    UpdateByKeyCountedRuns(PeerInMemoryOf(static_cast<int>(state.range(0))), state);
}

// ---- DELETE by the primary key, fresh keys of the middle, added back

// Key of the r-th deletion: the middle's kKeyDeletes keys, scattered.
int DeletedKey(int n, int r) { return n / 2 + 1 + r * 7 % kKeyDeletes; }

void DeleteByKeyRuns(Ours& ours, benchmark::State& state) {
    int const n = ours.rows;
    smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(kDeleteByKey));
    for (auto _ : state) {
        for (int r = 0; r < kKeyDeletes; ++r) {
            st->Bind_int32(0, DeletedKey(n, r));
            if (st->SqlExecute() != 1) state.SkipWithError("no row");
        }
        state.PauseTiming();
        ours.Add(n / 2, n / 2 + kKeyDeletes);
        state.ResumeTiming();
    }
    ours.db->RemoveStatement(*st);
}
void DeleteByKeyRuns(Peer& peer, benchmark::State& state) {
    int const n = peer.rows;
    sqlite3_stmt* st = peer.Prepare(kDeleteByKey);
    for (auto _ : state) {
        for (int r = 0; r < kKeyDeletes; ++r) {
            sqlite3_bind_int(st, 1, DeletedKey(n, r));
            sqlite3_step(st);
            if (sqlite3_changes(peer.db) != 1) state.SkipWithError("no row");
            sqlite3_reset(st);
        }
        state.PauseTiming();
        peer.Add(n / 2, n / 2 + kKeyDeletes);
        state.ResumeTiming();
    }
    sqlite3_finalize(st);
}
void BM_DeleteByKeyInMemory_Ours(benchmark::State& state) {
    DeleteByKeyRuns(OursInMemoryOf(static_cast<int>(state.range(0))), state);
}
void BM_DeleteByKeyInMemory_Sqlite(benchmark::State& state) {
    DeleteByKeyRuns(PeerInMemoryOf(static_cast<int>(state.range(0))), state);
}

// ---- the full sort

void BM_Sort_Ours(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    Ours& ours = OursOf(n);
    smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(kSort));
    for (auto _ : state)
        if (RunOurs(*st) != n) state.SkipWithError("rows");
    ours.db->RemoveStatement(*st);
}
// The same read a run of rows at a time (I_Cursor::ReadRun), the host's
// other way through a result.
void BM_Sort_OursRuns(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    Ours& ours = OursOf(n);
    smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(kSort));
    for (auto _ : state) {
        smart_ptr<zsql::I_Cursor> cursor = st->SqlSelect();
        if (!cursor || WalkRuns(*cursor) != n) state.SkipWithError("rows");
    }
    ours.db->RemoveStatement(*st);
}
void BM_Sort_Sqlite(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    Peer& peer = PeerOf(n);
    sqlite3_stmt* st = peer.Prepare(kSort);
    for (auto _ : state)
        if (Walk(st) != n) state.SkipWithError("rows");
    sqlite3_finalize(st);
}

// ---- DELETE of a tenth by a range, committed

void BM_DeleteRange_Ours(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    Ours& ours = OursOf(n);
    for (auto _ : state) {
        smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(kDelete));
        st->Bind_int32(0, n / 10);
        if (st->SqlExecute() != static_cast<std::uint32_t>(n / 10)) state.SkipWithError("rows");
        ours.Commit();
        state.PauseTiming();
        ours.db->RemoveStatement(*st);
        ours.Fill(0, n / 10);
        state.ResumeTiming();
    }
}
void BM_DeleteRange_Sqlite(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    Peer& peer = PeerOf(n);
    for (auto _ : state) {
        sqlite3_stmt* st = peer.Prepare(kDelete);
        sqlite3_bind_int(st, 1, n / 10);
        peer.Exec("BEGIN");
        sqlite3_step(st);
        if (sqlite3_changes(peer.db) != n / 10) state.SkipWithError("rows");
        sqlite3_finalize(st);
        peer.Exec("COMMIT");
        state.PauseTiming();
        peer.Fill(0, n / 10);
        state.ResumeTiming();
    }
}

// Each size runs its rows side by side before the next size is made.
void SizeArgs(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
}

#define ZK_EVERYDAY_BENCH(name, iterations)                                                                   \
    BENCHMARK(name)->ArgName("rows")->Apply(SizeArgs)->Unit(benchmark::kMillisecond)->Iterations(iterations) \
        ->Repetitions(3)->ReportAggregatesOnly(true)

ZK_EVERYDAY_BENCH(BM_Point_Ours, 1);
ZK_EVERYDAY_BENCH(BM_Point_Sqlite, 1);
ZK_EVERYDAY_BENCH(BM_PointInMemory_Ours, 1);
ZK_EVERYDAY_BENCH(BM_PointInMemory_Sqlite, 1);
ZK_EVERYDAY_BENCH(BM_UpdateByKeyInMemory_Ours, 1);
ZK_EVERYDAY_BENCH(BM_UpdateByKeyInMemory_Sqlite, 1);
ZK_EVERYDAY_BENCH(BM_UpdateByKeyTriggerInMemory_Ours, 1);
ZK_EVERYDAY_BENCH(BM_UpdateByKeyTriggerInMemory_Sqlite, 1);
ZK_EVERYDAY_BENCH(BM_DeleteByKeyInMemory_Ours, 5);
ZK_EVERYDAY_BENCH(BM_DeleteByKeyInMemory_Sqlite, 5);
ZK_EVERYDAY_BENCH(BM_Sort_Ours, 2);
ZK_EVERYDAY_BENCH(BM_Sort_OursRuns, 2);
ZK_EVERYDAY_BENCH(BM_Sort_Sqlite, 2);
ZK_EVERYDAY_BENCH(BM_DeleteRange_Ours, 2);
ZK_EVERYDAY_BENCH(BM_DeleteRange_Sqlite, 2);

// ---- peak resident memory, in a child process a side

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The child: fills and groups on one side, prints its peak in KiB.
int RssChild(char const* side, int n) {
    if (std::strcmp(side, "ours") == 0) {
        ScopedKernel kernel(kCacheBytes);
        {
            Ours ours(n);
            smart_ptr<zsql::I_SqlStatement> st = ours.db->CreateStatement(String(kGroup));
            RunOurs(*st);
            ours.db->RemoveStatement(*st);
        }
        std::printf("%ld\n", PeakResidentKiB());
        return 0;
    }
    {
        Peer peer(n);
        sqlite3_stmt* st = peer.Prepare(kGroup);
        Walk(st);
        sqlite3_finalize(st);
    }
    std::printf("%ld\n", PeakResidentKiB());
    return 0;
}

long RunRssChild(char const* self, char const* side, int n) {
    std::string const command = std::string(self) + " --rss " + side + " " + std::to_string(n);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    long kib = -1;
    if (std::fscanf(pipe, "%ld", &kib) != 1) kib = -1;
    pclose(pipe);
    return kib;
}

}  // namespace orx::bench

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--rss") == 0) return orx::bench::RssChild(argv[2], std::atoi(argv[3]));
    {
        orx::bench::ScopedKernel kernel(orx::bench::kCacheBytes);
        benchmark::Initialize(&argc, argv);
        orx::bench::MedianReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        orx::bench::gOurs = nullptr;
        orx::bench::gPeer = nullptr;
        orx::bench::gOursInMemory = nullptr;
        orx::bench::gPeerInMemory = nullptr;
        for (int n : orx::bench::kSizes) {
            std::string const arg = "/rows:" + std::to_string(n);
            auto key = [&](char const* name) { return std::string(name) + arg; };
            std::string const k[] = {key("BM_Point_Ours"), key("BM_Point_Sqlite"),       key("BM_Sort_Ours"),
                                     key("BM_Sort_Sqlite"), key("BM_DeleteRange_Ours"), key("BM_DeleteRange_Sqlite"),
                                     key("BM_PointInMemory_Ours"), key("BM_PointInMemory_Sqlite"),
                                     key("BM_Sort_OursRuns"), key("BM_UpdateByKeyInMemory_Ours"),
                                     key("BM_UpdateByKeyInMemory_Sqlite"), key("BM_UpdateByKeyTriggerInMemory_Ours"),
                                     key("BM_UpdateByKeyTriggerInMemory_Sqlite"), key("BM_DeleteByKeyInMemory_Ours"),
                                     key("BM_DeleteByKeyInMemory_Sqlite")};
            std::string const title = "\n" + std::to_string(n) + " rows, on disk where not said (median ms): ours, SQLite, ours / SQLite";
            reporter.PrintRatios(title.c_str(), {{"point query prepared, 10^5 runs (goal 0.7)", k[0].c_str(), k[1].c_str()},
                                                 {"  the same, both in memory (goal 0.7)", k[6].c_str(), k[7].c_str()},
                                                 {"full sort, every row read (goal 0.7)", k[2].c_str(), k[3].c_str()},
                                                 {"  the same, ours read a run at a time", k[8].c_str(), k[3].c_str()},
                                                 {"DELETE a tenth by range + commit (goal 0.7)", k[4].c_str(), k[5].c_str()},
                                                 {"UPDATE by key prepared, 10^5 runs, both in memory", k[9].c_str(), k[10].c_str()},
                                                 {"  the same, a row trigger counting the changes", k[11].c_str(), k[12].c_str()},
                                                 {"DELETE by key prepared, 2,000 keys, both in memory", k[13].c_str(), k[14].c_str()}});
        }
        benchmark::Shutdown();
    }
    std::printf("\nPeak resident memory, INSERT N rows in one transaction + GROUP BY, 256 MiB caches (MB): "
                "ours, SQLite, ours / SQLite (goal 2.0)\n");
    for (int n : orx::bench::kSizes) {
        long ours = orx::bench::RunRssChild(argv[0], "ours", n);
        long peer = orx::bench::RunRssChild(argv[0], "sqlite", n);
        if (ours > 0 && peer > 0)
            std::printf("  %8d rows %9.1f %9.1f   %.2f\n", n, ours / 1024.0, peer / 1024.0,
                        static_cast<double>(ours) / static_cast<double>(peer));
    }
    return 0;
}
