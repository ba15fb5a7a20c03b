// Handing out numbers: 1,000,000 get_NextValue calls of a persistent
// sequence in a disk database, with a Flush every 1,000 calls (each call
// writes the next value into the schema; the flush commits the journal and
// syncs). Beside it SQLite in its default rollback-journal mode
// (journal_mode=DELETE, synchronous=FULL) inserting into a table with an
// AUTOINCREMENT key, 1,000 inserts a transaction, and the same loop over a
// temporary sequence, which stays in memory, as the floor.
#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <string>

#include "bench_database.h"
#include "bench_sqlite.h"
#include "database/i_database_ex.h"
#include "schema/i_sequence.h"

namespace orx::bench {
namespace {

constexpr long kCalls = 1000000;
constexpr long kCallsPerFlush = 1000;

void RunSequence(benchmark::State& state, bool temporary) {
    ScopedKernel kernel(64u << 20);
    std::string path = TempDir() + (temporary ? "/seq_tmp" : "/seq_persistent");
    for (auto _ : state) {
        state.PauseTiming();
        smart_ptr<I_Database> db = NewDiskDatabase(path);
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
    RemoveDatabaseFiles(path);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_SequenceNextValue_Persistent(benchmark::State& state) { RunSequence(state, false); }
void BM_SequenceNextValue_Temporary(benchmark::State& state) { RunSequence(state, true); }

void BM_SQLiteAutoincrementInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto peer = std::make_unique<SqlitePeer>("seq_sqlite.db");
        peer->Exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                   "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT);");
        sqlite3_stmt* insert = peer->Prepare("INSERT INTO t DEFAULT VALUES");
        state.ResumeTiming();
        peer->Exec("BEGIN");
        for (long i = 1; i <= kCalls; ++i) {
            sqlite3_step(insert);
            sqlite3_reset(insert);
            if (i % kCallsPerFlush == 0) {
                peer->Exec("COMMIT");
                if (i < kCalls) peer->Exec("BEGIN");
            }
        }
        state.PauseTiming();
        if (sqlite3_last_insert_rowid(peer->db) != kCalls) state.SkipWithError("wrong last rowid");
        sqlite3_finalize(insert);
        peer.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

BENCHMARK(BM_SequenceNextValue_Persistent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SequenceNextValue_Temporary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SQLiteAutoincrementInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace orx::bench

BENCHMARK_MAIN();
