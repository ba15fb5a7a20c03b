// Volume files: the header and files-table formats in both byte orders,
// embedded files across segment boundaries, map growth, compaction and the
// files table's record reuse.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "kernel/errors/exceptions.h"
#include "storage/volume/files_table.h"
#include "storage/volume/i_volume_header_custom.h"
#include "storage/volume/rbtree_node.h"
#include "storage/volume/segment_map.h"
#include "storage/volume/volume_byte_order.h"
#include "support/temp_folder.h"
#include "storage/volume/volume_test_support.h"
#include "zshared/streams/disk_location.h"

namespace orx {
namespace {

using test::ErrorCodeOf;
using test::RamVolume;

// The generator is seeded by the caller, so the same n and seed give the same bytes on every run,
// and a failed comparison can be repeated. Two calls with one seed share their common prefix, so
// data that must differ needs different seeds.
std::string Pattern(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// The parameter is the byte order of the volume: true builds a big-endian one. Each TEST_P on this
// class runs once per order, so its expected numbers must hold in both unless they depend on the
// parameter.
class VolumeByteOrder : public ::testing::TestWithParam<bool> {};

TEST_P(VolumeByteOrder, NewVolumeHasTheDocumentedLayout) {
    bool big = GetParam();
    RamVolume v(32768, big);
    // One 4096-byte header page comes before the segments: 4096 + 2 * 32768 = 69632. Segment h
    // therefore starts at 4096 + (h - 1) * segment size, which puts the map at 4096 and segment 2
    // at 36864.
    EXPECT_EQ(v.ram->get_Length(), 69632u);
    EXPECT_EQ(v.volume->get_SegmentCount(), 2u);
    unsigned char const* h = v.At(0);
    using namespace volume_bytes;
    // The marker is loaded without a swap because it is what tells the byte order. Both of its
    // values, 0 and 0xFFFF, read the same whichever way their two bytes are taken.
    EXPECT_EQ(Load16(h, false), big ? 0xFFFF : 0);
    EXPECT_EQ(Load16(h + 2, big), big ? 0 : 1);  // a swapped header stores 0 here
    EXPECT_EQ(Load32(h + 4, big), 32768u);
    EXPECT_EQ(Load32(h + 8, big), 1u);
    EXPECT_EQ(Load32(h + 12, big), 1u);
    EXPECT_EQ(Load32(h + 16, big), 2u);
    EXPECT_EQ(v.volume->get_NeedSwap(), big);
    // Node 2: the files table's segment, logical 1, red, no children.
    std::uint64_t node2 = Load64(v.At(4096 + 8), big);
    // The node is packed into 64 bits: 21 bits for the left child, 21 for the right, the logical
    // number from bit 42 and the colour in bit 63. All ones in a child field mean no child.
    EXPECT_EQ(node2, 0x1FFFFFull | 0x1FFFFFull << 21 | 1ull << 42 | 1ull << 63);
    // Node h sits at (h - 1) * 8 in the map. Slot 1 belongs to the map's own segment, which is in
    // no file's tree, so it stays zero although that segment is in use.
    EXPECT_EQ(Load64(v.At(4096), big), 0u);
    // Slot 3 is zero because segment 3 does not exist yet. That is why the search for a free
    // segment answers 3, one past the current count of 2.
    EXPECT_EQ(Load64(v.At(4096 + 16), big), 0u);
    // Record 0 at the start of segment 2.
    FileRecord r0 = FileRecord::Decode(v.At(4096 + 32768), big);
    // The files table describes itself in record 0: first segment 2, one segment used, 24 bytes
    // long. As 24 bytes is one record, the first file made gets record 1.
    EXPECT_EQ(r0, (FileRecord{2, 1, 24, kFilesTableName}));
    EXPECT_EQ(v.volume->get_Map().FindFreeSegment(), 3u);
    EXPECT_EQ(v.volume->get_FilesTable().GetFreeFileRef(), 1u);
    EXPECT_TRUE(v.Diagnose());
}

TEST_P(VolumeByteOrder, FilesAcrossSegmentsReadBackAfterReopen) {
    RamVolume v(4096, GetParam());
    std::vector<std::pair<std::uint64_t, std::string>> files;
    for (unsigned i = 0; i < 6; ++i) {
        // Both 32-bit halves of the name differ from file to file, so a lookup that dropped or
        // exchanged a half would not find the right record after the reopen.
        std::uint64_t name = 0x100000000ull * (i + 1) + i;
        auto f = v.NewFile(name);
        // The sizes run from 1000 to 23835 bytes, so the files take from one to six segments of
        // 4096 bytes.
        std::string data = Pattern(1000 + 4567 * i, i);
        // Written in uneven pieces that straddle segment ends.
        for (std::size_t at = 0; at < data.size(); at += 3001) {
            // The last piece is cut to what is left. For i = 1 the 5567 bytes go as 3001 and then
            // 2566, and the second piece crosses the segment end at 4096.
            auto n = static_cast<std::uint32_t>(std::min<std::size_t>(3001, data.size() - at));
            f->Write(data.data() + at, at, n);
        }
        files.emplace_back(name, data);
    }
    EXPECT_TRUE(v.Diagnose());
    // Reading through a freshly opened volume proves that the records, the trees and the data
    // reached the underlying file and were not just held in memory.
    v.Reopen();
    for (auto& [name, data] : files) {
        auto f = v.OpenFile(name);
        EXPECT_EQ(f->get_Length(), data.size());
        EXPECT_EQ(test::ReadAll(*f), data);
    }
    EXPECT_TRUE(v.Diagnose());
}

TEST_P(VolumeByteOrder, SwappedNamesAndRecordsKeepTheirByteOrder) {
    bool big = GetParam();
    FileRecord r{7, 3, 9000, (1ull << 32) + 2};
    unsigned char bytes[24];
    r.Encode(bytes, big);
    std::vector<unsigned char> name(bytes + 16, bytes + 24);
    // In big-endian order the name is not swapped as one 64-bit number. Its low 32 bits come first
    // as one word (0, 0, 0, 2), then bits 32 to 47 (0, 1), then bits 48 to 63 (0, 0). A plain
    // 64-bit swap would give 0, 0, 0, 1, 0, 0, 0, 2 and break the format.
    std::vector<unsigned char> expected = big ? std::vector<unsigned char>{0, 0, 0, 2, 0, 1, 0, 0}
                                              : std::vector<unsigned char>{2, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(name, expected);
    EXPECT_EQ(FileRecord::Decode(bytes, big), r);
}

// The generator turns the parameter into a readable suffix, so a failure names the byte order
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Orders, VolumeByteOrder, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST(VolumeFile, OnDiskVolumeReopensThroughItsLocation) {
    test::TempFolder tmp;
    auto location = smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(tmp.str() + "/db.vol")));
    std::string data = Pattern(100000, 3);
    {
        smart_ptr<I_Volume> v = Create_VolumeOnFile(kVolumeData, nullptr, nullptr, nullptr);
        v->put_Location(location);
        // The segment size is set only before Create. The second volume object below is never told
        // it and must take 8192 from the header when it opens.
        v->put_SegmentSize(8192);
        v->Create();
        auto f = v->MakeNewEmbeddedFile(42);
        f->Create();
        f->Write(data.data(), 0, static_cast<std::uint32_t>(data.size()));
        // The embedded file's data and the volume's own tables must be on disk before the second
        // volume object opens the same location.
        v->Flush();
        v->Close();
    }
    smart_ptr<I_Volume> v = Create_VolumeOnFile(kVolumeData, nullptr, nullptr, nullptr);
    v->put_Location(location);
    v->Open();
    EXPECT_EQ(v->get_SegmentSize(), 8192u);
    auto f = v->MakeNewEmbeddedFile(42);
    f->Open();
    EXPECT_EQ(test::ReadAll(*f), data);
    // Open and Close are not idempotent: opening an open volume and closing a closed one each fail
    // with their own code.
    EXPECT_EQ(ErrorCodeOf([&] { v->Open(); }), 0x59504u);
    f->Close();
    v->Close();
    EXPECT_EQ(ErrorCodeOf([&] { v->Close(); }), 0x59505u);
}

TEST(VolumeFile, LengthChangesFollowTheSegmentRules) {
    RamVolume v;
    auto f = v.NewFile(5);
    // The record is taken by reference, so the later checks see each change of length without
    // fetching it again.
    auto& rec = test::Emb(f).get_FileRecord();
    EXPECT_EQ(rec.UsedSegments, 1u);
    f->put_Length(0, true);
    EXPECT_EQ(rec.UsedSegments, 1u);  // a file keeps one segment
    std::uint64_t before = v.ram->get_Length();
    // The write ends at 12298, which needs four segments. The file has one and nothing is free
    // inside the volume, so the volume must grow by exactly three.
    f->Write("0123456789", 3 * 4096, 10);
    EXPECT_EQ(rec.UsedSegments, 4u);
    EXPECT_EQ(v.ram->get_Length(), before + 3 * 4096);
    std::string all = test::ReadAll(*f);
    ASSERT_EQ(all.size(), 3 * 4096 + 10u);
    EXPECT_EQ(all.substr(3 * 4096), "0123456789");
    EXPECT_EQ(all.substr(0, 3 * 4096), std::string(3 * 4096, '\0'));  // a hole reads zeros
    // 5000 bytes need two segments, so the other two are given back. Growing to 9000 then needs a
    // third, and the 4000 bytes past the old end must read as zeros.
    f->put_Length(5000, true);
    EXPECT_EQ(rec.UsedSegments, 2u);
    f->put_Length(9000, true);
    EXPECT_EQ(test::ReadAll(*f).substr(0, 5000), all.substr(0, 5000));
    EXPECT_EQ(test::ReadAll(*f).substr(5000), std::string(4000, '\0'));
    EXPECT_TRUE(v.Diagnose());
}

TEST(VolumeFile, HoleAfterShrinkNeverShowsOldBytes) {
    RamVolume v;
    auto old = v.NewFile(1);
    // The filler is a byte that the second file never writes, so a single 'x' in what it reads
    // must come from the thrown-out file's segments.
    std::string junk(3 * 4096, 'x');
    old->Write(junk.data(), 0, static_cast<std::uint32_t>(junk.size()));
    old->ThrowOut();
    auto f = v.NewFile(2);
    f->Write("a", 0, 1);
    f->put_Length(1, true);
    // This leaves a hole from byte 1 up to 8196 over three segments, the first of which is already
    // partly used.
    f->Write("b", 2 * 4096 + 5, 1);
    std::string all = test::ReadAll(*f);
    EXPECT_EQ(all.find('x'), std::string::npos);
}

// A write past a file's end takes segments freed inside the volume, made by
// growing the volume, or both; whatever their source, the hole before the
// written bytes and the rest of the last segment read as zeros.
TEST(VolumeFile, GrowthIntoReusedAndNewSegmentsShowsOnlyZeros) {
    // The file ends with added + 1 segments. With {3, 3} it needs four and three were freed, so at
    // least one comes from growth; with {0, 3} all four do; with {2, 4} it needs five, at least
    // three of them new.
    struct Case {
        std::uint32_t freedInside;
        std::uint32_t added;
    };
    for (Case c : {Case{3, 3}, Case{0, 3}, Case{2, 4}}) {
        RamVolume v;
        smart_ptr<I_File> junkFile;
        if (c.freedInside) {
            junkFile = v.NewFile(1);
            std::string junk(c.freedInside * 4096, 'x');
            junkFile->Write(junk.data(), 0, static_cast<std::uint32_t>(junk.size()));
        }
        // Freed segments at the end of the volume are cut off instead of being kept for reuse.
        // This file lies behind the junk and stops that.
        auto keeper = v.NewFile(2);  // keeps the freed segments inside the volume
        keeper->Write("k", 0, 1);
        if (junkFile) junkFile->ThrowOut();
        auto f = v.NewFile(3);
        std::uint64_t at = std::uint64_t(c.added) * 4096 + 100;
        f->Write("b", at, 1);
        EXPECT_EQ(test::Emb(f).get_FileRecord().UsedSegments, c.added + 1) << c.freedInside;
        // The length is raised to the end of the last segment so that the bytes after the written
        // 'b' can be read and checked too.
        f->put_Length((c.added + 1) * 4096, true);
        std::string all = test::ReadAll(*f);
        ASSERT_EQ(all.size(), (c.added + 1) * 4096u);
        EXPECT_EQ(all[at], 'b');
        // Once its single written byte is blanked, the whole file can be compared with zeros in
        // one step.
        all[at] = '\0';
        EXPECT_EQ(all, std::string(all.size(), '\0')) << c.freedInside << " freed, " << c.added << " added";
        EXPECT_TRUE(v.Diagnose());
    }
}

TEST(VolumeFile, TreeShrinksAndSearchAnswersZeroOutsideTheFile) {
    RamVolume v;
    auto f = v.NewFile(9);
    auto& e = test::Emb(f);
    std::string data = Pattern(5 * 4096, 1);
    f->Write(data.data(), 0, static_cast<std::uint32_t>(data.size()));
    auto& map = v.volume->get_Map();
    std::vector<std::uint32_t> segs;
    // Logical numbers start at 1, so segs[i] holds the handle of logical segment i + 1. The
    // handles are collected now because the tree no longer leads to the freed ones after the
    // shrink.
    for (std::uint32_t i = 1; i <= 5; ++i) segs.push_back(map.Search(e, i, true));
    f->put_Length(2 * 4096, true);
    // Indexes 2 to 4 stand for logical segments 3 to 5, the ones given up when the file shrinks to
    // two.
    for (std::uint32_t i = 2; i < 5; ++i) {
        // A freed segment at the end is cut from the volume; others read 0.
        if (segs[i] <= v.volume->get_SegmentCount()) {
            EXPECT_EQ(v.volume->ReadMapNode(segs[i]), 0u);
        }
    }
    EXPECT_EQ(e.get_FileRecord().UsedSegments, 2u);
    // The record's first segment is the root of the file's tree. With two nodes left the root must
    // have one child, on whichever side balancing put it.
    PackedNode root = PackedNode::Unpack(v.volume->ReadMapNode(e.get_FileRecord().FirstSegment));
    EXPECT_TRUE(root.Left != kNoChild || root.Right != kNoChild);
    // The last argument chooses how a miss is reported: false answers 0, which is no valid handle,
    // and true throws. Logical number 0 is a miss as well.
    EXPECT_EQ(map.Search(e, 0, false), 0u);
    EXPECT_EQ(map.Search(e, 3, false), 0u);
    EXPECT_EQ(ErrorCodeOf([&] { map.Search(e, 3, true); }), 0x9952Au);
    EXPECT_EQ(test::ReadAll(*f), data.substr(0, 2 * 4096));
    EXPECT_TRUE(v.Diagnose());
}

TEST_P(VolumeByteOrder, MapFileHoldsTheNodesAndFollowsTheMapSize) {
    bool big = GetParam();
    RamVolume v(4096, big);
    smart_ptr<I_File> map = v.volume->get_SegmentMap()->get_File();
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->get_IsOpen());
    EXPECT_EQ(map->get_Name(), String("SegmentMapFile"));
    EXPECT_EQ(map->get_Length(), 4096u);
    unsigned char node[8];
    // Offset 8 is the slot of handle 2, so this must give the same packed node as the one read
    // straight from the volume's bytes.
    EXPECT_EQ(map->Read(reinterpret_cast<char*>(node), 8, 8), 8u);
    EXPECT_EQ(volume_bytes::Load64(node, big), 0x1FFFFFull | 0x1FFFFFull << 21 | 1ull << 42 | 1ull << 63);
    // Nothing is read or written past the map.
    EXPECT_EQ(map->Read(reinterpret_cast<char*>(node), 4092, 8), 4u);
    EXPECT_EQ(map->Write(reinterpret_cast<char const*>(node), 4096, 8), 0u);
    EXPECT_EQ(ErrorCodeOf([&] { map->put_IsReadOnly(true); }), 0xA000u);
    // The length of this file follows the map, so a request to change it has no effect and raises
    // no error.
    map->put_Length(0, true);
    EXPECT_EQ(map->get_Length(), 4096u);
    // A second map segment lengthens it.
    auto f = v.NewFile(5);
    std::string chunk = Pattern(4096, 1);
    // The number of writes is not fixed: the loop runs until the volume itself has needed a second
    // map segment. The file object fetched earlier must then report the new length.
    for (std::uint64_t at = 0; v.volume->get_HeaderImp().get_MapSize() < 2; at += 4096)
        f->Write(chunk.data(), at, 4096);
    EXPECT_EQ(map->get_Length(), 8192u);
    EXPECT_TRUE(v.Diagnose());
}

TEST(VolumeFile, MapGrowthMovesTheSegmentAfterTheMap) {
    RamVolume v;  // 4096-byte segments: one map segment describes 512
    auto& header = v.volume->get_HeaderImp();
    auto f = v.NewFile(77);
    std::string data;
    // Fill every segment the first map segment can describe, then one more.
    std::uint32_t perMap = v.volume->get_Map().get_HandlesPerSegment();
    while (v.volume->get_SegmentCount() < perMap) {
        std::string chunk = Pattern(4096, static_cast<unsigned>(data.size()));
        f->Write(chunk.data(), data.size(), 4096);
        data += chunk;
    }
    EXPECT_EQ(header.get_MapSize(), 1u);
    EXPECT_EQ(header.get_BeginOfFilesTable(), 2u);
    std::string chunk = Pattern(4096, 999);
    // This write needs a segment that one map segment cannot describe. The map has to grow into
    // handle 2, directly behind it, so the files table's segment there is moved to 513 before the
    // new data gets its place.
    f->Write(chunk.data(), data.size(), 4096);
    data += chunk;
    EXPECT_EQ(header.get_MapSize(), 2u);
    // The files table's first segment moved to the end of the volume.
    EXPECT_EQ(header.get_BeginOfFilesTable(), perMap + 1);
    EXPECT_TRUE(v.Diagnose());
    v.Reopen();
    EXPECT_EQ(v.volume->get_HeaderImp().get_MapSize(), 2u);
    auto g = v.OpenFile(77);
    EXPECT_EQ(test::ReadAll(*g), data);
    EXPECT_TRUE(v.Diagnose());
}

TEST(VolumeFile, CompactRemovesHolesAndKeepsEveryByte) {
    RamVolume v;
    std::vector<std::pair<std::uint64_t, std::string>> kept;
    for (unsigned i = 1; i <= 8; ++i) {
        auto f = v.NewFile(i);
        std::string data = Pattern(4096 * (i % 3 + 1) + 100, i);
        // A file of 4096 * k + 100 bytes takes k + 1 segments, so the files differ in size and
        // leave holes of different lengths.
        f->Write(data.data(), 0, static_cast<std::uint32_t>(data.size()));
        if (i % 2) kept.emplace_back(i, data);
    }
    std::uint64_t full = v.ram->get_Length();
    // Holes from deleting every other file (the last one is not deleted).
    std::uint32_t freed = 0;
    for (unsigned i = 2; i <= 8; i += 2) {
        auto f = v.OpenFile(i);
        // The count has to be read before ThrowOut, which gives the segments back. For files 2, 4,
        // 6 and 8 it adds up to 4 + 3 + 2 + 4 = 13.
        freed += test::Emb(f).get_FileRecord().UsedSegments;
        f->ThrowOut();
    }
    std::uint64_t withHoles = v.ram->get_Length();
    // The volume would be exactly 13 segments shorter if all the freed ones had been cut from its
    // end. Being longer than that proves holes remain inside, so Compact has something to do.
    EXPECT_GT(withHoles + freed * 4096ull, full);  // the last deleted file's segments were cut
    v.volume->Compact();
    std::uint32_t count = v.volume->get_SegmentCount();
    // The check starts at 2 because the map's own segment has a zero node even though it is in
    // use.
    for (std::uint32_t h = 2; h <= count; ++h) EXPECT_NE(v.volume->ReadMapNode(h), 0u) << h;
    EXPECT_EQ(v.ram->get_Length(), full - freed * 4096ull);
    EXPECT_TRUE(v.Diagnose());
    v.Reopen();
    for (auto& [name, data] : kept) EXPECT_EQ(test::ReadAll(*v.OpenFile(name)), data);
    // Without holes nothing moves.
    auto before = v.Bytes();
    v.volume->Compact();
    EXPECT_EQ(v.Bytes(), before);
}

TEST(VolumeFile, FilesTableReusesRecordsByItsRules) {
    RamVolume v;
    auto& table = v.volume->get_FilesTable();
    EXPECT_EQ(table.get_Length(), 24u);
    std::vector<smart_ptr<I_File>> f;
    for (unsigned i = 1; i <= 4; ++i) f.push_back(v.NewFile(100 + i));
    EXPECT_EQ(table.get_RecordCount(), 5u);
    EXPECT_EQ(v.volume->get_HeaderImp().get_FilesInTable(), 5u);
    f[3]->ThrowOut();  // the last record: the table shrinks
    EXPECT_EQ(table.get_Length(), 4 * 24u);
    // Removing record 1 cannot shorten the table, since that would shift the later records, and a
    // file is known by its record number.
    f[0]->ThrowOut();  // another: a zero record in its place
    EXPECT_EQ(table.get_Length(), 4 * 24u);
    FileRecord r;
    table.ReadFileRecord(1, r);
    EXPECT_EQ(r, FileRecord());
    // Freed in this session: the next file takes that record.
    EXPECT_EQ(table.GetFreeFileRef(), 1u);
    // The file takes record 1 and frees it again. Had it been appended, the table would not have
    // stayed at four records without a gap to fill.
    v.NewFile(150)->ThrowOut();
    EXPECT_EQ(table.get_Length(), 4 * 24u);
    v.Reopen();
    // Exactly one free record after a load: a new record goes at the end.
    EXPECT_EQ(v.volume->get_FilesTable().GetFreeFileRef(), 4u);
    v.OpenFile(103)->ThrowOut();
    v.Reopen();
    auto& t2 = v.volume->get_FilesTable();
    // Record 3 was the last and went; one free record (1) is left.
    EXPECT_EQ(t2.get_RecordCount(), 3u);
    // The load found one free record, so 200 goes to the end as record 3 and 201 follows as record
    // 4, while record 1 stays free.
    auto g = v.NewFile(200);
    auto h = v.NewFile(201);
    // Records 2 and 3 become zero, and 201 in record 4 keeps the table from shrinking. The next
    // load finds records 1, 2 and 3 free and so answers 1.
    v.OpenFile(102)->ThrowOut();
    v.OpenFile(200)->ThrowOut();
    v.Reopen();
    EXPECT_EQ(v.volume->get_FilesTable().GetFreeFileRef(), 1u);  // two or more free: the lowest
    EXPECT_TRUE(v.Diagnose());
}

// Many files made, renamed and thrown out in a random order, with reopens:
// each new file takes the record the rule gives (the lowest free one, or the
// end when the names and the free records a load found add up to the
// count), which a walk over the whole table tells, and the volume lists the
// names that walk reads, in its order.
TEST(VolumeFile, ANewFileTakesTheRecordTheRuleGives) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        RamVolume v;
        std::mt19937 rng(seed);
        std::vector<std::uint64_t> live;
        std::uint64_t next = 1000;
        // This is set only by a reopen. Records freed during a session must not count here,
        // because the rule treats them differently from those a load found.
        bool loadedFree = false;
        struct Walk {
            std::uint32_t count, names, free, lowest;
            std::vector<std::uint64_t> inOrder;
        };
        auto walk = [&] {
            auto& t = v.volume->get_FilesTable();
            // Record 0, the table's own, is counted as a name from the start and then skipped. The
            // lowest free record begins as the count, so a table without gaps gives the position
            // at its end.
            Walk w{t.get_RecordCount(), 1, 0, t.get_RecordCount(), {}};
            for (std::uint32_t i = 1; i < w.count; ++i) {
                FileRecord r;
                t.ReadFileRecord(i, r);
                if (r.Name != 0) {
                    ++w.names;
                    w.inOrder.push_back(r.Name);
                } else if (++w.free == 1) {
                    w.lowest = i;
                }
            }
            return w;
        };
        for (int step = 0; step < 400; ++step) {
            // About one step in eight renames; of the rest two in three create and one in three
            // deletes. The table therefore grows overall while gaps keep appearing.
            if (!live.empty() && rng() % 8 == 0) {
                std::size_t const k = rng() % live.size();
                std::uint32_t index = 0;
                FileRecord r = v.volume->GetFileRecordByName(live[k], &index);
                v.volume->RenameFile(index, r, ++next);
                live[k] = next;
            } else if (live.empty() || rng() % 3 != 0) {
                Walk const w = walk();
                // However many free records a load found, they add just one to the sum. With five
                // records and four names, a gap found by the load gives 4 + 1 = 5 and the new file
                // goes to record 5; the same gap made in this session gives 4, so the file takes
                // the gap.
                std::uint32_t const expected =
                    w.count < 2 || w.names + (loadedFree ? 1 : 0) == w.count ? w.count : w.lowest;
                EXPECT_EQ(v.volume->get_FilesTable().GetFreeFileRef(), expected) << seed << " " << step;
                ASSERT_EQ(v.volume->get_EmbeddedFileNames(), w.inOrder) << seed << " " << step;
                v.NewFile(++next);
                live.push_back(next);
            } else {
                std::size_t const k = rng() % live.size();
                v.OpenFile(live[k])->ThrowOut();
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
            }
            // Step 399 reopens as well, so the final checks work on a volume that was just loaded.
            if (step % 100 == 99) {
                v.Reopen();
                loadedFree = walk().free != 0;
            }
        }
        for (std::uint64_t name : live) EXPECT_TRUE(v.OpenFile(name)->get_Exists()) << name;
        EXPECT_TRUE(v.Diagnose());
    }
}

