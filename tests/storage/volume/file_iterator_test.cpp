// Cached, direct and memory file iterators.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "kernel/errors/exceptions.h"
#include "storage/volume/cache_fixture.h"
#include "storage/files/logical_file.h"
#include "storage/volume/file_iterator_cached.h"
#include "storage/volume/file_iterator_not_cached.h"
#include "storage/volume/file_iterator_ram.h"
#include "storage/volume/make_file_iterator.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"

namespace orx {
namespace {

using test::Attach;
using test::MakeTestFile;
using test::PatternByte;

// Returns null for an iterator that doesn't stand on cached pages, so it both checks which sort
// MakeNewFileIterator chose and gives access to get_Page. The pointer owns nothing and is good
// only while `it` lives.
FileIterator_Cached_Base* Cached(smart_ptr<I_FileIterator> const& it) {
    return dynamic_cast<FileIterator_Cached_Base*>(it.get());
}

TEST(CachedIterator, ReadAcrossAPageBoundary) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(3 * 4096);
    Attach(f, cache);
    auto it = MakeNewFileIterator(smart_ptr<I_File>(f.get()), 1);
    ASSERT_NE(Cached(it), nullptr);
    // Only 6 bytes are left on the first page here, so the read takes 4090..4095 from it and
    // 4096..4099 from the next, ending at position 4100.
    it->put_Pos(4090);
    char b[10];
    EXPECT_EQ(it->Read(b, 10), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b[i], PatternByte(4090 + i));
    EXPECT_EQ(it->get_Pos(), 4100u);
    ASSERT_NE(Cached(it)->get_Page(), nullptr);
    EXPECT_EQ(Cached(it)->get_Page()->mPosition, 4096u);
    // A page lists the iterators standing on it; crossing the boundary must have entered this one
    // in the second page's list, once.
    EXPECT_EQ(Cached(it)->get_Page()->mIterators.size(), 1u);
}

TEST(CachedIterator, WritesSetByteCountsAndTheFileLength) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(0);
    File_Aspect_Cached* a = Attach(f, cache);
    auto it = MakeNewFileIterator(smart_ptr<I_File>(f.get()), 1);
    std::string data(5000, 'w');
    EXPECT_EQ(it->Write(data.data(), 5000), 5000u);
    // The length counts the bytes as soon as they are in the cache; nothing has been flushed at
    // this point. The pages split them as 4096 + 904.
    EXPECT_EQ(f->get_Length(), 5000u);
    EXPECT_EQ(a->GetCachedPage(0)->mByteCount, 4096u);
    EXPECT_EQ(a->GetCachedPage(4096)->mByteCount, 904u);
    it->Flush();
    EXPECT_EQ(cache.get_DirtyPageCount(), 0u);
    char b[5000];
    // Reads the file itself and not the iterator, so it sees only what the flush wrote back.
    EXPECT_EQ(f->Read(b, 0, 5000), 5000u);
    EXPECT_EQ(std::string(b, 5000), data);
}

TEST(CachedIterator, SeeksKeepTheLinkOnlyInsideThePage) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(3 * 4096);
    Attach(f, cache);
    auto it = MakeNewFileIterator(smart_ptr<I_File>(f.get()), 1);
    char b;
    it->Read(&b, 1);
    PageHeader* page = Cached(it)->get_Page();
    // From position 1 this goes to 101, still on page 0, so the link stays. After the one-byte
    // read the next seek goes from 102 to 4198, on the second page, and the link must go, in the
    // iterator and in the page's list alike.
    it->SeekForward(100);
    EXPECT_EQ(Cached(it)->get_Page(), page);
    it->Read(&b, 1);
    EXPECT_EQ(b, PatternByte(101));
    it->SeekForward(4096);
    EXPECT_EQ(Cached(it)->get_Page(), nullptr);
    EXPECT_TRUE(page->mIterators.empty());
    it->Read(&b, 1);
    // The pattern's i >> 12 term is what tells pages apart: 7 * 4096 is a multiple of 256, so i *
    // 7 alone repeats on each page. Offset 102 has the low byte 202 on page 0 and 203 here, so a
    // read from the stale page would fail.
    EXPECT_EQ(b, PatternByte(4198));
    it->SeekToEnd();
    EXPECT_TRUE(it->get_EOF());
}

