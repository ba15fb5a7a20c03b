// Reindex and diagnose of a database of 10 tables, each of 3 integer
// fields with an index on every field, beside SQLite's REINDEX and
// PRAGMA integrity_check of the same schema and rows. The argument is the
// record count per table; both databases are filled once per run. Ours:
// Reindex rebuilds every index (system tables too) and flushes; Diagnose
// checks the volumes, every field and its index against the records, the
// fields on worker tasks (DiagnoseOneThread: on the diagnosing thread).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench_database.h"
#include "bench_sqlite.h"
#include "database/database_imp.h"
#include "zshared/values/field_types.h"

namespace orx::bench {
namespace {

constexpr int kTables = 10;
constexpr int kFields = 3;

// Ours, filled once per record count and kept open for the run.
struct OurDb : FreshDiskDatabase {
    explicit OurDb(long records) : FreshDiskDatabase(TempDir() + "/maint_ours_" + std::to_string(records)) {
        std::mt19937 rng(7);
        for (int t = 1; t <= kTables; ++t) {
            smart_ptr<I_TableEx> table = db->CreateTable(String("t") << t);
            I_FieldEx* fields[kFields];
            for (int f = 0; f < kFields; ++f)
                fields[f] = table->CreateField(String("f") << f, kTypeLong, 0, nullptr).get();
            for (long r = 0; r < records; ++r) {
                table->SetBlank(kValueAccessNew);
                for (I_FieldEx* f : fields) {
                    f->get_Value(kValueAccessUpdate)->put_LLong(static_cast<long long>(rng() % 1000000));
                    f->put_IsNull(false, kValueAccessUpdate);
                    f->put_IsDirty(true);
                }
                table->AddRecord();
            }
            // The indexes are built in bulk once the rows are in.
            for (I_FieldEx* f : fields) f->put_Indexed(true);
            db->Flush();
        }
    }
};

struct SQLiteDb : SqlitePeer {
    explicit SQLiteDb(long records) : SqlitePeer("maint_sqlite_" + std::to_string(records)) {
        Exec("PRAGMA journal_mode=DELETE; BEGIN;");
        std::mt19937 rng(7);
        for (int t = 1; t <= kTables; ++t) {
            std::string name = "t" + std::to_string(t);
            Exec("CREATE TABLE " + name + "(f0 INTEGER, f1 INTEGER, f2 INTEGER)");
            sqlite3_stmt* insert = Prepare("INSERT INTO " + name + " VALUES(?,?,?)");
            for (long r = 0; r < records; ++r) {
                for (int f = 1; f <= kFields; ++f) sqlite3_bind_int64(insert, f, rng() % 1000000);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            for (int f = 0; f < kFields; ++f) {
                std::string column = "f" + std::to_string(f);
                Exec("CREATE INDEX " + name + "_" + column + " ON " + name + "(" + column + ")");
            }
        }
        Exec("COMMIT;");
    }
};

RunFixtures<OurDb, SQLiteDb> gRun(512u << 20);

void BM_Reindex(benchmark::State& state) {
    OurDb& ours = gRun.OursFor(state.range(0));
    auto& imp = *dynamic_cast<Database_imp*>(ours.db.get());
    for (auto _ : state) imp.Reindex();
    state.SetItemsProcessed(state.iterations() * kTables * state.range(0));
}

void BM_SQLiteReindex(benchmark::State& state) {
    SQLiteDb& peer = gRun.PeerFor(state.range(0));
    for (auto _ : state)
        if (peer.Exec("REINDEX;") != SQLITE_OK) state.SkipWithError("reindex");
    state.SetItemsProcessed(state.iterations() * kTables * state.range(0));
}

// On worker tasks (the default) or with every field checked on the
// diagnosing thread.
void Diagnose(benchmark::State& state, bool onTasks) {
    OurDb& ours = gRun.OursFor(state.range(0));
    auto& imp = *dynamic_cast<Database_imp*>(ours.db.get());
    imp.put_DiagnoseMTFlag(onTasks);
    for (auto _ : state)
        if (!ours.db->Diagnose(nullptr, kVerbose_None)) state.SkipWithError("not sound");
    imp.put_DiagnoseMTFlag(true);
    state.SetItemsProcessed(state.iterations() * kTables * state.range(0));
}

void BM_Diagnose(benchmark::State& state) { Diagnose(state, true); }
void BM_DiagnoseOneThread(benchmark::State& state) { Diagnose(state, false); }

int Count(void* rows, int, char**, char**) {
    ++*static_cast<int*>(rows);
    return 0;
}

void BM_SQLiteIntegrityCheck(benchmark::State& state) {
    SQLiteDb& peer = gRun.PeerFor(state.range(0));
    for (auto _ : state) {
        int rows = 0;
        sqlite3_exec(peer.db, "PRAGMA integrity_check;", Count, &rows, nullptr);
        if (rows != 1) state.SkipWithError("not sound");
    }
    state.SetItemsProcessed(state.iterations() * kTables * state.range(0));
}

BENCHMARK(BM_Reindex)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_SQLiteReindex)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Diagnose)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_DiagnoseOneThread)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_SQLiteIntegrityCheck)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace orx::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    orx::bench::gRun.End();
    return 0;
}