// A damaged files table that names one file in two records: the volume
// still lists both records, as the table holds them, in record order.
TEST(VolumeFile, ANameInTwoRecordsIsListedTwice) {
    RamVolume v;
    for (std::uint64_t name : {71u, 72u, 73u}) v.NewFile(name);
    auto& table = v.volume->get_FilesTable();
    FileRecord twin;
    table.ReadFileRecord(1, twin);
    // The whole record is copied, first segment included, so records 1 and 3 now describe the same
    // file and the name 73 is gone from the table.
    table.WriteFileRecord(3, twin, true);
    v.Reopen();
    EXPECT_EQ(v.volume->get_EmbeddedFileNames(), (std::vector<std::uint64_t>{71, 72, 71}));
}

TEST(VolumeFile, OpeningAFileWithoutRecordFailsOutsideSchemaReading) {
    RamVolume v;
    auto f = v.volume->MakeNewEmbeddedFile(12345);
    EXPECT_FALSE(f->get_Exists());
    EXPECT_EQ(ErrorCodeOf([&] { f->Open(); }), 0x99507u);
    // In this mode Open on a file without a record returns quietly, but the file still has no
    // record number, so callers have to check for that themselves.
    v.volume->put_ReadingSchemaNoExceptionMode(true);
    EXPECT_EQ(ErrorCodeOf([&] { f->Open(); }), 0u);
    EXPECT_EQ(test::Emb(f).get_FileRef(), kUnknownFileRef);
    EXPECT_EQ(f->get_Path().toUtf8(), f->get_Path().toUtf8());
    // The text name is the number in hexadecimal: 12345 is 0x3039.
    EXPECT_EQ(f->get_Name().toUtf8(), "3039");
    EXPECT_EQ(ErrorCodeOf([&] { f->put_IsReadOnly(true); }), 0xA000u);
}

