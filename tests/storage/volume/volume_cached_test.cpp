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

struct CachedVolume {
    Cache cache{128 * 4096, 4096, Cache::kMain};
    smart_ptr<File_RAM> ram{new File_RAM};
    smart_ptr<VolumeOnFile> volume;

    explicit CachedVolume(std::uint16_t kind = kVolumeData) {
        volume = Create_VolumeOver(kind, smart_ptr<I_File>(ram.get()), &cache);
        volume->put_SegmentSize(8192);
        volume->Create();
    }
    void Reopen() {
        volume->Close();
        volume = Create_VolumeOver(volume->get_VolumeKind(), smart_ptr<I_File>(ram.get()), &cache);
        volume->Open();
    }
};

std::string Pattern(std::size_t n, unsigned seed) {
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
    EXPECT_EQ(v.volume->get_HeaderImp().get_FilesInTable(), 1u);
    EXPECT_EQ(v.volume->get_FilesTable().get_RecordCount(), 1u);
    EXPECT_EQ(v.cache.get_DirtyPageCount(), 0u);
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
    EXPECT_EQ(Peek_Aspect_Cached(f.get())->get_RegisteredPageCount(), 0u);
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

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
    f = nullptr;
    auto g = v.volume->MakeNewEmbeddedFile(11);
    g->Open();
    EXPECT_EQ(test::ReadAll(*g), data);
}

}  // namespace
}  // namespace orx
