// The page cache: requests, counters, eviction, locking, encryption, byte
// order, the journal hooks and dropping a file's pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "kernel/errors/exceptions.h"
#include "kernel/logs/statistics.h"
#include "storage/volume/caches.h"
#include "storage/volume/cache_fixture.h"

namespace orx {
namespace {

using test::Attach;
using test::EventLog;
using test::MakeTestFile;
using test::PatternByte;

// The caller names E, the lambda's type is deduced. An exception of another type is not caught
// here and fails the test by itself. 0 stands for "nothing was thrown", so a call that wrongly
// succeeds cannot match an expected code.
template <class E>
std::uint32_t CodeOf(auto&& f) {
    try {
        f();
    } catch (E const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

// Walks from the newest page to the oldest through mOlder. Tests compare the result with the
// number of pages they expect to be cached, which shows a page left linked after it was freed, or
// lost from the list.
std::uint32_t LruLength(Cache const& c) {
    std::uint32_t n = 0;
    for (PageHeader* p = c.get_LruHead(); p; p = p->mOlder) ++n;
    return n;
}

// The 5000 bytes make three kinds of page: page 0 is full (4096 bytes), page 1 is short (5000 -
// 4096 = 904), and page 2 lies past the end and holds none.
TEST(PageCache, MissThenHitAndPagesPastTheEnd) {
    Cache cache(1048576, 4096, Cache::kMain);
    // A cache has one page more than its size divided by 4096: 1048576 / 4096 + 1 = 257. The page
    // counts in the tests below follow the same sum.
    EXPECT_EQ(cache.get_PageCount(), 257u);
    auto f = MakeTestFile(5000);
    File_Aspect_Cached* a = Attach(f, cache);

    // The last argument tells reading (true) from writing (false). A request for writing marks the
    // page dirty at once, before any byte is changed.
    PageHeader* p0 = cache.GetPage_(a, 0, true);
    PageHeader* again = cache.GetPage_(a, 0, true);
    EXPECT_EQ(p0, again);
    EXPECT_EQ(cache.get_LruHead(), p0);
    EXPECT_EQ(p0->mByteCount, 4096u);
    EXPECT_EQ(cache.PtrOf_(p0)[4095], PatternByte(4095));

    PageHeader* p1 = cache.GetPage_(a, 4096, true);
    EXPECT_EQ(p1->mByteCount, 904u);
    EXPECT_EQ(cache.PtrOf_(p1)[903], PatternByte(4096 + 903));
    EXPECT_EQ(cache.PtrOf_(p1)[904], 0);

    // Nothing is read for a page past the end: it is zeroed, counted as new instead of read, and
    // dirty although its byte count is still 0.
    PageHeader* p2 = cache.GetPage_(a, 8192, false);
    EXPECT_EQ(p2->mByteCount, 0u);
    EXPECT_EQ(cache.PtrOf_(p2)[0], 0);
    EXPECT_TRUE(cache.IsPageDirty(cache.IndexOf_(p2)));

    // Four requests: page 0 twice (the second is the hit), page 1, and page 2, the only one for
    // writing. Only pages 0 and 1 came from the file.
    auto c = cache.get_Counters();
    EXPECT_EQ(c.requests, 4u);
    EXPECT_EQ(c.hits, 1u);
    EXPECT_EQ(c.pagesRead, 2u);
    EXPECT_EQ(c.newPages, 1u);
    EXPECT_EQ(c.writeRequests, 1u);
    EXPECT_TRUE(cache.Invariant_());
    EXPECT_EQ(cache.get_FreePageCount(), 254u);
    EXPECT_EQ(a->get_RegisteredPageCount(), 3u);
    EXPECT_EQ(a->get_DirtyPageCount(), 1u);
}

// Pages of the cache's memory the system holds resident.
std::size_t ResidentPages(Cache const& cache) {
    // mincore fills one byte per system page, with the low bit set for a resident one. The range
    // starts at the memory of page 1 and spans as many pages as the cache has.
    std::size_t const bytes = std::size_t(cache.get_PageCount()) * kPageSize;
    std::vector<unsigned char> map((bytes + kPageSize - 1) / kPageSize);
    // A failed call returns the largest size_t, which meets neither the "equals 0" nor the "below
    // 1024" check of the caller, so it cannot pass for a good result.
    if (mincore(cache.PtrOf_(cache.HeaderOf_(1)), bytes, map.data()) != 0) return std::size_t(-1);
    return static_cast<std::size_t>(std::count_if(map.begin(), map.end(), [](unsigned char m) { return m & 1; }));
}

// A large cache costs the pages it uses, not its size: its memory is taken
// as pages are first used (huge system pages may round that up a little).
TEST(PageCache, TakesMemoryAsPagesAreUsed) {
    // 256 MB / 4096 + 1 = 65537 pages. None may be resident before the first request, so the
    // constructor must not write to the page memory, not even to clear it.
    Cache cache(256u << 20, 4096, Cache::kMain);
    ASSERT_EQ(cache.get_PageCount(), 65537u);
    EXPECT_EQ(ResidentPages(cache), 0u);
    auto f = MakeTestFile(8 * 4096);
    File_Aspect_Cached* a = Attach(f, cache);
    for (std::uint64_t i = 0; i < 8; ++i) {
        PageHeader* page = cache.GetPage_(a, i * 4096, true);
        EXPECT_EQ(cache.PtrOf_(page)[100], PatternByte(i * 4096 + 100));
    }
    std::size_t const used = ResidentPages(cache);
    EXPECT_GE(used, 8u);
    // The bound is loose on purpose: a single huge page of 2 MB already counts as 512 pages of
    // 4096 bytes. It is still far below the 65537 pages of the whole cache.
    EXPECT_LT(used, 1024u);
    // A page made past the end of the file reads as zeros.
    PageHeader* fresh = cache.GetPage_(a, 100 * 4096, false);
    EXPECT_TRUE(std::all_of(cache.PtrOf_(fresh), cache.PtrOf_(fresh) + kPageSize, [](char c) { return c == 0; }));
}

// A full cache of 257 pages over pages 0..256 of a file; page 0 is at the tail.
struct FullCache {
    // The order of the members matters: the initializer of a uses f and cache, so both must be
    // declared before it. Members are destroyed in reverse, so this reference to the file goes
    // before the cache does.
    Cache cache{1048576, 4096, Cache::kMain};
    smart_ptr<test::TestFile> f = MakeTestFile(300 * 4096);
    File_Aspect_Cached* a = Attach(f, cache);
    FullCache() {
        for (std::uint64_t i = 0; i < 257; ++i) cache.GetPage_(a, i * 4096, true);
    }
    // Asks the file's aspect and not GetPage_, which would load a missing page and so change what
    // is being checked.
    bool Cached(std::uint64_t page) const { return a->GetCachedPage(page * 4096) != nullptr; }
};

// With a single dirty page among 257, room is made by dropping one clean page, with no write. The
// freed page is taken at once by the new one: 0 free, and the list is back to 257.
TEST(PageCache, FewDirtyPagesEvictOneCleanPageFromTheTail) {
    FullCache fc;
    fc.cache.SetPageDirty(fc.cache.IndexOf_(fc.a->GetCachedPage(0)));
    fc.cache.GetPage_(fc.a, 257 * 4096, true);
    EXPECT_TRUE(fc.Cached(0));  // dirty: kept
    EXPECT_FALSE(fc.Cached(1));  // the first clean page from the tail
    EXPECT_TRUE(fc.Cached(2));
    EXPECT_TRUE(fc.f->writes.empty());
    EXPECT_EQ(fc.cache.get_FreePageCount(), 0u);
    EXPECT_EQ(LruLength(fc.cache), 257u);
}

// A large cache leaves a page among its newest quarter where it stands
// when the page is used again, and moves any older one to the head: either
// way a page used again outlives the quarter freed from the tail.
TEST(PageCache, PagesUsedAgainOutliveTheQuarterFreedFromTheTail) {
    // With 2048 pages the newest quarter is 512 pages, file pages 1536 to 2047. The two middle
    // cases sit on either side of that border: 2047 - 512 = 1535 and 2047 - 511 = 1536.
    struct Case {
        char const* what;
        std::uint64_t usedAgain;  // page of the file, 0 .. 2047 filled in order
    };
    Case const cases[] = {
        {"the oldest page", 0},
        {"a page just past the newest quarter", 2047 - 512},
        {"a page just inside the newest quarter", 2047 - 511},
        {"the newest page", 2047},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Cache cache(2047u * 4096, 4096, Cache::kMain);
        ASSERT_EQ(cache.get_PageCount(), 2048u);
        auto f = MakeTestFile(2100 * 4096);
        File_Aspect_Cached* a = Attach(f, cache);
        // Filling in ascending order makes the page number the age: 0 is at the tail, 2047 at the
        // head.
        for (std::uint64_t i = 0; i < 2048; ++i) cache.GetPage_(a, i * 4096, true);
        cache.GetPage_(a, c.usedAgain * 4096, true);
        // Full: the next page frees the quarter at the tail.
        cache.GetPage_(a, 2048 * 4096, true);
        EXPECT_NE(a->GetCachedPage(c.usedAgain * 4096), nullptr);
        // Counts the victims among the other pages. Normally these are 0 to 511; when page 0 was
        // used again it has left the tail and the victims are 1 to 512, hence the limit of 512 and
        // not 511.
        std::uint32_t freed = 0;
        for (std::uint64_t i = 0; i < 2048; ++i)
            if (i != c.usedAgain && !a->GetCachedPage(i * 4096)) {
                ++freed;
                EXPECT_LE(i, 512u) << "page " << i << " freed before older ones";
            }
        EXPECT_EQ(freed, 512u);
        // 2048 pages less the 512 freed, plus the one just loaded: 1537.
        EXPECT_EQ(LruLength(cache), 2048u - 512u + 1u);
        EXPECT_TRUE(cache.Invariant_());
    }
}

// With 80 dirty pages a whole quarter goes, 257 / 4 = 64 pages, here file pages 0 to 63. One of
// the 64 serves the request, which leaves 63 free, and pages 64 to 79 stay cached and dirty: 16.
TEST(PageCache, ManyDirtyPagesEvictAQuarterWritingDirtyOnesFirst) {
    FullCache fc;
    for (std::uint64_t i = 0; i < 80; ++i)
        fc.cache.SetPageDirty(fc.cache.IndexOf_(fc.a->GetCachedPage(i * 4096)));
    fc.cache.GetPage_(fc.a, 257 * 4096, true);
    // The 64 dirty pages side by side go out in one write.
    ASSERT_EQ(fc.f->writes.size(), 1u);
    EXPECT_EQ(fc.f->writes[0], std::make_pair(std::uint64_t(0), 64u * 4096));
    EXPECT_EQ(fc.cache.get_Counters().pagesWritten, 64u);
    EXPECT_FALSE(fc.Cached(63));
    EXPECT_TRUE(fc.Cached(64));
    EXPECT_EQ(fc.cache.get_FreePageCount(), 63u);
    EXPECT_EQ(fc.cache.get_DirtyPageCount(), 16u);
    EXPECT_EQ(fc.a->get_DirtyPageCount(), 16u);
    EXPECT_TRUE(fc.cache.Invariant_());
}

// The locked page 5 is passed over, so the 64 pages freed are 0 to 4 and 6 to 64. The write run
// that starts at 6 goes on to 69, beyond the last page freed.
TEST(PageCache, AnEvictionWritesNoLockedPageAndKeepsWhatItWroteAhead) {
    FullCache fc;
    for (std::uint64_t i = 0; i < 80; ++i)
        fc.cache.SetPageDirty(fc.cache.IndexOf_(fc.a->GetCachedPage(i * 4096)));
    unsigned int locked = fc.cache.IndexOf_(fc.a->GetCachedPage(5 * 4096));
    fc.cache.SetPageLocked(locked);
    fc.cache.GetPage_(fc.a, 257 * 4096, true);
    // Pages 0-4, then 6-69 (a run is 64 pages at most); 65-69 stay cached, clean.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> expected{{0, 5 * 4096}, {6 * 4096, 64 * 4096}};
    EXPECT_EQ(fc.f->writes, expected);
    EXPECT_TRUE(fc.cache.IsPageDirty(locked));
    EXPECT_TRUE(fc.Cached(5));
    EXPECT_FALSE(fc.Cached(64));
    EXPECT_TRUE(fc.Cached(65));
    EXPECT_FALSE(fc.cache.IsPageDirty(fc.cache.IndexOf_(fc.a->GetCachedPage(65 * 4096))));
    // 80 dirty pages less 5 and 64 written leave 11: the locked page 5 and pages 70 to 79.
    EXPECT_EQ(fc.cache.get_DirtyPageCount(), 11u);
    EXPECT_TRUE(fc.cache.Invariant_());
    fc.cache.SetPageNotLocked_(locked);
}

// Dirty pages side by side in a file go out in one write on every road that
// writes pages back; a gap, a cipher or a short page ends the run, and the
// bytes that reach the file are the pages' own.
TEST(PageCache, DirtyPagesSideBySideGoOutInOneWrite) {
    // The three ways pages are written back here: a flush of all files, a flush of one file, and
    // dropping a file's pages with write-back.
    enum Road { kWholeCache, kOneFile, kDropFile };
    // The writes are compared as a list of position and length, so their order and number count as
    // well as their extent.
    struct Case {
        char const* name;
        std::uint64_t length;              // of the file
        std::vector<std::uint64_t> dirty;  // file pages, in the order they are asked for
        bool ciphered;
        Road road;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> writes;
    };
    std::vector<Case> const cases{
        {"four side by side", 6 * 4096, {0, 1, 2, 3}, false, kWholeCache, {{0, 4 * 4096}}},
        {"met in reverse page order", 6 * 4096, {3, 2, 1, 0}, false, kWholeCache, {{0, 4 * 4096}}},
        {"pages apart in page memory", 6 * 4096, {3, 2, 1, 0}, false, kOneFile, {{0, 4 * 4096}}},
        {"a gap", 6 * 4096, {0, 1, 3, 4}, false, kOneFile, {{0, 2 * 4096}, {3 * 4096, 2 * 4096}}},
        {"a short last page", 5 * 4096 + 100, {3, 4, 5}, false, kWholeCache, {{3 * 4096, 2 * 4096 + 100}}},
        {"a ciphered file", 6 * 4096, {0, 1}, true, kWholeCache, {{0, 4096}, {4096, 4096}}},
        {"dropping the file's pages", 6 * 4096, {1, 2}, false, kDropFile, {{4096, 2 * 4096}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Cache cache(65536, 4096, Cache::kMain);
        auto f = MakeTestFile(c.length);
        // One cipher object serves both directions. Each ciphered page is expected as a write of
        // its own, even when the pages are neighbours.
        if (c.ciphered) f->encryptor = f->decryptor = smart_ptr<I_Encryptor>(new test::XorCipher);
        // FreePagesOf takes a smart pointer, so the aspect is held by one here, and the other
        // calls use the raw pointer from it.
        smart_ptr<File_Aspect_Cached> a(Attach(f, cache));
        for (std::uint64_t page : c.dirty) {
            // Asking for writing makes the page dirty. Only mByteCount bytes are filled: page 5 of
            // the "short last page" case holds 100, which gives the run of 2 * 4096 + 100.
            PageHeader* p = cache.GetPage_(a.get(), page * 4096, false);
            std::memset(cache.PtrOf_(p), static_cast<int>('A' + page), p->mByteCount);
        }
        if (c.road == kWholeCache) cache.Flush(false);
        else if (c.road == kOneFile) cache.Flush(a.get(), false);
        else cache.FreePagesOf(a, true);
        EXPECT_EQ(f->writes, c.writes);
        EXPECT_EQ(cache.get_DirtyPageCount(), 0u);
        // The file then holds enciphered bytes, which would not match the letters and the pattern
        // below.
        if (c.ciphered) continue;
        std::string back(c.length, '\0');
        // Reads from the file itself and not through the cache, so the comparison sees what was
        // really written. Pages that were not dirtied must still carry the original pattern.
        f->Read(back.data(), 0, static_cast<std::uint32_t>(c.length));
        for (std::uint64_t i = 0; i < c.length; ++i) {
            std::uint64_t page = i / 4096;
            bool changed = std::find(c.dirty.begin(), c.dirty.end(), page) != c.dirty.end();
            ASSERT_EQ(back[i], changed ? static_cast<char>('A' + page) : PatternByte(i)) << "byte " << i;
        }
    }
}

// With all 257 pages locked there is no candidate to evict. The request must fail before it
// changes anything: it is not even counted, and no page is registered or freed.
TEST(PageCache, NoFreePageIsACodedErrorAndLeavesTheCacheAlone) {
    FullCache fc;
    for (std::uint64_t i = 0; i < 257; ++i) fc.cache.SetPageLocked(fc.cache.IndexOf_(fc.a->GetCachedPage(i * 4096)));
    auto before = fc.cache.get_Counters();
    EXPECT_EQ(CodeOf<xInsufficientError>([&] { fc.cache.GetPage_(fc.a, 257 * 4096, true); }), 0x53503u);
    auto after = fc.cache.get_Counters();
    EXPECT_EQ(before.requests, after.requests);
    EXPECT_EQ(fc.cache.get_FreePageCount(), 0u);
    EXPECT_EQ(fc.a->get_RegisteredPageCount(), 257u);
    EXPECT_TRUE(fc.cache.Invariant_());

    // Unlocking one page makes room again.
    fc.cache.SetPageNotLocked_(fc.cache.IndexOf_(fc.a->GetCachedPage(5 * 4096)));
    // Page 5 is now the only one that may go, so it is evicted although five older pages stand
    // behind it in the list.
    EXPECT_NE(fc.cache.GetPage_(fc.a, 257 * 4096, true), nullptr);
    EXPECT_FALSE(fc.Cached(5));
}

// 8192 / 4096 + 1 = 3 pages. They are clean and unlocked, yet the fourth request fails with the
// same code as in a fully locked cache: at this size clean pages are not evicted to make room.
TEST(PageCache, TinyCacheWithoutDirtyPagesEvictsNothing) {
    Cache cache(8192, 4096, Cache::kMain);
    ASSERT_EQ(cache.get_PageCount(), 3u);
    auto f = MakeTestFile(5 * 4096);
    File_Aspect_Cached* a = Attach(f, cache);
    for (std::uint64_t i = 0; i < 3; ++i) cache.GetPage_(a, i * 4096, true);
    EXPECT_EQ(CodeOf<xInsufficientError>([&] { cache.GetPage_(a, 3 * 4096, true); }), 0x53503u);
}

// valid is the number of plain bytes set on the page, written the length that must reach the file.
struct EncryptedCase {
    std::uint32_t valid;
    std::uint32_t written;
};

// Lengths 8, 4000 and 4096 go out as they are, 100 grows to 200, and 4001 takes the whole page.
// The padded length never passes 4096.
TEST(PageCache, EncryptedPagesArePaddedOnTheWayOutAndDecryptedBack) {
    EncryptedCase const cases[] = {{100, 200}, {4000, 4000}, {4001, 4096}, {4096, 4096}, {8, 8}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.valid);
        Cache cache(65536, 4096, Cache::kMain);
        auto f = MakeTestFile(0);
        f->encryptor = new test::XorCipher;
        f->decryptor = new test::XorCipher;
        f->encryptionRequired = true;
        File_Aspect_Cached* a = Attach(f, cache);
        PageHeader* p = cache.GetPage_(a, 0, false);
        for (std::uint32_t i = 0; i < c.valid; ++i) cache.PtrOf_(p)[i] = PatternByte(i);
        // The file is empty, so its page starts with a byte count of 0. Without this call the
        // flush would have no bytes to write.
        cache.SetPageBytes(p, c.valid);
        cache.Flush(a, false);
        ASSERT_EQ(f->writes.size(), 1u);
        EXPECT_EQ(f->writes[0].second, c.written);
        // The bytes on the file are not the plain ones.
        char first = 0;
        f->Read(&first, 0, 1);
        EXPECT_NE(first, PatternByte(0));

        // Drops the page so that the next request has to read and decipher it from the file;
        // otherwise it would be a hit and prove nothing.
        cache.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), false);
        PageHeader* back = cache.GetPage_(a, 0, true);
        for (std::uint32_t i = 0; i < c.valid; ++i) ASSERT_EQ(cache.PtrOf_(back)[i], PatternByte(i)) << i;
        // What follows the valid bytes must read as zeros, also where padding was stored: for 100
        // valid bytes, 100 to 199 come from the file and the rest does not.
        for (std::uint32_t i = c.valid; i < 4096; ++i) ASSERT_EQ(cache.PtrOf_(back)[i], 0) << i;
    }
}

// The load fails when the file demands encryption but has no cipher. The page taken for it must be
// given back: the free count is as before, and neither the aspect nor the list knows it.
TEST(PageCache, RequiredEncryptionWithoutCipherDropsThePage) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(4096);
    f->encryptionRequired = true;
    File_Aspect_Cached* a = Attach(f, cache);
    unsigned int freeBefore = cache.get_FreePageCount();
    EXPECT_EQ(CodeOf<xEncryptionError>([&] { cache.GetPage_(a, 0, true); }), 0x61502u);
    EXPECT_EQ(cache.get_FreePageCount(), freeBefore);
    EXPECT_EQ(a->get_RegisteredPageCount(), 0u);
    EXPECT_EQ(LruLength(cache), 0u);
}

// The file and the journal write to the same log, which is what makes the order between the two
// visible.
TEST(PageCache, JournalGetsOneOnDiskCopyPerPageAndIsFlushedBeforeWriteBack) {
    EventLog log;
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(4096, &log);
    smart_ptr<test::SpyJournal> journal(new test::SpyJournal(&log));
    f->journal = journal;
    File_Aspect_Cached* a = Attach(f, cache);

    PageHeader* p = cache.GetPage_(a, 0, false);
    cache.PtrOf_(p)[0] = 'X';
    cache.GetPage_(a, 0, false);  // already dirty: no second copy
    cache.GetPage_(a, 8192, false);  // past the end: nothing to keep
    ASSERT_EQ(journal->pages.size(), 1u);
    EXPECT_EQ(journal->pages[0], 0u);
    // The copy is taken when the page is asked for, before the caller can write its 'X', so the
    // journal holds the bytes as they are on disk.
    EXPECT_EQ(journal->firstBytes[0][0], PatternByte(0));  // the unchanged bytes

    // Every road to the disk flushes the journal first, also dropping the
    // file's pages with write-back.
    log.events.clear();
    // The journal goes first because it holds the old bytes: if the page reached the file before
    // it, an interruption between the two would leave no copy to return to.
    cache.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), true);
    ASSERT_GE(log.events.size(), 2u);
    EXPECT_EQ(log.events[0], "journal flush");
    EXPECT_EQ(log.events[1], "write 0");

