// Logical files (typed access in both byte orders) and bit files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "storage/volume/cache_fixture.h"
#include "storage/volume/page_cache.h"
#include "storage/files/file_of_bits.h"
#include "storage/files/logical_file.h"

namespace orx {
namespace {

using test::Attach;
using test::EventLog;
using test::MakeTestFile;

std::string Bytes(I_File* f, std::uint64_t pos, std::uint32_t n) {
    std::string b(n, '\0');
    f->Read(b.data(), pos, n);
    return b;
}

class LogicalFileOrders : public ::testing::TestWithParam<bool> {};

TEST_P(LogicalFileOrders, TypedValuesRoundTripAndLandInTheFilesOrder) {
    bool swap = GetParam();
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(0);
    f->swap = swap;
    Attach(f, cache);
    smart_ptr<I_LogicalFile> lf = CreateLogicalFile(smart_ptr<I_File>(f.get()), 1);
    lf->Create();
    EXPECT_EQ(lf->get_NeedByteSwap(), swap);

    lf->Write_long(0, 1);
    lf->Write_char(4, -5);
    lf->Write_uchar(5, 200);
    lf->Write_short(6, -2);
    lf->Write_ushort(8, 0xBEEF);
    lf->Write_ulong(10, 0xDEADBEEF);
    lf->Write_llong(14, -1234567890123LL);
    lf->Write_ullong(4094, 0x0102030405060708ULL);  // across a page boundary
    lf->Write_float(30, 1.5f);
    lf->Write_double(34, -2.25);
    lf->Flush();

    EXPECT_EQ(lf->Read_long(0), 1);
    EXPECT_EQ(lf->Read_char(4), -5);
    EXPECT_EQ(lf->Read_uchar(5), 200);
    EXPECT_EQ(lf->Read_short(6), -2);
    EXPECT_EQ(lf->Read_ushort(8), 0xBEEF);
    EXPECT_EQ(lf->Read_ulong(10), 0xDEADBEEFu);
    EXPECT_EQ(lf->Read_llong(14), -1234567890123LL);
    EXPECT_EQ(lf->Read_ullong(4094), 0x0102030405060708ULL);
    EXPECT_EQ(lf->Read_float(30), 1.5f);
    EXPECT_EQ(lf->Read_double(34), -2.25);

    std::string one = Bytes(f.get(), 0, 4);
    EXPECT_EQ(one, swap ? std::string("\0\0\0\1", 4) : std::string("\1\0\0\0", 4));
    EXPECT_EQ(Bytes(f.get(), 4, 1), "\xFB");
    std::string big = Bytes(f.get(), 4094, 8);
    EXPECT_EQ(static_cast<unsigned char>(big[0]), swap ? 0x01 : 0x08);
    std::string flt = Bytes(f.get(), 30, 4);  // 1.5f = 0x3FC00000
    EXPECT_EQ(static_cast<unsigned char>(flt[swap ? 0 : 3]), 0x3F);
    lf->Close();
    EXPECT_FALSE(f->get_IsOpen());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, LogicalFileOrders, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "Swapped" : "Native"; });

TEST(LogicalFile, FillByWritesWholeBlocks) {
    auto f = MakeTestFile(0);  // no cache: a memory iterator writes straight through
    smart_ptr<I_LogicalFile> lf = CreateLogicalFile(smart_ptr<I_File>(f.get()), 1);
    lf->FillBy(100, 10000, 7);
    ASSERT_EQ(f->writes.size(), 3u);
    EXPECT_EQ(f->writes[0], (std::pair<std::uint64_t, std::uint32_t>(100, 4096)));
    EXPECT_EQ(f->writes[1].second, 4096u);
    EXPECT_EQ(f->writes[2], (std::pair<std::uint64_t, std::uint32_t>(100 + 8192, 1808)));
    EXPECT_EQ(Bytes(f.get(), 100, 10000), std::string(10000, '\xFF'));
    lf->FillBy(0, 0, 1);
    EXPECT_EQ(f->writes.size(), 3u);
    EXPECT_EQ(CreateLogicalFile(nullptr, 1).get(), nullptr);
}

// Cells written together land where Write would put each, each page they
// touch is marked dirty once (so its old bytes go to the journal once) and
// the file grows to the last cell's end.
TEST(LogicalFile, CellsWrittenTogetherMarkEachPageOnce) {
    struct Case {
        char const* name;
        std::uint32_t width;
        std::vector<std::uint64_t> offsets;
        std::uint64_t pages;  // distinct pages the cells touch
    } const cases[] = {
        {"every tenth cell over five pages", 8, {}, 5},
        {"one cell a page", 4, {0, 4096, 8192, 3 * 4096 + 4092}, 4},
        {"a cell across a page boundary", 12, {4000, 4090, 4200, 8180}, 2},
        {"cells past the file's end", 8, {8184, 8192, 12000, 20472}, 3},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.offsets.empty())
            for (std::uint64_t at = 0; at + c.width <= 5 * 4096; at += 10 * c.width) c.offsets.push_back(at);
        EventLog log;
        Cache cache(65536, 4096, Cache::kMain);
        std::uint64_t const length = 3 * 4096 + 100;
        auto f = MakeTestFile(length, &log);
        Attach(f, cache);
        smart_ptr<I_LogicalFile> lf = CreateLogicalFile(smart_ptr<I_File>(f.get()), 1);
        lf->Open();
        std::string model = Bytes(f.get(), 0, static_cast<std::uint32_t>(length));
        // The pages are in the cache, clean, before the write.
        std::string scratch(length, '\0');
        lf->Read(scratch.data(), 0, static_cast<std::uint32_t>(length));
        smart_ptr<test::SpyJournal> journal(new test::SpyJournal(&log));
        f->journal = journal;
        std::string cells;
        for (std::size_t k = 0; k < c.offsets.size(); ++k)
            for (std::uint32_t b = 0; b < c.width; ++b) cells.push_back(static_cast<char>(0xA0 + k * 3 + b));
        std::uint64_t const marks = PageChangesSoFar();
        lf->WriteCells(c.offsets.data(), c.offsets.size(), cells.data(), c.width);
        EXPECT_EQ(PageChangesSoFar() - marks, c.pages);
        // The pages that held bytes went to the journal once each, old.
        std::set<std::uint64_t> held;
        for (std::uint64_t at : c.offsets)
            for (std::uint64_t page = at / 4096; page <= (at + c.width - 1) / 4096; ++page)
                if (page * 4096 < length) held.insert(page * 4096);
        EXPECT_EQ(std::set<std::uint64_t>(journal->pages.begin(), journal->pages.end()), held);
        EXPECT_EQ(journal->pages.size(), held.size());
        for (std::size_t k = 0; k < journal->pages.size(); ++k)
            EXPECT_EQ(journal->firstBytes[k], model.substr(journal->pages[k], 16)) << journal->pages[k];
        std::uint64_t const end = c.offsets.back() + c.width;
        if (end > model.size()) model.resize(end, '\0');
        for (std::size_t k = 0; k < c.offsets.size(); ++k)
            model.replace(c.offsets[k], c.width, cells.substr(k * c.width, c.width));
        EXPECT_EQ(lf->get_Length(), model.size());
        lf->Flush();
        EXPECT_EQ(Bytes(f.get(), 0, static_cast<std::uint32_t>(model.size())), model);
        f->journal = nullptr;
    }
}

// Each write through the logical file moves its owner's tally and the one
// above it once, whether it stays inside the file or lengthens it (the
// file counts its new length then), through the page cache or straight to
// a memory file: a reader that kept what it read at one count sees every
// write, and a write costs one count, not two. Cells written together
// move them at least once.
TEST(LogicalFile, EachWriteMovesTheTalliesOnce) {
    struct Case {
        char const* name;
        std::uint64_t at;
        std::uint32_t length;
        bool cells;  // through WriteCells, two cells of `length` from `at`
    } const cases[] = {
        {"inside the file", 100, 8, false},
        {"at its end, lengthening it", 3 * 4096 + 100, 8, false},
        {"past its end", 5 * 4096, 4, false},
        {"across a page boundary past its end", 4 * 4096 - 4, 8, false},
        {"empty", 200, 0, false},
        {"cells inside the file", 50, 8, true},
        {"cells past its end", 3 * 4096 + 96, 8, true},
    };
    for (bool cached : {true, false}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (cached ? ", cached" : ", in memory"));
            Cache cache(65536, 4096, Cache::kMain);
            auto f = MakeTestFile(3 * 4096 + 100);
            if (cached) Attach(f, cache);
            auto owner = std::make_shared<File::Tally>(0);
            auto above = std::make_shared<File::Tally>(0);
            f->put_Tally(owner, above);
            smart_ptr<I_LogicalFile> lf = CreateLogicalFile(smart_ptr<I_File>(f.get()), 1);
            lf->Open();
            std::uint64_t const before = owner->load(), beforeAbove = above->load();
            std::string const bytes(2 * c.length, '\x5A');
            if (c.cells) {
                std::uint64_t const offsets[] = {c.at, c.at + 2 * c.length};
                lf->WriteCells(offsets, 2, bytes.data(), c.length);
            } else {
                lf->Write(bytes.data(), c.at, c.length);
            }
            if (c.cells) {
                // Each cell may count where it lengthens the file, or reach
                // the file as a write of its own: at least once.
                EXPECT_GE(owner->load() - before, 1u);
                EXPECT_GE(above->load() - beforeAbove, 1u);
            } else {
                EXPECT_EQ(owner->load() - before, 1u);
                EXPECT_EQ(above->load() - beforeAbove, 1u);
            }
            std::uint64_t const end = c.at + (c.cells ? 3 : 1) * c.length;
            EXPECT_EQ(lf->get_Length(), std::max<std::uint64_t>(3 * 4096 + 100, end));
            if (c.length != 0) {
                EXPECT_EQ(lf->Read_uchar(end - 1), 0x5A);
            }
        }
    }
}

// Writes to the page one write left dirty go straight in; once a flush
// has made the page clean, the next write marks it again, so that the
// journal takes its bytes as they are then and the next flush writes it.
TEST(LogicalFile, AWriteAfterTheFlushMarksThePageAgain) {
    EventLog log;
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(4096 + 100, &log);
    Attach(f, cache);
    smart_ptr<I_LogicalFile> lf = CreateLogicalFile(smart_ptr<I_File>(f.get()), 1);
    lf->Open();
    smart_ptr<test::SpyJournal> journal(new test::SpyJournal(&log));
    f->journal = journal;
    std::string const model = Bytes(f.get(), 0, 16);
    struct Step {
        std::uint64_t at;
        char const* bytes;
        bool flushAfter;
    } const steps[] = {{0, "AAAA", false}, {4, "BBBB", true}, {8, "CCCC", false}, {12, "DDDD", true}};
    std::string expected = model;
    std::vector<std::string> journalled{model};
    for (Step const& s : steps) {
        SCOPED_TRACE(s.bytes);
        std::uint64_t const marks = PageChangesSoFar();
        lf->Write(s.bytes, s.at, 4);
        EXPECT_EQ(PageChangesSoFar() - marks, 1u);
        expected.replace(s.at, 4, s.bytes);
        if (!s.flushAfter) continue;
        lf->Flush();
        EXPECT_EQ(Bytes(f.get(), 0, 16), expected);
        journalled.push_back(expected);
    }
    // Once before the first write, once after the flush between them.
    journalled.pop_back();
    EXPECT_EQ(journal->firstBytes, journalled);
    f->journal = nullptr;
}

struct BitFile {
    Cache cache{65536, 4096, Cache::kMain};
    smart_ptr<test::TestFile> f = MakeTestFile(0);
    smart_ptr<FileOfBits> bits;
    explicit BitFile(std::uint16_t header, std::string const& content = std::string()) {
        Attach(f, cache);
        bits = new FileOfBits(smart_ptr<I_File>(f.get()), 1, header);
        if (!content.empty()) bits->Write(content.data(), 0, static_cast<std::uint32_t>(content.size()));
    }
    std::string All() {
        bits->Flush();
        return Bytes(f.get(), 0, static_cast<std::uint32_t>(f->get_Length()));
    }
};

