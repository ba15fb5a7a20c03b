// Sequential reads through a cached iterator: pages read ahead in one read,
// and long reads that go from the file straight to the caller, must give
// the bytes a page-by-page read gives, changed pages still in the cache
// included, and leave the cache's books balanced.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "storage/volume/cache_fixture.h"
#include "storage/volume/file_iterator_cached.h"
#include "storage/volume/make_file_iterator.h"

namespace orx {
namespace {

using test::Attach;
using test::MakeTestFile;
using test::PatternByte;

struct SequentialCase {
    char const* name;
    std::uint32_t chunk;       // bytes a Read asks for
    std::uint32_t cacheBytes;  // the cache's size
    bool cipher;               // pages pass a decryptor on their way in
    std::uint64_t start;       // where the walk begins
};

class SequentialRead : public ::testing::TestWithParam<SequentialCase> {};

// The bytes the cache shows for the file: each page as read, decrypted when
// the file has a cipher (whole 8-byte groups of the bytes it holds).
std::string Expected(std::uint64_t length, bool cipher) {
    std::string bytes(length, '\0');
    for (std::uint64_t i = 0; i < length; ++i) bytes[i] = PatternByte(i);
    if (cipher) {
        test::XorCipher x;
        for (std::uint64_t page = 0; page < length; page += kPageSize) {
            auto n = static_cast<unsigned int>(std::min<std::uint64_t>(kPageSize, length - page));
            x.ProcessBlock(reinterpret_cast<unsigned char*>(bytes.data() + page), n);
        }
    }
    return bytes;
}

TEST_P(SequentialRead, GivesTheBytesOfAPageByPageRead) {
    SequentialCase const& c = GetParam();
    constexpr std::uint64_t kLength = 90 * kPageSize + 123;
    Cache cache(c.cacheBytes, 4096, Cache::kMain);
    auto f = MakeTestFile(kLength);
    if (c.cipher) f->encryptor = f->decryptor = smart_ptr<I_Encryptor>(new test::XorCipher);
    File_Aspect_Cached* aspect = Attach(f, cache);
    auto it = MakeNewFileIterator(smart_ptr<I_File>(f.get()), 1);
    std::string model = Expected(kLength, c.cipher);
    // Changed pages stay in the cache, newer than the file: a read ahead or
    // past the cache must not take the file's bytes for them.
    for (std::uint64_t at : {std::uint64_t(5 * kPageSize + 10), std::uint64_t(41 * kPageSize), kLength - 50}) {
        std::string data(40, static_cast<char>('a' + at % 7));
        it->put_Pos(at);
        it->Write(data.data(), static_cast<std::uint32_t>(data.size()));
        model.replace(at, data.size(), data);
    }
    std::string got;
    it->put_Pos(c.start);
    std::string chunk(c.chunk, '\0');
    for (std::uint64_t at = c.start; at < kLength; at += c.chunk) {
        auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(c.chunk, kLength - at));
        ASSERT_EQ(it->Read(chunk.data(), n), n);
        got.append(chunk, 0, n);
    }
    ASSERT_EQ(got.size(), kLength - c.start);
    EXPECT_TRUE(got == model.substr(c.start)) << "first difference at "
                                              << std::mismatch(got.begin(), got.end(), model.begin() + c.start).first -
                                                     got.begin();
    EXPECT_TRUE(cache.Invariant_());
    // A cache that holds the file keeps them dirty (a tiny one wrote some back).
    if (c.cacheBytes >= (1u << 20)) {
        EXPECT_EQ(aspect->get_DirtyPageCount(), 3u);
    }
    // The changed pages reach the file intact.
    it->Flush();
    if (!c.cipher) {
        std::string back(kLength, '\0');
        f->Read(back.data(), 0, static_cast<std::uint32_t>(kLength));
        EXPECT_TRUE(back == model);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, SequentialRead,
    ::testing::Values(SequentialCase{"SmallReads", 100, 1 << 20, false, 0},
                      SequentialCase{"PageReads", 4096, 1 << 20, false, 0},
                      SequentialCase{"OddReadsFromMidPage", 5000, 1 << 20, false, 777},
                      SequentialCase{"LongReads", 65536, 1 << 20, false, 0},
                      SequentialCase{"LongReadsFromMidPage", 70000, 1 << 20, false, 4000},
                      SequentialCase{"LongReadsTinyCache", 65536, 40000, false, 0},
                      SequentialCase{"SmallReadsTinyCache", 300, 40000, false, 0},
                      SequentialCase{"SmallReadsCipher", 100, 1 << 20, true, 0},
                      SequentialCase{"LongReadsCipher", 65536, 1 << 20, true, 0}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(SequentialRead, SmallReadsBringPagesInAheadWithOneFileRead) {
    Cache cache(1 << 20, 4096, Cache::kMain);
    auto f = MakeTestFile(64 * kPageSize);
    Attach(f, cache);
    auto it = MakeNewFileIterator(smart_ptr<I_File>(f.get()), 1);
    char b[64];
    for (std::uint64_t at = 0; at < 64 * kPageSize; at += sizeof b) it->Read(b, sizeof b);
    Cache::Counters counters = cache.get_Counters();
    // The first page alone, then runs of up to 32 pages: a handful of reads.
    EXPECT_EQ(counters.pagesRead + counters.pagesReadAhead, 64u);
    EXPECT_LE(counters.pagesRead, 4u);
    EXPECT_TRUE(cache.Invariant_());
}

TEST(SequentialRead, ReadAheadTakesOnlyFreePages) {
    // 9 pages, all but one dirty: nothing may be pushed out to read ahead.
    Cache cache(32768, 4096, Cache::kMain);
    auto f = MakeTestFile(40 * kPageSize);
    File_Aspect_Cached* aspect = Attach(f, cache);
    auto it = MakeNewFileIterator(smart_ptr<I_File>(f.get()), 1);
    char x = 'x';
    for (std::uint64_t page = 20; page < 28; ++page) {
        it->put_Pos(page * kPageSize);
        it->Write(&x, 1);
    }
    char b[16];
    it->put_Pos(0);
    it->Read(b, sizeof b);
    it->Read(b, sizeof b);
    EXPECT_EQ(aspect->get_DirtyPageCount(), 8u);
    EXPECT_TRUE(f->writes.empty());
    EXPECT_EQ(b[0], PatternByte(16));
    EXPECT_TRUE(cache.Invariant_());
}

}  // namespace
}  // namespace orx
