// Segment files: layout of new records, the free list and truncation,
// resizing, compaction, diagnosis, damaged chains and headers, failed
// writes, and a seeded random run checked against an in-memory model.
#include "storage/files/segment_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "storage/volume/i_page_cache_file.h"
#include "storage/volume/volume_test_support.h"
#include "support/case_time_limit.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"
#include "zshared/streams/file_ram.h"
#include "zshared/streams/string_stream.h"

namespace orx {
namespace {

// Segment n, counted from 1, starts at byte 1024 + kSeg * (n - 1): segment 1 at 1024, segment 2 at
// 1124. Header and PutHeader rely on this value, so they fit only fixtures built with the default
// size.
constexpr std::uint32_t kSeg = 100;       // segment size used by most tests
// The 36 bytes taken off are the header at the start of each segment, which leaves 64 for data. A
// record of 65 bytes therefore needs two segments.
constexpr std::uint32_t kD = kSeg - 36;   // data bytes per segment

// A memory file that fails on demand: the write after `failAfter` more
// writes fails once, and any write that would grow the file fails while
// `failGrowth` is set.
class FailingFile : public File_RAM {
public:
    // Number of writes to let through before one throws; -1 means disarmed. With 2, two writes
    // pass and the third fails.
    int failAfter = -1;
    // Unlike the counter, this stays in force until cleared, so a run of several calls can all be
    // made to fail.
    bool failGrowth = false;

protected:
    std::uint32_t DoWrite(char const* buffer, std::uint64_t pos, std::uint32_t n) override {
        // Tested before the countdown, so a refused growth does not use up a step of failAfter.
        // Writes inside the present length still pass.
        if (failGrowth && pos + n > DoGetLengthOfOpened()) throw xOSFileError(0x59506, "disk full");
        if (failAfter == 0) {
            // Disarm before throwing: cleanup done after the error has to be able to write, or a
            // single fault would turn into a permanent one.
            failAfter = -1;
            throw xOSFileError(0x59506, "write failed");
        }
        if (failAfter > 0) --failAfter;
        return File_RAM::DoWrite(buffer, pos, n);
    }
};

// A memory file that says its volume keeps the other byte order.
class SwappedFile : public FailingFile, public I_PageCacheFile {
public:
    // The cast to I_PageCacheFile happens before the conversion to void*, because with two bases
    // that subobject can sit at another address than the object itself. Other ids go to the base
    // class.
    void* QueryInterface(unsigned int iid) const override {
        if (iid == I_PageCacheFile::kIID)
            return static_cast<I_PageCacheFile*>(const_cast<SwappedFile*>(this));
        return FailingFile::QueryInterface(iid);
    }
    bool DetectIfSwap() const override { return true; }
    // No encryption and no journal are reported, which leaves byte order as the one thing that
    // sets this file apart from its base.
    bool GetEncryptorRequired() const override { return false; }
    I_Encryptor* GetEncryptor(int) const override { return nullptr; }
    I_RollbackJournal* Get_RB_Journal() const override { return nullptr; }
};

// Repeatable test data: Bytes(2, 1) gives 8 and 139. Byte i does not depend on n, so with one seed
// a shorter result is a prefix of a longer one. The pattern repeats after 256 bytes.
std::vector<char> Bytes(std::size_t n, unsigned seed) {
    std::vector<char> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<char>((i * 131 + seed * 7 + 1) & 0xFF);
    return v;
}

// Turns a thrown xException into its code so that it can be compared. No exception gives 0, which
// makes a test fail when an expected error does not come; exceptions of other types pass through.
std::uint32_t ErrorOf(std::function<void()> f) {
    try {
        f();
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

// Pairs a segment file with the memory file beneath it, so a test can act through seg and then
// look at, damage or block the raw bytes through file.
struct Fixture {
    // Declared before seg because seg is built from it; members are destroyed in reverse, so seg
    // is also released first.
    smart_ptr<FailingFile> file;
    smart_ptr<SegmentFile> seg;

    explicit Fixture(std::uint32_t size = kSeg, bool swapped = false)
        : file(swapped ? new SwappedFile : new FailingFile) {
        seg = new SegmentFile(file.get(), size, String("test"));
        seg->Create();
    }
    // Continues on the same memory file with a new SegmentFile, so whatever is read afterwards
    // comes from stored bytes and not from state held in the old object. The size 0 leaves Open to
    // take the segment size from the file header.
    void Reopen() {
        seg->Close();
        seg = new SegmentFile(file.get(), 0, String("test"));
        seg->Open();
    }
    // The buffer is sized from the stored record size, so comparing the result with the expected
    // vector checks the length as well as the bytes.
    std::vector<char> Read(std::uint32_t first) {
        std::vector<char> v(seg->get_RecordSize(first));
        seg->ReadRecord(v.data(), static_cast<std::uint32_t>(v.size()), first);
        return v;
    }
    // The set tells the checker which segments begin a record. Segment numbers start at 1, hence
    // one bit more than the segment count, so that the last number still fits.
    bool Diagnose(std::vector<std::uint32_t> const& firsts) {
        smart_ptr<BitSet> set = new BitSet(seg->get_SegmentCount() + 1);
        for (auto f : firsts) set->Include(f);
        return seg->Diagnose(nullptr, kVerbose_None, set);
    }
    std::uint64_t Length() { return file->get_Length(); }
    // Reads the header past SegmentFile, straight from the file and without byte swapping, so it
    // suits only the unswapped fixture. Segment 3 is read at 1024 + 200 = 1224.
    SegmentHeader Header(std::uint32_t n) {
        char b[36];
        file->Read(b, 1024 + std::uint64_t(kSeg) * (n - 1), 36);
        SegmentHeader h;
        std::memcpy(&h, b, 36);
        return h;
    }
    // Changes a header behind the back of seg. Reopen afterwards, since seg may still answer from
    // a header it read earlier.
    void PutHeader(std::uint32_t n, SegmentHeader const& h) {
        file->Write(reinterpret_cast<char const*>(&h), 1024 + std::uint64_t(kSeg) * (n - 1), 36);
    }
};

TEST(SegmentFile, NewFileAndFirstRecordLayout) {
    Fixture f;
    EXPECT_EQ(f.Length(), 1024u);
    EXPECT_TRUE(f.seg->get_IsEmpty());
    std::uint32_t h[2];
    f.file->Read(reinterpret_cast<char*>(h), 0, 8);
    // The first number of the file header is the segment size, which Reopen depends on.
    EXPECT_EQ(h[0], kSeg);
    EXPECT_EQ(h[1], 0u);

    auto data = Bytes(10, 1);
    // A first segment of 0 asks for a new record; the number returned is the record's handle in
    // later calls.
    std::uint32_t first = f.seg->WriteRecord(data.data(), 10, 0);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(f.Length(), 1024u + kSeg);  // the segment is filled to full size
    SegmentHeader s = f.Header(1);
    EXPECT_EQ(s.mIndex, 1u);
    EXPECT_EQ(s.mFirstSegment, 1u);
    EXPECT_EQ(s.mRecordSize, 10u);
    // A whole write from offset 0 sets the uncompressed size to the bytes written. A new record
    // written from a later offset gets 0 instead, as a test below shows.
    EXPECT_EQ(s.mUncompressedSize, 10u);
    EXPECT_EQ(s.mBytesInSegment, 10u);
    EXPECT_EQ(f.Read(first), data);
}

TEST(SegmentFile, SegmentsPerRecordSize) {
    struct Case { std::uint32_t size, segments; };
    // Both sides of the segment boundary: 64 bytes fit in one segment, 65 need two and 192 fill
    // exactly three. An empty record still owns one segment, since its header has to live
    // somewhere.
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{kD, 1}, Case{kD + 1, 2}, Case{3 * kD, 3}}) {
        Fixture f;
        auto data = Bytes(c.size, c.size);
        std::uint32_t first = f.seg->WriteRecord(data.data(), c.size, 0);
        EXPECT_EQ(f.seg->get_SegmentCount(), c.segments) << c.size;
        EXPECT_EQ(f.Read(first), data);
        EXPECT_TRUE(f.Diagnose({first}));
        f.seg->DeleteRecord(first);
        // The record was alone in the file, so all its segments lie at the end and are cut off
        // instead of joining the free list.
        EXPECT_EQ(f.Length(), 1024u) << c.size;
        EXPECT_TRUE(f.seg->get_IsCompact());
    }
}

TEST(SegmentFile, RewriteShorterFreesSurplusAndReusesFreedFirst) {
    Fixture f;
    auto big = Bytes(3 * kD, 2);
    std::uint32_t a = f.seg->WriteRecord(big.data(), 3 * kD, 0);
    auto tailKeeper = Bytes(5, 3);
    // Without this record the surplus segments 2 and 3 would be at the end of the file and would
    // be truncated, leaving no free list to look at.
    std::uint32_t b = f.seg->WriteRecord(tailKeeper.data(), 5, 0);  // segment 4 keeps the file long
    auto small = Bytes(kD, 4);
    // 64 bytes need only segment 1 of the chain 1 -> 2 -> 3. The first segment is kept, so the
    // handle stays valid, and the rest becomes the free list 2 -> 3.
    EXPECT_EQ(f.seg->WriteRecord(small.data(), kD, a), a);
    EXPECT_EQ(f.Header(a).mNextSegment, 0u);
    EXPECT_EQ(f.seg->get_FirstFreeSegment(), 2u);
    EXPECT_EQ(f.Header(2).mNextSegment, 3u);
    EXPECT_EQ(f.Read(a), small);
    EXPECT_TRUE(f.Diagnose({a, b}));
    // Freed segments are taken, head first, before the file grows.
    std::uint64_t length = f.Length();
    // Two segments are needed and exactly two are free, so the new record takes 2 -> 3, the length
    // stays as it was and the free list ends up empty.
    std::uint32_t c = f.seg->WriteRecord(big.data(), 2 * kD, 0);
    EXPECT_EQ(c, 2u);
    EXPECT_EQ(f.Header(2).mNextSegment, 3u);
    EXPECT_EQ(f.Length(), length);
    EXPECT_TRUE(f.seg->get_IsCompact());
    EXPECT_TRUE(f.Diagnose({a, b, c}));
}

TEST(SegmentFile, DeletingTheLastRecordsCutsTheFileAndTheFreeList) {
    Fixture f;
    auto d = Bytes(kD, 5);
    std::uint32_t r1 = f.seg->WriteRecord(d.data(), kD, 0);
    std::uint32_t r2 = f.seg->WriteRecord(d.data(), kD, 0);
    auto d2 = Bytes(2 * kD, 5);
    // The layout is now r1 in segment 1, r2 in segment 2 and r3 in segments 3 and 4.
    std::uint32_t r3 = f.seg->WriteRecord(d2.data(), 2 * kD, 0);
    f.seg->DeleteRecord(r2);  // a hole in the middle goes to the free list
    EXPECT_EQ(f.seg->get_FirstFreeSegment(), r2);
    f.seg->DeleteRecord(r3);  // the end is cut, and with it the hole
    // Cutting 3 and 4 makes the free segment 2 the last one, so it goes too. It must also leave
    // the free list, or the list would point beyond the end of the file.
    EXPECT_EQ(f.Length(), 1024u + kSeg);
    EXPECT_EQ(f.seg->get_FirstFreeSegment(), 0u);
    EXPECT_TRUE(f.Diagnose({r1}));
    // Reading after a reopen shows that the cut and the emptied free list reached the file and
    // were not just held in memory.
    f.Reopen();
    EXPECT_EQ(f.Read(r1), d);
    f.seg->DeleteRecord(0);     // nothing
    f.seg->DeleteRecord(1000);  // beyond the file: nothing
    EXPECT_TRUE(f.Diagnose({r1}));
}

TEST(SegmentFile, DeleteAllRecordsStartsAfresh) {
    Fixture f;
    auto d = Bytes(3 * kD, 21);
    std::uint32_t a = f.seg->WriteRecord(d.data(), 3 * kD, 0);
    f.seg->WriteRecord(d.data(), kD, 0);
    // Segments 1 to 3 become free while segment 4 is still used, so the wipe that follows starts
    // with both a free list and a live record.
    f.seg->DeleteRecord(a);
    EXPECT_NE(f.seg->get_FirstFreeSegment(), 0u);
    EXPECT_FALSE(f.seg->get_IsEmpty());
    f.seg->DeleteAllRecords();
    EXPECT_TRUE(f.seg->get_IsEmpty());
    EXPECT_EQ(f.Length(), 1024u);
    // A stored free list head left over from before would show up here: the file would not be
    // compact and the next record would not start at segment 1.
    f.Reopen();
    EXPECT_TRUE(f.seg->get_IsCompact());
    EXPECT_EQ(f.seg->WriteRecord(d.data(), 10, 0), 1u);
    EXPECT_TRUE(f.Diagnose({1}));
    // With no free list only the length changes: a header read just before
    // must not keep answering for a record that is gone.
    ASSERT_EQ(f.seg->get_RecordSize(1), 10u);
    f.seg->DeleteAllRecords();
    EXPECT_EQ(ErrorOf([&] { f.seg->get_RecordSize(1); }), 0x9952Bu);
}

TEST(SegmentFile, ResizeGrowsWithZerosAndShrinksChain) {
    Fixture f;
    auto d = Bytes(30, 6);
    std::uint32_t r = f.seg->WriteRecord(d.data(), 30, 0);
    // The segment held d[10..29] before this shrink. Growing again must not bring those bytes
    // back, which is what the zero check after the next call looks for.
    f.seg->put_RecordSize(r, 10);
    f.seg->put_RecordSize(r, 40);  // same segment count: bytes 10..39 read as zeros
    auto v = f.Read(r);
    ASSERT_EQ(v.size(), 40u);
    EXPECT_TRUE(std::equal(v.begin(), v.begin() + 10, d.begin()));
    EXPECT_TRUE(std::all_of(v.begin() + 10, v.end(), [](char c) { return c == 0; }));

    // 3 * 64 + 5 = 197 bytes take four segments. The zeros must cover the rest of the first
    // segment as well as the three added ones.
    f.seg->put_RecordSize(r, 3 * kD + 5);  // grows by three segments
    EXPECT_EQ(f.seg->get_SegmentCount(), 4u);
    v = f.Read(r);
    EXPECT_TRUE(std::equal(v.begin(), v.begin() + 10, d.begin()));
    EXPECT_TRUE(std::all_of(v.begin() + 10, v.end(), [](char c) { return c == 0; }));
    EXPECT_TRUE(f.Diagnose({r}));

    // The three surplus segments are the last in the file, so they are cut off and the segment
    // count drops along with the chain.
    f.seg->put_RecordSize(r, kD);  // back to one segment
    EXPECT_EQ(f.seg->get_SegmentCount(), 1u);
    EXPECT_EQ(f.seg->get_RecordSize(r), kD);
    EXPECT_TRUE(f.Diagnose({r}));
    f.seg->put_RecordSize(r, 0);  // size 0 deletes
    EXPECT_EQ(f.Length(), 1024u);
}

TEST(SegmentFile, PartialWritesKeepTheRestAndGrowTheRecord) {
    Fixture f;
    auto d = Bytes(50, 7);
    std::uint32_t r = f.seg->WriteRecord(d.data(), 50, 0);
    char patch[5] = {'a', 'b', 'c', 'd', 'e'};
    // The patch covers bytes 10 to 14 and ends before byte 50, so the record size must stay 50
    // instead of becoming 15.
    EXPECT_EQ(f.seg->WriteRecord(patch, 5, r, 10), r);
    std::vector<char> model = d;
    std::memcpy(model.data() + 10, patch, 5);
    EXPECT_EQ(f.Read(r), model);  // the bytes after the patch survive

    auto more = Bytes(2 * kD, 8);  // from the end across two new segments
    // The record grows to 50 + 128 = 178 bytes: 14 go into what is left of segment 1, 64 fill the
    // second and 50 go into the third.
    f.seg->WriteRecord(more.data(), 2 * kD, r, 50);
    model.insert(model.end(), more.begin(), more.end());
    EXPECT_EQ(f.Read(r), model);
    std::vector<char> part(20);
    // Starts at byte 54, so ten bytes come from the first segment and ten from the second; the
    // copy has to cross a link.
    f.seg->ReadRecord(part.data(), 20, r, kD - 10);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), model.begin() + (kD - 10)));
    EXPECT_TRUE(f.Diagnose({r}));

    // Offset 1000 lies beyond the 178 bytes of the record. A write may start right at the end, but
    // an existing record is not stretched over a gap.
    EXPECT_EQ(ErrorOf([&] { f.seg->WriteRecord(patch, 1, r, 1000); }), 0x99518u);
    EXPECT_EQ(ErrorOf([&] { f.seg->ReadRecord(part.data(), 1, r, 1000); }), 0x99518u);
}

