// Fields kept indexed: the index built from stored values when a field
// becomes indexed, kept in step with every record change, answering every
// search as the scan does, surviving a reopen, and gone again when the
// field stops being indexed.
#include <gtest/gtest.h>

#include "fields/field_index_model.h"
#include "zshared/strings/type_names.h"

namespace orx::test {
namespace {

struct IndexedCase {
    std::uint32_t type;
    bool nullable;
};

std::string CaseName(testing::TestParamInfo<IndexedCase> const& info) {
    return TypeCode2String(info.param.type).toUtf8() + (info.param.nullable ? "_Nullable" : "");
}

class IndexedField : public FieldTest, public ::testing::WithParamInterface<IndexedCase> {};

TEST_P(IndexedField, IndexAnswersAsTheScanThroughChangesAndReopen) {
    IndexedCase c = GetParam();
    I_FieldEx* f = NewField("v", c.type, c.nullable ? kFieldNullable : 0);
    IndexedFieldModel m(*table, *f, 17 + c.type);
    // Values stored before the index exists are indexed when it is made.
    m.RandomBatch(300);
    ASSERT_FALSE(f->get_Indexed());
    f->put_Indexed(true);
    ASSERT_TRUE(f->get_Indexed());
    ASSERT_TRUE(m.HasIndexFile());
    ASSERT_NO_FATAL_FAILURE(m.VerifySearches(40));
    // The answers came from the index, not from a second scan.
    Index_Statistics const& stats = m.Storage().get_IndexFile(false)->get_Statistics();
    EXPECT_GT(stats.counters[Index_Statistics::kFindValue] + stats.counters[Index_Statistics::kFindRange], 0u);

    for (int batch = 0; batch < 3; ++batch) {
        m.RandomBatch(400);
        ASSERT_NO_FATAL_FAILURE(m.VerifySearches(25)) << "batch " << batch;
    }
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));

    m.Storage().Close();
    m.Storage().Open();
    ASSERT_TRUE(m.HasIndexFile());
    ASSERT_NO_FATAL_FAILURE(m.VerifyValues());
    ASSERT_NO_FATAL_FAILURE(m.VerifySearches(25));
    m.RandomBatch(200);
    ASSERT_NO_FATAL_FAILURE(m.VerifySearches(25));

    // Without the index the searches scan, with the same answers.
    f->put_Indexed(false);
    EXPECT_FALSE(f->get_Indexed());
    EXPECT_FALSE(m.HasIndexFile());
    ASSERT_NO_FATAL_FAILURE(m.VerifySearches(10));
}

INSTANTIATE_TEST_SUITE_P(Types, IndexedField,
                         ::testing::Values(IndexedCase{kTypeByte, false}, IndexedCase{kTypeByte, true},
                                           IndexedCase{kTypeShort, false}, IndexedCase{kTypeULong, true},
                                           IndexedCase{kTypeLong, false}, IndexedCase{kTypeLLong, true},
                                           IndexedCase{kTypeULLong, false}, IndexedCase{kTypeFloat, false},
                                           IndexedCase{kTypeFloat, true}, IndexedCase{kTypeDouble, false},
                                           IndexedCase{kTypeDouble, true}, IndexedCase{kTypeDate, false},
                                           IndexedCase{kTypeDate, true}, IndexedCase{kTypeTime, false},
                                           IndexedCase{kTypeTime, true}, IndexedCase{kTypeDateTime, false},
                                           IndexedCase{kTypeDateTime, true}),
                         CaseName);

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

// A boolean field is indexed by its bit file: its value searches read the
// bits, while lists and ranges go through the scan of the field base.
TEST_F(FieldTest, BooleanBitsAnswerAsTheScanThroughChangesAndReopen) {
    for (bool nullable : {false, true}) {
        SCOPED_TRACE(nullable);
        fields.clear();
        table = new TestTable(nullable ? 30 : 31, folder.str(), &cache);
        I_FieldEx* f = NewField("b", kTypeBoolean, nullable ? kFieldNullable : 0);
        ASSERT_TRUE(f->get_Indexed());
        IndexedFieldModel m(*table, *f, nullable ? 5 : 6);
        auto verify = [&] {
            for (int k : {0, 1}) {
                for (int round = 0; round < 4; ++round) {
                    smart_ptr<BitSet> sel = m.RandomSelection();
                    smart_ptr<I_Value const> v = m.Value(k);
                    ValueList list{v};
                    std::vector<RecID> bits = IndexedFieldModel::Ids(f->FindValue(v, sel));
                    ASSERT_EQ(bits, IndexedFieldModel::Ids(f->FindValues(list, sel)));
                    ASSERT_EQ(bits, IndexedFieldModel::Ids(
                                        f->FindRange(smart_ptr<Range const>(new Range(true, v, v, true)), sel)));
                    std::uint32_t count = 0;
                    ASSERT_EQ(f->ValueExists(v, sel, &count), !bits.empty());
                    ASSERT_EQ(count, bits.size());
                    ASSERT_EQ(IndexedFieldModel::Ids(f->FindValueAsArraySet(v, sel, kMaxRecID)), bits);
                }
            }
            ASSERT_NO_FATAL_FAILURE(m.VerifySearches(6));
        };
        m.RandomBatch(500);
        ASSERT_NO_FATAL_FAILURE(verify());
        // The bit file is the index: none is made, and none can be dropped.
        EXPECT_FALSE(m.HasIndexFile());
        f->put_Indexed(false);
        EXPECT_TRUE(f->get_Indexed());
        m.Storage().Close();
        m.Storage().Open();
        ASSERT_NO_FATAL_FAILURE(m.VerifyValues());
        m.RandomBatch(300);
        ASSERT_NO_FATAL_FAILURE(verify());
        EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
    }
}

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

// A field made indexed on a table that already has records holds one new
// value in all of them: it is read once and paired with every record, or,
// being NULL, only counted.
TEST_F(FieldTest, AFieldMadeOnATableWithRecordsReadsItsOneValueOnce) {
    constexpr RecID kRecords = 1000;
    table->storage->put_RecordCount(kRecords);
    for (bool nullable : {false, true}) {
        std::uint16_t flags = kFieldIndexed | (nullable ? kFieldNullable : 0);
        I_FieldEx* f = NewField(nullable ? "n" : "v", kTypeDouble, flags);
        smart_ptr<I_Index> index = f->get_Storage()->get_IndexFile(false);
        ASSERT_TRUE(index) << nullable;
        EXPECT_EQ(f->get_Statistics().Get(Field_Statistics::kReads), 1u) << nullable;
        EXPECT_EQ(index->get_RecordCount(), kRecords) << nullable;
        EXPECT_EQ(index->get_DistinctValuesCount(), nullable ? 0u : 1u);
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_VeryHigh)) << nullable;
        smart_ptr<I_Value> zero = f->get_Value()->Clone(false);
        zero->put_Double(0);
        smart_ptr<BitSet> found = f->FindValue(zero, nullptr, kSearchUseIndex);
        EXPECT_EQ(found ? found->get_Count() : 0u, nullable ? 0u : kRecords) << nullable;
    }
}

}  // namespace
}  // namespace orx::test
