// Segment files: random rewrites of 0 to 8 KiB records (BLOB values) over
// 10,000 records of a segment file on disk behind a 64 MiB page cache (the
// argument is the segment size),
// flushed every batch of 1,000, beside SQLite updating a BLOB column of the
// same rows with the same data (no journal and no sync on either side); and
// reading every record back on both sides.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "storage/files/segment_file.h"
#include "storage/volume/file_aspect_cached.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"

namespace {

using namespace orx;
using bench::TempDir;

constexpr std::uint32_t kRecords = 10000;
// Inclusive: sizes are drawn modulo 8,193, so 0 and 8,192 both occur. The shared bytes and the
// read buffers have exactly this length, so raising the largest size means raising them too.
constexpr std::uint32_t kMaxSize = 8192;
constexpr int kBatch = 1000;
constexpr unsigned kCacheMiB = 64;

struct Update {
    std::uint32_t record;  // 0-based
    std::uint32_t size;
};

// The same seeded sizes, updates and bytes for both sides.
struct Workload {
    std::vector<std::uint32_t> initial;
    std::vector<Update> updates;
    std::string bytes;
    Workload() {
        // The fixed seed gives the same numbers on every run. Sizes, updates and bytes come from
        // one generator in this order, so an extra draw in between changes everything after it.
        std::mt19937 rng(7);
        initial.resize(kRecords);
        for (auto& n : initial) n = rng() % (kMaxSize + 1);
        // 65,536 updates. The benchmarks index them modulo this count, so the 66th batch of 1,000
        // runs past the end and goes on from the first update.
        updates.resize(1 << 16);
        // Braces fix the order of evaluation from left to right, so the record is drawn before the
        // size.
        for (auto& u : updates)
            u = Update{static_cast<std::uint32_t>(rng() % kRecords), static_cast<std::uint32_t>(rng() % (kMaxSize + 1))};
        // Every record is a prefix of these bytes; records differ in length, not in their leading
        // content.
        bytes.resize(kMaxSize);
        for (char& c : bytes) c = static_cast<char>(rng());
    }
};

Workload const& TheWorkload() {
    static Workload w;
    return w;
}

// Our file, filled with the initial records. The cache is declared before the file and is
// therefore destroyed after it; the destructor closes the file while both still exist.
struct OurSide {
    Cache cache{kCacheMiB << 20, 4096, Cache::kMain};
    smart_ptr<SegmentFile> file;
    std::vector<std::uint32_t> firsts;
    explicit OurSide(std::uint32_t segmentSize) {
        std::string path = TempDir() + "/blobs" + std::to_string(segmentSize) + ".seg";
        smart_ptr<I_File> data = CreateFile(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path)).get()));
        new File_Aspect_Cached(data, &cache);
        file = new SegmentFile(data, segmentSize, String("blobs"));
        file->Create();
        Workload const& w = TheWorkload();
        // The last argument 0 asks for a new record. The number returned is the record's handle:
        // firsts[i] is what later rewrites and reads of record i pass in.
        for (std::uint32_t i = 0; i < kRecords; ++i) firsts.push_back(file->WriteRecord(w.bytes.data(), w.initial[i], 0));
        // Writes out the fill here, so that the first timed batch does not have to.
        file->Flush();
    }
    ~OurSide() { file->Close(); }
};

// One side at a time, made for the segment size asked.
std::unique_ptr<OurSide> sOurSide;
// Calls with an unchanged segment size reuse the side with all rewrites made so far; another size
// builds a fresh one. The old side is closed before the new one is made, so any reference to it is
// invalid from then on.
OurSide& TheOurSide(std::uint32_t segmentSize) {
    if (!sOurSide || sOurSide->file->get_SegmentSize() != segmentSize) {
        sOurSide.reset();
        sOurSide = std::make_unique<OurSide>(segmentSize);
    }
    return *sOurSide;
}