TEST(FileOfBits, SetGrowsTheFileByWholeBytes) {
    BitFile b(16);
    b.bits->Set(20, true);
    EXPECT_EQ(b.f->get_Length(), 19u);
    std::string all = b.All();
    EXPECT_EQ(all.substr(16), std::string("\0\0\x08", 3));
    b.bits->Set(20, false);
    b.bits->Set(0, true);  // no item 0
    EXPECT_EQ(b.All().substr(16), std::string(3, '\0'));
}

TEST(FileOfBits, SetItemsCountAppendsAndCuts) {
    BitFile b(4, std::string(4, 'H'));
    b.bits->SetItemsCount(11, true);
    EXPECT_EQ(b.All(), std::string("HHHH\xFF\x07", 6));
    b.bits->SetItemsCount(24, false);
    EXPECT_EQ(b.All(), std::string("HHHH\xFF\x07\0", 7));
    b.bits->SetItemsCount(16, true);
    EXPECT_EQ(b.All(), std::string("HHHH\xFF\x07", 6));
    b.bits->SetItemsCount(0, true);
    EXPECT_EQ(b.All(), "HHHH");
    b.bits->SetItemsCount(16, true);
    EXPECT_EQ(b.All(), std::string("HHHH\xFF\xFF", 6));
    b.bits->Truncate(30);
    EXPECT_EQ(b.All(), std::string("HHHH\xFF\xFF\0\0", 8));
}

TEST(FileOfBits, FreeItemsAndBackwardSteps) {
    BitFile full(0, std::string("\xFF\xFF", 2));
    EXPECT_EQ(full.bits->GetFree(), 0u);
    BitFile hole(0, std::string("\xFF\xEF", 2));
    EXPECT_EQ(hole.bits->GetFree(), 13u);
    EXPECT_EQ(hole.bits->PredictFree(), 13u);
    BitFile empty(0, std::string("\xFE", 1));
    EXPECT_EQ(empty.bits->GetFree(), 1u);
    EXPECT_EQ(empty.bits->First(), 2u);

    BitFile one(0, std::string("\x01\x00", 2));
    EXPECT_EQ(one.bits->First(), 1u);
    EXPECT_EQ(one.bits->Prev(), 0u);
    EXPECT_EQ(one.bits->Next(), 0u);
    EXPECT_EQ(one.bits->Last(), 1u);
    EXPECT_EQ(one.bits->Prev(), 0u);
}

TEST(FileOfBits, WalksAgreeWithASetModel) {
    std::mt19937 rng(77);
    for (int round = 0; round < 20; ++round) {
        BitFile b(static_cast<std::uint16_t>(rng() % 20));
        std::set<std::uint32_t> model;
        std::uint32_t span = 1 + rng() % 500;
        for (int i = 0; i < 200; ++i) {
            std::uint32_t item = 1 + rng() % span;
            bool on = rng() % 3 != 0;
            b.bits->Set(item, on);
            if (on) {
                model.insert(item);
            } else {
                model.erase(item);
            }
        }
        std::vector<std::uint32_t> forward, backward;
        for (std::uint32_t i = b.bits->First(); i != 0; i = b.bits->Next()) forward.push_back(i);
        for (std::uint32_t i = b.bits->Last(); i != 0; i = b.bits->Prev()) backward.push_back(i);
        std::vector<std::uint32_t> want(model.begin(), model.end());
        ASSERT_EQ(forward, want) << "round " << round;
        std::reverse(backward.begin(), backward.end());
        ASSERT_EQ(backward, want) << "round " << round;

        std::uint32_t free = 1;
        while (model.count(free)) ++free;
        std::uint32_t bitsHeld = static_cast<std::uint32_t>((b.f->get_Length() - b.bits->get_HeaderSize()) * 8);
        EXPECT_EQ(b.bits->GetFree(), free > bitsHeld ? 0u : free);

        smart_ptr<BitSet> set = b.bits->GetBitSet(0);
        if (model.empty() && bitsHeld == 0) {
            EXPECT_EQ(set.get(), nullptr);
            continue;
        }
        ASSERT_NE(set.get(), nullptr);
        EXPECT_EQ(set->get_Count(), model.size());
        for (std::uint32_t item : model) EXPECT_TRUE(set->Contains(item));
    }
}

