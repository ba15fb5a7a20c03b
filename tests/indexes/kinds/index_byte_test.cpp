// The byte index: groups of pages per key byte against the model in both
// byte orders, the groups page as pages come and go, range bounds at the
// ends of the byte range, the one-pass load, and damaged groups.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "indexes/kinds/index_byte.h"
#include "indexes/index_factory.h"
#include "indexes/index_harness.h"
#include "indexes/building/map_set.h"

namespace orx {
namespace {

std::uint32_t CodeOf(std::function<void()> const& f) {
    try {
        f();
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

test::IndexFactory ByteFactory() {
    return [](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return CreateIndex(kIndexKindByte, nullptr, key, file, 1, String(u"b"), nullptr, nullptr);
    };
}

class ByteIndexModel : public ::testing::TestWithParam<bool> {};

TEST_P(ByteIndexModel, RandomOperationsMatchTheModel) {
    test::IndexHarness h(ByteFactory(), kTypeByte, GetParam(), false, 77);
    // Two long groups of several pages each, then random work around them.
    for (int i = 0; i < 2500; ++i) {
        h.Add(85, ++h.NextRecID());
        h.Add(255, ++h.NextRecID());
    }
    for (int batch = 0; batch < 4; ++batch) {
        h.RandomBatch(2500);
        ASSERT_NO_FATAL_FAILURE(h.Verify()) << "batch " << batch;
    }
    // Groups of several pages exist by now.
    ASSERT_GT(h.Index().get_DataPageCount(), h.Model().size());
    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    h.RandomBatch(1500);
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ByteIndexModel, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "Swapped" : "Native"; });

// One byte index over a memory file behind a cache.
struct ByteWorld {
    Cache cache{64 * 4096, 4096, Cache::kMain};
    smart_ptr<test::TestFile> file = new test::TestFile();
    smart_ptr<I_Index> index;

    explicit ByteWorld(bool swap = false) {
        file->swap = swap;
        test::Attach(file, cache);
        index = Make();
        index->Create();
    }
    ~ByteWorld() {
        if (index && index->get_IsOpen()) index->Close();
    }
    smart_ptr<I_Index> Make() { return CreateIndex_Byte(test::MakeKey(kTypeByte, 0), smart_ptr<I_File>(file.get()), 1, String(u"b")); }
    Index_Byte& Byte() { return static_cast<Index_Byte&>(*index); }
    Index_Byte_Groups::Entry Group(unsigned b) { return Byte().Groups().Read()[b]; }
    void Add(unsigned key, RecID r) { index->AddPair(test::MakeKey(kTypeByte, key).get(), r); }
    void Delete(unsigned key, RecID r) { index->DeletePair(test::MakeKey(kTypeByte, key).get(), r); }
    std::vector<RecID> Find(unsigned key) {
        smart_ptr<ArraySet> s = index->FindAsArraySet(*test::MakeKey(kTypeByte, key), 0xFFFFFFFF);
        return s ? std::vector<RecID>(s->begin(), s->end()) : std::vector<RecID>();
    }
    std::vector<RecID> Range(unsigned a, bool ai, unsigned b, bool bi) {
        smart_ptr<I_Value> va = test::MakeKey(kTypeByte, a), vb = test::MakeKey(kTypeByte, b);
        ArraySet out;
        std::uint32_t limit = 0xFFFFFFFF;
        index->FindRange(va.get(), ai, vb.get(), bi, out, limit);
        return std::vector<RecID>(out.begin(), out.end());
    }
    std::string DiagnoseText(bool* ok) {
        smart_ptr<String_Stream> out = new String_Stream();
        *ok = index->Diagnose(smart_ptr<I_OStream>(out.get()), 3);
        return out->get_String().toUtf8();
    }
    // File offset of a logical page.
    std::uint64_t OffsetOf(std::uint32_t logical) {
        return Byte().get_PageOffset(Byte().get_InventoryPage()->get_LogicalToPhysical(logical));
    }
    void Poke32(std::uint64_t offset, std::uint32_t v) {
        index->Close();
        file->Open();
        file->Write(reinterpret_cast<char const*>(&v), offset, 4);
        file->Close();
        index = Make();
        index->Open();
    }
};

TEST(ByteIndex, GroupsFollowPagesAsKeysComeAndGo) {
    ByteWorld w;
    EXPECT_EQ(w.index->get_CatalogPageCount(), 2u);
    w.Add(7, 10);
    EXPECT_EQ(w.Group(7).start, 3u);
    EXPECT_EQ(w.Group(7).count, 1u);
    // A smaller byte takes the page where 7's group began.
    w.Add(5, 20);
    EXPECT_EQ(w.Group(5).start, 3u);
    EXPECT_EQ(w.Group(7).start, 4u);
    w.Add(9, 30);
    EXPECT_EQ(w.Group(9).start, 5u);
    EXPECT_EQ(w.index->get_DistinctValuesCount(), 3u);
    // The last record of a byte takes its page and its group away.
    w.Delete(5, 20);
    EXPECT_EQ(w.Group(5).start, 0u);
    EXPECT_EQ(w.Group(7).start, 3u);
    EXPECT_EQ(w.Group(9).start, 4u);
    EXPECT_EQ(w.index->get_DataPageCount(), 2u);
    EXPECT_EQ(w.index->get_DistinctValuesCount(), 2u);
    EXPECT_EQ(w.Find(9), std::vector<RecID>{30});
    bool ok = false;
    EXPECT_EQ(w.DiagnoseText(&ok).find("broken"), std::string::npos);
    EXPECT_TRUE(ok);
}

TEST(ByteIndex, LongGroupsSplitAndReadBackAscending) {
    ByteWorld w;
    // Descending adds into one group split its pages again and again.
    for (RecID r = 5000; r >= 1; --r) w.Add(r % 2 ? 200 : 3, r);
    EXPECT_GT(w.index->get_DataPageCount(), 6u);
    std::vector<RecID> odd = w.Find(200);
    ASSERT_EQ(odd.size(), 2500u);
    for (std::size_t i = 0; i < odd.size(); ++i) ASSERT_EQ(odd[i], 2 * i + 1);
    EXPECT_EQ(w.Group(200).count, 2500u);
    // Adding a record id the group holds changes nothing on the page.
    std::uint32_t pages = w.index->get_DataPageCount();
    w.Add(200, 1);
    EXPECT_EQ(w.Group(200).count, 2500u);
    EXPECT_EQ(w.index->get_DataPageCount(), pages);
    // NextDistinctValue from the first page of a many-page group lands on
    // the next group's first record id.
    smart_ptr<I_IndexIterator> it = w.index->MakeNewIndexIterator();
    EXPECT_EQ(it->FirstPair(), 2u);
    EXPECT_EQ(it->NextDistinctValue(), 1u);
    EXPECT_EQ(it->NextDistinctValue(), 0u);
    // From the first id of a page, PrevPair gives the last id of the page before.
    ASSERT_TRUE(it->AttachToPage(w.Group(200).start + 1, true));
    RecID first = it->get_RecID();
    bool newKey = true;
    RecID prev = it->PrevPair(&newKey);
    EXPECT_EQ(prev + 2, first);
    EXPECT_FALSE(newKey);
    // Emptying the group removes its pages down to none.
    for (RecID r = 1; r <= 5000; r += 2) w.Delete(200, r);
    EXPECT_EQ(w.Group(200).start, 0u);
    EXPECT_TRUE(w.Find(200).empty());
    EXPECT_EQ(w.Find(3).size(), 2500u);
    bool ok = false;
    std::string text = w.DiagnoseText(&ok);
    EXPECT_TRUE(ok) << text;
}

TEST(ByteIndex, RangesAtTheEndsOfTheByteRange) {
    ByteWorld w;
    w.Add(0, 1);
    w.Add(100, 2);
    w.Add(255, 3);
    struct Case {
        unsigned a;
        bool ai;
        unsigned b;
        bool bi;
        std::vector<RecID> ids;
    } const cases[] = {
        {0, true, 0, false, {}},          // right bound 0 not included: empty
        {255, false, 255, true, {}},      // left bound 255 not included: empty
        {0, true, 255, true, {1, 2, 3}},  {0, false, 255, false, {2}},
        {1, true, 254, true, {2}},        {100, true, 100, true, {2}},
        {101, true, 254, true, {}},       {50, true, 255, true, {2, 3}},
    };
    for (auto const& c : cases) EXPECT_EQ(w.Range(c.a, c.ai, c.b, c.bi), c.ids) << c.a << " " << c.b;
    // Open bounds.
    ArraySet all;
    std::uint32_t limit = 2;
    w.index->FindRange(nullptr, false, nullptr, false, all, limit);
    EXPECT_EQ(all.get_Count(), 2u);
}

// A deletion for a byte without a group finds nothing: it never takes a
// record id out of another byte's pages.
TEST(ByteIndex, DeletingFromAByteWithoutGroupTouchesNoOtherGroup) {
    ByteWorld w;
    w.Add(4, 11);
    w.Add(9, 12);
    w.Delete(6, 11);
    EXPECT_EQ(w.Find(4), std::vector<RecID>{11});
    EXPECT_EQ(w.Group(4).count, 1u);
    EXPECT_EQ(w.index->get_DistinctValuesCount(), 2u);
    // A record id missing from an existing group is a coded error.
    EXPECT_EQ(CodeOf([&] { w.Delete(4, 12); }), 0x83503u);
    EXPECT_EQ(w.Find(4), std::vector<RecID>{11});
}

TEST(ByteIndex, OnePassLoadMatchesPairByPairAdds) {
    for (bool swap : {false, true}) {
        ByteWorld bulk(swap), pairs(swap);
        MapSet set;
        std::mt19937 random(3);
        for (RecID r = 1; r <= 6000; ++r) {
            unsigned b = random() % 7 == 0 ? 42 : random() % 256;
            set.Append(b, r);
            pairs.Add(b, r);
        }
        bulk.Byte().LoadMapSet(set);
        EXPECT_EQ(bulk.index->get_RecordCount(), 6000u);
        EXPECT_EQ(bulk.index->get_DistinctValuesCount(), pairs.index->get_DistinctValuesCount());
        bulk.index->Close();
        bulk.index = bulk.Make();
        bulk.index->Open();
        for (unsigned b = 0; b < 256; ++b) ASSERT_EQ(bulk.Find(b), pairs.Find(b)) << b;
        bool ok = false;
        std::string text = bulk.DiagnoseText(&ok);
        EXPECT_TRUE(ok) << text;
    }
}

// The groups page and the data pages are in the file's byte order.
TEST(ByteIndex, SwappedFilesHoldTheirNumbersInTheFileOrder) {
    ByteWorld w(true);
    w.Add(7, 0x01020304);
    w.index->Flush();
    std::uint32_t words[3];
    w.file->Read(reinterpret_cast<char*>(words), w.OffsetOf(1) + 8 * 7, 8);
    EXPECT_EQ(words[0], __builtin_bswap32(3u));
    EXPECT_EQ(words[1], __builtin_bswap32(1u));
    w.file->Read(reinterpret_cast<char*>(words), w.OffsetOf(3), 8);
    EXPECT_EQ(words[0], __builtin_bswap32(1u));
    EXPECT_EQ(words[1], 0x04030201u);
    w.index->Close();
    w.index = w.Make();
    w.index->Open();
    EXPECT_EQ(w.Find(7), std::vector<RecID>{0x01020304});
}

struct ByteDamage {
    char const* name;
    std::uint32_t page;  // logical page
    std::uint32_t at;
    std::uint32_t value;
    char const* report;
};

class DamagedByteIndex : public ::testing::TestWithParam<ByteDamage> {};

TEST_P(DamagedByteIndex, GivesCodedErrorsOrAFalseDiagnosis) {
    ByteWorld w;
    for (RecID r = 1; r <= 3000; ++r) w.Add(r % 3 == 0 ? 50 : r % 5, r);
    ByteDamage const& d = GetParam();
    w.Poke32(w.OffsetOf(d.page) + d.at, d.value);
    bool ok = true;
    std::string text = w.DiagnoseText(&ok);
    EXPECT_FALSE(ok) << text;
    EXPECT_NE(text.find(d.report), std::string::npos) << text;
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
        for (RecID r = it->FirstPair(); r != 0 && n < 100000; r = it->NextPair()) ++n;
    });
    for (unsigned b : {0u, 1u, 4u, 50u, 51u}) {
        coded([&] { w.Find(b); });
        coded([&] { w.index->FindAsBitSet(*test::MakeKey(kTypeByte, b), 3000); });
        coded([&] { w.Add(b, 5000 + b); });
        coded([&] { w.Delete(b, 3); });
    }
    coded([&] { w.Range(0, true, 255, true); });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedByteIndex,
    ::testing::Values(ByteDamage{"StartsNotIncreasing", 1, 8 * 4, 3, "GROUPS PAGE is broken in the 4 group"},
                      ByteDamage{"StartPastTheEnd", 1, 8 * 50, 900, "GROUPS PAGE is broken in the 50 group"},
                      ByteDamage{"CountAboveRecords", 1, 8 * 50 + 4, 0x7FFFFFFF,
                                 "Count of recs on Groups Page must be <= of ByteIndexHeader.RecordCount."},
                      ByteDamage{"GroupCountWrong", 1, 8 * 1 + 4, 3, "Group 1 has a wrong record count."},
                      ByteDamage{"PageCount", 3, 0, 5000, "Corrupted Header. "},
                      ByteDamage{"RecordOrder", 3, 8, 0x7FFFFFFF, "Corrupted Record List. "}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx
