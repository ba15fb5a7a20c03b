// Edge behaviour of the index engine: the file header, refusals that leave
// pages unchanged, big page groups in the inventory, and damaged files that
// give coded errors or a diagnosis of false instead of a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "indexes/index_harness.h"
#include "indexes/kinds/index_not_unique.h"
#include "indexes/kinds/index_unique.h"
#include "values/value_raw.h"

namespace orx {
namespace {

// Gives 0 when f finishes without throwing, so comparing with a nonzero code also proves that the
// call was refused. An exception of another type passes through and fails the test.
std::uint32_t CodeOf(std::function<void()> const& f) {
    try {
        f();
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

// One index over a memory file behind a cache.
struct World {
    // Room for 64 pages of 4096 bytes. Members are destroyed in reverse order, so the index goes
    // before the file and the file before the cache it was attached to.
    Cache cache{64 * 4096, 4096, Cache::kMain};
    smart_ptr<test::TestFile> file = new test::TestFile();
    smart_ptr<I_Index> index;
    bool unique;

    // The swap flag is set before Create writes the first pages, so the whole file is in one byte
    // order. The World ends up with an open, empty index.
    explicit World(bool isUnique = false, bool swap = false) : unique(isUnique) {
        file->swap = swap;
        test::Attach(file, cache);
        index = Make();
        index->Create();
    }
    ~World() {
        // The check of get_IsOpen matters after Poke32: an index over a damaged header can exist
        // without being open.
        if (index && index->get_IsOpen()) index->Close();
    }
    smart_ptr<I_Index> Make() {
        // The 0 is a sample value; what counts is that the index gets a key of type kTypeULong,
        // four bytes wide.
        smart_ptr<I_Value> key = test::MakeKey(kTypeULong, 0);
        smart_ptr<I_File> f(file.get());
        return unique ? CreateIndex_Unique(key, f, 1, String(u"u")) : CreateIndex_NotUnique(key, f, 1, String(u"n"));
    }
    // The temporary key lives until the end of the statement, so the raw pointer holds for the
    // whole call.
    void Add(std::uint32_t key, RecID r) { index->AddPair(test::MakeKey(kTypeULong, key).get(), r); }
    void Delete(std::uint32_t key, RecID r) { index->DeletePair(test::MakeKey(kTypeULong, key).get(), r); }
    // Bytes of the whole file as stored (after a flush).
    std::string Bytes() {
        // Changes may still sit in the cache; without the flush the file could give older bytes
        // than the index holds.
        index->Flush();
        std::string s(file->get_Length(), '\0');
        file->Read(s.data(), 0, static_cast<std::uint32_t>(s.size()));
        return s;
    }
    // A new index object reads everything from the file, so what a test sees afterwards was really
    // stored. The TestFile itself stays the same and keeps its bytes and its swap flag.
    void Reopen() {
        index->Close();
        index = Make();
        index->Open();
    }
    // The cast is unchecked: it relies on both kinds that Make creates deriving from Index_Imp.
    Index_Page_Inventory* Inventory() { return static_cast<Index_Imp*>(index.get())->get_Inventory(); }
    std::uint32_t Pages() { return static_cast<Index_Imp*>(index.get())->get_LogicalPageCount(); }
    bool Diagnose() {
        smart_ptr<String_Stream> out = new String_Stream();
        return index->Diagnose(smart_ptr<I_OStream>(out.get()), 3);
    }
    std::string DiagnoseText() {
        smart_ptr<String_Stream> out = new String_Stream();
        index->Diagnose(smart_ptr<I_OStream>(out.get()), 3);
        return out->get_String().toUtf8();
    }
    // Overwrites four bytes of the stored file in the machine's byte order. The index is closed
    // first, so that no page it still holds is written over the poked bytes later, and a new index
    // then opens the damaged file.
    void Poke32(std::uint64_t offset, std::uint32_t v) {
        index->Close();
        file->Open();
        file->Write(reinterpret_cast<char const*>(&v), offset, 4);
        file->Close();
        index = Make();
        index->Open();
    }
};

// Byte 12288, which is physical page 3 counted from 0. In the inventory the same page is logical
// page 2, since the catalog takes logical page 1.
constexpr std::uint64_t kFirstDataPage = 4096 + 4096 + 4096;  // header, inventory, catalog

TEST(IndexFile, CreateWritesAnEmptyHeaderAndOneCatalogPage) {
    World w;
    EXPECT_EQ(w.index->get_CatalogPageCount(), 1u);
    EXPECT_EQ(w.index->get_DataPageCount(), 0u);
    EXPECT_TRUE(w.index->get_IsEmpty());
    std::string bytes = w.Bytes();
    std::uint32_t pageSize, ipc, catalog;
    std::memcpy(&pageSize, bytes.data(), 4);
    std::memcpy(&ipc, bytes.data() + 4, 4);
    std::memcpy(&catalog, bytes.data() + 8, 4);
    EXPECT_EQ(pageSize, 4096u);
    EXPECT_EQ(ipc, 1u);
    EXPECT_EQ(catalog, 1u);
    // Bytes 12 to 31 of the header stay zero while the index holds no pairs.
    EXPECT_EQ(bytes.substr(12, 20), std::string(20, '\0'));
    EXPECT_TRUE(w.Diagnose());
}

TEST(IndexFile, ReadOnlyIsRefusedBothWays) {
    World w;
    EXPECT_EQ(CodeOf([&] { w.index->put_IsReadOnly(true); }), 0xA000u);
    EXPECT_EQ(CodeOf([&] { w.index->put_IsReadOnly(false); }), 0xA000u);
}

TEST(IndexFile, KeyThatCanNeverFitAPageIsRefusedAtCreation) {
    smart_ptr<test::TestFile> file = new test::TestFile();
    smart_ptr<I_Value> big = new Value_fixedbinary(5000);
    // A key of 5000 bytes exceeds the 4096 of a page. The factory call itself throws, before any
    // Create, which is why the file needs no cache here.
    EXPECT_EQ(CodeOf([&] { CreateIndex_NotUnique(big, smart_ptr<I_File>(file.get()), 1, String(u"b")); }), 0x83500u);
}

TEST(IndexFile, NullKeysAreCountedButNotStored) {
    World w;
    w.index->AddPair(nullptr, 5);
    w.index->AddPair(nullptr, 6);
    EXPECT_EQ(w.index->get_RecordCount(), 2u);
    EXPECT_EQ(w.index->get_DataPageCount(), 0u);
    w.index->DeletePair(nullptr, 5);
    EXPECT_EQ(w.index->get_RecordCount(), 1u);
    // The size of the number counts and not its sign: 1 + 3 = 4.
    w.index->AddNullRecordsCount(-3);
    EXPECT_EQ(w.index->get_RecordCount(), 4u);
}

TEST(IndexFile, PairErrorsAreCoded) {
    World w;
    // Record id 0 is refused, which lets the iterators use 0 to say that there are no more pairs.
    EXPECT_EQ(CodeOf([&] { w.Add(5, 0); }), 0x83000u);
    EXPECT_EQ(CodeOf([&] { w.Delete(5, 1); }), 0x83000u);  // no record yet
    w.Add(5, 7);
    // The codes tell the two misses apart: 0x83500 when the key is absent, 0x83502 when the key is
    // there but not with this record.
    EXPECT_EQ(CodeOf([&] { w.Delete(6, 7); }), 0x83500u);
    EXPECT_EQ(CodeOf([&] { w.Delete(5, 8); }), 0x83502u);
    EXPECT_EQ(w.index->get_RecordCount(), 1u);
    EXPECT_TRUE(w.Diagnose());
}

// A page starts with two 16-bit counts, then the entries of key and list length, four bytes each.
// Record ids are packed against the end of the page, so the single id lies at 4096 - 4 = 4092.
TEST(NotUniqueIndex, FirstPairHasTheDocumentedLayout) {
    World w;
    w.Add(5, 7);
    std::string b = w.Bytes();
    // Has to stop the test on failure, because the copies below read from this page without
    // further checks.
    ASSERT_GE(b.size(), kFirstDataPage + 4096);
    char const* p = b.data() + kFirstDataPage;
    std::uint16_t vc, rc;
    std::uint32_t key, count, rec;
    std::memcpy(&vc, p, 2);
    std::memcpy(&rc, p + 2, 2);
    std::memcpy(&key, p + 4, 4);
    std::memcpy(&count, p + 8, 4);
    std::memcpy(&rec, p + 4092, 4);
    EXPECT_EQ(vc, 1u);
    EXPECT_EQ(rc, 1u);
    EXPECT_EQ(key, 5u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(rec, 7u);
}

TEST(NotUniqueIndex, IteratorFlagsNewKeys) {
    World w;
    // The records of key 5 go in as 7, then 3; the walk must give them as 3, 7, ordered by record
    // id within the key.
    w.Add(5, 7);
    w.Add(5, 3);
    w.Add(8, 1);
    smart_ptr<I_IndexIterator> it = w.index->MakeNewIndexIterator();
    bool newKey = true;
    EXPECT_EQ(it->FirstPair(), 3u);
    EXPECT_EQ(it->NextPair(&newKey), 7u);
    EXPECT_FALSE(newKey);
    EXPECT_EQ(it->NextPair(&newKey), 1u);
    EXPECT_TRUE(newKey);
    // Past the last pair the answer is record 0, and the flag reads true there as well.
    EXPECT_EQ(it->NextPair(&newKey), 0u);
    EXPECT_TRUE(newKey);
    bool atEnd = false;
    it->FirstPair();
    EXPECT_EQ(it->FindForward(*test::MakeKey(kTypeULong, 8), &atEnd), 1u);
    // Key 6 is missing but key 8 lies above it, so atEnd stays false. Key 9 is above every key,
    // and there atEnd turns true.
    EXPECT_EQ(it->FindForward(*test::MakeKey(kTypeULong, 6), &atEnd), 0u);
    EXPECT_FALSE(atEnd);
    EXPECT_EQ(it->FindForward(*test::MakeKey(kTypeULong, 9), &atEnd), 0u);
    EXPECT_TRUE(atEnd);
}

TEST(NotUniqueIndex, LongListsBecomeBigGroupsAndShrinkBack) {
    World w;
    w.Add(1, 1);
    // Records 2 to 5001 make 5000 ids. At four bytes each that is 20000 bytes, more than four
    // pages can hold, hence at least five big pages below. Keys 1 and 99 stand on either side of
    // the group.
    for (RecID r = 2; r <= 5001; ++r) w.Add(50, r);
    w.Add(99, 6000);
    ASSERT_TRUE(w.Diagnose()) << w.DiagnoseText();
    std::uint32_t first = 0, big = 0;
    // Starts at 2 because logical page 1 is the catalog.
    for (std::uint32_t L = 2; L <= w.Pages(); ++L) {
        if (w.Inventory()->get_IsPageFirstBig(L)) ++first;
        if (w.Inventory()->get_IsPageBig(L)) ++big;
    }
    EXPECT_EQ(first, 1u);
    EXPECT_GE(big, 5u);
    std::uint32_t count = 0;
    EXPECT_TRUE(w.index->ValueExists(*test::MakeKey(kTypeULong, 50), &count));
    EXPECT_EQ(count, 5000u);
    EXPECT_EQ(w.index->get_DistinctValuesCount(), 3u);
    // A value search next to the group visits none of its pages but one.
    Index_Statistics const& stats = w.index->get_Statistics();
    // The counter is copied before the search, while stats is a reference that sees later loads;
    // the difference is the cost of one search. A walk through the group would load at least five
    // pages, over the limit of 4.
    std::uint64_t before = stats.counters[Index_Statistics::kLoadPage];
    EXPECT_TRUE(w.index->ValueExists(*test::MakeKey(kTypeULong, 99), nullptr));
    EXPECT_LE(stats.counters[Index_Statistics::kLoadPage] - before, 4u);
    // Leaves records 4951 to 5001, which is 51 ids or 204 bytes. That fits an ordinary page, so no
    // page may keep its big mark.
    for (RecID r = 2; r <= 4950; ++r) w.Delete(50, r);
    ASSERT_TRUE(w.Diagnose()) << w.DiagnoseText();
    for (std::uint32_t L = 2; L <= w.Pages(); ++L) EXPECT_FALSE(w.Inventory()->get_IsPageBig(L)) << L;
    w.Reopen();
    EXPECT_TRUE(w.index->ValueExists(*test::MakeKey(kTypeULong, 50), &count));
    EXPECT_EQ(count, 51u);
}

TEST(NotUniqueIndex, AscendingKeysFillPagesCompletely) {
    World w;
    for (RecID r = 1; r <= 3000; ++r) w.Add(r, r);
    // 12 bytes a key: 341 keys a page.
    EXPECT_EQ(w.index->get_DataPageCount(), (3000u + 340) / 341);
}

TEST(UniqueIndex, DuplicateIsRefusedAndLeavesTheFileUnchanged) {
    World w(true);
    // An entry here is eight bytes, a key and its record id, so 511 of them take 4088 bytes and a
    // further key would need a split. The duplicate must therefore be found before any page is
    // split, or the bytes would differ.
    for (RecID r = 1; r <= 511; ++r) w.Add(r * 2, r);  // one full page
    std::string before = w.Bytes();
    EXPECT_EQ(CodeOf([&] { w.Add(100, 999); }), 0x83504u);
    EXPECT_EQ(w.Bytes(), before);
    EXPECT_EQ(w.index->get_RecordCount(), 511u);
    // Any record id removes the key's entry.
    w.Delete(100, 12345);
    EXPECT_FALSE(w.index->ValueExists(*test::MakeKey(kTypeULong, 100), nullptr));
}

TEST(UniqueIndex, AscendingKeysLeaveHalfFullPages) {
    World w(true);
    // 2044 is 4 * 511, so packed pages would number four. Splitting a full page in halves leaves
    // about 256 keys behind each time, which gives seven or more.
    for (RecID r = 1; r <= 2044; ++r) w.Add(r, r);
    EXPECT_GE(w.index->get_DataPageCount(), 7u);
}

TEST(IndexSearches, FirstNInBothDirections) {
    World w;
    // Keys run against record ids: record 1 has key 999 and record 100 has key 900. The smallest
    // keys thus belong to records 100, 99 and 98, and the result keeps key order, not id order.
    for (RecID r = 1; r <= 100; ++r) w.Add(1000 - r, r);
    smart_ptr<ArraySet> up = w.index->FindFirstN(3, false);
    smart_ptr<ArraySet> down = w.index->FindFirstN(3, true);
    ASSERT_EQ(up->get_Count(), 3u);
    ASSERT_EQ(down->get_Count(), 3u);
    EXPECT_EQ(up->get_ItemAt(1), 100u);
    EXPECT_EQ(up->get_ItemAt(3), 98u);
    EXPECT_EQ(down->get_ItemAt(1), 1u);
}

TEST(IndexSearches, LimitsAndNullResults) {
    World w;
    for (RecID r = 1; r <= 8; ++r) w.Add(5, r);
    ArraySet five;
    // The limit goes in as the number of ids wanted and comes back as the number still missing: 5
    // wanted, 5 found, 0 left.
    std::uint32_t limit = 5;
    w.index->FindValue(*test::MakeKey(kTypeULong, 5), five, limit);
    EXPECT_EQ(five.get_Count(), 5u);
    EXPECT_EQ(limit, 0u);
    // No match gives a null pointer, not an empty set, so callers must test it before use.
    EXPECT_FALSE(w.index->FindAsBitSet(*test::MakeKey(kTypeULong, 6), 100));
    // Record ids above the set's size are skipped, not written past it.
    smart_ptr<BitSet> small = w.index->FindAsBitSet(*test::MakeKey(kTypeULong, 5), 4);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->get_Count(), 4u);
}

// A key whose list is longer than the search gathers at a time, between
// keys of a few records each on the same page: the whole list in order, or
// its first ids up to any limit.
TEST(IndexSearches, LongListOnASharedPageComesWholeOrCut) {
    World w;
    constexpr RecID kLong = 700;
    // Neighbours' ids start at 1001, above all ids of key 5, so one that slipped into the long
    // list would show at once.
    RecID next = 1000;
    for (RecID r = 1; r <= kLong; ++r) {
        w.Add(5, r);
        // Both neighbours grow while the long list does, so the list is moved within its page
        // several times. Each neighbour ends with 700 / 100 = 7 records.
        if (r % 100 == 0) {
            w.Add(4, ++next);
            w.Add(6, ++next);
        }
    }
    // 714 ids and three entries take 2856 + 24 bytes, well within one page, so the list really
    // shares it.
    ASSERT_EQ(w.index->get_DataPageCount(), 1u);
    // The limits cover a single id, both sides of 256, its double, one less than the list, the
    // exact list, and no limit in practice.
    for (std::uint32_t want : {0xFFFFFFFFu, 1u, 255u, 256u, 257u, 512u, 699u, 700u}) {
        SCOPED_TRACE(want);
        ArraySet found;
        std::uint32_t limit = want;
        w.index->FindValue(*test::MakeKey(kTypeULong, 5), found, limit);
        std::uint32_t n = std::min<std::uint32_t>(want, kLong);
        ASSERT_EQ(found.get_Count(), n);
        EXPECT_EQ(limit, want - n);
        for (RecID i = 1; i <= n; ++i) ASSERT_EQ(found.get_ItemAt(i), i);
    }
    smart_ptr<ArraySet> six = w.index->FindAsArraySet(*test::MakeKey(kTypeULong, 6), 0xFFFFFFFFu);
    ASSERT_TRUE(six);
    EXPECT_EQ(six->get_Count(), kLong / 100);
}

// ---- damaged files -------------------------------------------------------------------------

struct Damage {
    // Becomes the last part of the test's name, so it must be unique in its suite and made of
    // characters that GoogleTest accepts.
    char const* name;
    std::uint64_t offset;
    std::uint32_t value;
};

class DamagedIndex : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedIndex, GivesCodedErrorsOrAFalseDiagnosis) {
    World w;
    // Gives keys 0 to 299 six or seven records each, spread over several data pages.
    for (RecID r = 1; r <= 2000; ++r) w.Add(r % 300, r);
    // The reopening inside Poke32 is not wrapped, so every damage listed must get through Open
    // without an exception.
    w.Poke32(GetParam().offset, GetParam().value);
    EXPECT_FALSE(w.Diagnose()) << w.DiagnoseText();
    // Every operation either works or throws a coded error.
    auto coded = [](std::function<void()> const& f) {
        try {
            f();
        } catch (xException const& e) {
            EXPECT_NE(e.get_ErrorCode(), 0u);
        }
    };
    coded([&] {
        smart_ptr<I_IndexIterator> it = w.index->MakeNewIndexIterator();
        int n = 0;
        // The bound stops the walk if a damaged page keeps yielding pairs; the index was given
        // 2000.
        for (RecID r = it->FirstPair(); r != 0 && n < 100000; r = it->NextPair()) ++n;
    });
    coded([&] { w.index->ValueExists(*test::MakeKey(kTypeULong, 150), nullptr); });
    coded([&] { w.index->FindAsBitSet(*test::MakeKey(kTypeULong, 7), 2000); });
    coded([&] { w.Add(151, 5000); });
    coded([&] { w.Delete(7, 7); });
}

// On a little-endian machine the low half of a value poked at a page's start lands in the count of
// keys and the high half in the count of record ids. 0x0FFF0010 thus claims 16 keys and 4095 ids,
// and 4095 * 4 bytes exceed a page. Offset 4096 + 4 is the inventory's item for logical page 2,
// the first data page.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedIndex,
    ::testing::Values(Damage{"ValuesCount", kFirstDataPage, 0xFFFF0000u | 2000u},
                      Damage{"RecIDsCount", kFirstDataPage, 0x0FFF0010u},
                      Damage{"PairCount", kFirstDataPage + 8, 0x7FFFFFFFu},
                      Damage{"RecIDZero", kFirstDataPage + 4092, 0u},
                      Damage{"InventoryItem", 4096 + 4, 0x3FFFFFFFu},
                      Damage{"InventoryToHeader", 4096 + 4, 1u},
                      Damage{"CatalogCount", 8, 0xFFFFFFF0u}),
    [](auto const& info) { return std::string(info.param.name); });

// An add that a damaged page refuses writes nothing: the file keeps its
// bytes and the index its counts.
struct DamagedAdd {
    char const* name;
    std::uint64_t offset;
    std::uint32_t value;
    std::uint32_t key;  // a key of the damaged page
};

class DamagedIndexAdd : public ::testing::TestWithParam<DamagedAdd> {};

TEST_P(DamagedIndexAdd, RefusedAddLeavesThePageUnchanged) {
    // The unique kind gets keys 1 to 2000, the other one keys 0 to 299. Key 0 leads to the first
    // data page in both cases, either as its smallest key or as one below it.
    for (bool unique : {false, true}) {
        World w(unique);
        for (RecID r = 1; r <= 2000; ++r) w.Add(unique ? r : r % 300, r);
        w.Poke32(GetParam().offset, GetParam().value);
        std::uint32_t records = w.index->get_RecordCount();
        // Taken after the poke, so the damage belongs to the expected bytes and only the add could
        // cause a difference.
        std::string before = w.Bytes();
        std::uint32_t code = CodeOf([&] { w.Add(GetParam().key, 5000); });
        EXPECT_EQ(code, 0x83502u) << unique;
        EXPECT_EQ(w.index->get_RecordCount(), records) << unique;
        std::string after = w.Bytes();
        ASSERT_EQ(after.size(), before.size()) << unique;
        // The damaged page is compared by itself first, so a failure shows whether the change is
        // there or elsewhere in the file.
        EXPECT_TRUE(after.compare(kFirstDataPage, 4096, before, kFirstDataPage, 4096) == 0) << unique;
        EXPECT_EQ(after, before) << unique;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedIndexAdd,
                         ::testing::Values(DamagedAdd{"RecIDsCount", kFirstDataPage, 0x0FFF0010u, 0},
                                           DamagedAdd{"ValuesCount", kFirstDataPage, 0xFFFF0000u | 2000u, 0}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(DamagedIndex, UnreadableHeaderDiagnosesAsNotOpen) {
    World w;
    w.Add(1, 1);
    // Replaces the header's page size of 4096. Opening does not throw; the index stays closed and
    // says so when diagnosed.
    w.Poke32(0, 512);
    std::string text = w.DiagnoseText();
    EXPECT_NE(text.find("(!) Page file is not open (corrupted).\n"), std::string::npos) << text;
}

TEST(SwappedIndex, PagesAreStoredInTheFileOrder) {
    World w(false, true);
    w.Add(5, 7);
    std::string b = w.Bytes();
    char const* p = b.data() + kFirstDataPage;
    std::uint16_t vc;
    std::uint32_t key, rec;
    std::memcpy(&vc, p, 2);
    std::memcpy(&key, p + 4, 4);
    std::memcpy(&rec, p + 4092, 4);
    // The raw bytes are read as this machine's numbers, so each field appears reversed: 5 is seen
    // as 0x05000000. The offsets are those of an unswapped file.
    EXPECT_EQ(vc, __builtin_bswap16(1));
    EXPECT_EQ(key, __builtin_bswap32(5));
    EXPECT_EQ(rec, __builtin_bswap32(7));
    w.Reopen();
    std::uint32_t count = 0;
    EXPECT_TRUE(w.index->ValueExists(*test::MakeKey(kTypeULong, 5), &count));
    EXPECT_EQ(count, 1u);
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

TEST(IndexInventory, LastPageMarkedFirstBigIsReported) {
    World w;
    w.Add(5, 7);
    // Item 3 still names the right physical page, 12288 / 4096, so only the two marks are wrong. A
    // group needs at least two pages and this is the last one.
    w.Poke32(4096 + 4, 3u | Index_Page_Inventory::kBigBit | Index_Page_Inventory::kFirstBigBit);
    std::string text = w.DiagnoseText();
    EXPECT_NE(text.find("First Big page is the last. But should be at least one more Big Page.\n"), std::string::npos)
        << text;
    EXPECT_FALSE(w.Diagnose());
}

TEST(IndexInventory, DeletingTheFirstPageOfAGroupMovesTheMark) {
    World w;
    // 3000 ids take 12000 bytes, so at least three data pages, and with the catalog at least four
    // logical pages.
    for (RecID r = 1; r <= 3000; ++r) w.Add(50, r);
    std::uint32_t n = w.Pages();
    ASSERT_GE(n, 4u);
    ASSERT_TRUE(w.Inventory()->get_IsPageFirstBig(2));
    // The first page holds the smallest record ids: emptying it removes
    // the page and the next one becomes the group's first.
    RecID r = 1;
    while (w.Pages() == n) w.Delete(50, r++);
    ASSERT_TRUE(w.Diagnose()) << w.DiagnoseText();
    EXPECT_TRUE(w.Inventory()->get_IsPageFirstBig(2));
    EXPECT_TRUE(w.Inventory()->get_IsPageBig(3));
    // Records 2501 to 3000 remain, 500 in all.
    for (; r <= 2500; ++r) w.Delete(50, r);
    ASSERT_TRUE(w.Diagnose()) << w.DiagnoseText();
    std::uint32_t count = 0;
    EXPECT_TRUE(w.index->ValueExists(*test::MakeKey(kTypeULong, 50), &count));
    EXPECT_EQ(count, 500u);
    EXPECT_EQ(w.index->get_DistinctValuesCount(), 1u);
}

}  // namespace
}  // namespace orx
