/*
 * Drives a page file, which keeps logical pages in their own order over physical pages stored in
 * another, beside a vector of stamps. Insert and Remove change both sides, Stamp writes an id into
 * the page itself, and ExpectModel reads the ids back in logical order, so a lost or half-copied
 * page shows. Tests also read the stored numbers with RawU32: the page size at 0, the inventory
 * page count at 4 and, from 4096 on, one u32 a logical page naming its physical page. A file
 * opened again needs Open and then InitOnOpen; the damage tests change stored bytes before that
 * and expect coded exceptions.
 */
#include "storage/files/page_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "storage/volume/cache_fixture.h"
#include "support/case_time_limit.h"
#include "zshared/streams/string_stream.h"

namespace orx {
namespace {

// The page size of the page file and of its cache. The bare 4096 that begins offsets below is the
// header, which stands before physical page 1, so page p begins at 4096 + (p - 1) * kPage.
constexpr std::uint32_t kPage = 4096;

enum class Medium { kMemory, kDirect, kCached, kCachedSwapped };

// A page file over a memory file, straight, as a plain file without a
// cache (a direct iterator), or through a small page cache
// (so pages are evicted and reloaded) in either byte order, with a stamp in
// every logical page so moves can be checked against a model of the order.
class PageFileTest : public ::testing::TestWithParam<Medium> {
protected:
    // Byte order and cache are settled before the PageFile is made, since Create already writes
    // the header and the first inventory page through them.
    void SetUp() override {
        mRam = new test::TestFile();
        mRam->swap = GetParam() == Medium::kCachedSwapped;
        mRam->showsMemory = GetParam() != Medium::kDirect;
        if (Cached()) test::Attach(mRam, mCache);
        mFile = new PageFile(smart_ptr<I_File>(mRam.get()), kPage);
        mFile->Create();
    }
    // Some tests leave mFile closed, and closing a closed file throws, so its state is asked
    // first.
    void TearDown() override {
        if (mFile->get_IsOpen()) mFile->Close();
    }
    static bool Cached() { return GetParam() == Medium::kCached || GetParam() == Medium::kCachedSwapped; }

    // Stops after Open and leaves InitOnOpen to the caller, because the damage tests expect that
    // call to throw and catch it there.
    smart_ptr<PageFile> OpenAgain() {
        smart_ptr<PageFile> file = new PageFile(smart_ptr<I_File>(mRam.get()), kPage);
        file->Open();
        return file;
    }
    // A new PageFile object over the same memory file: what is checked afterwards comes from the
    // stored bytes, not from counts the old object remembered.
    void Reopen() {
        mFile->Close();
        mFile = OpenAgain();
        mFile->InitOnOpen();
    }
    // Raw bytes of the closed file change under the cache: drop its pages.
    void Patch(std::uint64_t offset, std::uint32_t value) {
        // Patch works between two PageFiles: it opens the memory file itself and leaves it closed
        // for the next one to open.
        mRam->Open();
        PutRawU32(offset, value);
        mRam->Close();
    }

    // Stamps both ends of the page, so a torn or partial copy shows.
    void Stamp(std::uint32_t logical, std::uint32_t id) {
        smart_ptr<Page> page = mFile->get_Page();
        ASSERT_TRUE(page->GoToLogicalPage(logical, false));
        // Going to a page leaves it locked, but the lock has to be upgraded before its bytes may
        // change.
        page->UpgradeLockToWrite();
        std::memcpy(page->get_Data(), &id, 4);
        std::memcpy(page->get_Data() + kPage - 4, &id, 4);
        page->Unlock();
    }

    std::uint32_t StampOf(std::uint32_t logical) {
        smart_ptr<Page> page = mFile->get_Page();
        EXPECT_TRUE(page->GoToLogicalPage(logical, false));
        std::uint32_t head, tail;
        std::memcpy(&head, page->get_Data(), 4);
        std::memcpy(&tail, page->get_Data() + kPage - 4, 4);
        // Both ends are copied out before this, since get_Data gives null once the last lock is
        // released.
        page->Unlock();
        EXPECT_EQ(head, tail);
        return head;
    }

