// Page cache hot paths beside raw baselines on the same data: a cache hit
// against a plain ordered-map lookup, a sequential read through a cached
// iterator against pread, and sequential appends plus a flush against
// pwrite + fdatasync.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/volume.h"
#include "storage/volume/make_file_iterator.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"
#include "zshared/streams/file_ram.h"

namespace {

using namespace orx;

// Builds dir/name_pid, with ZK_BENCH_DIR as the directory when it is set and not empty and /tmp
// otherwise. In process 42 the name zk_bench_read gives /tmp/zk_bench_read_42, so runs at the same
// time on one machine don't write over each other's files.
std::string BenchPath(char const* name) {
    char const* dir = std::getenv("ZK_BENCH_DIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name + "_" + std::to_string(::getpid());
}

smart_ptr<I_File> DiskFile(std::string const& path) {
    return CreateFile(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path))));
}

// ---- hit path ------------------------------------------------------------------

void BM_CacheHitLastPage(benchmark::State& state) {
    Cache cache(1048576, 4096, Cache::kMain);
    smart_ptr<File_RAM> f(new File_RAM);
    f->Create();
    std::vector<char> page(4096, 1);
    f->Write(page.data(), 0, 4096);
    auto* aspect = new File_Aspect_Cached(smart_ptr<I_File>(f.get()), &cache);
    // Fetched once before the loop, so that the timed calls ask for a page that has already been
    // read.
    cache.GetPage_(aspect, 0, true);
    for (auto _ : state) benchmark::DoNotOptimize(cache.GetPage_(aspect, 0, true));
}
BENCHMARK(BM_CacheHitLastPage);

// The 64 pages take 262144 bytes, a quarter of the 1048576 given to the cache, and all of them are
// fetched before the timing starts.
void BM_CacheHitAmong64Pages(benchmark::State& state) {
    Cache cache(1048576, 4096, Cache::kMain);
    smart_ptr<File_RAM> f(new File_RAM);
    f->Create();
    std::vector<char> data(64 * 4096, 1);
    f->Write(data.data(), 0, static_cast<std::uint32_t>(data.size()));
    auto* aspect = new File_Aspect_Cached(smart_ptr<I_File>(f.get()), &cache);
    for (std::uint64_t i = 0; i < 64; ++i) cache.GetPage_(aspect, i * 4096, true);
    std::uint64_t i = 0;
    for (auto _ : state) {
        // 37 is odd and so shares no factor with 64: the index goes 0, 37, 10, 47, ... and meets
        // each page once in 64 steps. Two calls in a row never ask for the same page, unlike in
        // BM_CacheHitLastPage.
        benchmark::DoNotOptimize(cache.GetPage_(aspect, (i * 37 % 64) * 4096, true));
        ++i;
    }
}
BENCHMARK(BM_CacheHitAmong64Pages);

// The raw baseline: the ordered-map lookup a hit cannot do without.
void BM_RawMapLookupAmong64Pages(benchmark::State& state) {
    std::map<std::uint64_t, char*> pages;
    std::vector<char> data(64 * 4096, 1);
    // The same keys as the cached pages, looked up in the same order. Every key searched for is
    // inserted here, so find() never returns end() and its result can be dereferenced.
    for (std::uint64_t i = 0; i < 64; ++i) pages[i * 4096] = data.data() + i * 4096;
    std::uint64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pages.find((i * 37 % 64) * 4096)->second);
        ++i;
    }
}
BENCHMARK(BM_RawMapLookupAmong64Pages);

// ---- sequential read -------------------------------------------------------------

constexpr std::uint64_t kReadFileBytes = 256ull << 20;
// Divides both file sizes used with it evenly: 256 MiB / 64 KiB = 4096 reads a pass, the last one
// ending exactly at the end of the file.
constexpr std::uint32_t kChunk = 64 * 1024;

// The path is never destroyed: the clean-up at exit still reads it, and
// handlers registered while a static is made run after it is gone.
std::string const& ReadFilePath() {
    // Runs on the first call only; later calls, from whichever benchmark, get the same path and
    // the file already written.
    static std::string const* path = [] {
        std::string p = BenchPath("zk_bench_read");
        int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        std::vector<char> block(1 << 20);
        // 31 is odd, so the low byte runs through all 256 values before it repeats. The same 1 MiB
        // block is then written 256 times.
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
        for (std::uint64_t off = 0; off < kReadFileBytes; off += block.size())
            if (::pwrite(fd, block.data(), block.size(), static_cast<off_t>(off)) < 0) break;
        // Settle and warm the OS cache so both sides read the same warm file.
        ::fdatasync(fd);
        for (std::uint64_t off = 0; off < kReadFileBytes; off += block.size())
            if (::pread(fd, block.data(), block.size(), static_cast<off_t>(off)) <= 0) break;
        ::close(fd);
        // atexit takes a plain function pointer, so the lambda can't capture p and asks
        // ReadFilePath() again. By then the static is set, and that call only returns the path.
        std::atexit([] { ::unlink(ReadFilePath().c_str()); });
        return new std::string(std::move(p));
    }();
    return *path;
}

void BM_SequentialReadCachedIterator(benchmark::State& state) {
    Cache cache(1048576, 4096, Cache::kMain);
    auto file = DiskFile(ReadFilePath());
    file->Open();
    // The pointer isn't kept: the aspect is made for its tie between file and cache, and before
    // the iterator that is to read through it.
    new File_Aspect_Cached(file, &cache);
    auto it = MakeNewFileIterator(file, 1);
    std::vector<char> buffer(kChunk);
    for (auto _ : state) {
        // Each iteration rereads the whole file from the start. It is 256 times the size given to
        // the cache, so a pass can't find all of it left over from the pass before.
        it->put_Pos(0);
        for (std::uint64_t done = 0; done < kReadFileBytes; done += kChunk) it->Read(buffer.data(), kChunk);
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.SetBytesProcessed(state.iterations() * kReadFileBytes);
    // The iterator is let go before the file it reads is closed.
    it = nullptr;
    file->Close();
}
BENCHMARK(BM_SequentialReadCachedIterator)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SequentialReadRawPread(benchmark::State& state) {
    int fd = ::open(ReadFilePath().c_str(), O_RDONLY);
    std::vector<char> buffer(kChunk);
    // The step is the size of one pread and must not exceed kChunk, the size of the buffer. A pass
    // takes 65536 calls at 4096 bytes and 4096 calls at 65536.
    auto step = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        for (std::uint64_t off = 0; off < kReadFileBytes; off += step)
            benchmark::DoNotOptimize(::pread(fd, buffer.data(), step, static_cast<off_t>(off)));
    }
    state.SetBytesProcessed(state.iterations() * kReadFileBytes);
    ::close(fd);
}
// 4096: the page size the cache reads in; 65536: the caller's chunk.
BENCHMARK(BM_SequentialReadRawPread)->Arg(4096)->Arg(kChunk)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes as an embedded file of a disk volume (32 KiB segments),
// read through a cached iterator; the raw baseline reads the volume's OS
// file with pread.
struct EmbeddedReadFixture {
    // The volume is given pointers to the three caches. They are declared before it, so they are
    // destroyed after it.
    Cache cache1{1048576, 4096, Cache::kMain};
    Cache cache2{65536, 4096, Cache::kFilesTable};
    Cache cache3{22544384, 4096, Cache::kSegmentMap};
    std::string path = BenchPath("zk_bench_volume");
    smart_ptr<I_Volume> volume = Create_VolumeOnFile(kVolumeData, &cache1, &cache2, &cache3);
    smart_ptr<I_File> file;

