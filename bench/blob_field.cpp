// BLOB fields beside SQLite BLOB columns: writing N values of one size (or of
// 0-200 bytes) into a fresh field of a table of N records, one value a
// record, and reading every value back, on disk behind a 64 MiB page cache on
// both sides (ours a database's). SQLite runs
// one transaction with no journal and no sync (the field files have none
// either); it reads either by SELECT or by incremental BLOB I/O, and the
// faster one is the peer. Counts are scaled so a run writes about 1 GiB at
// most: 100,000 of 1 KiB, 10,000 of 64 KiB, 1,000 of 1 MiB, 1,000,000 small.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_files.h"
#include "fields/blob/blob_field.h"
#include "storage/fields/i_fld_storage.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace {

using namespace orx;
using bench::TempDir;

constexpr unsigned kCacheMiB = 64;
static_assert(bench::kKernelCacheBytes == kCacheMiB << 20);

struct Shape {
    std::uint32_t count;
    std::uint32_t size;  // 0: sizes of 0 to 200 bytes
};

Shape ShapeOf(std::int64_t arg) {
    switch (arg) {
        case 1: return {100000, 1024};
        case 64: return {10000, 64 * 1024};
        case 1024: return {1000, 1024 * 1024};
        default: return {1000000, 0};
    }
}

// Sizes and bytes both sides write.
struct Data {
    std::vector<std::uint32_t> sizes;
    std::string bytes;
    explicit Data(Shape s) {
        std::mt19937 rng(5);
        sizes.resize(s.count);
        for (auto& n : sizes) n = s.size ? s.size : rng() % 201;
        bytes.resize(s.size ? s.size : 200);
        for (char& c : bytes) c = static_cast<char>(rng());
    }
};

// A table of records in a database on disk (the kernel's 64 MiB main cache),
// and its BLOB field once Fill makes it.
struct OurSide {
    std::string folder = TempDir() + "/ours";
    std::unique_ptr<bench::DiskDatabase> db;
    std::unique_ptr<bench::BenchTable> table;
    smart_ptr<I_FieldEx> field;
    ZBlob* blob = nullptr;
    explicit OurSide(Shape s) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        db = std::make_unique<bench::DiskDatabase>(folder + "/db");
        table = std::make_unique<bench::BenchTable>(**db, s.count);
    }
    void Fill(Shape s, Data const& d, std::int64_t segmentSize) {
        smart_ptr<I_PropertyContainer> props(new PropertyContainer);
        if (segmentSize) props->Add(smart_ptr<I_Property>(new Prop_SegmentSize(segmentSize)));
        field = table->AddField("b", kTypeBLOB, 0, props);
        blob = dynamic_cast<ZBlob*>(field.get());
        for (RecID r = 1; r <= s.count; ++r) {
            blob->WriteData(d.bytes.data(), d.sizes[r - 1]);
            blob->WriteValue(r);
            blob->put_IsDirty(false);
        }
        field->get_Storage()->Flush();
    }
    ~OurSide() {
        field = nullptr;
        table = nullptr;
        db = nullptr;
        std::filesystem::remove_all(folder);
    }
};

