// Index building of text fields: whole-value and by-words string indexes
// built through their value sorters (with a small budget, so buffers spill)
// hold the same pairs and counts as indexes filled record by record.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "indexes/index_build_fixture.h"
#include "kernel/exceptions.h"

namespace orx::test {
namespace {

struct TextCase {
    char const* name;
    bool byWords;
    std::uint64_t sorterBudget;  // 0: the default
};

// The parameter comes in through the interface class, so IndexBuildText itself stays free of it
// and serves the plain TEST_F cases below.
class IndexBuildTextPaths : public IndexBuildText, public ::testing::WithParamInterface<TextCase> {};

TEST_P(IndexBuildTextPaths, GivesTheSamePairsAsAddingThemOneByOne) {
    TextCase const& c = GetParam();
    // Needs a name: a temporary would put the old limit back at the end of this statement.
    StSetting budget(gValueSorter_MemoryLimit, c.sorterBudget);
    // Must come before NewIndex, which uses the maker set here for both indexes.
    UseStringIndexes(c.byWords);
    TextListField* field = NewTextField(3000, 77);
    // Removes 31 records, 40, 137 and so on up to 2950, so the build meets gaps in the record ids.
    for (RecID r = 40; r <= 3000; r += 97) table->storage->DeleteRecord(r);
    smart_ptr<I_Index> built = NewIndex(field);
    Alg_BuildIndex(field, built, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    auto* words = static_cast<I_IndexByWords*>(built->QueryInterface(I_IndexByWords::kIID));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->get_IndexByWords(), c.byWords);
    ExpectSameIndex(*built, *reference);
    // Keeps two nearly empty indexes from passing as equal.
    EXPECT_GT(built->get_DistinctValuesCount(), 10u);
    // Every record is read once, NULLs not at all.
    RecID existing = table->get_RecordCount();
    // Counts NULLs among the remaining records only, since deleted ones are read by neither build.
    RecID nulls = 0;
    table->SelectAllRecords()->ForEach([&](RecID r) { nulls += field->nulls[r - 1] ? 1 : 0; });
    // The reference reads all remaining records, NULLs included, and the build only those with a
    // value: 2969 + (2969 - 270) = 5668.
    EXPECT_EQ(field->reads, 2 * std::uint64_t(existing) - nulls);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexBuildTextPaths,
                         ::testing::Values(TextCase{"Whole", false, 0}, TextCase{"WholeSmallSorter", false, 2048},
                                           TextCase{"ByWords", true, 0}, TextCase{"ByWordsSmallSorter", true, 2048}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(IndexBuildText, WithoutTheByWordsSorterTheWordsGoPairByPair) {
    UseStringIndexes(true);
    TextListField* field = NewTextField(500, 5);
    smart_ptr<I_Index> sorted = NewIndex(field);
    Alg_BuildIndex(field, sorted, nullptr);
    smart_ptr<I_Index> plain = NewIndex(field);
    {
        // The block ends the setting's life before the indexes are compared.
        StSetting off(gIndex_Opt4_Allowed, false);
        Alg_BuildIndex(field, plain, nullptr);
    }
    ExpectSameIndex(*sorted, *plain);
    // Records count even when they give no word, such as the NULLs and the "--" texts.
    EXPECT_EQ(sorted->get_RecordCount(), 500u);
}

TEST_F(IndexBuildText, AUniqueStringIndexRefusesARepeatedValue) {
    UseStringIndexes(false, true);
    TextListField* field = NewTextField(50, 9);
    for (RecID r = 1; r <= 50; ++r) {
        field->nulls[r - 1] = false;
        // Record 2 gets "vCxA" and record 42 "vCxB"; the last letter separates equal remainders.
        field->texts[r - 1] = u"v" + std::u16string(1, static_cast<char16_t>(u'A' + r % 40)) + u"x" +
                              std::u16string(1, static_cast<char16_t>(u'A' + r / 40));
    }
    // Entries count from 0, so record 31 now repeats record 3's "vDxA".
    field->texts[30] = field->texts[2];
    smart_ptr<I_Index> index = NewIndex(field);
    // Stays 0 if the build throws nothing, which fails the check at the end.
    std::uint32_t code = 0;
    try {
        Alg_BuildIndex(field, index, nullptr);
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x83504u);
}

}  // namespace
}  // namespace orx::test
