// Handing out numbers: 1,000,000 get_NextValue calls of a persistent
// sequence in a disk database, with a Flush every 1,000 calls (each call
// writes the next value into the schema; the flush commits the journal and
// syncs). Beside it SQLite in its default rollback-journal mode
// (journal_mode=DELETE, synchronous=FULL) inserting into a table with an
// AUTOINCREMENT key, 1,000 inserts a transaction, and the same loop over a
// temporary sequence, which stays in memory, as the floor.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <limits>
#include <string>

#include "bench_files.h"
#include "database/create_database.h"
#include "database/i_database_ex.h"
#include "kernel/startup.h"
#include "schema/i_sequence.h"

namespace orx::bench {
namespace {

constexpr long kCalls = 1000000;
constexpr long kCallsPerFlush = 1000;

struct Kernel {
    Kernel() { ZephrineInit(64u << 20); }
    ~Kernel() { ZephrineShutDown(); }
};

void RemoveDb(std::string const& path) {
    for (char const* suffix : {"", ".dat", ".blb", ".ind", ".journal", "-journal"})
        std::filesystem::remove(path + suffix);
}

void RunSequence(benchmark::State& state, bool temporary) {
    Kernel kernel;
    std::string path = TempDir() + (temporary ? "/seq_tmp" : "/seq_persistent");
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDb(path);
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
        db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        db->Create();
        auto* ex = static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID));
        smart_ptr<I_Sequence> seq = ex->CreateSequence(String("ids"), false, temporary, 1,
                                                       std::numeric_limits<long long>::max(), 1, false, 1);
        db->Flush();
        state.ResumeTiming();
        long long last = 0;
        for (long i = 1; i <= kCalls; ++i) {
            last = seq->get_NextValue();
            if (i % kCallsPerFlush == 0) db->Flush();
        }
        benchmark::DoNotOptimize(last);
        state.PauseTiming();
        if (last != kCalls) state.SkipWithError("wrong last value");
        seq = nullptr;
        db->Close();
        state.ResumeTiming();
    }
    RemoveDb(path);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_SequenceNextValue_Persistent(benchmark::State& state) { RunSequence(state, false); }
void BM_SequenceNextValue_Temporary(benchmark::State& state) { RunSequence(state, true); }

void BM_SQLiteAutoincrementInsert(benchmark::State& state) {
    std::string path = TempDir() + "/seq_sqlite.db";
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDb(path);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                         "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t DEFAULT VALUES", -1, &insert, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (long i = 1; i <= kCalls; ++i) {
            sqlite3_step(insert);
            sqlite3_reset(insert);
            if (i % kCallsPerFlush == 0) {
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                if (i < kCalls) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            }
        }
        state.PauseTiming();
        if (sqlite3_last_insert_rowid(db) != kCalls) state.SkipWithError("wrong last rowid");
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    RemoveDb(path);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

BENCHMARK(BM_SequenceNextValue_Persistent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SequenceNextValue_Temporary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SQLiteAutoincrementInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace orx::bench

BENCHMARK_MAIN();