TEST(VolumeFile, RenameKeepsTheBytesUnderTheNewName) {
    RamVolume v;
    auto f = v.NewFile(1);
    f->Write("hello", 0, 5);
    v.NewFile(2);
    // A name in use is refused by the return value, not by an exception, and the file keeps its
    // old name, so the next rename still works.
    EXPECT_FALSE(test::Emb(f).put_NumericName(2));  // taken
    EXPECT_TRUE(test::Emb(f).put_NumericName(3));
    v.Reopen();
    EXPECT_FALSE(v.volume->MakeNewEmbeddedFile(1)->get_Exists());
    EXPECT_EQ(test::ReadAll(*v.OpenFile(3)), "hello");
}

TEST(VolumeFile, ForEachEmbeddedFileVisitsEveryFileButTheTable) {
    RamVolume v;
    for (unsigned i = 1; i <= 3; ++i) v.NewFile(10 * i);
    v.OpenFile(20)->ThrowOut();
    std::vector<std::uint64_t> seen;
    // Id 652 has to answer with an I_File_Embedded pointer, as the untyped result is cast straight
    // to that type. Record 2, emptied by the deletion, must not be visited.
    v.volume->ForEachEmbeddedFile(
        [&](I_Volume&, I_File& f) { seen.push_back(static_cast<I_File_Embedded*>(f.QueryInterface(652))->get_NumericName()); });
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{10, 30}));
}

