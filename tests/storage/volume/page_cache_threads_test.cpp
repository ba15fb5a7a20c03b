// The cache under a multi-threaded diagnose: several threads read one file
// through their own iterators while pages are evicted under them.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "storage/volume/cache_fixture.h"
#include "storage/volume/make_file_iterator.h"
#include "zshared/threads/diagnose_lock.h"

namespace orx {
namespace {

// Four threads each make their own iterator over one 64-page file attached to a cache of 16 pages'
// worth of bytes, read 500 spans from it and compare them with the file's pattern. The diagnose
// flag goes up before the first thread starts and down after the last join, so it does not change
// while a reader runs.
TEST(PageCacheThreads, DiagnoseModeSerialisesReadersOfOneCache) {
    Cache cache(16 * 4096, 4096, Cache::kMain);
    auto f = test::MakeTestFile(64 * 4096);
    test::Attach(f, cache);
    gKernelInDiagnoseMTMode = true;
    std::vector<std::thread> threads;
    // One slot per thread, so counting needs no lock.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(100 + t);
            auto it = MakeNewFileIterator(smart_ptr<I_File>(f.get()), 1);
            char buffer[300];
            for (int i = 0; i < 500; ++i) {
                // The largest start is 64 * 4096 - 301, so a span ends inside the file.
                std::uint64_t pos = rng() % (64 * 4096 - 300);
                it->put_Pos(pos);
                it->Read(buffer, 300);
                for (int k = 0; k < 300; ++k)
                    if (buffer[k] != test::PatternByte(pos + k)) ++mismatches[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    gKernelInDiagnoseMTMode = false;
    for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << t;
    EXPECT_TRUE(cache.Invariant_());
}

}  // namespace
}  // namespace orx