    // Logical numbers count from 1. The new page takes the given place and pushes the later ones
    // on by one; count + 1 appends. With stamps 20, 10, Insert(2, 30) gives 20, 30, 10.
    void Insert(std::uint32_t logical, std::uint32_t id) {
        mFile->MakeNewLogicalPage(logical);
        Stamp(logical, id);
        mModel.insert(mModel.begin() + (logical - 1), id);
    }
    void Remove(std::uint32_t logical) {
        mFile->DeleteLogicalPage(logical);
        mModel.erase(mModel.begin() + (logical - 1));
    }

    // A fatal failure leaves only this function, so tests that must not go on wrap the call in
    // ASSERT_NO_FATAL_FAILURE. Comparing the counts first keeps every L within both sides.
    void ExpectModel() {
        ASSERT_EQ(mFile->get_LogicalPageCount(), mModel.size());
        for (std::uint32_t L = 1; L <= mModel.size(); ++L) ASSERT_EQ(StampOf(L), mModel[L - 1]) << L;
    }

    // On a new file the physical order follows the logical one: Fill(3) puts logical 1, 2, 3 at
    // physical 2, 3, 4 with stamps 1000, 1001, 1002.
    void Fill(std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) Insert(mFile->get_LogicalPageCount() + 1, 1000 + i);
    }

    // A u32 of the file as stored, in the machine's order.
    std::uint32_t RawU32(std::uint64_t offset) {
        // The read goes straight to the memory file, so changes still held above it are flushed
        // first. With mFile closed there is nothing to flush, and the caller opens mRam itself.
        if (mFile->get_IsOpen()) mFile->Flush();
        std::uint32_t v = 0;
        mRam->Read(reinterpret_cast<char*>(&v), offset, 4);
        return mRam->swap ? __builtin_bswap32(v) : v;
    }
    void PutRawU32(std::uint64_t offset, std::uint32_t v) {
        // Swaps before the write as RawU32 does after the read, so tests give and get plain
        // numbers in either byte order.
        if (mRam->swap) v = __builtin_bswap32(v);
        mRam->Write(reinterpret_cast<char const*>(&v), offset, 4);
    }