TEST(SegmentFile, NewRecordFromAnOffsetStartsWithZeros) {
    Fixture f;
    char x[3] = {1, 2, 3};
    // With no existing record the gap is allowed and filled: 70 + 3 = 73 bytes, in two segments,
    // with the data in bytes 70 to 72.
    std::uint32_t r = f.seg->WriteRecord(x, 3, 0, 70);
    auto v = f.Read(r);
    ASSERT_EQ(v.size(), 73u);
    EXPECT_TRUE(std::all_of(v.begin(), v.begin() + 70, [](char c) { return c == 0; }));
    EXPECT_EQ(v[72], 3);
    EXPECT_EQ(f.seg->get_UncompressedSize(r), 0u);
    EXPECT_TRUE(f.Diagnose({r}));
}

TEST(SegmentFile, ReadingMoreThanTheChainHoldsIsAnError) {
    Fixture f;
    auto d = Bytes(kD + 3, 9);
    std::uint32_t r = f.seg->WriteRecord(d.data(), kD + 3, 0);
    std::vector<char> v(3 * kD);
    // The 67 bytes occupy two segments, while 192 bytes would need a third that the chain does not
    // have.
    EXPECT_EQ(ErrorOf([&] { f.seg->ReadRecord(v.data(), 3 * kD, r); }), 0x99518u);
    // The two codes tell two cases apart: segment 5 does not exist in this file of two segments,
    // while segment 2 exists but continues a record.
    EXPECT_EQ(ErrorOf([&] { f.seg->ReadRecord(v.data(), 1, 5); }), 0x9952Bu);
    EXPECT_EQ(ErrorOf([&] { f.seg->ReadRecord(v.data(), 1, 2); }), 0x99518u);  // not a first segment
}