// The items whose bits are set are kept, few or many, inside the file's
// bits and past them; a few items of a sparse set (an update by key of a
// large table) are kept and cleared without making the set table-sized.
TEST(FileOfBits, KeepSetItemsKeepsThoseSetAndASparseSetSmall) {
    std::mt19937 rng(313);
    struct Case {
        std::uint32_t items;
        bool sparse;
    };
    for (Case c : {Case{1, true}, Case{3, true}, Case{60, true}, Case{300, true}, Case{1, false}, Case{60, false},
                   Case{300, false}}) {
        BitFile b(static_cast<std::uint16_t>(rng() % 20));
        std::uint32_t const span = 4000;
        std::set<std::uint32_t> set;
        for (std::uint32_t i = 1; i <= span; ++i)
            if (rng() % 2) {
                b.bits->Set(i, true);
                set.insert(i);
            }
        // Ids up to a byte and more past the file's bits.
        RecID const max = 1u << 20;
        smart_ptr<BitSet> items = c.sparse ? BitSet::MakeSparse(max) : smart_ptr<BitSet>(new BitSet(max));
        std::set<std::uint32_t> want;
        for (std::uint32_t k = 0; k < c.items; ++k) {
            std::uint32_t const id = 1 + rng() % (span + 20);
            items->Include(id);
            if (set.count(id)) want.insert(id);
        }
        for (std::uint32_t id : {0u, 1u, 2u, span / 2, span, span + 1, span + 20})
            EXPECT_EQ(b.bits->IsSet(id), set.count(id) != 0) << id;
        b.bits->KeepSetItems(*items);
        std::vector<std::uint32_t> kept;
        items->ForEach([&](RecID id) { kept.push_back(id); });
        EXPECT_EQ(kept, std::vector<std::uint32_t>(want.begin(), want.end())) << c.items << " " << c.sparse;
        EXPECT_EQ(items->get_Count(), want.size());
        if (c.sparse && c.items <= 60) {
            EXPECT_TRUE(items->get_IsSparse()) << c.items;
        }
        // And cleared so (a deletion of those records).
        b.bits->ClearItems(*items);
        for (std::uint32_t id = 1; id <= span + 20; ++id)
            ASSERT_EQ(b.bits->IsSet(id), set.count(id) != 0 && want.count(id) == 0) << id << " " << c.items;
        if (c.sparse && c.items <= 60) {
            EXPECT_TRUE(items->get_IsSparse()) << "cleared " << c.items;
        }
    }
}

// Holes taken one by one, lowest first, between changes that open new ones
// below, above and at the end, against a set model.
TEST(FileOfBits, FreeItemsFollowHolesOpenedAndFilled) {
    std::mt19937 rng(91);
    BitFile b(3);
    b.bits->SetItemsCount(2000, true);
    std::set<std::uint32_t> holes;
    for (int step = 0; step < 3000; ++step) {
        if (rng() % 3 == 0) {
            std::uint32_t item = 1 + rng() % 2000;
            b.bits->Set(item, false);
            holes.insert(item);
            continue;
        }
        std::uint32_t got = b.bits->GetFree();
        ASSERT_EQ(got, holes.empty() ? 0u : *holes.begin()) << "step " << step;
        if (got == 0) continue;
        b.bits->Set(got, true);
        holes.erase(got);
    }
    for (std::uint32_t hole : holes) b.bits->Set(hole, true);
    EXPECT_EQ(b.bits->GetFree(), 0u);
    b.bits->SetItemsCount(1990, false);
    b.bits->Set(1990, true);
    b.bits->Set(5, false);
    EXPECT_EQ(b.bits->GetFree(), 5u);
}