    // Declared before the files that use it, so it is destroyed after them. It holds 64 pages,
    // against more than 1,024 in the larger tests.
    Cache mCache{64 * kPage, kPage, Cache::kMain};
    smart_ptr<test::TestFile> mRam;
    smart_ptr<PageFile> mFile;
    std::vector<std::uint32_t> mModel;
};

TEST_P(PageFileTest, NewFileHasHeaderAndOneInventoryPage) {
    // The 4,096 bytes of header and one inventory page.
    EXPECT_EQ(mRam->get_Length(), 8192u);
    EXPECT_EQ(mFile->get_PhysicalPageCount(), 1u);
    EXPECT_EQ(mFile->get_InventoryPageCount(), 1u);
    EXPECT_EQ(mFile->get_LogicalPageCount(), 0u);
    EXPECT_EQ(RawU32(0), kPage);
    EXPECT_EQ(RawU32(4), 1u);
    // An offset of 0 means no such page: physical 0, and physical 2, which is one past the end
    // here.
    EXPECT_EQ(mFile->get_PageOffset(0), 0u);
    EXPECT_EQ(mFile->get_PageOffset(1), 4096u);
    EXPECT_EQ(mFile->get_PageOffset(2), 0u);
    EXPECT_FALSE(mFile->get_Page()->GoToLogicalPage(0, false));
    EXPECT_FALSE(mFile->get_Page()->GoToLogicalPage(1, false));
    EXPECT_TRUE(mFile->get_Page()->get_IsUndefined());
    // The first inventory page is never removed.
    mFile->DeleteLastPhysicalPage();
    EXPECT_EQ(mFile->get_PhysicalPageCount(), 1u);
    EXPECT_EQ(mRam->get_Length(), 8192u);
    EXPECT_TRUE(mFile->Diagnose(nullptr, kVerbose_None));
}

TEST_P(PageFileTest, InsertsKeepOrderAndInventoryItems) {
    Insert(1, 10);
    Insert(1, 20);
    Insert(2, 30);
    // Logical order 20, 30, 10; physical pages 3, 4, 2.
    ExpectModel();
    // Pages are stored in the order they were made; an insert shifts only the inventory items.
    EXPECT_EQ(RawU32(4096), 3u);
    EXPECT_EQ(RawU32(4100), 4u);
    EXPECT_EQ(RawU32(4104), 2u);
    EXPECT_EQ(mFile->get_PageOffset(4), 4096u + 3 * kPage);
    EXPECT_EQ(mFile->get_PageOffset(5), 0u);
    // Of the two steps 3 to 4 and 4 to 2 one goes backward, and 1 / 2 rounds down to 0.
    EXPECT_EQ(mFile->get_Fragmentation(), 0);
    EXPECT_TRUE(mFile->Diagnose(nullptr, kVerbose_None));
}

TEST_P(PageFileTest, FragmentationCountsPagesStoredBeforeTheirPredecessor) {
    EXPECT_EQ(mFile->get_Fragmentation(), 0);
    Insert(1, 1);
    EXPECT_EQ(mFile->get_Fragmentation(), 0);
    // Each page inserted at the front stands after all the others.
    for (std::uint32_t i = 2; i <= 5; ++i) Insert(1, i);
    // Logical 1 to 5 stand at physical 6, 5, 4, 3, 2: all 4 steps go backward, and 4 / 4 is 1.
    EXPECT_EQ(mFile->get_Fragmentation(), 1);
    Insert(6, 6);
    EXPECT_EQ(mFile->get_Fragmentation(), 0);  // 4 of 5 steps: the integer division rounds down
    ExpectModel();
}

TEST_P(PageFileTest, DeletingMovesOnlyTheLastPhysicalPage) {
    Fill(4);  // physical 2..5 hold logical 1..4
    mFile->DeleteLogicalPage(4);  // its page is the last one: nothing copied
    mModel.pop_back();
    EXPECT_EQ(mFile->get_PhysicalPageCount(), 4u);
    ExpectModel();
    Remove(1);  // the last physical page (logical 3) fills physical 2
    ExpectModel();
    // Old logical 2 and 3 are now 1 and 2: the first still stands at physical 3, the second was
    // copied from physical 4 to 2. The item past the last logical page is back at 0.
    EXPECT_EQ(RawU32(4096), 3u);
    EXPECT_EQ(RawU32(4100), 2u);
    EXPECT_EQ(RawU32(4104), 0u);
    EXPECT_EQ(mRam->get_Length(), 4096u + 3 * kPage);
}

TEST_P(PageFileTest, The1025thPageAddsAnInventoryPageAndDeletionRemovesIt) {
    // An inventory page holds 4096 / 4 = 1,024 items, so this fills the first one: physical 1 is
    // the inventory, 2 to 1,025 are the pages.
    Fill(1024);
    EXPECT_EQ(mFile->get_InventoryPageCount(), 1u);
    EXPECT_EQ(mFile->get_PhysicalPageCount(), 1025u);
    Insert(1025, 5000);
    EXPECT_EQ(mFile->get_InventoryPageCount(), 2u);
    EXPECT_EQ(mFile->get_PhysicalPageCount(), 1027u);
    EXPECT_EQ(RawU32(4), 2u);
    // Logical 1 stood at physical 2; it moved to the end, and physical 2
    // became the second inventory page.
    EXPECT_EQ(RawU32(4096), 1027u);
    // Inventory pages lie side by side at the front, so item 1,025 is the first u32 of physical 2,
    // at 8192. The item after it belongs to no page and must read 0, although physical 2 was a
    // data page before.
    EXPECT_EQ(RawU32(4096 + 4 * 1024), 1026u);
    EXPECT_EQ(RawU32(8192 + 4), 0u);
    ExpectModel();
    EXPECT_TRUE(mFile->Diagnose(nullptr, kVerbose_None));

    Remove(7);
    EXPECT_EQ(mFile->get_InventoryPageCount(), 2u);  // 1024 pages still need both
    // Shrinking does not mirror growth: 1,024 pages fitted one inventory page on the way up, but
    // the second goes only when 1,023 are left.
    Remove(1000);
    EXPECT_EQ(mFile->get_InventoryPageCount(), 1u);
    EXPECT_EQ(RawU32(4), 1u);
    EXPECT_EQ(mFile->get_PhysicalPageCount(), 1024u);
    ExpectModel();
    EXPECT_TRUE(mFile->Diagnose(nullptr, kVerbose_None));
    Reopen();
    EXPECT_EQ(mFile->get_InventoryPageCount(), 1u);
    ExpectModel();
}

// A run of logical pages deleted at once leaves what deleting each would:
// the pages after it in order, one physical page a logical one beside the
// inventory's, and a file no longer than they are; over runs at either end,
// in the middle, of every page, and across the inventory's edge.
TEST_P(PageFileTest, ARunOfPagesGoesAsEachOfItsPagesWould) {
    struct Case {
        char const* name;
        std::uint32_t pages, first, count;
    };
    Case const cases[] = {
        {"the first page", 40, 1, 1},        {"a leading run", 40, 1, 12},
        {"a trailing run", 40, 29, 12},      {"a middle run", 40, 9, 17},
        {"every page", 40, 1, 40},           {"across the inventory edge", 1040, 100, 30},
        {"past the inventory edge", 1040, 1, 1000},
    };
    // Each case first empties what the one before left. Its pages then go in at places 1, 2, 3, 2
    // and so on, always within 1 to count + 1, while their physical numbers rise in the order they
    // are made.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        while (mFile->get_LogicalPageCount() != 0) Remove(mFile->get_LogicalPageCount());
        // Pages made out of order, so that physical and logical order differ.
        for (std::uint32_t i = 0; i < c.pages; ++i) Insert(1 + (i * 7) % (mFile->get_LogicalPageCount() + 1), 2000 + i);
        mFile->DeleteLogicalPages(c.first, c.count);
        // The range is half open: first 9 and count 17 take logical 9 to 25, which are model
        // places 8 to 24.
        mModel.erase(mModel.begin() + (c.first - 1), mModel.begin() + (c.first - 1 + c.count));
        ASSERT_NO_FATAL_FAILURE(ExpectModel());
        std::uint32_t const physical = mFile->get_InventoryPageCount() + mFile->get_LogicalPageCount();
        EXPECT_EQ(mFile->get_PhysicalPageCount(), std::max<std::uint32_t>(physical, 1));
        EXPECT_EQ(mRam->get_Length(), 4096u + std::uint64_t(mFile->get_PhysicalPageCount()) * kPage);
        EXPECT_TRUE(mFile->Diagnose(nullptr, kVerbose_None));
        // The order must also hold when it is read back from the stored inventory.
        Reopen();
        ASSERT_NO_FATAL_FAILURE(ExpectModel());
    }
    // A run past the last page is refused before any page goes.
    std::uint32_t code = 0;
    // The last case leaves 1,040 - 1,000 = 40 pages, so a run of 2 from page 40 starts at a real
    // page and ends one past the last.
    std::uint32_t const before = mFile->get_LogicalPageCount();
    try {
        mFile->DeleteLogicalPages(before, 2);
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x9952Eu);
    EXPECT_EQ(mFile->get_LogicalPageCount(), before);
}