TEST(SegmentFile, HeaderFieldsOfARecord) {
    Fixture f;
    auto d = Bytes(10, 1);
    std::uint32_t r = f.seg->WriteRecord(d.data(), 10, 0);
    f.seg->put_UncompressedSize(r, 77);
    f.seg->put_IsCompressed(r, true);
    // Both fields live in the header of the first segment, so they have to survive a new
    // SegmentFile object.
    f.Reopen();
    EXPECT_EQ(f.seg->get_UncompressedSize(r), 77u);
    EXPECT_TRUE(f.seg->get_IsCompressed(r));
    // The mark is the high half of the flags word: u16 at offset 30.
    std::uint16_t mark;
    f.file->Read(reinterpret_cast<char*>(&mark), 1024 + 30, 2);
    EXPECT_NE(mark, 0u);
    f.seg->put_IsCompressed(r, false);
    EXPECT_FALSE(f.seg->get_IsCompressed(r));
}

TEST(SegmentFile, CompactMovesAFirstSegmentAndStops) {
    Fixture f;
    auto d = Bytes(kD, 10);
    std::uint32_t r1 = f.seg->WriteRecord(d.data(), kD, 0);
    std::uint32_t r2 = f.seg->WriteRecord(d.data(), kD, 0);
    std::uint32_t r3 = f.seg->WriteRecord(d.data(), kD, 0);
    auto d2 = Bytes(2 * kD, 10);
    std::uint32_t r4 = f.seg->WriteRecord(d2.data(), 2 * kD, 0);  // segments 4, 5
    // Frees segments 1 and 2, leaving r3 in 3 and r4 in 4 and 5. That gives one hole for each
    // segment of r4.
    f.seg->DeleteRecord(r1);
    f.seg->DeleteRecord(r2);
    f.Reopen();
    EXPECT_FALSE(f.seg->get_IsCompact());
    // A value Compact has to overwrite: 0 afterwards shows that the call set it even though no
    // record changed its number.
    std::uint32_t oldFirst = 99;
    // The end segment 5 is not a first segment: moved, one step used.
    EXPECT_EQ(f.seg->Compact(1, oldFirst), 0u);
    EXPECT_EQ(oldFirst, 0u);
    EXPECT_EQ(f.seg->get_SegmentCount(), 4u);
    EXPECT_TRUE(f.Diagnose({r3, r4}));
    EXPECT_EQ(f.Read(r4), Bytes(2 * kD, 10));
    // Now segment 4, the first of r4, is at the end: it moves and the run stops.
    std::uint32_t moved = f.seg->Compact(10, oldFirst);
    EXPECT_EQ(oldFirst, r4);
    EXPECT_NE(moved, 0u);
    r4 = moved;
    EXPECT_TRUE(f.seg->get_IsCompact());
    // r3 and the two segments of r4 now fill segments 1 to 3. Just which hole took which segment
    // is left open here.
    EXPECT_EQ(f.seg->get_SegmentCount(), 3u);
    EXPECT_TRUE(f.Diagnose({r3, r4}));
    EXPECT_EQ(f.Read(r4), Bytes(2 * kD, 10));
    EXPECT_EQ(f.Read(r3), d);
}