    EmbeddedReadFixture() {
        // Location and segment size are set before Create(), which makes the volume with them.
        volume->put_Location(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path))));
        volume->put_SegmentSize(32768);
        volume->Create();
        file = volume->MakeNewEmbeddedFile(5);
        file->Create();
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
        for (std::uint64_t off = 0; off < kReadFileBytes; off += block.size())
            file->Write(block.data(), off, static_cast<std::uint32_t>(block.size()));
        file->Flush();
        // Attached only after the file is written and flushed, so the writes of the set-up don't
        // go through this aspect.
        new File_Aspect_Cached(file, &cache1);
    }
    // Goes from the inside out: the embedded file, then the volume that holds it, and the OS file
    // is removed once both are closed and released.
    ~EmbeddedReadFixture() {
        file->Close();
        file = nullptr;
        volume->Close();
        volume = nullptr;
        ::unlink(path.c_str());
    }
};

void BM_SequentialReadEmbeddedFile(benchmark::State& state) {
    EmbeddedReadFixture fx;
    auto it = MakeNewFileIterator(fx.file, 1);
    std::vector<char> buffer(kChunk);
    for (auto _ : state) {
        it->put_Pos(0);
        for (std::uint64_t done = 0; done < kReadFileBytes; done += kChunk) it->Read(buffer.data(), kChunk);
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.SetBytesProcessed(state.iterations() * kReadFileBytes);
    // Runs after the timed loop, so it adds nothing to the benchmark's own time. It reads as many
    // bytes as one iteration does, from the start of the volume file, once; the counter therefore
    // compares with the time per iteration.
    int fd = ::open(fx.path.c_str(), O_RDONLY);
    std::uint64_t raw = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (std::uint64_t off = 0; off < kReadFileBytes; off += 4096)
        raw += static_cast<std::uint64_t>(::pread(fd, buffer.data(), 4096, static_cast<off_t>(off)));
    auto t1 = std::chrono::steady_clock::now();
    ::close(fd);
    // Using the sum keeps the compiler from dropping the results of the reads.
    benchmark::DoNotOptimize(raw);
    // The raw 4 KiB pread time over the same volume file, for the ratio.
    state.counters["raw_pread_4k_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    it = nullptr;
}
// With a fixed count the library doesn't call the function again and again to find one, which
// would write the 256 MiB volume anew each time.
BENCHMARK(BM_SequentialReadEmbeddedFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ---- sequential append plus flush -----------------------------------------------------

constexpr std::uint64_t kAppendBytes = 16ull << 20;
constexpr std::uint32_t kAppendChunk = 4096;

// Creating and closing the file are part of each timed iteration, as open and close are in the raw
// version. The cache is given 32 MiB, twice the 16 MiB appended.
void BM_AppendAndFlushCachedIterator(benchmark::State& state) {
    std::string path = BenchPath("zk_bench_append");
    Cache cache(32u << 20, 4096, Cache::kMain);
    std::vector<char> chunk(kAppendChunk, 'a');
    for (auto _ : state) {
        auto file = DiskFile(path);
        file->Create();
        new File_Aspect_Cached(file, &cache);
        auto it = MakeNewFileIterator(file, 1);
        for (std::uint64_t done = 0; done < kAppendBytes; done += kAppendChunk) it->Write(chunk.data(), kAppendChunk);
        // The iterator is flushed first, so that what it still holds reaches the file before the
        // file itself is flushed.
        it->Flush();
        file->Flush();
        it = nullptr;
        file->Close();
    }
    state.SetBytesProcessed(state.iterations() * kAppendBytes);
    ::unlink(path.c_str());
}
BENCHMARK(BM_AppendAndFlushCachedIterator)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AppendAndFlushRawPwrite(benchmark::State& state) {
    std::string path = BenchPath("zk_bench_append_raw");
    std::vector<char> chunk(kAppendChunk, 'a');
    for (auto _ : state) {
        // O_TRUNC empties the file, so every iteration appends from zero again.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        for (std::uint64_t off = 0; off < kAppendBytes; off += kAppendChunk)
            benchmark::DoNotOptimize(::pwrite(fd, chunk.data(), kAppendChunk, static_cast<off_t>(off)));
        ::fdatasync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * kAppendBytes);
    ::unlink(path.c_str());
}
// Wall-clock time, because waiting for the disk in fdatasync uses hardly any CPU time and would
// otherwise be missing from the rate.
BENCHMARK(BM_AppendAndFlushRawPwrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