// Filling the holes at the end of a long map (64 pages of bits) reads each
// byte about once, not the whole map again for every hole: the pages asked
// of the cache stay about one a hole.
TEST(FileOfBits, FillingHolesDoesNotScanFromTheStartEachTime) {
    BitFile b(0);
    constexpr std::uint32_t kItems = 64 * 4096 * 8, kHoles = 2000;
    b.bits->SetItemsCount(kItems, true);
    for (std::uint32_t item = kItems - kHoles + 1; item <= kItems; ++item) b.bits->Set(item, false);
    std::uint64_t const before = b.cache.get_Counters().requests;
    for (std::uint32_t i = 0; i < kHoles; ++i) {
        std::uint32_t item = b.bits->GetFree();
        ASSERT_EQ(item, kItems - kHoles + 1 + i);
        b.bits->Set(item, true);
    }
    EXPECT_LT(b.cache.get_Counters().requests - before, 4u * kHoles);
    EXPECT_EQ(b.bits->GetFree(), 0u);
}

// Bits set a run at a time leave the file as setting them one by one does:
// lengths at and past a byte's and a run's (4,096 bytes) edge, over a file
// shorter and longer than they reach (its bits past them kept), with a
// remembered byte that must not be written back; a clear bit found after.
TEST(FileOfBits, SettingTheFirstItemsAtOnceIsSettingThemOneByOne) {
    std::mt19937 rng(93);
    std::uint32_t const run = 4096 * 8;
    std::uint32_t const lengths[] = {1, 7, 8, 9, 63, run - 1, run, run + 1, run + 9, 3 * run + 5};
    for (std::uint32_t n : lengths) {
        for (std::uint32_t before : {0u, n / 2, n + 13}) {
            auto const header = static_cast<std::uint16_t>(rng() % 5);
            std::string content(header, 'H');
            for (std::uint32_t b = 0; b < (before + 7) / 8; ++b) content += static_cast<char>(rng());
            BitFile once(header, content), each(header, content);
            // Full ones first, so that a hint of full bytes would skip a clear bit.
            std::vector<bool> values(n);
            for (std::uint32_t i = 0; i < n; ++i) values[i] = i < n / 2 || rng() % 3 != 0;
            once.bits->First();
            each.bits->First();
            once.bits->SetFirstItems(values);
            for (std::uint32_t i = 0; i < n; ++i) each.bits->Set(i + 1, values[i]);
            std::string const context = std::to_string(n) + " items over " + std::to_string(before);
            ASSERT_EQ(once.All(), each.All()) << context;
            EXPECT_EQ(once.bits->GetFree(), each.bits->GetFree()) << context;
            once.bits->Set(n, !values[n - 1]);
            each.bits->Set(n, !values[n - 1]);
            EXPECT_EQ(once.All(), each.All()) << context;
        }
    }
    BitFile none(3, "HHH\x5A");
    none.bits->SetFirstItems({});
    EXPECT_EQ(none.All(), "HHH\x5A");
}