TEST(SegmentFile, DamagedHeaderAndLoopingChainsGiveCodedErrors) {
    // No data byte, or one append of 2 GiB.
    for (std::uint32_t bad : {0u, 36u, 0x7FFFFFFFu}) {
        Fixture f;
        f.file->Write(reinterpret_cast<char const*>(&bad), 0, 4);
        // Not wrapped in ErrorOf: opening a file with a bad segment size is expected to succeed,
        // and the error comes with the first use.
        f.Reopen();
        std::vector<char> v(1);
        EXPECT_EQ(ErrorOf([&] { f.seg->ReadRecord(v.data(), 1, 1); }), 0x9952Au) << bad;
        EXPECT_EQ(ErrorOf([&] { f.seg->WriteRecord(v.data(), 1, 0); }), 0x9952Au) << bad;
        EXPECT_FALSE(f.seg->Diagnose(nullptr, kVerbose_None, nullptr));
    }
    // One size is smaller than the 36-byte header, the other is one above the limit; both must be
    // refused by the time Create returns.
    for (std::uint32_t bad : {20u, SegmentFile::kMaxSegmentSize + 1}) {
        EXPECT_EQ(ErrorOf([&] {
                      smart_ptr<File_RAM> ram = new File_RAM;
                      smart_ptr<SegmentFile> s = new SegmentFile(ram.get(), bad, String("x"));
                      s->Create();
                  }),
                  0x9952Au);
    }
    {
        Fixture f;
        auto d = Bytes(3 * kD, 11);
        std::uint32_t r = f.seg->WriteRecord(d.data(), 3 * kD, 0);
        SegmentHeader h = f.Header(3);
        // Following this loop never reaches an end mark, so a reader that only followed links
        // could gather any number of bytes. The 384 asked for below are twice what the record
        // holds.
        h.mNextSegment = 2;  // 1 -> 2 -> 3 -> 2 -> ...
        f.PutHeader(3, h);
        f.Reopen();
        std::vector<char> v(6 * kD);
        EXPECT_EQ(ErrorOf([&] { f.seg->ReadRecord(v.data(), 6 * kD, r); }), 0x99518u);
        smart_ptr<String_Stream> out = new String_Stream;
        smart_ptr<BitSet> firsts = new BitSet(10);
        firsts->Include(r);
        EXPECT_FALSE(f.seg->Diagnose(out.get(), kVerbose_VeryHigh, firsts));
        // The chain has to be checked before anything is changed, even for a rewrite of the same
        // size or a shrink to 10 bytes that would need only the first segment.
        EXPECT_EQ(ErrorOf([&] { f.seg->WriteRecord(d.data(), 3 * kD, r); }), 0x99518u);
        EXPECT_EQ(ErrorOf([&] { f.seg->put_RecordSize(r, 10); }), 0x99518u);
        EXPECT_FALSE(f.seg->Diagnose(nullptr, kVerbose_None, firsts));  // refused calls changed nothing
        // Deleting frees just the record's own segments, so the bad link goes.
        f.seg->DeleteRecord(r);
        EXPECT_EQ(f.Length(), 1024u);
    }
    {
        Fixture f;  // a free list that loops back on itself
        auto d = Bytes(kD, 12);
        std::uint32_t r1 = f.seg->WriteRecord(d.data(), kD, 0);
        std::uint32_t r2 = f.seg->WriteRecord(d.data(), kD, 0);
        std::uint32_t r3 = f.seg->WriteRecord(d.data(), kD, 0);
        f.seg->DeleteRecord(r1);
        f.seg->DeleteRecord(r2);  // free list 2 -> 1
        SegmentHeader h = f.Header(1);
        // Makes the list 2 -> 1 -> 2. It never ends, although both segments on it are free at this
        // point.
        h.mNextSegment = 2;
        f.PutHeader(1, h);
        f.Reopen();
        EXPECT_FALSE(f.Diagnose({r3}));
        // Taking from the list soon meets a segment in use, and refuses it.
        std::uint32_t code = 0;
        // Taking head first, write one gets 2, write two gets 1 and write three is offered 2
        // again, now in use. Three rounds are thus enough, and the loop stops at the first error.
        for (int i = 0; i < 3 && code == 0; ++i) code = ErrorOf([&] { f.seg->WriteRecord(d.data(), kD, 0); });
        EXPECT_EQ(code, 0x99518u);
    }
}