    // After the pages were written a new change is copied again.
    PageHeader* q = cache.GetPage_(a, 0, false);
    EXPECT_EQ(cache.PtrOf_(q)[0], 'X');
    EXPECT_EQ(journal->pages.size(), 2u);
}

// The hook below is a lambda without captures, so it counts in a global.
int gJournalFlushes = 0;

TEST(PageCache, WholeCacheFlushTouchesJournalsOnlyWithDirtyPages) {
    // The hook is shared by the whole program, so the old one is kept and put back at the end. The
    // inner block makes the cache end while the counting hook is still in place.
    FlushAllRBJournalsFn saved = gpFlushAllRBJournals;
    gJournalFlushes = 0;
    gpFlushAllRBJournals = [] { ++gJournalFlushes; };
    {
        Cache cache(65536, 4096, Cache::kMain);
        auto f = MakeTestFile(3 * 4096);
        File_Aspect_Cached* a = Attach(f, cache);
        cache.GetPage_(a, 0, true);
        // The only cached page is clean, so the journals are left alone. The second flush finds
        // two dirty pages and still calls the hook just once.
        cache.Flush(false);
        EXPECT_EQ(gJournalFlushes, 0);
        cache.GetPage_(a, 8192, false);
        cache.GetPage_(a, 4096, false);
        cache.Flush(false);
        EXPECT_EQ(gJournalFlushes, 1);
        // The two pages side by side go out together when the first of them
        // is met (in page-number order: the one at 8192).
        ASSERT_EQ(f->writes.size(), 1u);
        EXPECT_EQ(f->writes[0], std::make_pair(std::uint64_t(4096), 8192u));
        EXPECT_EQ(cache.get_DirtyPageCount(), 0u);
    }
    gpFlushAllRBJournals = saved;
}

