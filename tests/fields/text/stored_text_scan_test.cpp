// LIKE scans of String and VarChar fields test the stored texts where they
// lie, in runs loaded while the last is tested, on worker tasks for large
// tables: each gives the records that reading every value and matching it
// gives, with NULLs, deleted records, texts cut at the field's length,
// records never written, selections dense and sparse, files of either byte
// order, in memory and on cached disk files.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <tuple>

#include "fields/text/stored_text_scan.h"
#include "fields/text/string_fixture.h"
#include "fields/scan_workers.h"
#include "kernel/text/like.h"

namespace orx::test {
namespace {

enum class Files { kCachedDisk, kMemory, kOtherByteOrder };

class StoredTextScan : public StringFieldTest,
                       public ::testing::WithParamInterface<std::tuple<std::uint32_t, Files>> {
protected:
    void SetUp() override {
        StringFieldTest::SetUp();
        table->storage->memoryFiles = std::get<1>(GetParam()) == Files::kMemory;
        table->storage->swapFiles = std::get<1>(GetParam()) == Files::kOtherByteOrder;
        gTextScan_RecordsPerRun = 1024;  // several runs, loaded while others are tested
    }
    void TearDown() override {
        gTextScan_RecordsPerRun = kDefaultRecordsPerRun;
        StringFieldTest::TearDown();
    }
    // The records of `records` whose value, read as a value, matches.
    std::set<RecID> ReadAndMatch(ZString* f, std::u16string const& pattern, smart_ptr<BitSet> const& records) {
        std::set<RecID> out;
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        records->ForEach([&](RecID id) {
            f->ReadValue(id, v.get());
            if (v->get_IsNull()) return;
            String s = v->get_String(-1);
            if (Like(s.c_str(), static_cast<unsigned>(s.length()), pattern.data(),
                     static_cast<unsigned>(pattern.size()), u'\\') == 1)
                out.insert(id);
        });
        return out;
    }
    std::size_t const kDefaultRecordsPerRun = gTextScan_RecordsPerRun.load();
};

TEST_P(StoredTextScan, FindsWhatReadingEveryValueFinds) {
    std::uint32_t const type = std::get<0>(GetParam());
    constexpr RecID kRows = 6000, kWritten = 5700;  // the last records are never written
    constexpr long long kMaxLength = 14;
    ZString* f = NewString("s", type, kFieldNullable, kMaxLength);
    ASSERT_TRUE(f);
    std::mt19937 rng(5);
    for (RecID r = 1; r <= kRows; ++r) table->AddRecord();
    smart_ptr<I_Value> v = f->get_Value()->Clone(false);
    for (RecID r = 1; r <= kWritten; ++r) {
        std::u16string t;
        int words = 1 + static_cast<int>(rng() % 4);
        for (int w = 0; w < words; ++w) {
            if (w) t += u' ';
            if (rng() % 6 == 0) {
                t += u"word";
                continue;
            }
            int n = 1 + static_cast<int>(rng() % 6);
            for (int i = 0; i < n; ++i) t += static_cast<char16_t>(u'a' + rng() % 26);
        }
        if (r % 97 == 0) t += u"%\u00E9\U0001F600";  // a literal percent, an accent, a surrogate pair
        if (r % 13 == 0) {
            v->put_IsNull(true);
        } else {
            v->put_String(t.data(), t.data() + t.size());  // longer texts are cut to the field's length
        }
        f->WriteValue(r, v.get());
    }
    // Rewritten texts, longer and shorter, move the later VarChar items.
    for (RecID r = 40; r <= 4000; r += 333) {
        std::u16string t = r % 2 ? u"word" : u"a much longer word text";
        v->put_String(t.data(), t.data() + t.size());
        f->WriteValue(r, v.get());
    }
    table->storage->DeleteRecord(64);
    table->storage->DeleteRecord(3001);

    smart_ptr<BitSet> all = table->SelectAllRecords();
    smart_ptr<BitSet> dense(new BitSet(kRows));
    dense->IncludeRange(70, 4100);
    dense->IncludeRange(5600, 5990);
    smart_ptr<BitSet> sparse(new BitSet(kRows));
    for (RecID r : {3u, 200u, 1999u, 4000u, 5999u}) sparse->Include(r);

    char16_t const* const patterns[] = {u"%word%", u"word", u"%word", u"%or_%", u"_", u"%", u"a%b%c%",
                                        u"%\\%%",  u"%\u00E9%", u"%\U0001F600", u"", u"%zzzzzz%"};
    for (char16_t const* pattern : patterns) {
        std::u16string p(pattern);
        for (smart_ptr<BitSet> const& sel : {smart_ptr<BitSet>(), dense, sparse}) {
            SCOPED_TRACE(testing::Message() << String(pattern).toUtf8() << " selection "
                                            << (sel ? sel->get_Count() : 0));
            std::set<RecID> want = ReadAndMatch(f, p, sel ? sel : all);
            std::uint64_t reads = f->get_Statistics().Get(Field_Statistics::kReads);
            smart_ptr<BitSet> one = f->FindLike(Probe(f, p), u'\\', sel);
            // Every record of the selection counts as read, whichever way.
            EXPECT_EQ(f->get_Statistics().Get(Field_Statistics::kReads) - reads, (sel ? sel : all)->get_Count());
            smart_ptr<BitSet> split;
            {
                ScanWorkers workers(gTextScan_RecordsPerTask, 256);  // small parts, so that this table splits
                split = f->FindLike(Probe(f, p), u'\\', sel);
            }
            EXPECT_EQ(Records(one), want);
            EXPECT_EQ(Records(split), want);
            EXPECT_EQ(split ? split->get_Count() : 0, want.size());
            EXPECT_EQ(static_cast<bool>(one), !want.empty());
        }
    }
}

std::string CaseName(::testing::TestParamInfo<std::tuple<std::uint32_t, Files>> const& info) {
    static char const* const kFiles[] = {"CachedDisk", "Memory", "OtherByteOrder"};
    return std::string(std::get<0>(info.param) == kTypeString ? "String" : "VarChar") +
           kFiles[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Fields, StoredTextScan,
                         ::testing::Combine(::testing::Values(kTypeString, kTypeVarChar),
                                            ::testing::Values(Files::kCachedDisk, Files::kMemory,
                                                              Files::kOtherByteOrder)),
                         CaseName);

}  // namespace
}  // namespace orx::test