TEST(SegmentFile, DiagnoseFindsCrossLinkedAndUnalignedFiles) {
    Fixture f;
    auto d = Bytes(2 * kD, 13);
    std::uint32_t r = f.seg->WriteRecord(d.data(), 2 * kD, 0);
    EXPECT_TRUE(f.Diagnose({r}));
    EXPECT_FALSE(f.Diagnose({r, 2}));  // segment 2 claimed by two chains
    smart_ptr<String_Stream> out = new String_Stream;
    smart_ptr<BitSet> firsts = new BitSet(4);
    firsts->Include(r);
    // One extra byte makes 1225, so the part after the 1024-byte file header is no longer a whole
    // number of 100-byte segments.
    f.file->put_Length(f.Length() + 1, true);
    EXPECT_FALSE(f.seg->Diagnose(out.get(), kVerbose_VeryHigh, firsts));
    // With a stream and high verbosity the checker has to say something about the damage, not
    // merely return false.
    EXPECT_GT(out->get_String().length(), 0);
}

// A failed overwrite gives back only what it took and keeps the old chain.
TEST(SegmentFile, FailedGrowingOverwriteKeepsTheOldValue) {
    Fixture f;
    auto oldValue = Bytes(kD + 5, 14);
    std::uint32_t r = f.seg->WriteRecord(oldValue.data(), kD + 5, 0);
    auto other = Bytes(7, 15);
    std::uint32_t o = f.seg->WriteRecord(other.data(), 7, 0);
    std::uint64_t length = f.Length();
    // No segment is free here, so each call below must extend the file for the segments it lacks:
    // the 69-byte record has two and the new 256-byte value needs four.
    f.file->failGrowth = true;
    auto newValue = Bytes(4 * kD, 16);
    EXPECT_EQ(ErrorOf([&] { f.seg->WriteRecord(newValue.data(), 4 * kD, r); }), 0x59506u);
    EXPECT_EQ(ErrorOf([&] { f.seg->WriteRecord(newValue.data(), 4 * kD, r, 3); }), 0x59506u);
    EXPECT_EQ(ErrorOf([&] { f.seg->put_RecordSize(r, 5 * kD); }), 0x59506u);
    f.file->failGrowth = false;
    // An unchanged length shows that the failed calls left no half-added segments behind at the
    // end.
    EXPECT_EQ(f.Length(), length);
    EXPECT_EQ(f.Read(r), oldValue);
    EXPECT_EQ(f.Read(o), other);
    EXPECT_TRUE(f.Diagnose({r, o}));
}

// Whatever single write fails, the file stays sound, the other records keep
// their values and the record being changed keeps its old size (and its
// old value where the failure came before its bytes were overwritten).
TEST(SegmentFile, FailureAtEveryWriteLeavesASoundFile) {
    enum Op { kWhole, kPart, kGrow };
    // For each operation n moves the fault one write further, on a new fixture every time, until
    // the operation runs through. Reaching that point shows that each of its writes has failed
    // once; 60 only bounds the search.
    for (Op op : {kWhole, kPart, kGrow}) {
        bool succeeded = false;
        for (int n = 0; n < 60 && !succeeded; ++n) {
            Fixture f;
            auto oldValue = Bytes(2 * kD, 17);
            std::uint32_t r = f.seg->WriteRecord(oldValue.data(), 2 * kD, 0);
            std::uint32_t gap = f.seg->WriteRecord(oldValue.data(), kD, 0);
            auto other = Bytes(kD, 18);
            std::uint32_t o = f.seg->WriteRecord(other.data(), kD, 0);
            // With r in segments 1 and 2 and o in 4, segment 3 is now free. The operations need at
            // least three more segments, so they both take from the free list and extend the file.
            f.seg->DeleteRecord(gap);  // one free segment to take
            auto newValue = Bytes(5 * kD, 19);
            std::vector<char> expected = newValue;
            // Armed only after the setup, so n counts the writes of the tested operation alone.
            f.file->failAfter = n;
            std::uint32_t code = ErrorOf([&] {
                if (op == kWhole) f.seg->WriteRecord(newValue.data(), 5 * kD, r);
                if (op == kPart) f.seg->WriteRecord(newValue.data(), 5 * kD, r, 2 * kD);
                if (op == kGrow) f.seg->put_RecordSize(r, 5 * kD);
            });
            // An operation that needed fewer than n writes leaves the counter armed; clear it so
            // that the checks cannot trip over it.
            f.file->failAfter = -1;
            if (op == kPart) {
                expected = oldValue;
                expected.insert(expected.end(), newValue.begin(), newValue.end());
            } else if (op == kGrow) {
                expected = oldValue;
                expected.resize(5 * kD, 0);
            }
            ASSERT_TRUE(f.Diagnose({r, o})) << op << " " << n;
            EXPECT_EQ(f.Read(o), other) << op << " " << n;
            auto now = f.Read(r);
            if (code == 0) {
                EXPECT_EQ(now, expected) << op;
                succeeded = true;
            } else {
                EXPECT_EQ(code, 0x59506u);
                EXPECT_EQ(now.size(), oldValue.size()) << op << " " << n;
                // A whole overwrite may already have replaced some old bytes when it fails, so
                // only its size is checked. The append starts at the old end and the resize only
                // adds, so for these the old value must be intact.
                if (op != kWhole) {
                    EXPECT_EQ(now, oldValue) << op << " " << n;
                }
            }
        }
        EXPECT_TRUE(succeeded) << op;
    }
}