TEST(PageCache, ForeignByteOrderIsConvertedOncePerLoadAndPerWrite) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(4096);
    f->swap = true;
    // Held here so that its counters can be read. The aspect made on the next line is not kept:
    // the cache reaches it through the file.
    smart_ptr<test::WordSwapper> swapper(new test::WordSwapper);
    new File_Aspect_ByteSwapped(smart_ptr<I_File>(f.get()), smart_ptr<I_Page_ByteSwapper>(swapper.get()));
    File_Aspect_Cached* a = Attach(f, cache);

    PageHeader* p = cache.GetPage_(a, 0, true);
    cache.GetPage_(a, 0, true);
    // The second request is a hit and must not convert again, since a second swap would bring back
    // the foreign order.
    EXPECT_EQ(swapper->toNative, 1);
    // Each four-byte word is reversed, so the byte at offset 3 of the file comes first in memory.
    EXPECT_EQ(cache.PtrOf_(p)[0], PatternByte(3));
    cache.GetPage_(a, 0, false);
    cache.Flush(a, false);
    EXPECT_EQ(swapper->fromNative, 1);
    EXPECT_EQ(cache.PtrOf_(p)[0], PatternByte(3));  // the cached copy stays native
    char onDisk = 0;
    f->Read(&onDisk, 0, 1);
    EXPECT_EQ(onDisk, PatternByte(0));
}

