// Embedded files of a disk volume beside the raw system calls on the same
// kind of file: sequential append through a cached iterator plus a volume
// flush, against pwrite plus fdatasync.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/i_file_embedded.h"
#include "storage/volume/i_segment_map.h"
#include "storage/volume/make_file_iterator.h"
#include "storage/volume/page_cache.h"
#include "storage/volume/volume.h"
#include "zshared/streams/disk_location.h"

namespace orx {
namespace {

// Appends 16 MiB in 4 KiB chunks to an embedded file of a volume and to a plain file, flushing at
// the end of each iteration, and separately times segment lookups in a RAM volume. The append
// benchmarks set up and close their files inside the loop, so that work is part of the measured
// time.
constexpr std::uint64_t kAppendBytes = 16ull << 20;
// Divides kAppendBytes evenly into 4096 writes; otherwise the last write would pass the byte count
// reported.
constexpr std::uint32_t kChunk = 4096;

// The process id keeps concurrent runs apart, and an unset or empty TMPDIR falls back to /tmp.
std::string BenchPath(char const* name) {
    char const* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name + "_" + std::to_string(::getpid());
}

void BM_EmbeddedAppendAndFlush(benchmark::State& state) {
    std::string path = BenchPath("zk_bench_volume_append");
    // Outlives the volume of each iteration, which is given a pointer to it.
    Cache cache1(32u << 20, 4096, Cache::kMain);
    std::vector<char> chunk(kChunk, 'a');
    for (auto _ : state) {
        smart_ptr<I_Volume> volume = Create_VolumeOnFile(kVolumeData, &cache1, nullptr, nullptr);
        volume->put_Location(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path))));
        volume->put_SegmentSize(32768);
        volume->Create();
        auto file = volume->MakeNewEmbeddedFile(9);
        file->Create();
        auto it = MakeNewFileIterator(file, 1);
        for (std::uint64_t done = 0; done < kAppendBytes; done += kChunk) it->Write(chunk.data(), kChunk);
        // The iterator is flushed before the volume, then the handles are let go from the inside
        // out: iterator, file, volume.
        it->Flush();
        volume->Flush();
        it = nullptr;
        file->Close();
        file = nullptr;
        volume->Close();
    }
    state.SetBytesProcessed(state.iterations() * kAppendBytes);
    ::unlink(path.c_str());
}
// Waiting for the disk uses little CPU time, so the rates are taken from the wall clock.
BENCHMARK(BM_EmbeddedAppendAndFlush)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawAppendAndFdatasync(benchmark::State& state) {
    std::string path = BenchPath("zk_bench_volume_append_raw");
    std::vector<char> chunk(kChunk, 'a');
    for (auto _ : state) {
        // O_TRUNC empties the file, so each iteration extends it from zero again.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        for (std::uint64_t off = 0; off < kAppendBytes; off += kChunk)
            benchmark::DoNotOptimize(::pwrite(fd, chunk.data(), kChunk, static_cast<off_t>(off)));
        ::fdatasync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * kAppendBytes);
    ::unlink(path.c_str());
}
BENCHMARK(BM_RawAppendAndFdatasync)->Unit(benchmark::kMillisecond)->UseRealTime();

// Looking up the volume segment of a logical segment in a loaded tree of
// 8192 segments (a 256 MiB file), the step every page read takes.
void BM_SegmentSearchLoadedTree(benchmark::State& state) {
    smart_ptr<I_Volume> volume = Create_VolumeOnRAM(kVolumeData);
    volume->put_SegmentSize(4096);
    volume->Create();
    auto file = volume->MakeNewEmbeddedFile(1);
    file->Create();
    // 8192 * 4096 is 33,554,432 bytes, which gives the file the logical segments 1 to 8192 that
    // the loop asks for.
    file->put_Length(8192ull * 4096, true);
    auto* emb = static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kIID));
    I_SegmentMap* map = volume->get_SegmentMap();
    std::uint32_t logical = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map->Search(*emb, logical, true));
        // Cycles through 1 to 8192 and never gives 0: 8191 leads to 8192, and 8192 % 8192 + 1 is
        // 1.
        logical = logical % 8192 + 1;
    }
}
BENCHMARK(BM_SegmentSearchLoadedTree);

}  // namespace
}  // namespace orx

BENCHMARK_MAIN();