TEST(SegmentFile, OtherByteOrderSwapsEveryHeaderNumber) {
    smart_ptr<SwappedFile> file = new SwappedFile;
    smart_ptr<SegmentFile> seg = new SegmentFile(file.get(), kSeg, String("be"));
    seg->Create();
    // One byte more than a segment holds, so the chain has a link and mNextSegment is not zero in
    // the raw bytes.
    auto d = Bytes(kD + 1, 20);
    std::uint32_t r = seg->WriteRecord(d.data(), kD + 1, 0);
    seg->put_IsCompressed(r, true);
    unsigned char raw[64];
    file->Read(reinterpret_cast<char*>(raw), 0, 8);
    EXPECT_EQ(raw[3], kSeg);  // 00 00 00 64
    EXPECT_EQ(raw[0], 0);
    file->Read(reinterpret_cast<char*>(raw), 1024, 36);
    // The most significant byte comes first, so a small number shows up in the last of its four
    // bytes: 2 is stored as 00 00 00 02.
    EXPECT_EQ(raw[3], 2);       // mNextSegment = 2
    EXPECT_EQ(raw[23], kD + 1); // low byte of mRecordSize last
    // The 32-bit flags word fills bytes 28 to 31 and is swapped as one number. The mark in its
    // high half, at offset 30 in the native file, therefore moves to bytes 28 and 29.
    EXPECT_EQ(raw[29], 1);      // mIsCompressed is the first half of the flags
    seg->Close();
    seg = new SegmentFile(file.get(), 0, String("be"));
    seg->Open();
    EXPECT_EQ(seg->get_SegmentSize(), kSeg);
    std::vector<char> v(kD + 1);
    seg->ReadRecord(v.data(), kD + 1, r);
    EXPECT_EQ(v, d);
    EXPECT_TRUE(seg->get_IsCompressed(r));
}

// Random damage to the headers of a small file in either byte order:
// every operation either works or throws a coded error; none crashes, loops
// or runs away.
class SegmentFileDamage : public ::testing::TestWithParam<bool> {};

TEST_P(SegmentFileDamage, RandomDamageGivesCodedErrorsOnly) {
    bool swapped = GetParam();
    // Fixed seeds make a failing round repeatable, with a different sequence of damage for each
    // byte order.
    std::mt19937 rng(swapped ? 6 : 5);
    test::CaseTimeLimit limit;
    for (int round = 0; round < 150; ++round) {
        // The limit is restarted for every round, so an endless loop is reported with the number
        // of the round that caused it.
        limit.Start("round " + std::to_string(round));
        Fixture f(kSeg, swapped);
        std::vector<std::uint32_t> firsts;
        for (int i = 0; i < 6; ++i) {
            auto d = Bytes(rng() % (3 * kD), i);
            firsts.push_back(f.seg->WriteRecord(d.data(), static_cast<std::uint32_t>(d.size()), 0));
        }
        // Leaves free segments among the used ones, so that damage can also hit the free list.
        f.seg->DeleteRecord(firsts[1]);
        f.seg->DeleteRecord(firsts[3]);
        std::uint32_t count = f.seg->get_SegmentCount();
        // Up to three bytes change, in the 8 bytes of the file header or the 36 of a segment
        // header. Record data is left alone, since no value is compared afterwards.
        for (int k = 0; k < 3; ++k) {
            // A byte of the file header or of some segment header.
            std::uint64_t at = rng() % 3 == 0 ? rng() % 8 : 1024 + std::uint64_t(kSeg) * (rng() % count) + rng() % 36;
            char byte = static_cast<char>(rng());
            f.file->Write(&byte, at, 1);
        }
        // Called outside guarded on purpose of the check: Open itself must not throw, whatever the
        // damaged header says.
        f.Reopen();
        // Accepts only xException with a code other than 0. Anything else, such as a failed
        // allocation, escapes and fails the test.
        auto guarded = [&](auto&& op) {
            try {
                op();
            } catch (xException const& e) {
                EXPECT_NE(e.get_ErrorCode(), 0u);
            }
        };
        // Uses the count taken before the damage. A damaged segment size changes what
        // get_SegmentCount reports, and the set could then be too small for the known first
        // segments.
        smart_ptr<BitSet> set = new BitSet(count + 1);
        for (auto first : firsts) set->Include(first);
        guarded([&] { f.seg->Diagnose(nullptr, kVerbose_None, set); });
        for (auto first : firsts) {
            guarded([&] {
                std::uint32_t size = f.seg->get_RecordSize(first);
                // A damaged size field can claim up to 4 GiB, so the test must not allocate
                // whatever it reads. Intact records here stay below 3 * kD, well within this
                // bound.
                if (size > 4 * kD) return;  // an owner checks sizes against its own limits
                std::vector<char> v(size);
                f.seg->ReadRecord(v.data(), size, first);
                f.seg->ReadRecord(v.data(), size / 2, first, size / 2);
            });
        }
        auto d = Bytes(2 * kD, 1);
        // These calls run one after another on the same damaged file, so later ones also meet
        // whatever earlier ones left. Records 1 and 3 are skipped because they were deleted.
        guarded([&] { f.seg->WriteRecord(d.data(), 2 * kD, 0); });
        guarded([&] { f.seg->WriteRecord(d.data(), 2 * kD, firsts[0]); });
        guarded([&] { f.seg->WriteRecord(d.data(), kD, firsts[2], 5); });
        guarded([&] { f.seg->put_RecordSize(firsts[4], 3 * kD); });
        guarded([&] { f.seg->DeleteRecord(firsts[5]); });
        guarded([&] {
            std::uint32_t oldFirst = 0;
            // Bounded because a damaged file may never become compact.
            for (int i = 0; i < 20 && !f.seg->get_IsCompact(); ++i) f.seg->Compact(2, oldFirst);
        });
    }
}