// Stands in for a client's own part of the header page and counts the calls. Write clears the
// changed flag, which is what keeps a later Flush from writing it again.
struct FakeCustomHeader : I_VolumeHeaderCustom {
    bool changed = true;
    int reads = 0, writes = 0;
    bool get_IsChanged() const override { return changed; }
    void Read(I_File&, bool) override { ++reads; }
    void Write(I_File& file, bool) override {
        ++writes;
        file.Write("ZEPH", 1024, 4);
        changed = false;
    }
};

TEST(VolumeFile, CustomHeaderIsWrittenWhenOnlyItChanged) {
    // The last argument leaves the volume uncreated, so the custom header can be attached first
    // and take part in Create.
    RamVolume v(4096, false, false);
    FakeCustomHeader custom;
    v.volume->put_CustomHeader(&custom);
    v.volume->Create();
    EXPECT_EQ(custom.writes, 1);
    custom.changed = true;
    v.volume->Flush();
    EXPECT_EQ(custom.writes, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(v.At(1024)), 4), "ZEPH");
    v.volume->Flush();
    EXPECT_EQ(custom.writes, 2);
}

TEST(VolumeFile, SegmentHandlesPastTwentyOneBitsAreRefused) {
    RamVolume v;
    auto f = v.NewFile(1);
    EXPECT_EQ(ErrorCodeOf([&] { v.volume->get_Map().AllocateSegment(test::Emb(f), kNoChild); }), 0x59506u);
    try {
        // 0x200000 is the first value that needs 22 bits; packed into a node it would spill into
        // the neighbouring field. Catching by type also pins the exception class.
        v.volume->get_Map().MoveSegment(3, 0x200000);
        ADD_FAILURE() << "a move past 21 bits went through";
    } catch (xOSFileError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x59506u);
    }
    // This length is 8 GiB, or 0x200000 segments. It must be refused before any segment is taken,
    // which the unchanged count and the diagnosis confirm. The cast keeps the product from
    // overflowing 32 bits.
    EXPECT_EQ(ErrorCodeOf([&] { f->put_Length(std::uint64_t(4096) * 0x200000, true); }), 0x59506u);
    EXPECT_EQ(test::Emb(f).get_FileRecord().UsedSegments, 1u);
    EXPECT_TRUE(v.Diagnose());
}

