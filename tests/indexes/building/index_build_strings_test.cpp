// Index building of text fields: whole-value and by-words string indexes
// built through their value sorters (with a small budget, so buffers spill)
// hold the same pairs and counts as indexes filled record by record.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "indexes/index_build_fixture.h"
#include "kernel/text/converter_icu.h"
#include "kernel/errors/exceptions.h"
#include "kernel/locale/standalone_localizable.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

struct TextCase {
    char const* name;
    bool byWords;
    std::uint64_t sorterBudget;  // 0: the default
};

class IndexBuildTextPaths : public IndexBuildText, public ::testing::WithParamInterface<TextCase> {};

TEST_P(IndexBuildTextPaths, GivesTheSamePairsAsAddingThemOneByOne) {
    TextCase const& c = GetParam();
    StSetting budget(gValueSorter_MemoryLimit, c.sorterBudget);
    UseStringIndexes(c.byWords);
    TextListField* field = NewTextField(3000, 77);
    for (RecID r = 40; r <= 3000; r += 97) table->storage->DeleteRecord(r);
    smart_ptr<I_Index> built = NewIndex(field);
    Alg_BuildIndex(field, built, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    auto* words = static_cast<I_IndexByWords*>(built->QueryInterface(I_IndexByWords::kIID));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->get_IndexByWords(), c.byWords);
    ExpectSameIndex(*built, *reference);
    EXPECT_GT(built->get_DistinctValuesCount(), 10u);
    // Every record is read once, NULLs not at all.
    RecID existing = table->get_RecordCount();
    RecID nulls = 0;
    table->SelectAllRecords()->ForEach([&](RecID r) { nulls += field->nulls[r - 1] ? 1 : 0; });
    EXPECT_EQ(field->reads, 2 * std::uint64_t(existing) - nulls);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexBuildTextPaths,
                         ::testing::Values(TextCase{"Whole", false, 0}, TextCase{"WholeSmallSorter", false, 2048},
                                           TextCase{"ByWords", true, 0}, TextCase{"ByWordsSmallSorter", true, 2048}),
                         [](auto const& info) { return std::string(info.param.name); });