TEST_P(PageFileTest, RandomInsertsAndDeletesKeepEveryPage) {
    std::mt19937 rng(42);
    std::uint32_t nextId = 1;
    std::uint32_t most = 0;
    // Below 1,100 pages four steps in five insert, a net gain of about 0.6 a step. The inventory
    // edge at 1,024 is reached after some 1,700 steps, which leaves several hundred near it.
    for (int step = 0; step < 2600; ++step) {
        std::uint32_t n = mFile->get_LogicalPageCount();
        // Grow toward about 1100 pages, then wobble around the inventory edge.
        bool insert = n == 0 || (n < 1100 ? rng() % 5 != 0 : rng() % 2 == 0);
        if (insert)
            Insert(1 + rng() % (n + 1), nextId++);
        else
            Remove(1 + rng() % n);
        most = std::max(most, mFile->get_LogicalPageCount());
        if (step % 200 == 0) {
            ASSERT_NO_FATAL_FAILURE(ExpectModel());
            ASSERT_TRUE(mFile->Diagnose(nullptr, kVerbose_None)) << step;
        }
    }
    EXPECT_GT(most, 1030u);  // the walk crossed the inventory edge
    if (Cached()) {
        // The cache is far smaller than the file: pages went out and came back.
        EXPECT_GT(mCache.get_Counters().pagesWritten, 1000u);
        EXPECT_GT(mCache.get_Counters().pagesRead, 1000u);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectModel());
    Reopen();
    ASSERT_NO_FATAL_FAILURE(ExpectModel());
    EXPECT_TRUE(mFile->Diagnose(nullptr, kVerbose_None));
    while (mFile->get_LogicalPageCount() != 0) Remove(1 + rng() % mFile->get_LogicalPageCount());
    // Emptied, the file is as long as a new one.
    EXPECT_EQ(mRam->get_Length(), 8192u);
    EXPECT_EQ(mFile->get_InventoryPageCount(), 1u);
}