struct SqliteSide {
    sqlite3* db = nullptr;
    explicit SqliteSide(Shape s, Data const& d) {
        std::string path = TempDir() + "/blobs.sqlite";
        std::filesystem::remove(path);
        sqlite3_open(path.c_str(), &db);
        std::string pragmas = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-" +
                              std::to_string(kCacheMiB * 1024) + "; CREATE TABLE t(b BLOB);";
        sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t(rowid, b) VALUES(?, ?)", -1, &insert, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (std::uint32_t i = 0; i < s.count; ++i) {
            sqlite3_bind_int64(insert, 1, i + 1);
            sqlite3_bind_blob(insert, 2, d.bytes.data(), static_cast<int>(d.sizes[i]), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
    }
    ~SqliteSide() { sqlite3_close(db); }
};

void BM_BlobFieldWrite(benchmark::State& state) {
    Shape s = ShapeOf(state.range(0));
    Data d(s);
    for (auto _ : state) {
        state.PauseTiming();
        auto side = std::make_unique<OurSide>(s);
        state.ResumeTiming();
        side->Fill(s, d, state.range(1));
        benchmark::DoNotOptimize(side->blob);
        state.PauseTiming();
        side = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * s.count);
}

void BM_SqliteBlobWrite(benchmark::State& state) {
    Shape s = ShapeOf(state.range(0));
    Data d(s);
    for (auto _ : state) {
        SqliteSide side(s, d);
        benchmark::DoNotOptimize(side.db);
    }
    state.SetItemsProcessed(state.iterations() * s.count);
}

void BM_BlobFieldRead(benchmark::State& state) {
    Shape s = ShapeOf(state.range(0));
    Data d(s);
    OurSide side(s);
    side.Fill(s, d, state.range(1));
    std::vector<char> buffer(d.bytes.size());
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (RecID r = 1; r <= s.count; ++r) {
            side.blob->ReadValue(r);
            std::uint32_t n = side.blob->get_DataSize();
            side.blob->ReadData(buffer.data(), n);
            total += n;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * s.count);
}

void BM_SqliteBlobReadSelect(benchmark::State& state) {
    Shape s = ShapeOf(state.range(0));
    Data d(s);
    SqliteSide side(s, d);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(side.db, "SELECT b FROM t WHERE rowid = ?", -1, &select, nullptr);
    std::vector<char> buffer(d.bytes.size());
    for (auto _ : state) {
        std::uint64_t total = 0;
        sqlite3_exec(side.db, "BEGIN", nullptr, nullptr, nullptr);
        for (std::uint32_t i = 1; i <= s.count; ++i) {
            sqlite3_bind_int64(select, 1, i);
            if (sqlite3_step(select) == SQLITE_ROW) {
                int n = sqlite3_column_bytes(select, 0);
                if (n) std::memcpy(buffer.data(), sqlite3_column_blob(select, 0), static_cast<std::size_t>(n));
                total += static_cast<std::uint64_t>(n);
            }
            sqlite3_reset(select);
        }
        sqlite3_exec(side.db, "COMMIT", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(total);
    }
    sqlite3_finalize(select);
    state.SetItemsProcessed(state.iterations() * s.count);
}

void BM_SqliteBlobReadIncremental(benchmark::State& state) {
    Shape s = ShapeOf(state.range(0));
    Data d(s);
    SqliteSide side(s, d);
    std::vector<char> buffer(d.bytes.size());
    for (auto _ : state) {
        std::uint64_t total = 0;
        sqlite3_exec(side.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_blob* blob = nullptr;
        for (std::uint32_t i = 1; i <= s.count; ++i) {
            int rc = blob ? sqlite3_blob_reopen(blob, i) : sqlite3_blob_open(side.db, "main", "t", "b", i, 0, &blob);
            if (rc != SQLITE_OK) continue;
            int n = sqlite3_blob_bytes(blob);
            if (n) sqlite3_blob_read(blob, buffer.data(), n, 0);
            total += static_cast<std::uint64_t>(n);
        }
        if (blob) sqlite3_blob_close(blob);
        sqlite3_exec(side.db, "COMMIT", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * s.count);
}

// The first argument is the size in KiB (0: 0 to 200 bytes); for the field
// the second is its segment size, 0 for the default of 1,024 bytes, else one
// that holds a value of the size in one segment with its 36-byte header.
#define ZK_BLOB_SHAPES ->Arg(1)->Arg(64)->Arg(1024)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2)
#define ZK_FIELD_SHAPES                                                                                   \
    ->Args({1, 0})->Args({1, 1060})->Args({64, 0})->Args({1024, 0})->Args({0, 0})->Args({0, 236})        \
        ->Unit(benchmark::kMillisecond)->Iterations(2)
BENCHMARK(BM_BlobFieldWrite) ZK_FIELD_SHAPES;
BENCHMARK(BM_SqliteBlobWrite) ZK_BLOB_SHAPES;
BENCHMARK(BM_BlobFieldRead) ZK_FIELD_SHAPES;
BENCHMARK(BM_SqliteBlobReadSelect) ZK_BLOB_SHAPES;
BENCHMARK(BM_SqliteBlobReadIncremental) ZK_BLOB_SHAPES;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(TempDir());
    return 0;
}
