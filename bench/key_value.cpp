// Key-value stores beside SQLite: N pairs of a text key and a BLOB of 0 to
// 200 bytes inserted, read back one key at a time and deleted, in a random
// key order. Ours: a persistent store of a database on disk, flushed at the
// end of each run. SQLite: a table (k TEXT PRIMARY KEY, v BLOB) WITHOUT
// ROWID, each run in one transaction with prepared statements.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "database/create_database.h"
#include "kernel/process/startup.h"
#include "schema/i_key_value_ex.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_binary.h"

namespace orx::bench {
namespace {

// Times inserting, reading and deleting the same shuffled pairs in the engine's key-value store
// and in a SQLite table. PairsOf makes the pairs and keeps them for the later benchmarks. Ours and
// Lite each own a database on disk: the constructor removes old files and creates it, the
// destructor closes it and removes the files again. The insert and delete benchmarks build a new
// database per iteration with the timer paused, while the read benchmarks fill one before the
// loop. The flush or commit that ends a write is always timed.
struct Pairs {
    std::vector<std::string> keys;
    std::vector<std::string> values;
};

// The same pairs for both sides, in a shuffled order.
Pairs const& PairsOf(long n) {
    // Holds the pairs of the last n asked for. A call with another n overwrites them, also for
    // holders of an earlier reference; the benchmarks below all use the same n, so the pairs are
    // made once.
    static Pairs pairs;
    if (static_cast<long>(pairs.keys.size()) == n) return pairs;
    pairs = {};
    std::mt19937 rng(42);
    for (long i = 0; i < n; ++i) {
        char key[32];
        // Nine padded digits give distinct keys of 13 characters: 42 becomes "key:000000042".
        std::snprintf(key, sizeof key, "key:%09ld", i);
        pairs.keys.emplace_back(key);
        // The length runs from 0 to 200, so empty values occur, and the bytes may include zeros.
        // That is why the code below passes sizes and does not rely on a terminator.
        std::string value(rng() % 201, '\0');
        for (char& c : value) c = static_cast<char>(rng());
        pairs.values.push_back(std::move(value));
    }
    std::vector<std::size_t> order(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Shuffles indexes rather than the two vectors, so each key keeps its own value.
    std::shuffle(order.begin(), order.end(), rng);
    Pairs shuffled;
    for (std::size_t i : order) {
        shuffled.keys.push_back(pairs.keys[i]);
        shuffled.values.push_back(pairs.values[i]);
    }
    pairs = std::move(shuffled);
    return pairs;
}

// ---- ours -------------------------------------------------------------------------

struct Ours {
    explicit Ours(std::string const& path) : path(path) {
        ZephrineInit(256u << 20);
        // Clears what an interrupted run may have left, so that Create starts without old files.
        RemoveDatabaseFiles(path);
        db = CreateDatabase(kStorage_Disk);
        db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        db->Create();
        store = db->CreateKeyValue(String("kv"), 0);
        // A plain pointer to another interface of store; use it only while store is held.
        kv = static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID));
        blob = internal::CreateValue(kTypeVarBinary, internal::kValueNullable);
        // Room for the longest value, which has 200 bytes.
        blob->put_Allocated(256);
        bytes = static_cast<I_ValueBinary*>(blob->QueryInterface(IID_I_ValueBinary));
    }
    // The order matters: the store is let go before its database is closed, the files are removed
    // after the close, and the kernel is shut down last.
    ~Ours() {
        store = nullptr;
        db->Close();
        db = nullptr;
        RemoveDatabaseFiles(path);
        ZephrineShutDown();
    }
    void Insert(Pairs const& p) {
        for (std::size_t i = 0; i < p.keys.size(); ++i) {
            // bytes and blob are two interfaces of one value object, so setting the data here
            // changes what Insert receives through blob. The object is reused for all pairs.
            bytes->put_Data(reinterpret_cast<std::uint8_t const*>(p.values[i].data()),
                            static_cast<std::uint32_t>(p.values[i].size()));
            kv->Insert(String::fromUtf8(p.keys[i]), blob);
        }
        db->Flush();
    }