// Pages 0 and 2 are read and clean, 1 and 3 are asked for writing and dirty. Dropping with false
// discards the dirty ones too, hence no write. The other file's page must remain, as the only one
// in the list.
TEST(PageCache, DroppingAFilesPagesLeavesNothingBehind) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(4 * 4096);
    auto g = MakeTestFile(4096);
    File_Aspect_Cached* a = Attach(f, cache);
    File_Aspect_Cached* b = Attach(g, cache);
    for (std::uint64_t i = 0; i < 4; ++i) cache.GetPage_(a, i * 4096, i % 2 == 0);
    cache.GetPage_(b, 0, true);
    cache.FreePagesOf(smart_ptr<File_Aspect_Cached>(a), false);
    EXPECT_EQ(a->get_RegisteredPageCount(), 0u);
    EXPECT_EQ(a->get_Pages().size(), 0u);
    for (PageHeader* p = cache.get_LruHead(); p; p = p->mOlder) EXPECT_EQ(p->mAspect, b);
    EXPECT_EQ(LruLength(cache), 1u);
    EXPECT_TRUE(f->writes.empty());
}

TEST(FileAspectCached, LastPageAndTruncation) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(3 * 4096);
    File_Aspect_Cached* a = Attach(f, cache);
    // Asked for in the order 0, 2, 1, so that the last page and the next page are shown to go by
    // position in the file and not by time of request.
    PageHeader* p0 = cache.GetPage_(a, 0, true);
    PageHeader* p2 = cache.GetPage_(a, 8192, true);
    PageHeader* p1 = cache.GetPage_(a, 4096, true);
    EXPECT_EQ(a->get_LastPage(), p2);
    EXPECT_EQ(a->GetNextCachedPage(p0), p1);
    EXPECT_EQ(a->GetNextCachedPage(p2), nullptr);

    // A new length of 5000 ends inside page 1: page 2 is freed and page 1 is cut to 5000 - 4096 =
    // 904 bytes.
    cache.FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached>(a), 5000);
    EXPECT_EQ(a->get_LastPage(), p1);
    EXPECT_EQ(p1->mByteCount, 904u);
    EXPECT_EQ(a->GetCachedPage(8192), nullptr);
    EXPECT_EQ(a->get_RegisteredPageCount(), 2u);

    // A length on a page border keeps no empty page behind it: page 1 starts at 4096 and is freed,
    // while page 0 stays full.
    cache.FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached>(a), 4096);
    EXPECT_EQ(a->get_LastPage(), p0);
    EXPECT_EQ(p0->mByteCount, 4096u);
    EXPECT_EQ(a->get_RegisteredPageCount(), 1u);
}

