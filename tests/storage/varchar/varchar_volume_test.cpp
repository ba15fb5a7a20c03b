// VarChar files on embedded files of a cached volume of either byte order:
// the values read back the same after the volume is closed and reopened, and
// a big-endian volume stores the pages' counts and offsets swapped.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "storage/varchar/varchar_fixture.h"
#include "storage/volume/page_cache.h"
#include "storage/volume/volume_test_support.h"

namespace orx {
namespace {

constexpr std::uint64_t kDataName = 21;
constexpr std::uint64_t kRefName = 22;

class VarCharOnVolume : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        mVolume = Create_VolumeOver(kVolumeData, smart_ptr<I_File>(mRam.get()), &mCache);
        mVolume->put_SegmentSize(8192);
        mVolume->put_BigEndian(GetParam());
        mVolume->Create();
        Attach(true);
    }
    void TearDown() override {
        Detach();
        if (mVolume->get_IsOpen()) mVolume->Close();
    }

    // The field storage's set-up: the data file with its swapper, the
    // reference file beside it.
    void Attach(bool create) {
        mData = mVolume->MakeNewEmbeddedFile(kDataName);
        test::VarCharFiles f =
            test::OpenVarCharFiles(mData, mVolume->MakeNewEmbeddedFile(kRefName), mVolume->get_NeedSwap(), create);
        mFile = f.file;
        mRef = f.ref;
    }
    void Detach() {
        if (!mFile) return;
        mFile->Close();
        mRef->Close();
        mFile = nullptr;
        mRef = nullptr;
        mData = nullptr;
    }
    void Reopen() {
        if (mFile) Detach();
        mVolume->Close();
        mVolume = Create_VolumeOver(kVolumeData, smart_ptr<I_File>(mRam.get()), &mCache);
        mVolume->Open();
        Attach(false);
    }

    std::string Read(RecID id) {
        std::string s(4096, '\0');
        s.resize(mFile->ReadRecord(id, s.data(), 4096));
        return s;
    }

    Cache mCache{48 * 4096, 4096, Cache::kMain};
    smart_ptr<File_RAM> mRam{new File_RAM};
    smart_ptr<VolumeOnFile> mVolume;
    smart_ptr<I_File> mData;
    smart_ptr<I_LogicalFile> mRef;
    smart_ptr<VarCharFile> mFile;
};

TEST_P(VarCharOnVolume, ValuesSurviveReopenInEitherByteOrder) {
    EXPECT_EQ(mVolume->get_NeedSwap(), GetParam());
    std::mt19937 rng(99);
    std::vector<std::string> model(3000);
    mFile->SetRecordCount(3000);
    for (int step = 0; step < 8000; ++step) {
        RecID id = 1 + rng() % 3000;
        std::string s(rng() % 180, '\0');
        for (char& c : s) c = static_cast<char>(rng());
        mFile->WriteRecord(id, s.data(), static_cast<std::uint32_t>(s.size()));
        model[id - 1] = s;
    }
    std::uint32_t pages = mFile->get_LogicalPageCount();
    EXPECT_GT(pages, 40u);
    Reopen();
    for (RecID id = 1; id <= 3000; ++id) ASSERT_EQ(Read(id), model[id - 1]) << id;
    EXPECT_EQ(mFile->get_LogicalPageCount(), pages);
    EXPECT_TRUE(mFile->DiagnoseVarCharFile(nullptr, kVerbose_None, nullptr, 4090));
    EXPECT_TRUE(mFile->Diagnose(nullptr, kVerbose_None));
    Detach();
    EXPECT_TRUE(mVolume->Diagnose(nullptr, 0));
}

TEST_P(VarCharOnVolume, BigEndianVolumeStoresSwappedPages) {
    mFile->WriteRecord(1, "abc", 3);
    mFile->WriteRecord(2, "defgh", 5);
    Detach();
    // Data page 1 is physical page 2 of the embedded file, at 8192; read it
    // below the cache, as stored.
    smart_ptr<I_File> raw = mVolume->MakeNewEmbeddedFile(kDataName);
    raw->Open();
    std::uint16_t count = 0, end = 0;
    mCache.Flush(true);
    raw->Read(reinterpret_cast<char*>(&count), 8192 + 4094, 2);
    raw->Read(reinterpret_cast<char*>(&end), 8192 + 4092 - 4, 2);
    raw->Close();
    raw = nullptr;
    EXPECT_EQ(count, GetParam() ? 0x0200 : 2);
    EXPECT_EQ(end, GetParam() ? 0x0800 : 8);
    Attach(false);
    EXPECT_EQ(Read(1), "abc");
    EXPECT_EQ(Read(2), "defgh");
}

TEST_P(VarCharOnVolume, PagesLeftCachedByADroppedFileAreStillConverted) {
    for (RecID id = 1; id <= 500; ++id) {
        std::string s(id % 50, static_cast<char>('a' + id % 26));
        mFile->WriteRecord(id, s.data(), static_cast<std::uint32_t>(s.size()));
    }
    // The file object goes without a close; its dirty pages stay in the
    // cache and are written when the embedded file closes.
    mRef->Close();
    mFile = nullptr;
    mRef = nullptr;
    mData->Close();
    mData = nullptr;
    Reopen();
    for (RecID id = 1; id <= 500; ++id) ASSERT_EQ(Read(id), std::string(id % 50, static_cast<char>('a' + id % 26))) << id;
    EXPECT_TRUE(mFile->DiagnoseVarCharFile(nullptr, kVerbose_None, nullptr, 4090));
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, VarCharOnVolume, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "BigEndian" : "LittleEndian"; });

}  // namespace
}  // namespace orx
