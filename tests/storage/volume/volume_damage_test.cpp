// Damaged volume files: every broken header, map, files table or tree gives
// a coded error or a diagnosis of false, never a crash, a hang or a huge
// allocation. Ends with seeded random mutations of a small valid volume.
#include <gtest/gtest.h>

#include <random>

#include "storage/files/segment_file.h"
#include "storage/volume/files_table.h"
#include "storage/volume/page_cache.h"
#include "storage/volume/i_segment_map.h"
#include "storage/volume/rbtree_node.h"
#include "storage/volume/segment_map.h"
#include "storage/volume/volume_byte_order.h"
#include "storage/volume/volume_header_record.h"
#include "support/case_time_limit.h"
#include "storage/varchar/varchar_fixture.h"
#include "storage/volume/volume_test_support.h"
#include "zshared/streams/string_stream.h"

namespace orx {
namespace {

using test::ErrorCodeOf;
using namespace volume_bytes;

// A small valid volume: three files, one of them several segments long.
std::vector<unsigned char> SampleVolume(bool big) {
    test::RamVolume v(4096, big);
    for (unsigned i = 1; i <= 3; ++i) {
        auto f = v.NewFile(i);
        // The lengths are 4396, 8492 and 12588 bytes, so with 4096-byte segments the files take 2,
        // 3 and 4 segments. The tests of tree damage use file 3, whose four segments give the root
        // two children and one grandchild.
        std::string data(4096 * i + 300, static_cast<char>('a' + i));
        f->Write(data.data(), 0, static_cast<std::uint32_t>(data.size()));
    }
    v.volume->Close();
    return v.Bytes();
}

// Gives 0 when the volume opens, else the code of the error that Open raised.
std::uint32_t OpenCode(std::vector<unsigned char> const& bytes) {
    auto volume = test::VolumeOverBytes(bytes);
    return ErrorCodeOf([&] { volume->Open(); });
}

class DamagedHeader : public ::testing::TestWithParam<bool> {};

TEST_P(DamagedHeader, GivesCodedErrors) {
    bool big = GetParam();
    auto good = SampleVolume(big);
    EXPECT_EQ(OpenCode(good), 0u);

    struct Damage {
        char const* what;
        void (*apply)(std::vector<unsigned char>&, bool);
    };
    // The offsets follow the layout of the sample: the header takes the first 4096 bytes, segment
    // 1 with the map the next 4096, and the files table begins in segment 2 at 4096 + 4096. Its
    // first record is the table's own, with the segment count at byte 4 and the length at byte 8.
    Damage const damages[] = {
        {"empty file", [](auto& b, bool) { b.clear(); }},
        {"short header", [](auto& b, bool) { b.resize(10); }},
        {"wrong byte-order mark", [](auto& b, bool) { b[0] = 0x12; }},
        {"segment size 0", [](auto& b, bool big) { Store32(&b[4], 0, big); }},
        {"segment size huge", [](auto& b, bool big) { Store32(&b[4], 0x80000000u, big); }},
        {"map outside the file", [](auto& b, bool big) { Store32(&b[8], 5000, big); }},
        {"map size 0", [](auto& b, bool big) { Store32(&b[8], 0, big); }},
        {"files table outside", [](auto& b, bool big) { Store32(&b[16], 99999, big); }},
        {"files table in the map", [](auto& b, bool big) { Store32(&b[16], 1, big); }},
        {"files table moved", [](auto& b, bool big) { Store32(&b[16], 3, big); }},
        {"files table length", [](auto& b, bool big) { Store64(&b[4096 + 4096 + 8], 0xFFFFFFFFFFull, big); }},
        {"files table segments", [](auto& b, bool big) { Store32(&b[4096 + 4096 + 4], 0xFFFFFF, big); }},
        {"volume cut short", [](auto& b, bool) { b.resize(4096 + 4096 + 100); }},
    };
    for (auto const& d : damages) {
        // A fresh copy for each entry, so one damage cannot hide or cause the error of the next.
        auto bytes = good;
        d.apply(bytes, big);
        std::uint32_t code = OpenCode(bytes);
        // Which of the three codes comes depends on the check that meets the damage first, so any
        // of them will do. A 0 fails the case: none of these volumes may open.
        EXPECT_TRUE(code == 0x59509u || code == 0x59506u || code == 0x9952Au) << d.what << " gave " << std::hex << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, DamagedHeader, ::testing::Values(false, true),
    [](auto const& i) { return std::string(i.param ? "BigEndian" : "LittleEndian"); });

TEST(DamagedVolume, SegmentSizeNotAWholePageOpensReadOnly) {
    // A new volume laid out by hand with 5000-byte segments.
    constexpr std::uint32_t kSize = 5000;
    // The header page and two segments, one for the map and one for the files table: 14096 bytes.
    std::vector<unsigned char> b(4096 + 2 * kSize, 0);
    VolumeHeaderRecord h{0, 1, kSize, 1, 1, 2};
    h.Encode(b.data());
    // The files table has one segment, so its tree is a single node, logical segment 1 without
    // children. It belongs to volume segment 2 and so lies 8 * (2 - 1) bytes into the map.
    PackedNode n;
    n.Logical = 1;
    n.Red = true;
    Store64(&b[4096 + 8], n.Pack(), false);
    // The table's own record is its only one: first segment 2, one segment used, 24 bytes long.
    // Segment 2 starts at 4096 + 5000, not at a page edge.
    FileRecord{2, 1, 24, kFilesTableName}.Encode(&b[4096 + kSize], false);
    auto volume = test::VolumeOverBytes(b);
    ASSERT_EQ(ErrorCodeOf([&] { volume->Open(); }), 0u);
    EXPECT_TRUE(volume->get_IsReadOnly());
    EXPECT_TRUE(volume->Diagnose(nullptr, 0));
    auto f = volume->MakeNewEmbeddedFile(5);
    // Creating a file would change the volume, so on a read-only one it must end in an error.
    EXPECT_NE(ErrorCodeOf([&] { f->Create(); }), 0u);
}

// The volume segment of a file's logical segment, found in a fresh volume.
std::uint32_t SegmentOf(std::vector<unsigned char> const& bytes, std::uint64_t name, std::uint32_t logical) {
    auto volume = test::VolumeOverBytes(bytes);
    volume->Open();
    auto f = volume->MakeNewEmbeddedFile(name);
    f->Open();
    return volume->get_SegmentMap()->Search(test::Emb(f), logical, true);
}

// Reads the map's node for volume segment h. The reference returned leads to scratch, not into the
// volume: changing it leaves the bytes as they are, and the next call with the same scratch
// overwrites it. A change goes back through PutNode.
std::uint64_t& NodeAt(std::vector<unsigned char>& b, std::uint32_t h, std::uint64_t& scratch, bool big) {
    scratch = Load64(&b[4096 + 8 * (h - 1)], big);
    return scratch;
}

// Segments count from 1, so node 1 lies at 4096 and node 3 at 4112. h must not be 0: the 32-bit
// arithmetic would wrap to offset 4088, inside the header page.
void PutNode(std::vector<unsigned char>& b, std::uint32_t h, std::uint64_t v, bool big) {
    Store64(&b[4096 + 8 * (h - 1)], v, big);
}

TEST(DamagedVolume, ZeroAndCyclicTreeNodesAreCaught) {
    auto good = SampleVolume(false);
    std::uint32_t root = 0;
    {
        auto volume = test::VolumeOverBytes(good);
        volume->Open();
        auto f = volume->MakeNewEmbeddedFile(3);
        f->Open();
        // A file's record names the root of its segment tree, and the damage below starts from
        // there.
        root = test::Emb(f).get_FileRecord().FirstSegment;
    }
    std::uint64_t scratch;
    // Four segments: root 2, children 1 and 3, and 4 to the right of 3.
    PackedNode p = PackedNode::Unpack(NodeAt(good, root, scratch, false));
    // Both links are used as node numbers below, so they must lead to real nodes.
    ASSERT_NE(p.Left, kNoChild);
    ASSERT_NE(p.Right, kNoChild);

    struct Damage {
        char const* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Damage> damages;
    {
        auto b = good;
        PutNode(b, p.Left, 0, false);  // a link to a zero node
        damages.push_back({"zero child", b});
    }
    {
        auto b = good;
        PackedNode c = PackedNode::Unpack(NodeAt(b, p.Right, scratch, false));
        // A search for segment 4 goes right from the root 2 to 3 and right again, where it now
        // meets the root once more. Without a bound on its steps it would go round for good.
        c.Right = root;  // back to the root: a cycle on the way to segment 4
        PutNode(b, p.Right, c.Pack(), false);
        damages.push_back({"cycle", b});
    }
    {
        auto b = good;
        PackedNode c = p;
        c.Right = 0x1FFFF0;  // far outside the volume
        PutNode(b, root, c.Pack(), false);
        damages.push_back({"link outside", b});
    }
    for (auto& d : damages) {
        auto volume = test::VolumeOverBytes(d.bytes);
        // Opening succeeds because the header and the files table are intact; the damage shows
        // only when the tree of file 3 is walked.
        ASSERT_EQ(ErrorCodeOf([&] { volume->Open(); }), 0u) << d.what;
        EXPECT_FALSE(volume->Diagnose(nullptr, 0)) << d.what;
        auto f = volume->MakeNewEmbeddedFile(3);
        f->Open();
        std::string buf(f->get_Length(), '\0');
        // The read covers the whole file, so it needs all four segments and cannot miss the broken
        // link.
        std::uint32_t code = ErrorCodeOf([&] { f->Read(buf.data(), 0, static_cast<std::uint32_t>(buf.size())); });
        EXPECT_EQ(code, 0x9952Au) << d.what;
        // Shrinking a damaged file fails and leaves its record as it was.
        std::uint32_t used = test::Emb(f).get_FileRecord().UsedSegments;
        EXPECT_NE(ErrorCodeOf([&] { f->put_Length(0, true); }), 0u) << d.what;
        EXPECT_EQ(test::Emb(f).get_FileRecord().UsedSegments, used) << d.what;
    }
}

TEST(DamagedVolume, DiagnosisShowsTheNodeThatLinksToAZeroNode) {
    auto good = SampleVolume(true);
    // Logical segment 2 is the root of file 3's four-segment tree, so the search gives the root's
    // volume segment.
    std::uint32_t root = SegmentOf(good, 3, 2);
    std::uint64_t scratch;
    PackedNode p = PackedNode::Unpack(NodeAt(good, root, scratch, true));
    struct Case {
        char const* what;
        bool linkZero;  // the link itself is 0, else it leads to a free node
    } const cases[] = {{"link to a free node", false}, {"link to segment 0", true}};
    for (Case const& c : cases) {
        auto bytes = good;
        PackedNode parent = p;
        if (c.linkZero) {
            parent.Left = 0;
            PutNode(bytes, root, parent.Pack(), true);
        } else {
            // The parent stays intact and its left link still names the child, whose node is now
            // 0. The expected text therefore shows the child's number here, but 0 in the other
            // case.
            PutNode(bytes, p.Left, 0, true);
        }
        auto volume = test::VolumeOverBytes(bytes);
        volume->Open();
        EXPECT_FALSE(volume->Diagnose(nullptr, 0)) << c.what;
        // The report has to name the parent, since the zero node holds nothing to show: its
        // logical segment, its volume segment in brackets, then its left and right links.
        std::string expected = "File's node references 0 volume segment: {" + std::to_string(parent.Logical) + "(" +
                               std::to_string(root) + ") " + std::to_string(parent.Left) + " " +
                               std::to_string(parent.Right) + "}\n";
        EXPECT_NE(volume->get_DiagnoseText().toUtf8().find(expected), std::string::npos)
            << c.what << ": " << volume->get_DiagnoseText().toUtf8();
    }
}

TEST(DamagedVolume, AFileWithoutSegmentsIsReportedOnlyAtAVerboseLevel) {
    test::RamVolume v;
    auto f = v.NewFile(7);
    f->Write("abc", 0, 3);
    // A reference to the open file's own record, so the damage is made in memory and the volume's
    // bytes need no editing.
    FileRecord& rec = test::Emb(f).get_FileRecord();
    FileRecord kept = rec;
    rec.FirstSegment = 0;
    for (int level : {0, 1, 3}) {
        std::string report;
        // The verdict must be false at each level; only the text depends on it, and level 0 leaves
        // the report empty.
        EXPECT_FALSE(v.volume->get_Map().Diagnose(test::Emb(f), &report, level)) << level;
        EXPECT_EQ(report, level == 0 ? std::string()
                                     : "File record not found: {Name: 7First segment: 0Used segments: 1Logical len: 3}\n")
            << level;
    }
    // With the record restored the same file passes, which shows that the zero first segment alone
    // caused the failure.
    rec = kept;
    std::string report;
    EXPECT_TRUE(v.volume->get_Map().Diagnose(test::Emb(f), &report, 0));
    EXPECT_TRUE(report.empty());
}

TEST(DamagedVolume, TwoFilesClaimingOneSegmentFailDiagnosis) {
    auto bytes = SampleVolume(true);
    std::uint32_t seg1 = SegmentOf(bytes, 1, 1);
    // File 2's record points at file 1's root.
    test::RamVolume probe(4096, true, false);
    auto volume = test::VolumeOverBytes(bytes);
    volume->Open();
    std::uint32_t index = 0;
    FileRecord r = volume->GetFileRecordByName(2, &index);
    volume->Close();
    // The name, length and segment count stay those of file 2, so the record looks sound by
    // itself; the clash shows only when the segments of both files are compared.
    r.FirstSegment = seg1;
    // The record's place is the header page, plus the segments before the files table, plus 24
    // bytes for each record before it. With the table in segment 2 and index 2 this is 4096 + 4096
    // + 48 = 8240.
    std::uint64_t at = 4096 + 4096 * std::uint64_t(volume->get_HeaderImp().get_BeginOfFilesTable() - 1) + 24 * index;
    r.Encode(&bytes[at], true);
    auto damaged = test::VolumeOverBytes(bytes);
    damaged->Open();
    EXPECT_FALSE(damaged->Diagnose(nullptr, 0));
}

TEST(DamagedVolume, DiagnosisReportsTheDamagedFile) {
    auto bytes = SampleVolume(false);
    std::uint32_t root = SegmentOf(bytes, 3, 2);
    std::uint64_t scratch;
    PackedNode p = PackedNode::Unpack(NodeAt(bytes, root, scratch, false));
    PackedNode c = PackedNode::Unpack(NodeAt(bytes, p.Left, scratch, false));
    // Segment 1 turns red along with segment 3, so both sides of the root lose one black node and
    // their black counts stay equal. Only the rule against red under red is broken.
    c.Red = true;
    PutNode(bytes, p.Left, c.Pack(), false);
    PackedNode r = PackedNode::Unpack(NodeAt(bytes, p.Right, scratch, false));
    r.Red = true;  // segment 3 red over the red segment 4: the red rule breaks
    PutNode(bytes, p.Right, r.Pack(), false);
    auto volume = test::VolumeOverBytes(bytes);
    volume->Open();
    smart_ptr<String_Stream> out = new String_Stream();
    EXPECT_FALSE(volume->Diagnose(smart_ptr<I_OStream>(out.get()), 3));
    std::string text = out->get_String().toUtf8();
    EXPECT_NE(text.find(".....> VolumeOnFile: "), std::string::npos) << text;
    EXPECT_NE(text.find("File {3}: the tree corrupted: definion violated."), std::string::npos) << text;
    EXPECT_NE(text.find("Problems found! "), std::string::npos) << text;
    // Quiet below level 3, but the verdict is the same.
    smart_ptr<String_Stream> quiet = new String_Stream();
    // Both runs read the same damaged volume, so a change of level may change the text but not the
    // result.
    EXPECT_FALSE(volume->Diagnose(smart_ptr<I_OStream>(quiet.get()), 0));
    EXPECT_EQ(quiet->get_String().toUtf8().find("definion"), std::string::npos);
}

class RandomMutation : public ::testing::TestWithParam<bool> {};

TEST_P(RandomMutation, NeverCrashesOrHangs) {
    bool big = GetParam();
    auto good = SampleVolume(big);
    // One fixed seed for each byte order, so a failing round comes back with the same bytes on the
    // next run.
    std::mt19937 rng(big ? 77 : 78);
    int opened = 0;
    test::CaseTimeLimit limit;
    for (int round = 0; round < 300; ++round) {
        // The limit starts anew with each round and carries its number, which tells which mutation
        // hung.
        limit.Start("round " + std::to_string(round));
        auto bytes = good;
        int flips = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < flips; ++i) {
            // Mostly in the header, the map and the files table, where damage matters most.
            std::size_t span = rng() % 4 ? std::min<std::size_t>(bytes.size(), 3 * 4096 + 200) : bytes.size();
            // A random byte may equal the old one, so a round can leave the volume unchanged; such
            // a volume simply opens and works.
            bytes[rng() % span] = static_cast<unsigned char>(rng());
        }
        auto volume = test::VolumeOverBytes(bytes);
        try {
            volume->Open();
        } catch (xException const&) {
            // A coded error from Open is a good outcome and ends the round. Anything other than an
            // xException is not caught and fails the test.
            continue;
        }
        ++opened;
        // The verdict is not checked, since a changed byte may lie where it does no harm; the call
        // only has to come back.
        volume->Diagnose(nullptr, 0);
        for (std::uint64_t name = 1; name <= 3; ++name) {
            // Each file has its own handler, so an error in one does not keep the others from
            // being tried.
            try {
                auto f = volume->MakeNewEmbeddedFile(name);
                f->Open();
                // The size comes from a length in the damaged bytes, so one that Open let through
                // far too large would show here as a huge allocation.
                std::string buf(f->get_Length(), '\0');
                f->Read(buf.data(), 0, static_cast<std::uint32_t>(buf.size()));
                // A write in the middle and a cut to a third make the volume change trees that may
                // be broken. For the 12588 bytes of file 3 the write lands at 6294 and the cut at
                // 4196.
                f->Write("xyz", buf.size() / 2, 3);
                f->put_Length(buf.size() / 3, true);
            } catch (xException const&) {
            }
        }
        try {
            volume->Compact();
            volume->Close();
        } catch (xException const&) {
        }
    }
    // If no mutation got past Open, the calls after it would never have been tested.
    EXPECT_GT(opened, 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, RandomMutation, ::testing::Values(false, true),
    [](auto const& i) { return std::string(i.param ? "BigEndian" : "LittleEndian"); });

// A VarChar file with its reference file and a segment file in one cached
// volume, as a VarChar and a BLOB field keep them.
struct StructuredFiles {
    // A page holds 2046 records, so 8174 records fill three pages and leave the fourth ten short.
    static constexpr RecID kRecords = 4 * 2046 - 10;
    test::VarCharFiles text;
    // The same file object that text holds. It is initialised from text, so text must stay
    // declared before it.
    smart_ptr<VarCharFile> varChar;
    smart_ptr<SegmentFile> segments;

    StructuredFiles(VolumeOnFile& volume, bool create)
        : text(test::OpenVarCharFiles(volume.MakeNewEmbeddedFile(21), volume.MakeNewEmbeddedFile(22),
                                      volume.get_NeedSwap(), create)),
          varChar(text.file) {
        segments = new SegmentFile(volume.MakeNewEmbeddedFile(23), create ? 512 : 0, String("blobs"));
        if (create)
            segments->Create();
        else
            segments->Open();
    }
    // Must be called before the volume closes. There is no destructor that does it, so a
    // constructor or an operation that throws leaves the files to their own release.
    void Close() {
        text.Close();
        segments->Close();
    }
};

class OneChangedWord : public ::testing::TestWithParam<bool> {};

// One 32-bit word of a volume changed, anywhere: every count, length and
// page number read back is checked before it drives a loop, so each case
// gives coded errors and ends at once, and a VarChar file never claims more
// records than its pages hold.
TEST_P(OneChangedWord, GivesCodedErrorsAndBoundedCounts) {
    bool big = GetParam();
    Cache cache(48 * 4096, 4096, Cache::kMain);
    smart_ptr<File_RAM> ram(new File_RAM);
    std::vector<std::uint32_t> firsts;
    {
        auto volume = Create_VolumeOver(kVolumeData, smart_ptr<I_File>(ram.get()), &cache);
        volume->put_SegmentSize(4096);
        volume->put_BigEndian(big);
        volume->Create();
        StructuredFiles f(*volume, true);
        f.varChar->SetRecordCount(StructuredFiles::kRecords);
        for (RecID id = 1; id < StructuredFiles::kRecords; id += 97) f.varChar->WriteRecord(id, "hello", 5);
        for (int i = 0; i < 10; ++i) {
            // The lengths run from 100 to 2800 bytes in steps of 300, so with a segment size of
            // 512 some records fit in one segment and others need several.
            std::string s(100 + 300 * i, static_cast<char>('a' + i));
            firsts.push_back(f.segments->WriteRecord(s.data(), static_cast<std::uint32_t>(s.size()), 0));
        }
        // Leaves freed segments in the file. Its number stays in firsts, so the cases below also
        // try to read a deleted record.
        f.segments->DeleteRecord(firsts[3]);
        f.Close();
        volume->Close();
    }
    // The bytes are taken from ram next, so anything still waiting in the cache has to reach it
    // first.
    cache.Flush(true);
    std::vector<unsigned char> good(reinterpret_cast<unsigned char*>(ram->get_Address(0)),
                                    reinterpret_cast<unsigned char*>(ram->get_Address(0)) + ram->get_Length());
    // Every word near the start and the end of every page, where headers,
    // reference items, counts and offsets lie, then words anywhere.
    std::mt19937 rng(big ? 41 : 42);
    std::vector<std::pair<std::size_t, int>> cases;
    for (std::size_t page = 0; page < good.size(); page += 4096)
        for (std::size_t w = 0; w < 16; ++w)
            for (std::size_t at : {page + 4 * w, page + 4096 - 4 - 4 * w}) {
                // Sixteen words from each end of a page, each changed twice: once inverted, which
                // always alters it, and once in a random way.
                cases.push_back({at, 2});
                cases.push_back({at, static_cast<int>(rng() % 4)});
            }
#ifdef ZK_SANITIZED
    constexpr int kAnywhere = 200;
#else
    constexpr int kAnywhere = 1500;
#endif
    // Multiplying by 4 keeps the offset on a word edge, so one whole stored word changes rather
    // than parts of two.
    for (int i = 0; i < kAnywhere; ++i) cases.push_back({4 * (rng() % (good.size() / 4)), static_cast<int>(rng() % 4)});
    test::CaseTimeLimit limit;
    std::uint32_t refused = 0;
    // Runs a step and counts a coded error as a refusal. The calls are nested below, so an error
    // in one step ends that step only and the ones after it still run.
    auto attempt = [&](auto&& op) {
        try {
            op();
        } catch (xException const&) {
            ++refused;
        }
    };
    for (auto const& c : cases) {
        // Plain names: the lambdas below capture the offset.
        auto const at = c.first;
        auto const kind = c.second;
        std::vector<unsigned char> bytes = good;
        std::uint32_t word = Load32(&bytes[at], big);
        // A count of 3 becomes a random number, 4, 0xFFFFFFFC or 0xFFFFFFFF. The 4 is the subtle
        // one, just past the true count, and would slip by a check that only looks for absurd
        // values.
        switch (kind) {
            case 0: word = static_cast<std::uint32_t>(rng()); break;
            case 1: word += 1; break;
            case 2: word = ~word; break;
            default: word = 0xFFFFFFFF; break;
        }
        Store32(&bytes[at], word, big);
        limit.Start("word at " + std::to_string(at) + " = " + std::to_string(word));
        smart_ptr<File_RAM> copy;
        // Called only to fill copy, the file in memory that holds the changed bytes. The volume
        // under test is made on the next line, so that it goes through the cache.
        test::VolumeOverBytes(bytes, &copy);
        auto volume = Create_VolumeOver(kVolumeData, smart_ptr<I_File>(copy.get()), &cache);
        attempt([&] {
            volume->Open();
            StructuredFiles f(*volume, false);
            attempt([&] {
                RecID count = f.varChar->get_RecordCount();
                // A fatal assertion leaves only the lambda it stands in, so the loop asks
                // HasFatalFailure at its end to stop the test. Undamaged, the check compares 8174
                // records with the 4 * 2046 = 8184 that four pages hold.
                ASSERT_LE(count, f.varChar->get_LogicalPageCount() * 2046u) << "word at " << at;
                char buffer[4096];
                for (RecID id = 1; id <= count; ++id) f.varChar->ReadRecord(id, buffer, sizeof buffer);
                f.varChar->WriteRecord(5, "a longer text than before", 25);
                f.varChar->SetRecordCount(count + 5);
            });
            attempt([&] { f.varChar->DiagnoseVarCharFile(nullptr, kVerbose_None, nullptr, 4090); });
            attempt([&] {
                // One bit more than there are segments, so a segment number equal to the count
                // still has a bit.
                smart_ptr<BitSet> set = new BitSet(f.segments->get_SegmentCount() + 1);
                f.segments->Diagnose(nullptr, kVerbose_None, set);
                for (std::uint32_t first : firsts) {
                    std::uint32_t size = f.segments->get_RecordSize(first);
                    if (size > 64 * 1024) continue;  // an owner checks sizes against its own limits
                    // The spare byte keeps the vector from being empty, and its data pointer
                    // usable, when the size is 0.
                    std::vector<char> v(size + 1);
                    f.segments->ReadRecord(v.data(), size, first);
                }
                std::string s(3000, 'z');
                f.segments->WriteRecord(s.data(), 3000, 0);
                // Record 1 held 400 bytes, within one segment; 3000 bytes make its chain grow,
                // through links that may be damaged.
                f.segments->WriteRecord(s.data(), 3000, firsts[1]);
                f.segments->DeleteRecord(firsts[2]);
                std::uint32_t oldFirst = 0;
                // At most 20 steps, since a damaged file might never report itself compact.
                for (int i = 0; i < 20 && !f.segments->get_IsCompact(); ++i) f.segments->Compact(2, oldFirst);
            });
            volume->Diagnose(nullptr, 0);
            // Closing has its own attempt, so the volume is still compacted and closed when the
            // files in it refuse.
            attempt([&] { f.Close(); });
            volume->Compact();
            volume->Close();
        });
        // One cache serves all the cases, so pages left by this volume are flushed before the next
        // one uses it.
        cache.Flush(true);
        if (HasFatalFailure()) return;
    }
    // At least one change must have been refused, else the damage never reached a check.
    EXPECT_GT(refused, 0u);
}

INSTANTIATE_TEST_SUITE_P(Orders, OneChangedWord, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "BigEndian" : "LittleEndian"; });

}  // namespace
}  // namespace orx
