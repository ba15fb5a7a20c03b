// A million values, built in one pass and record by record: integers with
// NULLs, whole texts and texts by words, the sorters on a budget far below
// what the values take, so their buffers spill many times.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "indexes/index_build_fixture.h"

namespace orx::test {
namespace {

#ifdef ZK_SANITIZED
constexpr RecID kRecords = 50000;  // the same paths; sanitizers slow every pair down
#else
constexpr RecID kRecords = 1000000;
#endif
// Sorter budgets that scale with the records, so buffers spill as often.
constexpr std::uint64_t kNumberSorterBytes = kRecords;
constexpr std::uint64_t kTextSorterBytes = 4 * std::uint64_t(kRecords);

class IndexBuildMillion : public IndexBuild {};

TEST_F(IndexBuildMillion, IntegersWithNulls) {
    I_FieldEx* field = NewField("v", kTypeULong, kFieldNullable);
    std::mt19937 rng(11);
    Fill(field, kRecords, 9, [&](I_Value& v, RecID) { v.put_ULong(rng() % (kRecords / 3)); });
    smart_ptr<I_Index> built = NewIndex(field);
    Alg_BuildIndex(field, built, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    ExpectSameIndex(*built, *reference);
    EXPECT_EQ(built->get_RecordCount(), kRecords);
    EXPECT_EQ(PairsOf(*built).size(), kRecords - kRecords / 9);
}

TEST_F(IndexBuildMillion, BigIntegersThroughASmallSorter) {
    StSetting budget(gValueSorter_MemoryLimit, kNumberSorterBytes);
    I_FieldEx* field = NewField("v", kTypeLLong, kFieldNullable);
    std::mt19937_64 rng(12);
    Fill(field, kRecords, 7, [&](I_Value& v, RecID) { v.put_LLong(static_cast<long long>(rng() % 400000) - 200000); });
    smart_ptr<I_Index> built = NewIndex(field);
    Alg_BuildIndex(field, built, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    ExpectSameIndex(*built, *reference);
}

class IndexBuildMillionTexts : public IndexBuildText, public ::testing::WithParamInterface<bool> {};

TEST_P(IndexBuildMillionTexts, WholeOrByWords) {
    bool byWords = GetParam();
    StSetting budget(gValueSorter_MemoryLimit, kTextSorterBytes);
    UseStringIndexes(byWords);
    TextListField* field = NewTextField(kRecords, 13);
    smart_ptr<I_Index> built = NewIndex(field);
    Alg_BuildIndex(field, built, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    ExpectSameIndex(*built, *reference);
    EXPECT_EQ(built->get_RecordCount(), kRecords);
}

INSTANTIATE_TEST_SUITE_P(Texts, IndexBuildMillionTexts, ::testing::Bool(),
                         [](auto const& info) { return std::string(info.param ? "ByWords" : "Whole"); });

}  // namespace
}  // namespace orx::test