// The second argument is the number of pages to lock or unlock, with 0 meaning all cached pages
// from the given one to the file's last. The result is the number of pages covered, 0 for a null
// page.
TEST(FileAspectCached, LockRuns) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(3 * 4096);
    File_Aspect_Cached* a = Attach(f, cache);
    PageHeader* p[3];
    for (int i = 0; i < 3; ++i) p[i] = cache.GetPage_(a, i * 4096u, true);
    EXPECT_EQ(a->LockPages_(p[0], 1, true), 1u);
    EXPECT_TRUE(cache.IsPageLocked(cache.IndexOf_(p[0])));
    EXPECT_FALSE(cache.IsPageLocked(cache.IndexOf_(p[1])));
    EXPECT_EQ(a->LockPages_(p[1], 0, true), 2u);
    EXPECT_EQ(cache.get_LockedPageCount(), 3u);
    EXPECT_EQ(a->LockPages_(p[0], 0, false), 3u);
    EXPECT_EQ(cache.get_LockedPageCount(), 0u);
    EXPECT_EQ(a->LockPages_(nullptr, 0, true), 0u);
    // A locked page is not freed.
    cache.SetPageLocked(cache.IndexOf_(p[2]));
    EXPECT_FALSE(cache.FreePage(p[2], false));
}

