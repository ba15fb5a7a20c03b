// Embedded files of a volume read and written through the page cache and a
// logical file, in both byte orders, with the volume's journal receiving the
// old bytes before the new ones reach the volume.
#include <gtest/gtest.h>

#include <bit>

#include "storage/volume/cache_fixture.h"
#include "storage/files/logical_file.h"
#include "storage/volume/volume_test_support.h"

namespace orx {
namespace {

class CachedEmbeddedFile : public ::testing::TestWithParam<bool> {};

TEST_P(CachedEmbeddedFile, TypedValuesAcrossSegmentsSurviveReopen) {
    bool big = GetParam();
    Cache cache(8 * 4096, 4096, Cache::kMain);  // small: pages get evicted
    test::RamVolume rv(4096, big);
    constexpr std::uint32_t kCount = 5000;  // 40000 bytes: ten segments
    {
        smart_ptr<I_File> f = rv.NewFile(7);
        new File_Aspect_Cached(f, &cache);
        smart_ptr<I_LogicalFile> lf(new LogicalFile_Imp(f, 1));
        lf->Open();
        EXPECT_EQ(lf->get_NeedByteSwap(), big != (std::endian::native == std::endian::big));
        for (std::uint32_t i = 0; i < kCount; ++i) lf->Write_ullong(i * 8ull, 0x0102030405060708ull * (i + 1));
        lf->Close();
        EXPECT_EQ(cache.get_DirtyPageCount(), 0u);
        // The first number as stored in the volume's order.
        f->Open();
        unsigned char raw[8];
        f->Read(reinterpret_cast<char*>(raw), 0, 8);
        EXPECT_EQ(raw[0], big ? 0x01 : 0x08);
        EXPECT_EQ(f->get_Length(), kCount * 8ull);
        f->Close();
    }
    EXPECT_TRUE(rv.Diagnose());
    rv.Reopen();
    smart_ptr<I_File> f = rv.OpenFile(7);
    new File_Aspect_Cached(f, &cache);
    smart_ptr<I_LogicalFile> lf(new LogicalFile_Imp(f, 1));
    f->Close();
    lf->Open();
    for (std::uint32_t i = 0; i < kCount; i += 7)
        ASSERT_EQ(lf->Read_ullong(i * 8ull), 0x0102030405060708ull * (i + 1)) << i;
    lf->Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, CachedEmbeddedFile, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST(CachedEmbeddedFile, VolumeJournalGetsOldBytesAndIsFlushedFirst) {
    Cache cache(8 * 4096, 4096, Cache::kMain);
    test::RamVolume rv(4096, false);
    smart_ptr<I_File> f = rv.NewFile(9);
    std::string old(4096, 'o');
    f->Write(old.data(), 0, 4096);
    new File_Aspect_Cached(f, &cache);

    test::EventLog log;
    smart_ptr<test::SpyJournal> journal(new test::SpyJournal(&log));
    rv.volume->Set_RB_Journal(journal.get());
    smart_ptr<I_LogicalFile> lf(new LogicalFile_Imp(f, 1));
    lf->Write_uchar(10, 'n');
    lf->Write_uchar(11, 'n');
    ASSERT_EQ(journal->pages.size(), 1u);
    EXPECT_EQ(journal->firstBytes[0], std::string(16, 'o'));
    int flushesBefore = journal->flushes;
    lf->Flush();
    EXPECT_GT(journal->flushes, flushesBefore);
    char b[12];
    f->Read(b, 0, 12);
    EXPECT_EQ(std::string(b + 10, 2), "nn");
    rv.volume->Set_RB_Journal(nullptr);
    lf->Close();
}

}  // namespace
}  // namespace orx