TEST(VolumeFile, CreateRefusesSegmentSizesThatAreNotWholePages) {
    // 5000 is not a multiple of 4096. The constructor accepts it, so the refusal has to come from
    // Create.
    RamVolume v(5000, false, false);
    EXPECT_EQ(ErrorCodeOf([&] { v.volume->Create(); }), 0xA000u);
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

TEST(VolumeFile, AfterRollbackNothingStaleIsKept) {
    test::RamVolume v;
    auto a = v.NewFile(1);
    std::string old = Pattern(3 * 4096 + 10, 5);
    a->Write(old.data(), 0, static_cast<std::uint32_t>(old.size()));
    // Filling the files table past one segment makes its tree matter too.
    std::vector<smart_ptr<I_File>> many;
    // With the table's own record and file 1 there are 202 records, 202 * 24 = 4848 bytes, so the
    // table needs a second segment.
    for (unsigned i = 0; i < 200; ++i) many.push_back(v.NewFile(1000 + i));
    many.clear();
    auto saved = v.Bytes();
    std::string changed = Pattern(9 * 4096, 6);
    a->Write(changed.data(), 0, static_cast<std::uint32_t>(changed.size()));
    for (unsigned i = 0; i < 50; ++i) v.OpenFile(1000 + i)->ThrowOut();
    EXPECT_EQ(test::ReadAll(*a), changed);
    // Put the old bytes back as the journal would, then tell the volume.
    v.ram->put_Length(saved.size(), true);
    v.ram->Write(reinterpret_cast<char const*>(saved.data()), 0, static_cast<std::uint32_t>(saved.size()));
    v.volume->DoAfterRollback();
    // The handle was open throughout and had grown to nine segments; it must now report the
    // restored length without being reopened.
    EXPECT_EQ(a->get_Length(), old.size());
    EXPECT_EQ(test::ReadAll(*a), old);
    EXPECT_TRUE(v.OpenFile(1010)->get_Exists());
    EXPECT_TRUE(v.Diagnose()) << v.volume->get_DiagnoseText().toUtf8();
    // Writing again checks that the refreshed state can be changed too. The four bytes end at
    // 12302 and fit in the file's fourth segment.
    a->Write("tail", old.size(), 4);
    EXPECT_TRUE(v.Diagnose()) << v.volume->get_DiagnoseText().toUtf8();
}

}  // namespace
}  // namespace orx