TEST(CachedIterator, PageLimitFormsHoldOnlyThePageTheyStandOn) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(3 * 4096);
    File_Aspect_Cached* a = Attach(f, cache);
    auto it = CreateCachedIterator(smart_ptr<I_File>(f.get()), 2);
    std::string b(3 * 4096, '\0');
    it->Read(b.data(), 3 * 4096);
    // The cache has room for 16 pages and the file has three, so lack of space can't explain the
    // single page left: the kind 2 iterator gave up the earlier pages as it moved on.
    EXPECT_EQ(a->get_RegisteredPageCount(), 1u);
    EXPECT_EQ(b[3 * 4096 - 1], PatternByte(3 * 4096 - 1));
}

TEST(CachedIterator, KindsAndTheirAccess) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(4096);
    Attach(f, cache);
    smart_ptr<I_File> file(f.get());
    // The valid kinds run from 1 to 6; a number on either side gives a null iterator, not an
    // exception.
    EXPECT_EQ(CreateCachedIterator(file, 0).get(), nullptr);
    EXPECT_EQ(CreateCachedIterator(file, 7).get(), nullptr);
    struct Row {
        unsigned kind;
        bool read, write;
    } const rows[] = {{1, true, true},  {2, true, true},  {3, true, false},
                      {4, true, false}, {5, false, true}, {6, false, true}};
    // The kinds come in pairs: 1 and 2 read and write, 3 and 4 only read, 5 and 6 only write. A
    // forbidden call must throw, not just return 0.
    for (auto const& r : rows) {
        auto it = CreateCachedIterator(file, r.kind);
        ASSERT_NE(it.get(), nullptr);
        EXPECT_EQ(it->CanDoRead(), r.read) << r.kind;
        EXPECT_EQ(it->CanDoWrite(), r.write) << r.kind;
        char b = 0;
        if (!r.read) {
            EXPECT_THROW(it->Read(&b, 1), xFeatureError);
        }
        if (!r.write) {
            EXPECT_THROW(it->Write(&b, 1), xFeatureError);
        }
        // A clone has to keep the restriction, or copying a read-only iterator would yield one
        // that writes.
        auto copy = it->Clone();
        EXPECT_EQ(copy->CanDoWrite(), r.write);
    }
}

TEST(CachedIterator, LockPinsThePage) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(4096);
    Attach(f, cache);
    auto it = MakeNewFileIterator(smart_ptr<I_File>(f.get()), 1);
    CachePtr<char> p = it->Lock(kZAccessRead, 1);
    ASSERT_NE(p.get(), nullptr);
    EXPECT_EQ(p.get()[5], PatternByte(5));
    EXPECT_EQ(cache.get_LockedPageCount(), 1u);
    // `p` is still in scope when the count is checked, so it is Unlock that releases the pin and
    // not the pointer's destructor.
    it->Unlock(p);
    EXPECT_EQ(cache.get_LockedPageCount(), 0u);
}

TEST(CachedIterator, ShrinkingTheFileDropsPagesPastTheEnd) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(3 * 4096);
    File_Aspect_Cached* a = Attach(f, cache);
    auto it = MakeNewFileIterator(smart_ptr<I_File>(f.get()), 1);
    std::string b(3 * 4096, '\0');
    it->Read(b.data(), 3 * 4096);
    // The iterator hears of the new length before the file is cut. With 5000 bytes the pages at 0
    // and 4096 stay, the second with 5000 - 4096 = 904 bytes, and the page at 8192 goes, so the
    // iterator that had read through it may keep no link.
    it->OnChangeFileLength(5000);
    f->put_Length(5000, true);
    EXPECT_EQ(a->get_RegisteredPageCount(), 2u);
    EXPECT_EQ(a->GetCachedPage(4096)->mByteCount, 904u);
    EXPECT_EQ(Cached(it)->get_Page(), nullptr);
}