// Gives the two runs readable names in place of the default index.
INSTANTIATE_TEST_SUITE_P(ByteOrder, SegmentFileDamage, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "Swapped" : "Native"; });

TEST(SegmentFile, ZeroBufferGrowsWithTheLargestRequest) {
    auto a = SegmentFile::GetZeroBufferFor(100);
    // A small request still yields at least 4096 zeros, and the buffer is shared through static
    // functions, so no file object is needed.
    EXPECT_GE(SegmentFile::get_ZerosSize(), 4096u);
    auto b = SegmentFile::GetZeroBufferFor(10000);
    // The size is rounded up past the request: 10000 bytes become 10240, which is ten times 1024.
    EXPECT_EQ(SegmentFile::get_ZerosSize(), 10240u);
    EXPECT_EQ(a.get()[99], 0);  // the old buffer lives while it is held
    EXPECT_EQ(b.get()[10239], 0);
}

// Random whole and partial writes, resizes, deletes and compaction against a
// model; diagnose after each batch, and everything survives reopening.
enum class Medium { kRam, kSwappedRam, kDisk, kEmbeddedBigEndian };

// Runs the same random operations on a chosen medium. The model maps each record's first segment
// to its expected bytes. It returns void because the ASSERT macros leave the function with a plain
// return.
void RandomRun(std::uint32_t segmentSize, unsigned seed, Medium medium) {
    // Declared first so that it is destroyed last, after the file and the SegmentFile that may
    // still be using the folder.
    test::TempFolder folder;
    smart_ptr<I_File> file;
    test::RamVolume volume(4096, true);
    if (medium == Medium::kEmbeddedBigEndian) {
        file = volume.volume->MakeNewEmbeddedFile(77);
    } else if (medium == Medium::kSwappedRam) {
        file = new SwappedFile;
    } else if (medium == Medium::kDisk) {
        file = CreateFile(CreateDiskLocation(String((folder.str() + "/seg.dat").c_str())));
    } else {
        file = new File_RAM;
    }
    smart_ptr<SegmentFile> seg = new SegmentFile(file, segmentSize, String("random"));
    seg->Create();
    // Two of the media keep their numbers in the other order than the machine running the test;
    // the other two must not swap.
    EXPECT_EQ(seg->get_NeedByteSwap(), medium == Medium::kSwappedRam || medium == Medium::kEmbeddedBigEndian);
    // With a segment size of 37 this is 1, so every byte gets its own segment and chains become as
    // long as the records.
    std::uint32_t d = segmentSize - 36;
    std::mt19937 rng(seed);
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    std::map<std::uint32_t, std::vector<char>> model;
    // Needs a model with at least one record, since pick would otherwise divide by zero; the
    // choice of kind below sees to that.
    auto anyRecord = [&]() {
        auto it = model.begin();
        std::advance(it, pick(static_cast<std::uint32_t>(model.size())));
        return it;
    };
    // Checks the structure first and the values second. A failed ASSERT in here leaves only the
    // lambda, so the run goes on with further operations.
    auto check = [&](int batch) {
        smart_ptr<BitSet> firsts = new BitSet(seg->get_SegmentCount() + 1);
        for (auto& [first, value] : model) firsts->Include(first);
        ASSERT_TRUE(seg->Diagnose(nullptr, kVerbose_None, firsts)) << "batch " << batch;
        for (auto& [first, value] : model) {
            ASSERT_EQ(seg->get_RecordSize(first), value.size());
            std::vector<char> v(value.size());
            seg->ReadRecord(v.data(), static_cast<std::uint32_t>(v.size()), first);
            ASSERT_EQ(v, value) << "batch " << batch << " record " << first;
        }
    };
    for (int batch = 0; batch < 30; ++batch) {
        for (int op = 0; op < 25; ++op) {
            // An empty model leaves nothing to change, so a new record is the only choice. Kind 6
            // is compaction.
            std::uint32_t kind = model.empty() ? 0 : pick(7);
            // From 0 up to 4 * d + 1 bytes, so from an empty record to one that just spills into a
            // fifth segment.
            std::uint32_t size = pick(4 * d + 2);
            std::vector<char> bytes(size);
            for (auto& c : bytes) c = static_cast<char>(rng());
            if (kind == 0) {
                std::uint32_t first = seg->WriteRecord(bytes.data(), size, 0);
                // A first segment handed out twice would mean that a live record was treated as
                // free.
                ASSERT_EQ(model.count(first), 0u);
                model[first] = bytes;
            } else if (kind == 1) {
                auto it = anyRecord();
                ASSERT_EQ(seg->WriteRecord(bytes.data(), size, it->first), it->first);
                it->second = bytes;
            } else if (kind == 2) {
                auto it = anyRecord();
                // The added 1 allows an offset equal to the size, which is a plain append.
                std::uint32_t offset = pick(static_cast<std::uint32_t>(it->second.size()) + 1);
                seg->WriteRecord(bytes.data(), size, it->first, offset);
                // A write that ends inside the record must not shorten it: with 50 bytes, writing
                // 5 at offset 40 keeps 50, while writing 20 there gives 60.
                if (offset + size > it->second.size()) it->second.resize(offset + size);
                std::copy(bytes.begin(), bytes.end(), it->second.begin() + offset);
            } else if (kind == 3) {
                auto it = anyRecord();
                seg->put_RecordSize(it->first, size);
                // Size 0 deletes a record that has data, but a record already empty has no change
                // of size and stays, so the model must keep it.
                if (size == 0 && !it->second.empty()) {
                    model.erase(it);
                } else {
                    it->second.resize(size, 0);
                }
            } else if (kind == 4) {
                auto it = anyRecord();
                seg->DeleteRecord(it->first);
                model.erase(it);
            } else if (kind == 5) {
                auto it = anyRecord();
                std::uint32_t offset = pick(static_cast<std::uint32_t>(it->second.size()) + 1);
                // Bounded by what follows the offset, so that every read is valid; a length of 0
                // is possible.
                std::uint32_t length = pick(static_cast<std::uint32_t>(it->second.size()) - offset + 1);
                std::vector<char> v(length);
                seg->ReadRecord(v.data(), length, it->first, offset);
                ASSERT_TRUE(std::equal(v.begin(), v.end(), it->second.begin() + offset));
            } else {
                std::uint32_t oldFirst = 0;
                std::uint32_t moved = seg->Compact(1 + pick(4), oldFirst);
                if (moved != 0) {
                    // The record kept its value but got a new number. Extracting the node changes
                    // the key without copying the bytes, and an empty node would mean that Compact
                    // named an unknown record.
                    auto node = model.extract(oldFirst);
                    ASSERT_FALSE(node.empty());
                    node.key() = moved;
                    model.insert(std::move(node));
                }
            }
        }
        check(batch);
        // Batches 9, 19 and 29 end with a reopen, and the second check then reads with a new
        // object.
        if (batch % 10 == 9) {
            seg->Close();
            seg = new SegmentFile(file, 0, String("random"));
            seg->Open();
            check(batch);
        }
    }
    // Compacting to the end leaves exactly the used segments.
    for (int guard = 0; guard < 10000 && !seg->get_IsCompact(); ++guard) {
        std::uint32_t oldFirst = 0;
        std::uint32_t moved = seg->Compact(3, oldFirst);
        if (moved != 0) {
            auto node = model.extract(oldFirst);
            node.key() = moved;
            model.insert(std::move(node));
        }
    }
    EXPECT_TRUE(seg->get_IsCompact());
    std::uint32_t used = 0;
    // Rounds up to whole segments, with one for an empty record: for d = 64, 65 bytes give (65 +
    // 63) / 64 = 2.
    for (auto& [first, value] : model) used += value.empty() ? 1 : (static_cast<std::uint32_t>(value.size()) + d - 1) / d;
    EXPECT_EQ(seg->get_SegmentCount(), used);
    check(-1);
    seg->Close();
}