// Closing writes the dirty page and unregisters it, but the aspect stays with the file: after
// reopening, the lookup gives the same object and not a new one.
TEST(FileAspectCached, ClosingTheFileWritesItsPagesBack) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = MakeTestFile(4096);
    File_Aspect_Cached* a = Attach(f, cache);
    PageHeader* p = cache.GetPage_(a, 0, false);
    cache.PtrOf_(p)[1] = 'Q';
    f->Close();
    EXPECT_EQ(a->get_RegisteredPageCount(), 0u);
    EXPECT_EQ(cache.get_DirtyPageCount(), 0u);
    f->Open();
    char b[2];
    f->Read(b, 0, 2);
    EXPECT_EQ(b[1], 'Q');
    EXPECT_EQ(Get_Aspect_Cached(smart_ptr<I_File>(f.get())).get(), a);
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

// Sizes 0 and 1 are raised to 1 MB, giving 257 pages and 257 * 4096 = 1052672 bytes. 10000000 /
// 4096 is 2441 whole pages, plus one 2442. The temporary volume's cache gets a quarter of the
// size: 2500000 / 4096 + 1 = 611. The other two do not depend on it.
TEST(PageCaches, StartUpSizes) {
    struct Row {
        std::uint32_t size;
        unsigned pages, tmpPages;
        std::uint64_t total;
    } const rows[] = {{0, 257, 65, 1052672}, {1, 257, 65, 1052672}, {10000000, 2442, 611, 10002432}};
    for (auto const& r : rows) {
        // Called again for each row without DestroyCaches in between, so it must replace the
        // caches of the row before.
        CreateCaches(r.size);
        EXPECT_EQ(gCache->get_PageCount(), r.pages);
        EXPECT_EQ(gCache->get_TotalSize(), r.total);
        EXPECT_EQ(gCache->get_Kind(), Cache::kMain);
        EXPECT_EQ(gCache2->get_PageCount(), 17u);
        EXPECT_EQ(gCache3->get_PageCount(), 5505u);
        EXPECT_EQ(gCacheTmpVolume->get_PageCount(), r.tmpPages);
        EXPECT_EQ(gCacheTmpVolume->get_Kind(), Cache::kTmpVolume);
    }
    DestroyCaches();
    EXPECT_EQ(gCache, nullptr);
    EXPECT_EQ(gCache3, nullptr);
}