TEST_P(PageFileTest, ShortFileHasNoPages) {
    mFile->Close();
    mRam->Open();
    // Cuts the file down to its header. InitOnOpen accepts that and counts no pages; it is the
    // insert that throws.
    mRam->put_Length(4096, true);
    mRam->Close();
    mFile = OpenAgain();
    mFile->InitOnOpen();
    EXPECT_EQ(mFile->get_PhysicalPageCount(), 0u);
    EXPECT_EQ(mFile->get_LogicalPageCount(), 0u);
    EXPECT_THROW(mFile->MakeNewLogicalPage(1), xInternalError);
}

// A result of 0 means that f threw nothing. Exceptions of other types pass through and fail the
// test.
std::uint32_t CodeOf(std::function<void()> const& f) {
    try {
        f();
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

TEST_P(PageFileTest, DamagedHeadersAreRefusedWithACode) {
    // Gives 4 physical pages, the inventory and three data pages. Counts of 9 and 0xFFFFFFFF
    // exceed them; a count of 2 fits the file but would make physical 2, which holds logical 1,
    // part of the inventory.
    Fill(3);
    mFile->Close();
    struct Case {
        char const* what;
        std::uint64_t offset;
        std::uint32_t value;
        // The exact text Diagnose writes, or null where only its result is checked.
        char const* report;
    };
    Case const cases[] = {
        {"zero page size", 0, 0, "Wrong page size.\n"},
        {"page size 8192", 0, 8192, "Wrong page size.\n"},
        {"no inventory page", 4, 0, nullptr},
        {"more inventory pages than pages", 4, 9, "Wrong inventory page count.\n"},
        {"an inventory page too many", 4, 2, nullptr},
        {"huge inventory page count", 4, 0xFFFFFFFF, "Wrong inventory page count.\n"},
    };
    for (Case const& c : cases) {
        mRam->Open();
        std::uint32_t saved = RawU32(c.offset);
        mRam->Close();
        Patch(c.offset, c.value);
        smart_ptr<PageFile> file = OpenAgain();
        EXPECT_EQ(CodeOf([&] { file->InitOnOpen(); }), 0x9952Eu) << c.what;
        smart_ptr<String_Stream> report = new String_Stream();
        // Diagnose answers false and writes what it found instead of throwing, even on a file that
        // InitOnOpen has just refused.
        EXPECT_FALSE(file->Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_Low)) << c.what;
        if (c.report) {
            EXPECT_EQ(report->get_String(), String(c.report)) << c.what;
        }
        file->Close();
        // The old value goes back, so that each case meets a single damaged number.
        Patch(c.offset, saved);
    }
}

TEST_P(PageFileTest, DamagedInventoryItemsAreRefusedWithACode) {
    Fill(3);
    mFile->Close();
    // The item at 4096 + 4 is that of logical 2, and the data pages are physical 2 to 4. Here 1 is
    // the inventory page itself and 5 is one past the end.
    std::uint32_t const badItems[] = {0, 1, 5, 0xFFFFFFFF};
    for (std::uint32_t bad : badItems) {
        mRam->Open();
        std::uint32_t saved = RawU32(4096 + 4);
        mRam->Close();
        Patch(4096 + 4, bad);
        smart_ptr<PageFile> file = OpenAgain();
        // This must not throw: a bad item is refused when it is used, not when the file is opened.
        file->InitOnOpen();
        EXPECT_EQ(CodeOf([&] { file->get_Page()->GoToLogicalPage(2, false); }), 0x9952Eu) << bad;
        EXPECT_EQ(CodeOf([&] { file->DeleteLogicalPage(2); }), 0x9952Eu) << bad;
        smart_ptr<String_Stream> report = new String_Stream();
        EXPECT_FALSE(file->Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_High)) << bad;
        EXPECT_NE(report->get_String().toUtf8().find("wrong physical page number"),
                  std::string::npos)
            << bad;
        file->Close();
        Patch(4096 + 4, saved);
    }
}