// Random operations, some of which meet a failing write: a failure never
// touches the other records or the free list, so the file stays sound for
// every record but the one being changed (which the model then forgets).
void RandomFailureRun(unsigned seed) {
    Fixture f;
    std::mt19937 rng(seed);
    std::map<std::uint32_t, std::vector<char>> model;
    // These two serve only the message of an unexpected error, where the last injected failure is
    // a likely place to start looking; -1 and 9 mean that none has happened yet.
    int failures = 0, lastFailOp = -1;
    unsigned lastFailKind = 9;
    for (int op = 0; op < 1500; ++op) {
        std::uint32_t size = rng() % (4 * kD + 2);
        std::vector<char> bytes(size);
        for (auto& c : bytes) c = static_cast<char>(rng());
        unsigned kind = model.empty() ? 0 : rng() % 5;
        auto it = model.begin();
        if (!model.empty()) std::advance(it, rng() % model.size());
        // About one operation in four is armed, with 0 to 11 writes let through. An operation that
        // needs no more writes than that succeeds normally.
        if (rng() % 4 == 0) f.file->failAfter = static_cast<int>(rng() % 12);
        try {
            if (kind == 0) {
                std::uint32_t first = f.seg->WriteRecord(bytes.data(), size, 0);
                model[first] = bytes;
            } else if (kind == 1) {
                f.seg->WriteRecord(bytes.data(), size, it->first);
                it->second = bytes;
            } else if (kind == 2) {
                std::uint32_t offset = rng() % (static_cast<std::uint32_t>(it->second.size()) + 1);
                f.seg->WriteRecord(bytes.data(), size, it->first, offset);
                if (offset + size > it->second.size()) it->second.resize(offset + size);
                std::copy(bytes.begin(), bytes.end(), it->second.begin() + offset);
            } else if (kind == 3) {
                f.seg->put_RecordSize(it->first, size);
                if (size == 0 && !it->second.empty()) {
                    model.erase(it);
                } else {
                    it->second.resize(size, 0);
                }
            } else {
                f.seg->DeleteRecord(it->first);
                model.erase(it);
            }
        } catch (xException const& e) {
            // Only the injected error is acceptable. Any other code would mean that an earlier
            // failure had left the file damaged.
            ASSERT_EQ(e.get_ErrorCode(), 0x59506u) << "op " << op << " kind " << kind << " seed " << seed << " " << e.what() << " last failed op " << lastFailOp << " kind " << lastFailKind;
            lastFailOp = op;
            lastFailKind = kind;
            ++failures;
            // After a failure the content of the changed record is uncertain, so the model drops
            // it. For a failed new record, it points at an unrelated one that must stay.
            if (kind != 0) model.erase(it);
        }
        // Clears a fault that was not reached, so that it cannot strike in the checks or in a
        // later operation meant to run undisturbed.
        f.file->failAfter = -1;
        if (op % 25 == 0) {
            std::vector<std::uint32_t> firsts;
            for (auto& [first, value] : model) firsts.push_back(first);
            // A record the model has dropped may still occupy segments, so the checker has to
            // accept used segments that no listed record owns.
            ASSERT_TRUE(f.Diagnose(firsts)) << op;
            for (auto& [first, value] : model) ASSERT_EQ(f.Read(first), value) << op;
        }
    }
    // Guards the test itself: if faults were rarely reached, the run would pass without having
    // tried much.
    EXPECT_GT(failures, 50);
}

TEST(SegmentFile, RandomFailuresSpareTheOtherRecords) {
    for (unsigned seed = 1; seed <= 12; ++seed) RandomFailureRun(seed);
}

TEST(SegmentFile, RandomOperationsAgreeWithModel) {
    // The sizes cover the usual case, the extreme of one data byte per segment, large segments on
    // disk, and both ways of getting swapped numbers.
    RandomRun(100, 1, Medium::kRam);
    RandomRun(37, 2, Medium::kRam);
    RandomRun(100, 4, Medium::kSwappedRam);
    RandomRun(4096, 3, Medium::kDisk);
    RandomRun(300, 5, Medium::kEmbeddedBigEndian);
}

}  // namespace
}  // namespace orx