TEST(PageCache, ReportsIntoTheKernelStatistics) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = test::MakeTestFile(2 * 4096);
    File_Aspect_Cached* a = test::Attach(f, cache);
    // These counters are shared by the whole program and only grow, so the test compares
    // differences. The dirty and locked numbers further down are current levels and are compared
    // as they are.
    std::int64_t read0 = gKernelStatistics.Get(kKS_CacheReadPages);
    std::int64_t reqR0 = gKernelStatistics.Get(kKS_CacheRequestRead);
    std::int64_t reqW0 = gKernelStatistics.Get(kKS_CacheRequestWrite);
    std::int64_t new0 = gKernelStatistics.Get(kKS_CacheNewPages);
    std::int64_t written0 = gKernelStatistics.Get(kKS_CacheWritePages);
    PageHeader* p = cache.GetPage_(a, 0, true);
    cache.GetPage_(a, 4096, false);
    cache.GetPage_(a, 8192, false);
    // The page at 4096 was asked for writing but has bytes in the file, so it counts as read. The
    // one at 8192 is past the end and counts as new.
    EXPECT_EQ(gKernelStatistics.Get(kKS_CacheReadPages) - read0, 2);
    EXPECT_EQ(gKernelStatistics.Get(kKS_CacheRequestRead) - reqR0, 1);
    EXPECT_EQ(gKernelStatistics.Get(kKS_CacheRequestWrite) - reqW0, 2);
    EXPECT_EQ(gKernelStatistics.Get(kKS_CacheNewPages) - new0, 1);
    EXPECT_EQ(gKernelStatistics.Get(kKS_CacheDirtyPages), 2);
    cache.SetPageLocked(cache.IndexOf_(p));
    EXPECT_EQ(gKernelStatistics.Get(kKS_CacheLockedPages), 1);
    cache.SetPageNotLocked_(cache.IndexOf_(p));
    EXPECT_EQ(gKernelStatistics.Get(kKS_CacheLockedPages), 0);
    cache.Flush(false);
    EXPECT_EQ(gKernelStatistics.Get(kKS_CacheDirtyPages), 0);
    // The page past the end holds no bytes and writes nothing.
    EXPECT_EQ(gKernelStatistics.Get(kKS_CacheWritePages) - written0, 1);
}

// Position 5000 is rounded down to its page, 4096, so both requests must end at the same header
// and not at two copies of the page.
TEST(PageCache, UnalignedRequestsServeTheEnclosingPage) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = test::MakeTestFile(2 * 4096);
    File_Aspect_Cached* a = test::Attach(f, cache);
    PageHeader* p = cache.GetPage_(a, 5000, true);
    EXPECT_EQ(p->mPosition, 4096u);
    EXPECT_EQ(cache.GetPage_(a, 4096, true), p);
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