TEST_P(PageFileTest, CloseOfAClosedFileIsAnInternalError) {
    mFile->Close();
    EXPECT_EQ(CodeOf([&] { mFile->Close(); }), 0x99517u);
    // This object was never opened, which InitOnOpen reports with a different code than a second
    // Close gets.
    smart_ptr<PageFile> file = new PageFile(smart_ptr<I_File>(mRam.get()), kPage);
    EXPECT_EQ(CodeOf([&] { file->InitOnOpen(); }), 0x59505u);
}

TEST_P(PageFileTest, PageLocksNestAndTheGuardReleasesOne) {
    Fill(2);
    smart_ptr<Page> page = mFile->get_Page();
    ASSERT_TRUE(page->GoToLogicalPage(2, false));
    {
        page->Lock(kZAccessWrite);
        // The guard takes over a lock already held and adds none: the move made one, Lock the
        // second, and leaving the block releases one of them.
        StPageLocker guard(page.get());
        EXPECT_EQ(page->get_LockCount(), 2u);
    }
    EXPECT_EQ(page->get_LockCount(), 1u);
    EXPECT_NE(page->get_Data(), nullptr);
    // Releasing the last lock also takes the page's position and data away.
    page->Unlock();
    EXPECT_TRUE(page->get_IsUndefined());
    EXPECT_EQ(page->get_Data(), nullptr);
    page->Unlock();  // nothing left to release
    EXPECT_EQ(page->get_LockCount(), 0u);
    // Moving a locked page releases it first.
    ASSERT_TRUE(page->GoToPhysicalPage(2));
    ASSERT_TRUE(page->GoToPhysicalPage(3));
    EXPECT_EQ(page->get_LockCount(), 1u);
    // Two logical pages and the inventory make 3 physical pages, so there is no page 4, and the
    // refused move leaves the index at 3.
    EXPECT_FALSE(page->GoToPhysicalPage(4));
    EXPECT_EQ(page->get_PhysicalIndex(), 3u);
    page->MakeUndefined();
    EXPECT_EQ(page->get_LogicalIndex(), 0u);
}

// Random damage to a small page file, in either byte order: every
// operation works or throws a coded error; nothing crashes, hangs or
// allocates without bound.
class PageFileDamage : public ::testing::TestWithParam<bool> {};