    std::string path;
    smart_ptr<I_Database> db;
    smart_ptr<I_KeyValue> store;
    I_KeyValueEx* kv = nullptr;
    smart_ptr<I_Value> blob;
    I_ValueBinary* bytes = nullptr;
};

void BM_KeyValue_Insert(benchmark::State& state) {
    Pairs const& p = PairsOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            Ours ours(TempDir() + "/kv_insert");
            state.ResumeTiming();
            ours.Insert(p);
            // Pauses before the inner block ends, so the destructor's close and file removal are
            // not measured.
            state.PauseTiming();
        }
        // The timer must be running again when the loop takes its next step.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_KeyValue_Get(benchmark::State& state) {
    Pairs const& p = PairsOf(state.range(0));
    Ours ours(TempDir() + "/kv_get");
    ours.Insert(p);
    // Adds up over all iterations, hence the product with the iteration count in the check below.
    std::size_t found = 0;
    for (auto _ : state)
        for (std::string const& key : p.keys) found += ours.kv->Get_Raw(ours.kv->KeyFromString(String::fromUtf8(key))) ? 1 : 0;
    benchmark::DoNotOptimize(found);
    if (found != p.keys.size() * state.iterations()) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_KeyValue_Delete(benchmark::State& state) {
    Pairs const& p = PairsOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            Ours ours(TempDir() + "/kv_delete");
            ours.Insert(p);
            state.ResumeTiming();
            for (std::string const& key : p.keys) ours.kv->Delete(String::fromUtf8(key));
            // Timed with the deletes, as COMMIT is on the SQLite side.
            ours.db->Flush();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- SQLite -----------------------------------------------------------------------

struct Lite {
    explicit Lite(std::string const& path) : path(path) {
        RemoveDatabaseFiles(path);
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE kv(k TEXT PRIMARY KEY, v BLOB) WITHOUT ROWID", nullptr, nullptr, nullptr);
    }
    ~Lite() {
        sqlite3_close(db);
        RemoveDatabaseFiles(path);
    }
    // Runs one statement per key inside a single transaction. Parameter 1 is the key; withValue
    // also binds the value as parameter 2, which the SELECT and DELETE statements do not have.
    void Run(Pairs const& p, char const* sql, bool withValue) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        for (std::size_t i = 0; i < p.keys.size(); ++i) {
            // SQLITE_STATIC lets SQLite read the caller's buffer without a copy, so p must stay
            // unchanged until the statement is finalized.
            sqlite3_bind_text(st, 1, p.keys[i].data(), static_cast<int>(p.keys[i].size()), SQLITE_STATIC);
            if (withValue)
                sqlite3_bind_blob(st, 2, p.values[i].data(), static_cast<int>(p.values[i].size()), SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW) ++rows;
            // A statement must be reset before new values can be bound to it.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    void Insert(Pairs const& p) { Run(p, "INSERT INTO kv VALUES(?1, ?2)", true); }

    std::string path;
    sqlite3* db = nullptr;
    // Rows returned by all Run calls so far. INSERT and DELETE return none, so in the read
    // benchmark this is the number of keys found.
    std::size_t rows = 0;
};

void BM_SQLite_Insert(benchmark::State& state) {
    Pairs const& p = PairsOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            Lite lite(TempDir() + "/lite_insert");
            state.ResumeTiming();
            lite.Insert(p);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SQLite_Get(benchmark::State& state) {
    Pairs const& p = PairsOf(state.range(0));
    Lite lite(TempDir() + "/lite_get");
    lite.Insert(p);
    for (auto _ : state) lite.Run(p, "SELECT v FROM kv WHERE k = ?1", false);
    if (lite.rows != p.keys.size() * state.iterations()) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SQLite_Delete(benchmark::State& state) {
    Pairs const& p = PairsOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            Lite lite(TempDir() + "/lite_delete");
            lite.Insert(p);
            state.ResumeTiming();
            lite.Run(p, "DELETE FROM kv WHERE k = ?1", false);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// One fixed iteration handles all 10^6 pairs, which keeps the library from repeating the costly
// untimed setup to reach a minimum time.
BENCHMARK(BM_KeyValue_Insert)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SQLite_Insert)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KeyValue_Get)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SQLite_Get)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KeyValue_Delete)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SQLite_Delete)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace orx::bench

BENCHMARK_MAIN();