// The sorter orders texts by their first eight units (two numbers of four)
// before it compares them whole: texts alike in those units, texts that end
// where others go on with U+0000 (within either number), and the highest
// units keep the order of adding them one by one.
TEST_F(IndexBuildText, TextsAlikeInTheirFirstUnitsKeepTheirOrder) {
    UseStringIndexes(false);
    TextListField* field = NewTextField(0, 1);
    std::u16string const nul(1, u'\0');
    std::vector<std::u16string> const texts = {
        u"", nul, nul + nul, u"abcd", u"abc", u"abcde", u"abcdd", u"abcd" + nul, u"ab" + nul + u"d", u"ab",
        std::u16string(4, u'\xFFFF'), std::u16string(5, u'\xFFFF'), u"\xD83D\xDE00", u"zzzz", u"abcd",
        u"abc" + nul, u"\xFFFF" + nul, u"abcdefgh", u"abcdefg", u"abcdefghi", u"abcdefgg", u"abcdefg" + nul,
        u"abcdef" + nul + u"h", u"abcde", u"abcdefgh" + nul, std::u16string(9, u'\xFFFF'), u"abcd\xFFFF"};
    for (int copy = 0; copy < 40; ++copy) {
        for (auto const& t : texts) {
            table->AddRecord();
            field->texts.push_back(t);
            field->nulls.push_back(false);
        }
    }
    smart_ptr<I_Index> built = NewIndex(field);
    Alg_BuildIndex(field, built, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    ExpectSameIndex(*built, *reference);
    EXPECT_GT(built->get_DistinctValuesCount(), 8u);
}

TEST_F(IndexBuildText, WithoutTheByWordsSorterTheWordsGoPairByPair) {
    UseStringIndexes(true);
    TextListField* field = NewTextField(500, 5);
    smart_ptr<I_Index> sorted = NewIndex(field);
    Alg_BuildIndex(field, sorted, nullptr);
    smart_ptr<I_Index> plain = NewIndex(field);
    {
        StSetting off(gIndex_Opt4_Allowed, false);
        Alg_BuildIndex(field, plain, nullptr);
    }
    ExpectSameIndex(*sorted, *plain);
    EXPECT_EQ(sorted->get_RecordCount(), 500u);
}

TEST_F(IndexBuildText, AUniqueStringIndexRefusesARepeatedValue) {
    UseStringIndexes(false, true);
    TextListField* field = NewTextField(50, 9);
    for (RecID r = 1; r <= 50; ++r) {
        field->nulls[r - 1] = false;
        field->texts[r - 1] = u"v" + std::u16string(1, static_cast<char16_t>(u'A' + r % 40)) + u"x" +
                              std::u16string(1, static_cast<char16_t>(u'A' + r / 40));
    }
    field->texts[30] = field->texts[2];
    smart_ptr<I_Index> index = NewIndex(field);
    std::uint32_t code = 0;
    try {
        Alg_BuildIndex(field, index, nullptr);
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x83504u);
}


// Texts chosen so that keys fall on many full pages, on big groups (one key
// with more records than a page holds) and on both at once.
struct LoadCase {
    char const* name;
    std::function<std::u16string(RecID)> text;  // the text of record r
};

std::u16string Numbered(char const* prefix, RecID r) {
    std::string s = prefix + std::to_string(r);
    return std::u16string(s.begin(), s.end());
}

class IndexBuildTextLoad : public IndexBuildText, public ::testing::WithParamInterface<LoadCase> {
protected:
    static constexpr RecID kRecords = 6000;

    TextListField* FieldOf(LoadCase const& c) {
        TextListField* field = NewTextField(kRecords, 3);
        for (RecID r = 1; r <= kRecords; ++r) {
            field->texts[r - 1] = c.text(r);
            field->nulls[r - 1] = r % 997 == 0;
        }
        return field;
    }

    // Values, prefixes and record counts answer alike in both indexes.
    static void ExpectSameAnswers(I_Index& built, I_Index& reference, TextListField& field) {
        smart_ptr<I_Value> v = built.get_BaseValue()->Clone(false);
        for (RecID r = 1; r <= kRecords; r += 173) {
            std::u16string const& t = field.texts[r - 1];
            for (std::u16string probe : {t, t.substr(0, 3), t + u"~"}) {
                v->put_String(probe.data(), probe.data() + probe.size());
                smart_ptr<BitSet> a = built.FindAsBitSet(*v, kRecords), b = reference.FindAsBitSet(*v, kRecords);
                ASSERT_EQ(a == nullptr, b == nullptr) << r;
                if (a) {
                    EXPECT_TRUE(a->IsEqual(*b)) << r;
                }
                std::uint32_t na = 0, nb = 0;
                EXPECT_EQ(built.ValueExists(*v, &na), reference.ValueExists(*v, &nb));
                EXPECT_EQ(na, nb) << r;
                a = built.FindStartsWith(*v, kRecords);
                b = reference.FindStartsWith(*v, kRecords);
                ASSERT_EQ(a == nullptr, b == nullptr) << r;
                if (a) {
                    EXPECT_TRUE(a->IsEqual(*b)) << r;
                }
            }
        }
    }
};

TEST_P(IndexBuildTextLoad, AnEmptyIndexLoadedInOnePassAnswersAsOneFilledPairByPair) {
    TextListField* field = FieldOf(GetParam());
    UseStringIndexes(false);
    smart_ptr<I_Index> built = NewIndex(field);
    Alg_BuildIndex(field, built, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    ExpectSameIndex(*built, *reference);
    ExpectSameAnswers(*built, *reference, *field);
    // The loaded pages take later changes as the others do.
    smart_ptr<I_Value> v = built->get_BaseValue()->Clone(false);
    for (RecID r = 1; r <= kRecords; r += 7) {
        std::u16string const& t = field->texts[r - 1];
        v->put_String(t.data(), t.data() + t.size());
        if (field->nulls[r - 1]) continue;
        built->DeletePair(v.get(), r);
        reference->DeletePair(v.get(), r);
        std::u16string n = t + u"+";
        v->put_String(n.data(), n.data() + n.size());
        built->AddPair(v.get(), r);
        reference->AddPair(v.get(), r);
    }
    ExpectSameIndex(*built, *reference);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, IndexBuildTextLoad,
    ::testing::Values(
        LoadCase{"AllDistinct", [](RecID r) { return Numbered("key number ", r * 7919 % 6007); }},
        LoadCase{"FewKeysInBigGroups", [](RecID r) { return Numbered("k", r % 3); }},
        LoadCase{"OneBigKeyAmongDistinct",
                 [](RecID r) { return r % 2 ? std::u16string(u"mmm") : Numbered("w", r); }},
        LoadCase{"LongKeys", [](RecID r) { return std::u16string(150, u'x') + Numbered("", r % 900); }},
        LoadCase{"KeysOfAPageAlone", [](RecID r) { return Numbered("g", r % 6); }}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(IndexBuildText, AUniqueStringIndexWithoutRepeatsLoadsAsOneFilledPairByPair) {
    UseStringIndexes(false, true);
    TextListField* field = NewTextField(4000, 21);
    for (RecID r = 1; r <= 4000; ++r) field->texts[r - 1] = Numbered("u", r);
    smart_ptr<I_Index> built = NewIndex(field);
    Alg_BuildIndex(field, built, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    ExpectSameIndex(*built, *reference);
    smart_ptr<I_Value> v = built->get_BaseValue()->Clone(false);
    v->put_String(field->texts[5].data(), field->texts[5].data() + field->texts[5].size());
    std::uint32_t code = 0;
    try {
        built->AddPair(v.get(), 4001);
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x83504u);
}

// Words longer than a key keeps that share their kept part are one key:
// the words cannot go in one pass, and the build gives what adding them
// one by one gives.
TEST_F(IndexBuildText, LongWordsSharingTheirKeyGiveTheSameIndex) {
    UseStringIndexes(true);
    TextListField* field = NewTextField(2000, 12);
    std::u16string const stem(Value_string::kIndexKeyMaxUnits + 3, u'w');
    for (RecID r = 1; r <= 2000; r += 7) field->texts[r - 1] += u" " + stem + (r % 2 ? u"a" : u"b");
    smart_ptr<I_Index> built = NewIndex(field);
    Alg_BuildIndex(field, built, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    ExpectSameIndex(*built, *reference);
}

// Under a collator that does not tell cases apart, texts that differ only
// in case are one value (each its own key): the load groups and counts them
// as adding them one by one does.
TEST_F(IndexBuildText, TextsEqualUnderTheCollatorLoadAsOneValue) {
    smart_ptr<StandaloneLocalizable> locale = new StandaloneLocalizable("en_US", UCOL_SECONDARY);
    maker = [this, &locale](I_FieldEx*, smart_ptr<I_File> file) {
        smart_ptr<I_Value> key = internal::CreateValue_String(internal::kValueNullable, 200, locale.get(), false);
        return CreateIndex_NotUnique_String(key, nullptr, file, ++lastIndexID, String("c"), nullptr, false, nullptr);
    };
    TextListField* field = NewTextField(3000, 9);
    for (RecID r = 1; r <= 3000; ++r) {
        std::u16string t = Numbered("Name", r % 300);
        // Each text in three spellings, by the record's turn.
        if (r / 300 % 3 == 1) t[0] = u'n';
        if (r / 300 % 3 == 2) t = u"NAME" + t.substr(4);
        field->texts[r - 1] = t;
    }
    smart_ptr<I_Index> built = NewIndex(field);
    Alg_BuildIndex(field, built, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    ExpectSameIndex(*built, *reference);
    EXPECT_LE(built->get_DistinctValuesCount(), 300u);
}

// Keys in a converter's bytes: the load writes them as the pages would.
TEST_F(IndexBuildText, KeysOfAConverterLoadAsOneFilledPairByPair) {
    Converter_ICU latin1("ISO-8859-1");
    maker = [this, &latin1](I_FieldEx* field, smart_ptr<I_File> file) {
        smart_ptr<I_Value> key = field->get_Value()->Clone(false);
        return CreateIndex_NotUnique_String(key, field, file, ++lastIndexID, String("c"), nullptr, false, &latin1);
    };
    TextListField* field = NewTextField(3000, 8);
    for (RecID r = 1; r <= 3000; ++r)
        field->texts[r - 1] = (r % 5 ? u"caf\u00e9 " : u"\u00e0 ") + Numbered("", r % 400) + std::u16string(r % 230, u'z');
    smart_ptr<I_Index> built = NewIndex(field);
    Alg_BuildIndex(field, built, nullptr);
    smart_ptr<I_Index> reference = BuildPairByPair(field);
    ExpectSameIndex(*built, *reference);
}

}  // namespace
}  // namespace orx::test
