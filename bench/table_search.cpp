// The search of one table beside SQLite on the same data: 10^6 records in a
// memory database against SQLite ":memory:", and in a disk database against
// a SQLite file (the "Disk" forms), with the same indexes. Each
// benchmark answers the set of matching record ids (ours: the bit set of
// the search, SQLite: every rowid of SELECT rowid ... WHERE stepped), with
// the plan (ours) and the statement (SQLite) made once.
//
// - an indexed equality and an indexed range (1 % of the records each);
// - an unindexed equality and an unindexed order comparison (searches of
//   the field's values);
// - a = ? AND b > ? with only a indexed, the selectivity of a from 0.01 %
//   to 50 % and b > ? keeping half: the index search runs first and the
//   scan of b tests only what it found.
//
// - the unindexed comparisons b > 499, b = 42, b < 1, b <> 0, b BETWEEN
//   100 AND 599 and b < 100 OR b > 899 over 10^6 and 10^7 records of one field, beside SQLite and
//   beside DuckDB on 1 and on all threads (bench/peers/search_where.mjs,
//   when node and its package are there; it makes the same rows and answers
//   count(*)).
//
// The ratios ours / SQLite and ours / DuckDB are printed at the end
// (medians of 5; DuckDB: of 10 runs).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_peer.h"
#include "bench_ratio_reporter.h"
#include "bench_search.h"
#include "database/i_database_ex.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/environment.h"
#include "expressions/node_builders.h"
#include "planner/predicates/enode_pred_and.h"
#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_between.h"
#include "planner/predicates/enode_pred_or.h"
#include "planner/planning/query.h"
#include "storage/tables/table_or_alias.h"