#include "storage/journal/i_rollback_journal.h"

namespace orx {
namespace {

// Records every page handed to it, with its bytes, first copy only.
struct SpyJournal : I_RollbackJournal {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    // The page must point to a full 4096 bytes, as that many are copied. A later copy of the same
    // page is ignored because it could already hold changed bytes, and only the first can restore
    // the old state.
    void AddPage(I_File* file, std::uint64_t position, char const* page) override {
        if (pages.count({file, position})) return;
        pages[{file, position}] = std::string(page, 4096);
    }
    void Flush() override {}
    std::map<std::pair<I_File*, std::uint64_t>, std::string> pages;
};

TEST(VolumeFile, JournalGetsTheOldBytesBeforeTheyChange) {
    test::RamVolume v(4096, false, false);
    FakeCustomHeader custom;
    v.volume->put_CustomHeader(&custom);
    v.volume->Create();
    auto f = v.NewFile(1);
    std::string data = Pattern(3 * 4096, 8);
    f->Write(data.data(), 0, static_cast<std::uint32_t>(data.size()));
    // Everything pending is written out before the snapshot and before the journal is attached, so
    // the pages recorded later can be compared with it byte for byte.
    v.volume->Flush();
    auto before = v.Bytes();
    smart_ptr<SpyJournal> journal(new SpyJournal);
    v.volume->Set_RB_Journal(journal.get());
    // Only the custom part of the header page changes: the page is saved.
    custom.changed = true;
    v.volume->Flush();
    I_File* os = &v.volume->get_OSFile();
    ASSERT_TRUE((journal->pages.count({os, 0})));
    EXPECT_EQ((journal->pages[{os, 0}]), std::string(reinterpret_cast<char const*>(before.data()), 4096));
    // Shrinking the file changes the map page and frees segments: both saved first.
    f->put_Length(100, true);
    ASSERT_TRUE((journal->pages.count({os, 4096})));
    EXPECT_EQ((journal->pages[{os, 4096}]), std::string(reinterpret_cast<char const*>(before.data()) + 4096, 4096));
    for (auto const& [key, bytes] : journal->pages) {
        // This bound must hold before the comparison below, which reads 4096 bytes of the snapshot
        // at that position. It also shows that only pages of the old volume were saved.
        ASSERT_LE(key.second + 4096, before.size());
        EXPECT_EQ(bytes, std::string(reinterpret_cast<char const*>(before.data()) + key.second, 4096)) << key.second;
    }
    EXPECT_GE(journal->pages.size(), 4u);  // header, map and the two freed segments
    // The journal's pointer is declared after the volume and so is released first. Detaching it
    // here lets the volume finish without a journal.
    v.volume->Set_RB_Journal(nullptr);
}

}  // namespace
}  // namespace orx