TEST_P(PageFileDamage, RandomByteDamageGivesCodedErrorsOnly) {
    bool swap = GetParam();
    Cache cache(16 * kPage, kPage, Cache::kMain);
    auto makeFile = [&] {
        smart_ptr<test::TestFile> f = new test::TestFile();
        f->swap = swap;
        // Only the swapped run goes through the cache; the native one works on the memory file
        // directly.
        if (swap) test::Attach(f, cache);
        return f;
    };
    smart_ptr<test::TestFile> ram = makeFile();
    {
        smart_ptr<PageFile> file = new PageFile(smart_ptr<I_File>(ram.get()), kPage);
        file->Create();
        // Places 1, 1, 2, 2, 3 and so on put new pages amid the old ones, so the inventory items
        // do not simply ascend.
        for (std::uint32_t i = 0; i < 40; ++i) file->MakeNewLogicalPage(1 + i / 2);
        file->Close();
    }
    // The bytes are copied from the memory file's own storage next, so what the cache still holds
    // has to be written out first.
    cache.Flush(true);
    std::vector<char> bytes(ram->get_Address(0), ram->get_Address(0) + ram->get_Length());
    std::mt19937 rng(swap ? 4 : 3);
    int refused = 0;
    test::CaseTimeLimit limit;
    for (int round = 0; round < 400; ++round) {
        limit.Start("round " + std::to_string(round));
        std::vector<char> d = bytes;
        // One to four bytes change. The first 8 bytes hold the page size and the inventory page
        // count; the 200 from 4096 on cover the 40 items in use (160 bytes) and ten unused ones.
        int hits = 1 + rng() % 4;
        for (int i = 0; i < hits; ++i) {
            // The header and the inventory matter most.
            std::size_t pos = rng() % 2 ? rng() % 8 : 4096 + rng() % 200;
            d[pos] = static_cast<char>(rng());
        }
        // About one round in five also loses up to 8,999 bytes, so the file may end inside a page.
        // It is cut after the hits, so that every position written above exists.
        if (rng() % 5 == 0) d.resize(d.size() - rng() % 9000);
        smart_ptr<test::TestFile> copy = makeFile();
        copy->Create();
        copy->Write(d.data(), 0, static_cast<std::uint32_t>(d.size()));
        copy->Close();
        cache.Flush(true);
        smart_ptr<PageFile> file = new PageFile(smart_ptr<I_File>(copy.get()), kPage);
        file->Open();
        // Each operation is tried even when an earlier one was refused. Only xException counts as
        // a refusal; anything else escapes and fails the test.
        auto attempt = [&](std::function<void()> const& f) {
            try {
                f();
            } catch (xException const&) {
                ++refused;
            }
        };
        attempt([&] { file->InitOnOpen(); });
        attempt([&] { file->Diagnose(nullptr, kVerbose_None); });
        // The numbers 0 and 42 lie outside the 40 pages that were made, the others inside.
        for (std::uint32_t L = 0; L <= 42; L += 3) attempt([&] { file->get_Page()->GoToLogicalPage(L, false); });
        attempt([&] { file->DeleteLogicalPage(1 + rng() % 40); });
        attempt([&] { file->MakeNewLogicalPage(1 + rng() % 40); });
        attempt([&] { file->get_Fragmentation(); });
        attempt([&] { file->Close(); });
    }
    // Without a single refusal the damage would not have reached any check.
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, PageFileDamage, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "Swapped" : "Native"; });

// The returned names become part of the test names, so each medium needs its own.
INSTANTIATE_TEST_SUITE_P(Media, PageFileTest,
                         ::testing::Values(Medium::kMemory, Medium::kDirect, Medium::kCached,
                                           Medium::kCachedSwapped),
                         [](auto const& info) {
                             switch (info.param) {
                                 case Medium::kMemory: return "Memory";
                                 case Medium::kDirect: return "Direct";
                                 case Medium::kCached: return "Cached";
                                 // The default gives every path a return value, but an enumerator
                                 // added to Medium needs a case of its own, or two instances would
                                 // share this name.
                                 default: return "CachedSwapped";
                             }
                         });

}  // namespace
}  // namespace orx
