// Embedded files of a cached volume: their pages go through the volume's
// page cache, write back on close, drop unwritten when thrown out or when
// the volume is temporary, and never outlive a shortened length.
#include <gtest/gtest.h>

#include <random>

#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/files_table.h"
#include "storage/volume/make_file_iterator.h"
#include "storage/volume/page_cache.h"
#include "storage/volume/volume_test_support.h"

namespace orx {
namespace {

// Builds a volume over a file in memory with a page cache, and checks what its embedded files
// leave behind after close, throw-out, shortening and reopening. Iterators write into cached
// pages; the cache's dirty count then shows whether those pages are settled, and reading the files
// back shows what was stored. The cache is declared first, so it outlives the volume that was
// given its address.
struct CachedVolume {
    Cache cache{128 * 4096, 4096, Cache::kMain};
    smart_ptr<File_RAM> ram{new File_RAM};
    smart_ptr<VolumeOnFile> volume;

    explicit CachedVolume(std::uint16_t kind = kVolumeData) {
        volume = Create_VolumeOver(kind, smart_ptr<I_File>(ram.get()), &cache);
        // The size is set before Create lays out the volume; 8192 bytes make a segment two cache
        // pages long.
        volume->put_SegmentSize(8192);
        volume->Create();
    }
    void Reopen() {
        volume->Close();
        // The kind is read from the old, closed volume before the assignment replaces it, so a
        // temporary volume would stay temporary.
        volume = Create_VolumeOver(volume->get_VolumeKind(), smart_ptr<I_File>(ram.get()), &cache);
        volume->Open();
    }
};

std::string Pattern(std::size_t n, unsigned seed) {
    // A fixed seed gives the same bytes on each run, and different seeds keep files and passes
    // apart in a comparison.
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

TEST(CachedVolume, IteratorWritesReachTheVolumeOnClose) {
    CachedVolume v;
    std::string data = Pattern(50000, 1);
    {
        auto f = v.volume->MakeNewEmbeddedFile(7);
        // Without a cached aspect the dirty count of 0 checked below would prove nothing.
        ASSERT_NE(Peek_Aspect_Cached(f.get()), nullptr);
        f->Create();
        auto it = MakeNewFileIterator(f, 1);
        ASSERT_TRUE(it);
        it->Write(data.data(), static_cast<std::uint32_t>(data.size()));
        it->Flush();
        it = nullptr;
        f->Close();
    }
    EXPECT_EQ(v.cache.get_DirtyPageCount(), 0u);
    // The new volume object has to find the file through the stored bytes, not through records the
    // old object held in memory.
    v.Reopen();
    auto f = v.volume->MakeNewEmbeddedFile(7);
    f->Open();
    EXPECT_EQ(f->get_Length(), data.size());
    auto it = MakeNewFileIterator(f, 1);
    std::string back(data.size(), '\0');
    it->Read(back.data(), static_cast<std::uint32_t>(back.size()));
    EXPECT_EQ(back, data);
    EXPECT_TRUE(v.volume->Diagnose(nullptr, 0));
}

TEST(CachedVolume, ThrownOutFileLeavesNoPhantomRecord) {
    CachedVolume v;
    auto f = v.volume->MakeNewEmbeddedFile(9);
    f->Create();
    auto it = MakeNewFileIterator(f, 1);
    std::string data = Pattern(20000, 2);
    it->Write(data.data(), static_cast<std::uint32_t>(data.size()));
    it = nullptr;
    f->ThrowOut();
    // The one record left is the files table's own, for the table lists itself.
    EXPECT_EQ(v.volume->get_HeaderImp().get_FilesInTable(), 1u);
    EXPECT_EQ(v.volume->get_FilesTable().get_RecordCount(), 1u);
    EXPECT_EQ(v.cache.get_DirtyPageCount(), 0u);
    // Letting go of a thrown-out file must not put its record back, so the count is taken a second
    // time.
    f = nullptr;
    EXPECT_EQ(v.volume->get_FilesTable().get_RecordCount(), 1u);
    EXPECT_TRUE(v.volume->Diagnose(nullptr, 0));
}

TEST(CachedVolume, ShortenedFileDropsPagesPastItsEnd) {
    CachedVolume v;
    auto f = v.volume->MakeNewEmbeddedFile(3);
    f->Create();
    auto it = MakeNewFileIterator(f, 1);
    std::string data = Pattern(30000, 3);
    it->Write(data.data(), static_cast<std::uint32_t>(data.size()));
    it = nullptr;
    // 30000 bytes take 8 pages. The cut at 5000 falls 904 bytes into the second, so that page
    // stays in part and the six after it go.
    f->put_Length(5000, true);
    f->Close();
    EXPECT_EQ(f->get_Length(), 5000u);
    f->Open();
    EXPECT_EQ(f->get_Length(), 5000u);
    EXPECT_EQ(test::ReadAll(*f), data.substr(0, 5000));
}

TEST(CachedVolume, TemporaryVolumeDropsPagesUnwritten) {
    CachedVolume v(kVolumeTemporary);
    auto f = v.volume->MakeNewEmbeddedFile(4);
    f->Create();
    auto it = MakeNewFileIterator(f, 1);
    std::string data = Pattern(9000, 4);
    it->Write(data.data(), static_cast<std::uint32_t>(data.size()));
    it = nullptr;
    f->Close();
    EXPECT_EQ(v.cache.get_DirtyPageCount(), 0u);
    // A dirty count of 0 could also mean written pages; no registered page shows that they left
    // the cache altogether.
    EXPECT_EQ(Peek_Aspect_Cached(f.get())->get_RegisteredPageCount(), 0u);
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

// Two files written page by page in turns hold their pages apart in the
// cache and their segments apart in the volume: each write-back, of the
// whole cache and of one file, puts every page where its file has it, the
// pages of a file that grows and of one rewritten within its length alike.
TEST(CachedVolume, PagesCachedApartReachTheirPlacesInTheVolume) {
    // Two files of 21 pages make 42, well under the cache's 128, so there is room for all of them
    // to stay dirty until the flush under test.
    constexpr std::uint32_t kPage = 4096, kPages = 21;
    for (bool wholeCache : {true, false}) {
        SCOPED_TRACE(wholeCache ? "the whole cache" : "one file at a time");
        CachedVolume v;
        smart_ptr<I_File> files[2] = {v.volume->MakeNewEmbeddedFile(21), v.volume->MakeNewEmbeddedFile(22)};
        std::string data[2];
        auto writeInTurns = [&](unsigned seed, std::uint32_t tail) {
            smart_ptr<I_FileIterator> its[2];
            for (int k = 0; k < 2; ++k) {
                // The last page short: a run may end within a page.
                data[k] = Pattern(std::size_t(kPages - 1) * kPage + tail, seed + k);
                its[k] = MakeNewFileIterator(files[k], 1);
            }
            for (std::uint32_t page = 0; page < kPages; ++page)
                for (int k = 0; k < 2; ++k) {
                    // The last write is 1000 bytes, which makes a file 20 * 4096 + 1000 = 82920
                    // bytes long: ten full segments and a part of the eleventh.
                    std::uint32_t const n = page + 1 == kPages ? tail : kPage;
                    its[k]->Write(data[k].data() + std::size_t(page) * kPage, n);
                }
            for (int k = 0; k < 2; ++k) {
                if (wholeCache) continue;
                its[k]->Flush();
                // File 0 is written back while the pages of file 1, lying between its own, are
                // still dirty; they must be neither written in its place nor lost.
                v.cache.Flush(Peek_Aspect_Cached(files[k].get()), false);
            }
            if (wholeCache) v.cache.Flush(false);
            EXPECT_EQ(v.cache.get_DirtyPageCount(), 0u);
        };
        for (auto& f : files) f->Create();
        writeInTurns(30, 1000);  // the files grow
        // The second pass uses other seeds, so a page left over from the first would show as a
        // difference.
        writeInTurns(40, 1000);  // rewritten in place
        for (auto& f : files) f->Close();
        v.Reopen();
        for (int k = 0; k < 2; ++k) {
            auto f = v.volume->MakeNewEmbeddedFile(21 + k);
            f->Open();
            EXPECT_EQ(test::ReadAll(*f), data[k]) << "file " << k;
        }
        EXPECT_TRUE(v.volume->Diagnose(nullptr, 0));
    }
}

TEST(CachedVolume, ClosingTheVolumeWritesPagesOfFilesLeftOpen) {
    CachedVolume v;
    std::string data = Pattern(20000, 9);
    auto f = v.volume->MakeNewEmbeddedFile(11);
    f->Create();
    {
        auto it = MakeNewFileIterator(f, 1);
        it->Write(data.data(), static_cast<std::uint32_t>(data.size()));
    }
    v.Reopen();
    // The old file object is let go only after its volume was closed and replaced, and this late
    // release must not disturb the new volume.
    f = nullptr;
    auto g = v.volume->MakeNewEmbeddedFile(11);
    g->Open();
    EXPECT_EQ(test::ReadAll(*g), data);
}

}  // namespace
}  // namespace orx