// Random writes and reads through a kind-1 iterator over a disk file with a
// cache small enough to evict, checked against a plain byte model, then
// read back after the file closed and opened again.
TEST(CachedIterator, RandomTrafficAgreesWithAModelAcrossReopen) {
    test::TempFolder tmp;
    // Eight pages of cache against a file that can reach 68,999 bytes, or 17 pages, so dirty pages
    // must be evicted and loaded again during the run. The fixed seed makes a failing step
    // repeatable.
    Cache cache(8 * 4096, 4096, Cache::kMain);
    std::string path = tmp.str() + "/model.bin";
    std::string model;
    std::mt19937 rng(1234);
    {
        auto file = CreateFile(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path))));
        file->Create();
        new File_Aspect_Cached(file, &cache);
        auto it = MakeNewFileIterator(file, 1);
        for (int step = 0; step < 400; ++step) {
            std::uint64_t pos = rng() % 60000;
            std::uint32_t n = 1 + rng() % 9000;
            if (rng() % 3 != 0) {
                std::string data(n, '\0');
                for (auto& c : data) c = static_cast<char>(rng());
                it->put_Pos(pos);
                it->Write(data.data(), n);
                // A write that starts past the end leaves a gap, which the file must show as
                // zeros.
                if (model.size() < pos + n) model.resize(pos + n, '\0');
                model.replace(pos, n, data);
            } else {
                // Filled with ones so that bytes the read leaves untouched are noticed: past the
                // end of the file the iterator has to store zeros.
                std::string got(n, '\1');
                it->put_Pos(pos);
                it->Read(got.data(), n);
                std::string want(n, '\0');
                // Takes the part that lies inside the model and leaves the rest zero. With 10000
                // bytes in the model, a read of 3000 at 9000 expects 1000 model bytes and then
                // 2000 zeros. A position past the end skips the copy, since std::string::replace
                // would throw.
                if (pos < model.size()) want.replace(0, std::min<std::size_t>(n, model.size() - pos), model, pos, n);
                ASSERT_EQ(got, want) << "step " << step;
            }
            ASSERT_TRUE(cache.Invariant_());
        }
        EXPECT_EQ(file->get_Length(), model.size());
        // The iterator is released before the file closes. There was no Flush, so Close has to
        // write back the pages that are still dirty.
        it = nullptr;
        file->Close();
    }
    // This file object gets no cache aspect, so the comparison sees the bytes on disk and nothing
    // left over in the cache.
    auto file = CreateFile(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path))));
    file->Open();
    std::string back(model.size(), '\0');
    EXPECT_EQ(file->Read(back.data(), 0, static_cast<std::uint32_t>(back.size())), model.size());
    EXPECT_EQ(back, model);
}

// A file whose reads are counted.
class CountingRam : public File_RAM {
public:
    // These count calls that reach the file, not bytes; a call served from an iterator's own block
    // leaves them unchanged.
    int reads = 0;
    int writes = 0;

protected:
    std::uint32_t DoRead(char* b, std::uint64_t pos, std::uint32_t n) override {
        ++reads;
        return File_RAM::DoRead(b, pos, n);
    }
    std::uint32_t DoWrite(char const* b, std::uint64_t pos, std::uint32_t n) override {
        ++writes;
        return File_RAM::DoWrite(b, pos, n);
    }
};

// Reads past the iterators, straight from the file, so bytes still waiting in an iterator's block
// don't show. On a CountingRam it adds to `reads`.
std::string Bytes(I_File* f, std::uint64_t pos, std::uint32_t n) {
    std::string b(n, '\0');
    f->Read(b.data(), pos, n);
    return b;
}

smart_ptr<CountingRam> CountingFile(std::uint32_t length) {
    smart_ptr<CountingRam> f(new CountingRam);
    f->Create();
    std::string data(length, '\0');
    for (std::uint32_t i = 0; i < length; ++i) data[i] = PatternByte(i);
    f->Write(data.data(), 0, length);
    // Forgets the write that filled the file, so that tests count from zero.
    f->reads = f->writes = 0;
    return f;
}

TEST(DirectIterator, ReadsInsideTheBlockComeFromMemory) {
    auto f = CountingFile(6000);
    FileIterator_NotCached it(smart_ptr<I_File>(f.get()), I_FileIterator::kPosBegin, nullptr, nullptr);
    char b[100];
    EXPECT_EQ(it.Read(b, 100), 100u);
    EXPECT_EQ(f->reads, 2);  // the read, then the block
    EXPECT_EQ(it.get_BufferStart(), 0u);
    // The whole block 0..4095 was loaded for a read of 100 bytes, which is why the next 100 cost
    // no file access.
    EXPECT_EQ(it.get_BufferLength(), 4096u);
    EXPECT_EQ(it.Read(b, 100), 100u);
    EXPECT_EQ(f->reads, 2);
    EXPECT_EQ(b[0], PatternByte(100));
}