namespace {

using namespace orx;
using bench::QueryOn;
using bench::RunQuery;
using bench::StepRowids;

// Builds the same seeded integer columns in this engine and in SQLite, times equal conditions on
// both, and prints the ratios of the medians. Ours and Peer hold the table with four indexed
// fields and an unindexed b; ScanData holds a one-field table whose rows a DuckDB script can make
// again. The data are made on first use, before the timed loop, and kept for later benchmarks. The
// benchmark names tie the parts together: main rebuilds them from the form names to look up the
// medians, then runs the script and sets its times beside the scan medians.
constexpr RecID kRows = 1'000'000;
// The distinct counts of the indexed fields a<N>: 1/N of the records each.
constexpr int kDistincts[] = {10000, 100, 10, 2};
constexpr int kB = 1000;  // b: 0..999, b > 499 keeps half

// Ours and Peer both read these vectors, so record r has equal values on both sides. The seed
// depends on the count (107 for 100 values, 1007 for b), which gives the columns different
// sequences. An empty vector marks a column not made yet, and a returned reference stays valid
// when other columns are added, as a std::map does not move its entries.
std::vector<int> const& ValuesOf(int distinct) {
    static std::map<int, std::vector<int>> made;
    auto& v = made[distinct];
    if (v.empty()) v = bench::SeededInts(kRows, distinct, 7 + static_cast<unsigned>(distinct));
    return v;
}

std::string AName(int distinct) { return "a" + std::to_string(distinct); }

smart_ptr<I_ENode> CmpOn(I_FieldEx* field, std::uint32_t kind, long long value) {
    smart_ptr<I_ENode> f(ENode_Field::Factory(nullptr, field, kTriggerRefNone).get());
    return make_enode_pred_cmp(f, kind, smart_ptr<I_ENode>(new ENode_Int(value)));
}

struct Ours {
    // The order of these members matters. The constructor makes the table from *disk and then
    // binds the reference to *owned, and destruction runs the other way: the fields go first, then
    // the table, then the database it lies in. For the memory form disk stays null.
    std::unique_ptr<bench::DiskDatabase> disk;
    std::unique_ptr<bench::BenchTable> owned;
    bench::BenchTable& table;
    std::map<std::string, smart_ptr<I_FieldEx>> fields;
    explicit Ours(bool onDisk)
        : disk(onDisk ? std::make_unique<bench::DiskDatabase>(bench::TempDir() + "/table_search_db") : nullptr),
          owned(disk ? std::make_unique<bench::BenchTable>(**disk, kRows) : std::make_unique<bench::BenchTable>(kRows)),
          table(*owned) {
        for (int d : kDistincts) {
            auto f = table.AddField(AName(d).c_str(), kTypeLong);
            bench::WriteLongs(*f, ValuesOf(d), kRows);
            // Set after the values are written, so the index is put on a filled field. The field b
            // below gets none, which makes its comparisons searches of the values.
            f->put_Indexed(true);
            fields[AName(d)] = f;
        }
        auto b = table.AddField("b", kTypeLong);
        bench::WriteLongs(*b, ValuesOf(kB), kRows);
        fields["b"] = b;
    }
    // The name must be one the constructor put in the map, such as "a100" or "b": operator[] adds
    // an empty entry for an unknown name instead of failing.
    smart_ptr<I_ENode> Cmp(char const* field, std::uint32_t kind, long long value) {
        return CmpOn(fields[field].get(), kind, value);
    }
    // The query has to run on the database that holds the table, so the null test on disk makes
    // the same choice as the constructor did.
    smart_ptr<Query> QueryOf(smart_ptr<I_ENode> condition) {
        return QueryOn(disk ? **disk : bench::MemoryDatabase::Get(), table, condition);
    }
};

// Made on first use; the disk ones are ended before the kernel stops.
Ours& TheOurs(bool onDisk = false) {
    static Ours memory(false);
    if (!onDisk) return memory;
    static std::unique_ptr<Ours> disk;
    if (!disk) disk = std::make_unique<Ours>(true);
    return *disk;
}

struct Peer {
    sqlite3* db = nullptr;
    std::string path;
    explicit Peer(bool onDisk) : path(onDisk ? bench::TempDir() + "/table_search.sqlite" : ":memory:") {
        // Files left by an earlier run would already hold a table t, and the CREATE TABLE below
        // would fail.
        if (onDisk) bench::RemoveDatabaseFiles(path);
        sqlite3_open(path.c_str(), &db);
        // The columns follow kDistincts, with b last: a10000, a100, a10, a2, b. The five
        // placeholders of the INSERT and the binding loop rely on this order and count, so a new
        // entry in kDistincts needs another placeholder.
        std::string create = "CREATE TABLE t(";
        for (int d : kDistincts) create += AName(d) + " INTEGER, ";
        create += "b INTEGER)";
        sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
        for (int d : kDistincts) {
            std::string index = "CREATE INDEX i_" + AName(d) + " ON t(" + AName(d) + ")";
            sqlite3_exec(db, index.c_str(), nullptr, nullptr, nullptr);
        }
        // One transaction around the inserts; otherwise each row would be a commit of its own,
        // which is costly in the disk form.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?, ?, ?)", -1, &st, nullptr);
        for (RecID r = 0; r < kRows; ++r) {
            int column = 1;
            for (int d : kDistincts) sqlite3_bind_int(st, column++, ValuesOf(d)[r]);
            sqlite3_bind_int(st, column, ValuesOf(kB)[r]);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // The connection is closed before the files are removed. The name ":memory:" stands for no
    // file, so there is nothing to delete.
    ~Peer() {
        sqlite3_close(db);
        if (path != ":memory:") bench::RemoveDatabaseFiles(path);
    }
};

// The first call fills both databases, whichever is asked for. RunPeer calls it ahead of its timed
// loop, so the fill is not measured.
Peer& ThePeer(bool onDisk = false) {
    static Peer memory(false);
    static Peer disk(true);
    return onDisk ? disk : memory;
}

// One field b of `rows` records, the rows the DuckDB script makes, in
// ours (memory) and in a SQLite ":memory:".
struct ScanData {
    static constexpr int kDistinct = 1000;
    bench::BenchTable table;
    smart_ptr<I_FieldEx> b;
    sqlite3* db = nullptr;
    explicit ScanData(RecID rows) : table(rows) {
        std::vector<int> values(rows);
        for (RecID i = 0; i < rows; ++i)
            values[i] = static_cast<int>(((std::uint64_t(i) * 2654435761u) % 4294967296u) % kDistinct);
        b = table.AddField("b", kTypeLong);
        bench::WriteLongs(*b, values, rows);
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE t(b INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?)", -1, &st, nullptr);
        for (int v : values) {
            sqlite3_bind_int(st, 1, v);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~ScanData() { sqlite3_close(db); }
    static ScanData& Of(RecID rows) {
        // The database is made first, so that it ends after the tables in it.
        bench::MemoryDatabase::Get();
        static std::map<RecID, std::unique_ptr<ScanData>> made;
        // A null entry means that this row count has not been asked for yet. Both sizes stay in
        // memory once made.
        auto& d = made[rows];
        if (!d) d = std::make_unique<ScanData>(rows);
        return *d;
    }
};

// The unindexed comparisons measured beside DuckDB, in its syntax; kind 0
// is BETWEEN value AND high, kind 100 b < value OR b > high.
struct ScanForm {
    char const* name;
    std::uint32_t kind;
    long long value;
    long long high;
    char const* where;
};
// The position in this array is used twice: the benchmark functions below pick their form by
// number, and the DuckDB script reports its times by condition number. The names must match the
// ends of the benchmark names. Of the 1000 values, the forms keep 500, 1, 1, 999, 500 (100 to 599
// with both ends) and 200 (100 below and 100 above).
ScanForm const kScanForms[] = {{"ScanGreater", kPredGreater, 499, 0, "b > 499"},
                               {"ScanEqual", kPredEqual, 42, 0, "b = 42"},
                               {"ScanLess", kPredLess, 1, 0, "b < 1"},
                               {"ScanNotEqual", kPredNotEqual, 0, 0, "b <> 0"},
                               {"ScanBetween", 0, 100, 599, "b BETWEEN 100 AND 599"},
                               {"ScanOrRanges", 100, 100, 899, "b < 100 OR b > 899"}};

smart_ptr<I_ENode> ScanCondition(I_FieldEx* field, ScanForm const& form) {
    // Tested first, because the test for a nonzero kind further down would take 100 for a plain
    // comparison.
    if (form.kind == 100) {
        smart_ptr<ArgumentList> ops(new ArgumentList(2, kOwnItems));
        ops->AddItem(CmpOn(field, kPredLess, form.value));
        ops->AddItem(CmpOn(field, kPredGreater, form.high));
        return smart_ptr<I_ENode>(new ENode_Pred_Or(ops));
    }
    if (form.kind != 0) return CmpOn(field, form.kind, form.value);
    smart_ptr<I_ENode> f(ENode_Field::Factory(nullptr, field, kTriggerRefNone).get());
    return smart_ptr<I_ENode>(new ENode_Pred_Between(f, smart_ptr<I_ENode>(new ENode_Int(form.value)),
                                                     smart_ptr<I_ENode>(new ENode_Int(form.high)), false));
}
// Must agree with the arguments in ZK_SCAN: main builds names such as ScanEqual/1000000 from these
// counts, and a name without a median gets no line in the output.
constexpr RecID kScanRows[] = {1'000'000, 10'000'000};

// The data and the query are made here, before RunQuery gets the state, so the first use of a size
// does not count as search time.
void RunOursScan(benchmark::State& state, ScanForm const& form) {
    ScanData& d = ScanData::Of(static_cast<RecID>(state.range(0)));
    RunQuery(state, QueryOn(bench::MemoryDatabase::Get(), d.table, ScanCondition(d.b.get(), form)));
}

void RunSqliteScan(benchmark::State& state, ScanForm const& form) {
    ScanData& d = ScanData::Of(static_cast<RecID>(state.range(0)));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.db, (std::string("SELECT rowid FROM t WHERE ") + form.where).c_str(), -1, &st, nullptr);
    long long found = 0;
    for (auto _ : state) found = StepRowids(st);
    sqlite3_finalize(st);
    // The number of rowids found in the last iteration, which can be held against the share the
    // condition should keep: about 500,000 of 10^6 for b > 499.
    state.counters["rows"] = static_cast<double>(found);
}

// One function for each side and form, since the name of the function becomes the name of the
// benchmark. BM_Ours_ and BM_Sqlite_ must be followed by the same form name for main to pair them.
void BM_Ours_ScanGreater(benchmark::State& state) { RunOursScan(state, kScanForms[0]); }
void BM_Sqlite_ScanGreater(benchmark::State& state) { RunSqliteScan(state, kScanForms[0]); }
void BM_Ours_ScanEqual(benchmark::State& state) { RunOursScan(state, kScanForms[1]); }
void BM_Sqlite_ScanEqual(benchmark::State& state) { RunSqliteScan(state, kScanForms[1]); }
void BM_Ours_ScanLess(benchmark::State& state) { RunOursScan(state, kScanForms[2]); }
void BM_Sqlite_ScanLess(benchmark::State& state) { RunSqliteScan(state, kScanForms[2]); }
void BM_Ours_ScanNotEqual(benchmark::State& state) { RunOursScan(state, kScanForms[3]); }
void BM_Sqlite_ScanNotEqual(benchmark::State& state) { RunSqliteScan(state, kScanForms[3]); }
void BM_Ours_ScanBetween(benchmark::State& state) { RunOursScan(state, kScanForms[4]); }
void BM_Sqlite_ScanBetween(benchmark::State& state) { RunSqliteScan(state, kScanForms[4]); }
void BM_Ours_ScanOrRanges(benchmark::State& state) { RunOursScan(state, kScanForms[5]); }
void BM_Sqlite_ScanOrRanges(benchmark::State& state) { RunSqliteScan(state, kScanForms[5]); }

// The condition holds fields of one particular table, so onDisk must be the value that was given
// to TheOurs when the condition was built. The disk benchmarks below therefore pass true in both
// places.
void RunOurs(benchmark::State& state, smart_ptr<I_ENode> condition, bool onDisk = false) {
    RunQuery(state, TheOurs(onDisk).QueryOf(condition));
}

void RunPeer(benchmark::State& state, std::string const& where, bool onDisk = false) {
    Peer& p = ThePeer(onDisk);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(p.db, ("SELECT rowid FROM t WHERE " + where).c_str(), -1, &st, nullptr);
    long long found = 0;
    for (auto _ : state) found = StepRowids(st);
    sqlite3_finalize(st);
    state.counters["rows"] = static_cast<double>(found);
}

void BM_Ours_IndexedEqual(benchmark::State& state) { RunOurs(state, TheOurs().Cmp("a100", kPredEqual, 42)); }
void BM_Sqlite_IndexedEqual(benchmark::State& state) { RunPeer(state, "a100 = 42"); }
void BM_Ours_DiskIndexedEqual(benchmark::State& state) {
    RunOurs(state, TheOurs(true).Cmp("a100", kPredEqual, 42), true);
}
void BM_Sqlite_DiskIndexedEqual(benchmark::State& state) { RunPeer(state, "a100 = 42", true); }
void BM_Ours_DiskUnindexedGreater(benchmark::State& state) {
    RunOurs(state, TheOurs(true).Cmp("b", kPredGreater, 499), true);
}
void BM_Sqlite_DiskUnindexedGreater(benchmark::State& state) { RunPeer(state, "b > 499", true); }
// About 5,000 of the 10^6 records match: a100 = 1 keeps 1 in 100, and b > 499 half of those.
void BM_Ours_DiskIndexedAndScan(benchmark::State& state) {
    Ours& o = TheOurs(true);
    smart_ptr<ArgumentList> ops(new ArgumentList(2, kOwnItems));
    ops->AddItem(o.Cmp("a100", kPredEqual, 1));
    ops->AddItem(o.Cmp("b", kPredGreater, 499));
    RunOurs(state, smart_ptr<I_ENode>(new ENode_Pred_And(ops)), true);
}
void BM_Sqlite_DiskIndexedAndScan(benchmark::State& state) { RunPeer(state, "a100 = 1 AND b > 499", true); }

// 100 of 10,000 values, so about 10,000 records, as many as a100 = 42 finds.
void BM_Ours_IndexedRange(benchmark::State& state) { RunOurs(state, TheOurs().Cmp("a10000", kPredLess, 100)); }
void BM_Sqlite_IndexedRange(benchmark::State& state) { RunPeer(state, "a10000 < 100"); }
void BM_Ours_UnindexedEqual(benchmark::State& state) { RunOurs(state, TheOurs().Cmp("b", kPredEqual, 42)); }
void BM_Sqlite_UnindexedEqual(benchmark::State& state) { RunPeer(state, "b = 42"); }
void BM_Ours_UnindexedGreater(benchmark::State& state) { RunOurs(state, TheOurs().Cmp("b", kPredGreater, 499)); }
void BM_Sqlite_UnindexedGreater(benchmark::State& state) { RunPeer(state, "b > 499"); }

// a<N> = 1 AND b > 499, N from the argument.
void BM_Ours_IndexedAndScan(benchmark::State& state) {
    int d = static_cast<int>(state.range(0));
    Ours& o = TheOurs();
    smart_ptr<ArgumentList> ops(new ArgumentList(2, kOwnItems));
    ops->AddItem(o.Cmp(AName(d).c_str(), kPredEqual, 1));
    ops->AddItem(o.Cmp("b", kPredGreater, 499));
    RunOurs(state, smart_ptr<I_ENode>(new ENode_Pred_And(ops)));
}
void BM_Sqlite_IndexedAndScan(benchmark::State& state) {
    int d = static_cast<int>(state.range(0));
    RunPeer(state, AName(d) + " = 1 AND b > 499");
}

// Registers both sides of a form with equal settings. Five repetitions give the median that main
// looks up, and the last line has no semicolon because the use of the macro supplies it.
#define ZK_PAIR(name)                                                                             \
    BENCHMARK(BM_Ours_##name)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond); \
    BENCHMARK(BM_Sqlite_##name)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)
ZK_PAIR(IndexedEqual);
ZK_PAIR(IndexedRange);
ZK_PAIR(UnindexedEqual);
ZK_PAIR(UnindexedGreater);
ZK_PAIR(DiskIndexedEqual);
ZK_PAIR(DiskUnindexedGreater);
ZK_PAIR(DiskIndexedAndScan);
#define ZK_SCAN(name)                                                                                        \
    BENCHMARK(BM_Ours_##name)->Arg(1'000'000)->Arg(10'000'000)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond); \
    BENCHMARK(BM_Sqlite_##name)->Arg(1'000'000)->Arg(10'000'000)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)
ZK_SCAN(ScanGreater);
ZK_SCAN(ScanEqual);
ZK_SCAN(ScanLess);
ZK_SCAN(ScanNotEqual);
ZK_SCAN(ScanBetween);
ZK_SCAN(ScanOrRanges);
// Written out instead of using ZK_PAIR, because the field is chosen by argument. The arguments
// repeat kDistincts, from which main builds the names, such as IndexedAndScan/100.
BENCHMARK(BM_Ours_IndexedAndScan)
    ->Arg(10000)->Arg(100)->Arg(10)->Arg(2)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sqlite_IndexedAndScan)
    ->Arg(10000)->Arg(100)->Arg(10)->Arg(2)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These are names without the BM_Ours_ or BM_Sqlite_ in front. A new benchmark pair appears in
    // the ratios only if its name is added here or follows from the two loops below.
    std::vector<std::string> forms = {"IndexedEqual",     "IndexedRange",         "UnindexedEqual",
                                      "UnindexedGreater", "DiskIndexedEqual",     "DiskUnindexedGreater",
                                      "DiskIndexedAndScan"};
    for (int d : kDistincts) forms.push_back("IndexedAndScan/" + std::to_string(d));
    for (ScanForm const& f : kScanForms)
        for (RecID rows : kScanRows) forms.push_back(std::string(f.name) + "/" + std::to_string(rows));
    std::printf("Search of 10^6 records unless /N says (median; Disk: both on disk, else both in memory): ours / SQLite\n");
    for (std::string const& form : forms) {
        double ours = reporter.medians["BM_Ours_" + form];
        double sqlite = reporter.medians["BM_Sqlite_" + form];
        // Prints a form only when both sides have a figure, so a run narrowed with
        // --benchmark_filter leaves out the others and does not divide by zero.
        if (ours > 0 && sqlite > 0)
            std::printf("  %-26s ours %10.1f us, SQLite %10.1f us, ratio %.3f\n", form.c_str(), ours, sqlite,
                        ours / sqlite);
    }

    // DuckDB on the same rows, on one thread and on all of them.
    unsigned const all = std::max(1u, std::thread::hardware_concurrency());
    std::string conditions;
    // Joined with semicolons in the order of kScanForms, so condition number 0 in the answer is b
    // > 499 and number 5 is the OR form.
    for (ScanForm const& f : kScanForms) conditions += std::string(conditions.empty() ? "" : ";") + f.where;
    bool duckdb = false;
    for (RecID rows : kScanRows) {
        std::map<std::pair<unsigned, int>, std::vector<double>> times;
        for (std::string const& line :
             bench::RunPeerScript("search_where.mjs", std::to_string(rows) + " " + std::to_string(ScanData::kDistinct) +
                                                          " 1," + std::to_string(all) + " 10 '" + conditions + "'")) {
            double threads = bench::PeerField(line, "threads"), c = bench::PeerField(line, "condition"),
                   ns = bench::PeerField(line, "ns");
            // Condition 0 is a real one, hence >= 0 here, while a thread count or a time of 0 is
            // dropped. Times are turned from nanoseconds to microseconds to match our medians:
            // 2,500,000 ns becomes 2,500 us.
            if (threads > 0 && c >= 0 && ns > 0)
                times[{static_cast<unsigned>(threads), static_cast<int>(c)}].push_back(ns * 1e-3);
        }
        // No usable line for this row count. If that is so for both counts, duckdb stays false and
        // the note at the end is printed.
        if (times.empty()) continue;
        if (!duckdb) std::printf("Unindexed comparisons, ours / DuckDB (goal <= 1.0 on all threads):\n");
        duckdb = true;
        for (int c = 0; c < static_cast<int>(std::size(kScanForms)); ++c) {
            std::string form = std::string(kScanForms[c].name) + "/" + std::to_string(rows);
            double ours = reporter.medians["BM_Ours_" + form];
            // On a machine with one hardware thread both lookups use the key {1, c}, and the two
            // ratios are the same.
            double one = bench::Median(times[{1u, c}]), many = bench::Median(times[{all, c}]);
            if (ours > 0 && one > 0 && many > 0)
                std::printf("  %-26s ours %10.1f us, DuckDB 1 thread %10.1f us (ratio %.3f), %u threads %10.1f us "
                            "(ratio %.3f)\n",
                            form.c_str(), ours, one, ours / one, all, many, ours / many);
        }
    }
    if (!duckdb) std::printf("DuckDB peer not installed (node or bench/peers/node_modules missing): not measured\n");
    benchmark::Shutdown();
    return 0;
}