// A run of items set at once leaves the file as setting them one by one
// does: runs inside one byte, from and to a byte's edge, across a page of
// bits, over a file shorter and longer than they reach (its other bits
// kept), with a remembered byte that must not be written back.
TEST(FileOfBits, SettingARunOfItemsIsSettingThemOneByOne) {
    std::mt19937 rng(95);
    struct Case {
        std::uint32_t first, count;
    };
    Case const cases[] = {{1, 1},  {3, 4},  {1, 8},  {8, 1},    {8, 2},        {9, 8},       {5, 20},
                          {17, 16}, {2, 62}, {1, 4096 * 8 + 3}, {7, 3 * 4096 * 8}, {40000, 9}};
    for (Case const& c : cases) {
        for (std::uint32_t before : {0u, c.first / 2, c.first + c.count + 13}) {
            auto const header = static_cast<std::uint16_t>(rng() % 5);
            std::string content(header, 'H');
            for (std::uint32_t b = 0; b < (before + 7) / 8; ++b) content += static_cast<char>(rng());
            BitFile once(header, content), each(header, content);
            once.bits->First();
            each.bits->First();
            once.bits->SetItems(c.first, c.count);
            for (std::uint32_t i = 0; i < c.count; ++i) each.bits->Set(c.first + i, true);
            std::string const context =
                std::to_string(c.count) + " items from " + std::to_string(c.first) + " over " + std::to_string(before);
            ASSERT_EQ(once.All(), each.All()) << context;
            EXPECT_EQ(once.bits->GetFree(), each.bits->GetFree()) << context;
            once.bits->Set(c.first, false);
            each.bits->Set(c.first, false);
            EXPECT_EQ(once.All(), each.All()) << context;
        }
    }
    BitFile none(3, "HHH\x5A");
    none.bits->SetItems(5, 0);
    EXPECT_EQ(none.All(), "HHH\x5A");
    EXPECT_THROW(none.bits->SetItems(0, 1), xInternalError);
    EXPECT_THROW(none.bits->SetItems(0xFFFFFFF0u, 17), xInternalError);
}

// A bit set to the value it holds already leaves its page untouched (a new
// record's null bit, clear as its byte was made); a bit past the file's
// bytes grows the file to it, the new last byte holding it.
TEST(FileOfBits, ABitThatHoldsItsValueIsNotWrittenAndANewByteHoldsItsBit) {
    struct Case {
        char const* name;
        std::uint32_t item;
        bool value;
        std::string after;  // the bytes past the 2-byte header
        bool changes;       // whether a page changes
    } const cases[] = {
        {"a set bit set", 1, true, std::string("\x01\x80", 2), false},
        {"a clear bit cleared", 2, false, std::string("\x01\x80", 2), false},
        {"a clear bit set", 2, true, std::string("\x03\x80", 2), true},
        {"a set bit cleared", 16, false, std::string("\x01\x00", 2), true},
        {"the next byte, set", 17, true, std::string("\x01\x80\x01", 3), true},
        {"the next byte, clear", 24, false, std::string("\x01\x80\x00", 3), true},
        {"three bytes on, set", 40, true, std::string("\x01\x80\x00\x00\x80", 5), true},
        {"three bytes on, clear", 33, false, std::string("\x01\x80\x00\x00\x00", 5), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        BitFile b(2, std::string("hh\x01\x80", 4));
        // The byte looked at first is remembered, as a run of changes finds it.
        EXPECT_TRUE(b.bits->IsSet(1));
        b.bits->Flush();
        std::uint64_t const marks = PageChangesSoFar();
        b.bits->Set(c.item, c.value);
        EXPECT_EQ(PageChangesSoFar() != marks, c.changes);
        EXPECT_EQ(b.All(), "hh" + c.after);
        EXPECT_EQ(b.bits->IsSet(c.item), c.value);
        // The byte the set remembers is the file's: the bit beside it goes in too.
        b.bits->Set(c.item == 1 ? 2 : c.item - 1, true);
        std::string want = c.after;
        std::uint32_t const beside = c.item == 1 ? 2 : c.item - 1;
        want[(beside - 1) / 8] = static_cast<char>(want[(beside - 1) / 8] | (1 << ((beside - 1) % 8)));
        EXPECT_EQ(b.All(), "hh" + want);
    }
}

// After the length changes, the remembered byte must not be written back.
TEST(FileOfBits, ALengthChangeForgetsTheRememberedByte) {
    BitFile b(2, std::string("hh\xFF", 3));
    EXPECT_EQ(b.bits->First(), 1u);  // byte 0 (0xFF) is now remembered
    b.bits->SetItemsCount(0, false);
    EXPECT_EQ(b.f->get_Length(), 2u);
    b.bits->Set(1, true);
    EXPECT_EQ(b.All(), std::string("hh\x01", 3));

    EXPECT_EQ(b.bits->First(), 1u);
    b.bits->put_Length(2, true);
    b.bits->Set(2, true);
    EXPECT_EQ(b.All(), std::string("hh\x02", 3));
}

}  // namespace
}  // namespace orx