void BM_SegmentFileRewrites(benchmark::State& state) {
    OurSide& side = TheOurSide(static_cast<std::uint32_t>(state.range(0)));
    Workload const& w = TheWorkload();
    // Each run starts at the first update, as the SQLite run does, so equal numbers of iterations
    // apply equal updates.
    std::size_t next = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            Update const& u = w.updates[next++ % w.updates.size()];
            // The result is stored back, so that the next rewrite of this record and
            // BM_SegmentFileReadAll go by what the last write returned.
            side.firsts[u.record] = side.file->WriteRecord(w.bytes.data(), u.size, side.firsts[u.record]);
        }
        // Inside the timed loop, as the COMMIT is on the SQLite side.
        side.file->Flush();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["segments"] = side.file->get_SegmentCount();
}
BENCHMARK(BM_SegmentFileRewrites)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_SegmentFileReadAll(benchmark::State& state) {
    OurSide& side = TheOurSide(static_cast<std::uint32_t>(state.range(0)));
    std::vector<char> buffer(kMaxSize);
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (std::uint32_t first : side.firsts) {
            // Asking for the size is part of the measured work. It never exceeds the buffer, since
            // no record is written longer than kMaxSize.
            std::uint32_t size = side.file->get_RecordSize(first);
            side.file->ReadRecord(buffer.data(), size, first);
            total += size;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SegmentFileReadAll)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

struct SqliteSide {
    sqlite3* db = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* select = nullptr;
    SqliteSide() {
        std::string path = TempDir() + "/blobs.sqlite";
        // A file left behind would make CREATE TABLE fail and keep its old rows. Removing a file
        // that does not exist is no error.
        std::filesystem::remove(path);
        sqlite3_open(path.c_str(), &db);
        // kCacheMiB in KiB, with the minus sign that tells SQLite so: 64 MiB becomes -65536.
        std::string pragmas = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-" +
                              std::to_string(kCacheMiB * 1024) + "; CREATE TABLE t(b BLOB);";
        sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
        Workload const& w = TheWorkload();
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t(rowid, b) VALUES(?, ?)", -1, &insert, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (std::uint32_t i = 0; i < kRecords; ++i) {
            // Rowids start at 1 and records at 0, so record 0 is row 1; the rewrites add the same
            // 1.
            sqlite3_bind_int64(insert, 1, i + 1);
            // SQLITE_STATIC makes SQLite use the bytes in place, which holds because the workload
            // is a static that outlives the statement. Size 0 with a non-null pointer stores an
            // empty blob, not NULL.
            sqlite3_bind_blob(insert, 2, w.bytes.data(), static_cast<int>(w.initial[i]), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        sqlite3_prepare_v2(db, "UPDATE t SET b = ? WHERE rowid = ?", -1, &update, nullptr);
        sqlite3_prepare_v2(db, "SELECT b FROM t WHERE rowid = ?", -1, &select, nullptr);
    }
    ~SqliteSide() {
        sqlite3_finalize(update);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
};

std::unique_ptr<SqliteSide> sSqliteSide;
// One side serves both SQLite benchmarks, so reading after the rewrites sees the rewritten rows.
SqliteSide& TheSqliteSide() {
    if (!sSqliteSide) sSqliteSide = std::make_unique<SqliteSide>();
    return *sSqliteSide;
}

void BM_SqliteBlobRewrites(benchmark::State& state) {
    SqliteSide& side = TheSqliteSide();
    Workload const& w = TheWorkload();
    std::size_t next = 0;
    for (auto _ : state) {
        // One transaction a batch, the counterpart of the Flush after each batch on our side.
        sqlite3_exec(side.db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kBatch; ++i) {
            Update const& u = w.updates[next++ % w.updates.size()];
            sqlite3_bind_blob(side.update, 1, w.bytes.data(), static_cast<int>(u.size), SQLITE_STATIC);
            sqlite3_bind_int64(side.update, 2, u.record + 1);
            sqlite3_step(side.update);
            sqlite3_reset(side.update);
        }
        sqlite3_exec(side.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SqliteBlobRewrites)->Unit(benchmark::kMillisecond);

void BM_SqliteBlobReadAll(benchmark::State& state) {
    SqliteSide& side = TheSqliteSide();
    std::vector<char> buffer(kMaxSize);
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (std::uint32_t i = 1; i <= kRecords; ++i) {
            sqlite3_bind_int64(side.select, 1, i);
            if (sqlite3_step(side.select) == SQLITE_ROW) {
                int n = sqlite3_column_bytes(side.select, 0);
                // Copied out so that both sides deliver the record into a buffer of the caller.
                // SQLite's pointer is valid only until the statement is stepped or reset.
                std::memcpy(buffer.data(), sqlite3_column_blob(side.select, 0), static_cast<std::size_t>(n));
                total += static_cast<std::uint64_t>(n);
            }
            sqlite3_reset(side.select);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SqliteBlobReadAll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both sides close their files before the folder that holds them is removed.
    sOurSide.reset();
    sSqliteSide.reset();
    // With an error code, a failed removal does not throw and leaves the exit code at 0.
    std::error_code ec;
    std::filesystem::remove_all(TempDir(), ec);
    return 0;
}
