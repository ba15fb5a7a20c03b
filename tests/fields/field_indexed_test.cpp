// Fields kept indexed: the index built from stored values when a field
// becomes indexed, kept in step with every record change, answering every
// search as the scan does, surviving a reopen, and gone again when the
// field stops being indexed.
#include <gtest/gtest.h>

#include "fields/field_index_model.h"
#include "zshared/type_names.h"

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
                         ::testing::Values(IndexedCase{kTypeShort, false}, IndexedCase{kTypeULong, true},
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