TEST(DirectIterator, SmallWritesGatherAndLargeOnesGoStraightThrough) {
    auto f = CountingFile(6000);
    smart_ptr<I_File> file(f.get());
    FileIterator_NotCached it(file, I_FileIterator::kPosBegin, nullptr, nullptr);
    it.put_Pos(10);
    it.Write("abc", 3);
    it.Write("def", 3);
    // Both writes fall into the block 0..4095, which holds them as 10..15 until it is flushed or
    // has to make way.
    EXPECT_EQ(f->writes, 0);
    EXPECT_TRUE(it.get_IsDirty());
    it.put_Pos(4000);
    std::string big(200, 'z');
    it.Write(big.data(), 200);  // crosses 4096: straight to the file
    // The direct write covers 4000..4199 and so overlaps the block. The block is written first, to
    // save the gathered bytes, and then emptied, because its copy of 4000..4095 is now out of
    // date.
    EXPECT_EQ(it.get_BufferLength(), 0u);
    EXPECT_FALSE(it.get_IsDirty());
    EXPECT_EQ(f->writes, 2);  // the gathered block, then the direct write
    // A later small write in the block must not put back bytes older than the direct write.
    it.put_Pos(4050);
    it.Write("Q", 1);
    it.Flush();
    char b[250];
    f->Read(b, 0, 20);
    EXPECT_EQ(std::string(b + 10, 6), "abcdef");
    f->Read(b, 4000, 200);
    EXPECT_EQ(std::string(b, 50), std::string(50, 'z'));
    EXPECT_EQ(b[50], 'Q');
    EXPECT_EQ(std::string(b + 51, 149), std::string(149, 'z'));
}

TEST(DirectIterator, WritesPastTheEndGrowTheFileWithZeroGaps) {
    auto f = CountingFile(10);
    smart_ptr<I_File> file(f.get());
    {
        FileIterator_NotCached it(file, I_FileIterator::kPosEnd, nullptr, nullptr);
        EXPECT_EQ(it.get_Pos(), 10u);
        it.put_Pos(20);
        it.Write("xy", 2);
        // The length already includes the two bytes while they are still in the block: 20 + 2 =
        // 22, checked before the flush.
        EXPECT_EQ(file->get_Length(), 22u);
        it.Flush();
    }
    char b[22];
    EXPECT_EQ(file->Read(b, 0, 22), 22u);
    EXPECT_EQ(std::string(b + 10, 10), std::string(10, '\0'));
    EXPECT_EQ(std::string(b + 20, 2), "xy");
}

TEST(DirectIterator, LocksTheBlockAtThePositionAndWritesBackWhatChanged) {
    auto f = CountingFile(10000);
    smart_ptr<I_File> file(f.get());
    FileIterator_NotCached it(file, I_FileIterator::kPosBegin, nullptr, nullptr);
    it.put_Pos(8192);
    CachePtr<char> p = it.Lock(kZAccessRead, 4096);
    EXPECT_EQ(p.get()[0], PatternByte(8192));
    // The file ends 10000 - 8192 = 1808 bytes into this block, so index 1807 is its last byte and
    // the rest is zero filler.
    EXPECT_EQ(p.get()[10000 - 8192 - 1], PatternByte(9999));
    EXPECT_EQ(p.get()[10000 - 8192], 0);  // past the end
    it.Unlock(p);
    EXPECT_EQ(f->writes, 0);  // nothing changed, nothing written
    it.put_Pos(4096);
    p = it.Lock(kZAccessWrite, 4096);
    EXPECT_EQ(p.get()[0], PatternByte(4096));
    p.get()[5] = 'Q';
    it.Unlock(p);
    EXPECT_EQ(f->writes, 1);
    EXPECT_EQ(Bytes(f.get(), 4101, 1), "Q");
    // A change past the file's end grows the file to the last changed byte.
    it.put_Pos(8192);
    p = it.Lock(kZAccessWrite, 4096);
    // Index 2000 lies past the 1808 bytes the file has here. The file grows to 8192 + 2001 = 10193
    // and not to the block's end at 12288.
    p.get()[2000] = 'E';
    it.Unlock(p);
    EXPECT_EQ(file->get_Length(), 8192u + 2001u);
    EXPECT_EQ(Bytes(f.get(), 8192 + 2000, 1), "E");
}

