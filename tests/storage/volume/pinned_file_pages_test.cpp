// Pages pinned for reading on other threads: the bytes read in place are
// those Read copies, and none are given in place past the file's length.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "storage/volume/cache_fixture.h"
#include "storage/volume/page_cache.h"
#include "storage/volume/pinned_file_pages.h"
#include "zshared/streams/file_ram.h"

namespace orx {
namespace {

using test::Attach;
using test::MakeTestFile;
using test::PatternByte;

constexpr std::uint64_t kLength = 5 * 4096 + 100;

struct Span {
    std::uint64_t at;
    std::uint32_t count;
};
// Inside a page, across one and two page edges, up to the file's last
// byte, and past it.
Span const kSpans[] = {{0, 8},          {4000, 96},    {4090, 12},         {8000, 8192},
                       {kLength - 8, 8}, {kLength - 8, 9}, {kLength, 1}, {kLength + 4096, 8}};

// Where InPlace answers, its bytes are Read's; past the length it never
// answers.
void ExpectInPlaceIsRead(PinnedFilePages const& pages, bool allInPlace) {
    for (Span const& span : kSpans) {
        std::string copied(span.count, '\0');
        pages.Read(copied.data(), span.at, span.count);
        char const* in = pages.InPlace(span.at, span.count);
        bool const inside = span.at + span.count <= kLength;
        if (!inside) {
            EXPECT_EQ(in, nullptr) << span.at << " + " << span.count;
            continue;
        }
        if (allInPlace) {
            EXPECT_NE(in, nullptr) << span.at << " + " << span.count;
        }
        if (in) {
            EXPECT_EQ(std::string(in, span.count), copied) << span.at << " + " << span.count;
        }
        for (std::uint32_t k = 0; k < span.count; ++k)
            ASSERT_EQ(copied[k], PatternByte(span.at + k)) << span.at + k;
    }
}

TEST(PinnedFilePages, BytesInPlaceInACacheAreThoseReadCopies) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(kLength);
    Attach(f, cache);
    std::unique_ptr<PinnedFilePages> pages = PinnedFilePages::Make(f.get());
    ASSERT_TRUE(pages);
    // Pages read out of order, so that some lie apart in the cache.
    for (std::uint64_t from : {3 * 4096, 0, 5 * 4096, 4096, 2 * 4096, 4 * 4096}) {
        pages->Pin(from, from + 1);
        pages->Release();
    }
    pages->Pin(0, kLength + 8192);
    ExpectInPlaceIsRead(*pages, false);
    pages->Release();
}

TEST(PinnedFilePages, BytesOfAFileInMemoryAreAllInPlace) {
    smart_ptr<File_RAM> f(new File_RAM);
    f->Create();
    std::string bytes(kLength, '\0');
    for (std::uint64_t i = 0; i < kLength; ++i) bytes[i] = PatternByte(i);
    f->Write(bytes.data(), 0, static_cast<std::uint32_t>(kLength));
    std::unique_ptr<PinnedFilePages> pages = PinnedFilePages::Make(f.get());
    ASSERT_TRUE(pages);
    pages->Pin(0, kLength);
    ExpectInPlaceIsRead(*pages, true);
    pages->Release();
}

}  // namespace
}  // namespace orx