TEST(PageCache, CachedPagesKeepTheCipherTheyWereLoadedWith) {
    Cache cache(65536, 4096, Cache::kMain);
    auto f = test::MakeTestFile(0);
    f->encryptor = new test::XorCipher;
    f->decryptor = new test::XorCipher;
    File_Aspect_Cached* a = test::Attach(f, cache);
    PageHeader* p = cache.GetPage_(a, 0, false);
    // Eight bytes need no padding, as in the table of lengths above, so raw takes in all that the
    // flush writes.
    std::memcpy(cache.PtrOf_(p), "12345678", 8);
    cache.SetPageBytes(p, 8);
    // The file drops its ciphers; the page still holds its own references.
    f->encryptor = new test::XorCipher;
    f->decryptor = nullptr;
    cache.Flush(a, false);
    char raw[8];
    f->Read(raw, 0, 8);
    EXPECT_NE(std::string(raw, 8), "12345678");
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

// A file whose reads or writes fail on demand.
class FailingFile : public test::TestFile {
public:
    // Switched by the test while the file is in use: it is created and filled with both off, and
    // each failure can be lifted again.
    bool failReads = false, failWrites = false;

protected:
    std::uint32_t DoRead(char* b, std::uint64_t pos, std::uint32_t n) override {
        if (failReads) throw xOSFileError(0x59501, "read failed");
        return TestFile::DoRead(b, pos, n);
    }
    std::uint32_t DoWrite(char const* b, std::uint64_t pos, std::uint32_t n) override {
        // Thrown before the base class is called, so a failed write leaves the file's bytes as
        // they were.
        if (failWrites) throw xOSFileError(0x59506, "write failed");
        return TestFile::DoWrite(b, pos, n);
    }
};

TEST(PageCache, FailedLoadsAndWritesLeaveTheCacheConsistent) {
    Cache cache(65536, 4096, Cache::kMain);
    smart_ptr<FailingFile> f(new FailingFile);
    f->Create();
    std::string data(8192, 'd');
    f->Write(data.data(), 0, 8192);
    File_Aspect_Cached* a = new File_Aspect_Cached(smart_ptr<I_File>(f.get()), &cache);
    unsigned int freeBefore = cache.get_FreePageCount();

    f->failReads = true;
    EXPECT_THROW(cache.GetPage_(a, 0, true), xOSFileError);
    // A failed read must give its page back, with no trace in the aspect or in the list; otherwise
    // each failure would cost the cache a page.
    EXPECT_EQ(cache.get_FreePageCount(), freeBefore);
    EXPECT_EQ(a->get_RegisteredPageCount(), 0u);
    EXPECT_EQ(cache.get_LruHead(), nullptr);
    f->failReads = false;

    PageHeader* p = cache.GetPage_(a, 0, false);
    f->failWrites = true;
    // The dirty mark may be cleared only after the write succeeded. Cleared earlier, the change
    // would be lost, as the next flush would skip the page.
    EXPECT_THROW(cache.Flush(a, false), xOSFileError);
    EXPECT_TRUE(cache.IsPageDirty(cache.IndexOf_(p)));  // still to be written
    f->failWrites = false;
    cache.Flush(a, false);
    EXPECT_FALSE(cache.IsPageDirty(cache.IndexOf_(p)));
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

// The cache ends first, with a dirty page still registered. It must detach itself from the aspect,
// which lives on with the file and would otherwise point to a destroyed cache.
TEST(PageCache, FilesMayOutliveTheirCache) {
    auto f = test::MakeTestFile(4096);
    File_Aspect_Cached* a = nullptr;
    {
        Cache cache(65536, 4096, Cache::kMain);
        a = test::Attach(f, cache);
        cache.GetPage_(a, 0, false);
    }
    EXPECT_EQ(a->get_Cache(), nullptr);
    EXPECT_EQ(a->get_RegisteredPageCount(), 0u);
    f->Close();  // nothing left to write, and no cache to reach
    EXPECT_EQ(Get_Aspect_Cached(smart_ptr<I_File>(f.get())).get(), a);
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

// Closing does not free a locked page, so one page stays taken. It is released, lock included,
// when the last reference to the file goes at the end of the block; otherwise it would be lost to
// the cache for good.
TEST(PageCache, LockedPagesOfAGoneFileAreReleased) {
    Cache cache(65536, 4096, Cache::kMain);
    unsigned int freeAtStart = cache.get_FreePageCount();
    {
        auto f = test::MakeTestFile(2 * 4096);
        File_Aspect_Cached* a = test::Attach(f, cache);
        PageHeader* p = cache.GetPage_(a, 4096, true);
        cache.SetPageLocked(cache.IndexOf_(p));
        f->Close();  // the locked page stays allocated
        EXPECT_EQ(cache.get_FreePageCount(), freeAtStart - 1);
    }
    EXPECT_EQ(cache.get_FreePageCount(), freeAtStart);
    EXPECT_EQ(cache.get_LockedPageCount(), 0u);
    EXPECT_EQ(cache.get_LruHead(), nullptr);
}

}  // namespace
}  // namespace orx