TEST(DirectIterator, EncryptedRoundTrip) {
    auto f = CountingFile(0);
    smart_ptr<I_File> file(f.get());
    smart_ptr<I_Encryptor> cipher(new test::XorCipher);
    // XOR undoes itself, so one cipher object serves as both encryptor and decryptor.
    FileIterator_NotCached it(file, I_FileIterator::kPosBegin, cipher, cipher);
    std::string data(5000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = PatternByte(i);
    it.Write(data.data(), 4096);
    it.Flush();
    char raw[8];
    file->Read(raw, 0, 8);
    EXPECT_NE(std::memcmp(raw, data.data(), 8), 0);
    // A second iterator starts with an empty block, so it must fetch the bytes from the file and
    // decrypt them; the writer could have answered from its plain copy.
    FileIterator_NotCached reader(file, I_FileIterator::kPosBegin, cipher, cipher);
    std::string back(4096, '\0');
    reader.Read(back.data(), 4096);
    EXPECT_EQ(back, data.substr(0, 4096));
}

TEST(RamIterator, ReadsWritesAndLocksTheMemory) {
    smart_ptr<File_RAM> f(new File_RAM);
    f->Create();
    auto it = MakeNewFileIterator(smart_ptr<I_File>(f.get()), 1);
    ASSERT_NE(dynamic_cast<FileIterator_RAM*>(it.get()), nullptr);
    it->Write("hello", 5);
    it->put_Pos(1);
    CachePtr<char> p = it->Lock(kZAccessRead, 4);
    // Position 1 plus 4 bytes ends exactly at the length of 5, so the lock succeeds. It points
    // into the file's memory and has no page header, as no cache page is involved. Ten bytes from
    // position 3 would run past the end, which gives null.
    ASSERT_NE(p.get(), nullptr);
    EXPECT_EQ(std::string(p.get(), 4), "ello");
    EXPECT_EQ(p.get_CurrentPageHeader(), nullptr);
    it->put_Pos(3);
    EXPECT_EQ(it->Lock(kZAccessRead, 10).get(), nullptr);
}

TEST(FileIterators, DiskFilesWithoutCacheGetDirectIterators) {
    test::TempFolder tmp;
    auto file = CreateFile(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(tmp.str() + "/d.txt"))));
    file->Create();
    auto it = MakeNewFileIterator(file, 1);
    ASSERT_NE(dynamic_cast<FileIterator_NotCached*>(it.get()), nullptr);
    EXPECT_EQ(WriteUnicodeSignature(String("utf8"), it), 3u);
    EXPECT_EQ(WriteUnicodeSignature(String("Latin1"), it), 0u);
    EXPECT_EQ(WriteUnicodeSignature(String(""), it), 2u);
    unsigned char b[5];
    // The signatures follow one another, 3 + 0 + 2 = 5 bytes, so b[3] begins the last one. The
    // iterator is not flushed here, so they must have reached the file already.
    file->Read(reinterpret_cast<char*>(b), 0, 5);
    EXPECT_EQ(b[0], 0xEF);
    EXPECT_EQ(b[2], 0xBF);
    EXPECT_EQ(b[3], 0xFF);
    EXPECT_EQ(file->get_Length(), 5u);
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

TEST(DirectIterator, ClonesCarryTheBlockAndLengthChangesTrimIt) {
    auto f = CountingFile(6000);
    smart_ptr<I_File> file(f.get());
    smart_ptr<FileIterator_NotCached> it(
        new FileIterator_NotCached(file, I_FileIterator::kPosBegin, nullptr, nullptr));
    it->put_Pos(50);
    it->Write("zz", 2);  // buffered, dirty
    smart_ptr<I_FileIterator> copy = it->Clone();
    EXPECT_FALSE(it->get_IsDirty());  // the source wrote its block out first
    EXPECT_EQ(Bytes(f.get(), 50, 2), "zz");
    EXPECT_EQ(copy->get_Pos(), 52u);
    char b[2];
    copy->put_Pos(50);
    copy->Read(b, 2);
    EXPECT_EQ(std::string(b, 2), "zz");

    // The iterator is told first, as with the cached one, and cuts its block to the new length, so
    // that no byte past the end can be written back later.
    it->OnChangeFileLength(100);
    file->put_Length(100, true);
    EXPECT_EQ(it->get_BufferLength(), 100u);
    // The file keeps its 100 bytes here: the iterator goes by the length it is told and drops the
    // block altogether.
    it->OnChangeFileLength(0);
    EXPECT_EQ(it->get_BufferLength(), 0u);
}

TEST(DirectIterator, LogicalFileOverAPlainDiskFile) {
    test::TempFolder tmp;
    auto file = CreateFile(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(tmp.str() + "/l.bin"))));
    {
        smart_ptr<I_LogicalFile> lf = CreateLogicalFile(file, 1);
        lf->Create();
        // The product wraps modulo 2^32, which is well defined for unsigned values, and the check
        // below wraps alike: i = 2 gives 1013904226.
        for (std::uint32_t i = 0; i < 3000; ++i) lf->Write_ulong(i * 4ull, i * 2654435761u);
        lf->Close();
    }
    // The first logical file is closed and gone, so this one must get the values from the disk
    // file. 3000 numbers of 4 bytes make the 12000 expected.
    smart_ptr<I_LogicalFile> lf = CreateLogicalFile(file, 1);
    lf->Open();
    EXPECT_EQ(lf->get_Length(), 12000u);
    for (std::uint32_t i = 0; i < 3000; i += 13) ASSERT_EQ(lf->Read_ulong(i * 4ull), i * 2654435761u) << i;
    lf->Close();
}

}  // namespace
}  // namespace orx
