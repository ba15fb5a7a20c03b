// VarChar updates: random rewrites of 0 to 200-byte strings over 1,000,000
// records of a VarChar file on disk behind a page cache, flushed every batch
// of 10,000, beside SQLite updating a TEXT column of the same rows with the
// same data (no journal and no sync on either side). The argument is the
// cache size of both sides in MiB: 64 holds less than half of the ~140 MB of
// pages, 256 holds all of them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "storage/varchar/varchar_file.h"
#include "storage/volume/file_aspect_cached.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"

namespace {

using namespace orx;
using bench::CachedDiskFile;
using bench::TempDir;

constexpr std::uint32_t kRecords = 1000000;
constexpr int kBatch = 10000;

struct Update {
    RecID id;
    std::uint32_t length;
};

// The same seeded updates and string bytes for both sides.
struct Workload {
    std::vector<std::uint32_t> initial;
    std::vector<Update> updates;
    std::string bytes = std::string(256, 'x');
    Workload() {
        std::mt19937 rng(2024);
        initial.resize(kRecords);
        for (auto& n : initial) n = rng() % 201;
        updates.resize(1 << 20);
        for (auto& u : updates)
            u = Update{static_cast<RecID>(1 + rng() % kRecords), static_cast<std::uint32_t>(rng() % 201)};
        for (char& c : bytes) c = static_cast<char>('a' + rng() % 26);
    }
};

Workload const& TheWorkload() {
    static Workload w;
    return w;
}

struct OurSide {
    Cache cache;
    smart_ptr<VarCharFile> file;
    smart_ptr<I_LogicalFile> ref;
    explicit OurSide(unsigned mib) : cache(mib << 20, 4096, Cache::kMain) {
        std::string name = TempDir() + "/varchar" + std::to_string(mib);
        smart_ptr<I_File> data = CachedDiskFile(name + ".dat", &cache);
        smart_ptr<I_File> refData = CachedDiskFile(name + ".ref", &cache);
        ref = CreateLogicalFile(refData, 1);
        ref->Create();
        file = new VarCharFile(data, 0);
        file->put_RefFile(ref);
        file->Create();
        Workload const& w = TheWorkload();
        for (RecID id = 1; id <= kRecords; ++id) file->WriteRecord(id, w.bytes.data(), w.initial[id - 1]);
        file->Flush();
        ref->Flush();
    }
    ~OurSide() {
        file->Close();
        ref->Close();
    }
};

// One side at a time, made for the cache size asked; 0 drops it.
OurSide& TheOurSide(unsigned mib) {
    static std::unique_ptr<OurSide> side;
    static unsigned made = 0;
    if (made != mib) {
        side.reset();
        made = mib;
        if (mib != 0) side = std::make_unique<OurSide>(mib);
    }
    return *side;
}

void BM_VarCharFileUpdates(benchmark::State& state) {
    OurSide& side = TheOurSide(static_cast<unsigned>(state.range(0)));
    Workload const& w = TheWorkload();
    std::size_t next = 0;
    double flushNs = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            Update const& u = w.updates[next++ % w.updates.size()];
            side.file->WriteRecord(u.id, w.bytes.data(), u.length);
        }
        auto t0 = std::chrono::steady_clock::now();
        side.file->Flush();
        side.ref->Flush();
        flushNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    // The part of a batch spent writing its dirty pages back.
    state.counters["flush_ms"] = flushNs / 1e6 / state.iterations();
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["pages"] = side.file->get_LogicalPageCount();
}
BENCHMARK(BM_VarCharFileUpdates)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

struct SqliteSide {
    sqlite3* db = nullptr;
    sqlite3_stmt* update = nullptr;
    explicit SqliteSide(unsigned mib) {
        std::string path = TempDir() + "/varchar" + std::to_string(mib) + ".sqlite";
        std::filesystem::remove(path);
        sqlite3_open(path.c_str(), &db);
        std::string pragmas = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-" +
                              std::to_string(mib * 1024) + "; CREATE TABLE t(s TEXT);";
        sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
        Workload const& w = TheWorkload();
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t(rowid, s) VALUES(?, ?)", -1, &insert, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (RecID id = 1; id <= kRecords; ++id) {
            sqlite3_bind_int64(insert, 1, id);
            sqlite3_bind_text(insert, 2, w.bytes.data(), static_cast<int>(w.initial[id - 1]), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        sqlite3_prepare_v2(db, "UPDATE t SET s = ? WHERE rowid = ?", -1, &update, nullptr);
    }
    ~SqliteSide() {
        sqlite3_finalize(update);
        sqlite3_close(db);
    }
};

// One side at a time, made for the cache size asked; 0 drops it.
SqliteSide& TheSqliteSide(unsigned mib) {
    static std::unique_ptr<SqliteSide> side;
    static unsigned made = 0;
    if (made != mib) {
        side.reset();
        made = mib;
        if (mib != 0) side = std::make_unique<SqliteSide>(mib);
    }
    return *side;
}

void BM_SqliteTextUpdates(benchmark::State& state) {
    SqliteSide& side = TheSqliteSide(static_cast<unsigned>(state.range(0)));
    Workload const& w = TheWorkload();
    std::size_t next = 0;
    for (auto _ : state) {
        sqlite3_exec(side.db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kBatch; ++i) {
            Update const& u = w.updates[next++ % w.updates.size()];
            sqlite3_bind_text(side.update, 1, w.bytes.data(), static_cast<int>(u.length), SQLITE_STATIC);
            sqlite3_bind_int64(side.update, 2, u.id);
            sqlite3_step(side.update);
            sqlite3_reset(side.update);
        }
        sqlite3_exec(side.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SqliteTextUpdates)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// Sequential reads of every record, the common walk of a full scan.
void BM_VarCharFileScan(benchmark::State& state) {
    OurSide& side = TheOurSide(256);
    std::string buffer(256, '\0');
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (RecID id = 1; id <= kRecords; ++id) total += side.file->ReadRecord(id, buffer.data(), 256);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_VarCharFileScan)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Close the files before the folder goes.
    TheOurSide(0);
    TheSqliteSide(0);
    std::error_code ec;
    std::filesystem::remove_all(TempDir(), ec);
    return 0;
}
