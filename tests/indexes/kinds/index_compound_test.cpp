// Compound indexes: random operations against the model for keys of
// variable length (the compound kind) and of one size (the unique and
// not-unique kinds over fields), in both byte orders and after reopening;
// searches and deletions by leading parts of the key over many pages and
// big groups, which touch nothing beside the prefix and keep both counts.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "indexes/kinds/index_compound.h"
#include "indexes/index_factory.h"
#include "indexes/index_harness.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

I_ValueCompound& PartsOf(I_Value const& v) { return *dynamic_cast<I_ValueCompound*>(const_cast<I_Value*>(&v)); }

smart_ptr<I_ValueCompound> AsCompound(smart_ptr<I_Value> const& v) {
    return smart_ptr<I_ValueCompound>(static_cast<I_ValueCompound*>(v->QueryInterface(IID_I_ValueCompound)));
}

smart_ptr<I_Value> MakeCompound(std::vector<smart_ptr<I_Value>> const& values) {
    smart_ptr<ValueParts> parts = new ValueParts(static_cast<std::uint32_t>(values.size()), kOwnItems);
    for (auto const& v : values) parts->AddItem(v);
    return CreateValueCompound(parts);
}

smart_ptr<I_Value> Number(std::uint32_t type, bool nullable) {
    return internal::CreateValue(type, nullable ? internal::kValueNullable : 0);
}

smart_ptr<I_Value> Text(std::uint32_t maxChars) {
    return internal::CreateValue_String(internal::kValueNullable, maxChars, nullptr, false);
}

test::IndexFactory CompoundFactory(bool unique) {
    return [unique](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return CreateCompoundIndex(unique, AsCompound(key), nullptr, file, 1, String(u"cidx"), nullptr);
    };
}

// Model keys k become (k >> 12, text of k & 0xFFF or NULL for 0, a number
// or NULL): the text's four digits order the keys, its tail gives them
// lengths of 4 to 100 characters, and the third part never decides.
test::KeyCodec VariableCodec() {
    return {[](long long k) -> smart_ptr<I_Value> {
                smart_ptr<I_Value> key = MakeCompound({Number(kTypeLong, false), Text(200), Number(kTypeULong, true)});
                I_ValueCompound& parts = PartsOf(*key);
                parts.get_Part(1)->put_LLong(k >> 12);
                if (long long m = k & 0xFFF) {
                    char digits[8];
                    std::snprintf(digits, sizeof digits, "%04lld", m);
                    std::string text = digits + std::string(static_cast<std::size_t>(m * 7919 % 97), char('a' + m % 26));
                    parts.get_Part(2)->put_String(text.data(), text.data() + text.size());
                }
                if (k % 3 != 0) parts.get_Part(3)->put_LLong(k & 0xFFFF);
                return key;
            },
            [](I_Value const& v) -> long long {
                I_ValueCompound& parts = PartsOf(v);
                long long m = 0;
                if (!parts.get_Part(2)->get_IsNull()) m = std::stoll(parts.get_Part(2)->get_String().toUtf8().substr(0, 4));
                return parts.get_Part(1)->get_LLong() * 4096 + m;
            }};
}

// Keys of one size: (k >> 12, k & 0xFFF or NULL for 0).
test::KeyCodec FixedCodec() {
    return {[](long long k) -> smart_ptr<I_Value> {
                smart_ptr<I_Value> key = MakeCompound({Number(kTypeLong, false), Number(kTypeShort, true)});
                PartsOf(*key).get_Part(1)->put_LLong(k >> 12);
                if (long long m = k & 0xFFF) PartsOf(*key).get_Part(2)->put_LLong(m);
                return key;
            },
            [](I_Value const& v) -> long long {
                return PartsOf(v).get_Part(1)->get_LLong() * 4096 + PartsOf(v).get_Part(2)->get_LLong();
            }};
}

// The variable keys with a NULL part (the text or the third number): a
// unique index takes repeats of them, which repeat no other key.
bool HasNullPart(long long k) { return (k & 0xFFF) == 0 || k % 3 == 0; }
// The fixed keys with a NULL part (the second number): a unique index of
// them keeps them out of its pages and counts them, any number of each.
bool FixedHasNullPart(long long k) { return (k & 0xFFF) == 0; }

using ModelParam = std::tuple<bool, bool, bool>;  // variable length, swapped, unique

class CompoundIndexModel : public ::testing::TestWithParam<ModelParam> {};

TEST_P(CompoundIndexModel, RandomOperationsMatchTheModel) {
    auto [variable, swap, unique] = GetParam();
    test::IndexHarness h(CompoundFactory(unique), kTypeLong, swap, unique, 4321 + variable * 2 + unique,
                         variable ? VariableCodec() : FixedCodec());
    if (variable) h.put_SharedKey(HasNullPart);
    if (!variable && unique) h.put_CountedKey(FixedHasNullPart);
    EXPECT_TRUE(h.Index().get_IsCompound());
    EXPECT_EQ(h.Index().get_IsUnique(), unique);
    EXPECT_EQ(dynamic_cast<Index_Compound*>(&h.Index()) != nullptr, variable);
    for (int batch = 0; batch < 4; ++batch) {
        h.RandomBatch(1200);
        ASSERT_NO_FATAL_FAILURE(h.Verify()) << "batch " << batch;
    }
    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    h.RandomBatch(800);
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

// A unique check searches the key just before its add: whatever comes
// between the two (another add beside it, a deletion, other searches, the
// same key added first), the add places its pair as a plain add does.
TEST_P(CompoundIndexModel, AddsSearchedFirstMatchTheModel) {
    auto [variable, swap, unique] = GetParam();
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        test::IndexHarness h(CompoundFactory(unique), kTypeLong, swap, unique, 907 * seed + variable,
                             variable ? VariableCodec() : FixedCodec());
        if (variable) h.put_SharedKey(HasNullPart);
        if (!variable && unique) h.put_CountedKey(FixedHasNullPart);
        h.put_ChecksBeforeAdds(true);
        ASSERT_NO_FATAL_FAILURE(h.RoundsWithReopen(3, 1200));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompoundIndexModel, ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool()),
                         [](auto const& info) {
                             return std::string(std::get<0>(info.param) ? "Variable" : "Fixed") +
                                    (std::get<1>(info.param) ? "_Swapped" : "_Native") +
                                    (std::get<2>(info.param) ? "_Unique" : "_NotUnique");
                         });

// ---- searches and deletions by leading parts ------------------------------------------------

using Text3 = std::optional<std::string>;
using Key3 = std::tuple<int, Text3, int>;

// An index of (long a, nullable text b, long c) beside its model.
class PrefixFixture {
public:
    explicit PrefixFixture(bool swap) {
        mFile = new test::TestFile();
        mFile->swap = swap;
        test::Attach(mFile, mCache);
        Make();
        mIndex->Create();
    }
    ~PrefixFixture() {
        if (mIndex && mIndex->get_IsOpen()) mIndex->Close();
    }

    static smart_ptr<I_Value> Key(int a, Text3 const& b, int c) {
        smart_ptr<I_Value> key = MakeCompound({Number(kTypeLong, false), Text(40), Number(kTypeLong, false)});
        I_ValueCompound& parts = PartsOf(*key);
        parts.get_Part(1)->put_Long(a);
        if (b) parts.get_Part(2)->put_String(b->data(), b->data() + b->size());
        parts.get_Part(3)->put_Long(c);
        return key;
    }
    // A prefix: parts left out are NULL.
    static smart_ptr<I_ValueCompound> Prefix(std::optional<int> a, Text3 const& b = {}, std::optional<int> c = {}) {
        smart_ptr<I_Value> key = MakeCompound({Number(kTypeLong, true), Text(40), Number(kTypeLong, true)});
        I_ValueCompound& parts = PartsOf(*key);
        if (a) parts.get_Part(1)->put_Long(*a);
        if (b) parts.get_Part(2)->put_String(b->data(), b->data() + b->size());
        if (c) parts.get_Part(3)->put_Long(*c);
        return AsCompound(key);
    }
    static Key3 Decode(I_Value const& v) {
        I_ValueCompound& parts = PartsOf(v);
        Text3 b;
        if (!parts.get_Part(2)->get_IsNull()) b = parts.get_Part(2)->get_String().toUtf8();
        return {parts.get_Part(1)->get_Long(), b, parts.get_Part(3)->get_Long()};
    }

    void Make() {
        mIndex = CreateCompoundIndex(false, AsCompound(Key(0, {}, 0)), nullptr, smart_ptr<I_File>(mFile.get()), 3,
                                     String(u"kv"), nullptr);
        mCompound = dynamic_cast<Index_Compound*>(mIndex.get());
        ASSERT_NE(mCompound, nullptr);
    }
    void Reopen() {
        mIndex->Close();
        mIndex = nullptr;
        Make();
        mIndex->Open();
    }
    void Add(Key3 const& k, RecID r) {
        mIndex->AddPair(Key(std::get<0>(k), std::get<1>(k), std::get<2>(k)).get(), r);
        mModel[k].insert(r);
    }

    // The model's entries under a prefix: the first n parts equal.
    std::vector<Key3> ModelKeys(std::optional<int> a, Text3 const& b, std::optional<int> c) const {
        std::vector<Key3> keys;
        for (auto const& [k, ids] : mModel) {
            bool match;
            if (!a) {
                match = std::get<0>(k) == 0 && false;  // a NULL first part never matches this model
            } else {
                match = std::get<0>(k) == *a && (!b || (std::get<1>(k) == b && (!c || std::get<2>(k) == *c)));
            }
            if (match) keys.push_back(k);
        }
        return keys;
    }
    std::vector<RecID> ModelRecords(std::vector<Key3> const& keys) const {
        std::vector<RecID> ids;
        for (auto const& k : keys) ids.insert(ids.end(), mModel.at(k).begin(), mModel.at(k).end());
        return ids;
    }
    std::uint32_t ModelRecordCount() const {
        std::uint32_t n = 0;
        for (auto const& [k, ids] : mModel) n += static_cast<std::uint32_t>(ids.size());
        return n;
    }

    // The whole index walks as the model, diagnoses clean and counts right.
    void Verify() {
        smart_ptr<String_Stream> out = new String_Stream();
        ASSERT_TRUE(mIndex->Diagnose(smart_ptr<I_OStream>(out.get()), 3)) << out->get_String().toUtf8();
        EXPECT_EQ(mIndex->get_RecordCount(), ModelRecordCount());
        EXPECT_EQ(mIndex->get_DistinctValuesCount(), mModel.size());
        std::vector<std::pair<Key3, RecID>> expected, walked;
        for (auto const& [k, ids] : mModel)
            for (RecID r : ids) expected.emplace_back(k, r);
        smart_ptr<I_IndexIterator> it = mIndex->MakeNewIndexIterator();
        smart_ptr<I_Value> key = Key(0, {}, 0);
        for (RecID r = it->FirstPair(); r != 0 && walked.size() <= expected.size(); r = it->NextPair()) {
            it->get_Value(*key);
            walked.emplace_back(Decode(*key), r);
        }
        ASSERT_EQ(walked, expected);
    }

    Cache mCache{512 * 4096, 4096, Cache::kMain};
    smart_ptr<test::TestFile> mFile;
    smart_ptr<I_Index> mIndex;
    Index_Compound* mCompound = nullptr;
    std::map<Key3, std::set<RecID>> mModel;
};

std::vector<RecID> Ids(smart_ptr<ArraySet> const& s) {
    return s ? std::vector<RecID>(s->begin(), s->end()) : std::vector<RecID>();
}

// Keys over many pages: a in 0..5, b texts of 0 to 30 letters (some NULL),
// c in 0..3; the key (2, "m", 1) has 3,000 records and fills a big group.
void Fill(PrefixFixture& f) {
    RecID r = 0;
    for (int a = 0; a <= 5; ++a)
        for (int b = 0; b < 40; ++b)
            for (int c = 0; c <= 3; ++c) {
                Text3 text;
                if (b % 13 != 0) text = std::string(1, char('a' + b % 26)) + std::string(b % 31, 'x');
                for (int n = 0; n < 1 + (a + b + c) % 3; ++n) f.Add({a, text, c}, ++r);
            }
    for (int n = 0; n < 3000; ++n) f.Add({2, std::string("m"), 1}, ++r);
}

// Both byte orders, with and without the key points' narrowing.
class CompoundPrefix : public ::testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    void SetUp() override { gIndex_Opt2_Allowed = std::get<1>(GetParam()); }
    void TearDown() override { gIndex_Opt2_Allowed = true; }
    bool Swapped() const { return std::get<0>(GetParam()); }
};

TEST_P(CompoundPrefix, FindStartWithAnswersEveryLeadingPartLength) {
    PrefixFixture f(Swapped());
    Fill(f);
    ASSERT_GT(f.mIndex->get_DataPageCount(), 10u);
    struct Case {
        std::optional<int> a;
        Text3 b;
        std::optional<int> c;
    };
    Case const cases[] = {
        {0, {}, {}},           {2, {}, {}},        {5, {}, {}},          {9, {}, {}},        {-1, {}, {}},
        {2, std::string("m"), {}}, {2, std::string("m"), 1}, {3, std::string("bx"), {}}, {3, std::string("bx"), 2},
        {3, std::string("b"), {}}, {4, std::string("zzz"), {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? *c.a : -99) << "/" << c.b.value_or("NULL") << "/" << (c.c ? *c.c : -99));
        std::vector<Key3> keys = f.ModelKeys(c.a, c.b, c.c);
        smart_ptr<ValueParts> found = new ValueParts(0, kOwnItems);
        smart_ptr<ArraySet> ids = f.mCompound->FindStartWith(PrefixFixture::Prefix(c.a, c.b, c.c), found);
        ASSERT_EQ(Ids(ids), f.ModelRecords(keys));
        EXPECT_EQ(ids == nullptr, keys.empty());
        // One key per distinct entry, in index order, also for the big group.
        std::vector<Key3> decoded;
        for (std::uint32_t i = 1; i <= found->get_Count(); ++i) decoded.push_back(PrefixFixture::Decode(*found->get_ItemAt(i)));
        EXPECT_EQ(decoded, keys);
        EXPECT_EQ(Ids(f.mCompound->FindStartWith(PrefixFixture::Prefix(c.a, c.b, c.c), nullptr)), Ids(ids));
    }
}

TEST_P(CompoundPrefix, NullFirstPartComparesWholeKeys) {
    PrefixFixture f(Swapped());
    // A compound with a nullable first part, so that NULL first parts are stored.
    smart_ptr<I_Value> base = MakeCompound({Number(kTypeLong, true), Number(kTypeLong, true)});
    smart_ptr<I_Index> index =
        CreateCompoundIndex(false, AsCompound(base), nullptr, smart_ptr<I_File>(f.mFile.get()), 4, String(u"n"), nullptr);
    // Both parts are numbers of one width: the not-unique kind over fixed keys.
    ASSERT_FALSE(dynamic_cast<Index_Compound*>(index.get()));
    smart_ptr<I_Value> textBase = MakeCompound({Number(kTypeLong, true), Text(10)});
    f.mIndex->Close();
    index = CreateCompoundIndex(false, AsCompound(textBase), nullptr, smart_ptr<I_File>(f.mFile.get()), 4, String(u"n"),
                                nullptr);
    index->Create();
    auto key = [&](std::optional<int> a, char const* b) {
        smart_ptr<I_Value> k = textBase->Clone(false);
        if (a) PartsOf(*k).get_Part(1)->put_Long(*a);
        if (b) PartsOf(*k).get_Part(2)->put_String(b, b + std::strlen(b));
        return k;
    };
    index->AddPair(key({}, "x").get(), 1);
    index->AddPair(key({}, "y").get(), 2);
    index->AddPair(key(1, "x").get(), 3);
    index->AddPair(key(1, "y").get(), 4);
    auto find = [&](std::optional<int> a, char const* b) {
        return Ids(index->FindStartWith(AsCompound(key(a, b)), nullptr));
    };
    EXPECT_EQ(find({}, "x"), (std::vector<RecID>{1}));  // prefix length 0: the whole key
    EXPECT_EQ(find({}, "z"), (std::vector<RecID>{}));
    EXPECT_EQ(find(1, nullptr), (std::vector<RecID>{3, 4}));
    EXPECT_EQ(find(1, "y"), (std::vector<RecID>{4}));
    index->Close();
}

TEST_P(CompoundPrefix, DeleteStartWithLeavesNeighboursAndCounts) {
    PrefixFixture f(Swapped());
    Fill(f);
    ASSERT_NO_FATAL_FAILURE(f.Verify());
    std::uint32_t pages = f.mIndex->get_DataPageCount();
    struct Case {
        std::optional<int> a;
        Text3 b;
        std::optional<int> c;
    };
    // The big group alone, a key inside a page, all of a (many pages and
    // the rest of the group's neighbours), the first and the last a.
    Case const cases[] = {{2, std::string("m"), 1}, {3, std::string("bx"), 2}, {2, {}, {}},
                          {0, {}, {}},             {5, {}, {}},               {7, {}, {}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? *c.a : -99) << "/" << c.b.value_or("NULL"));
        std::vector<Key3> keys = f.ModelKeys(c.a, c.b, c.c);
        std::vector<RecID> expected = f.ModelRecords(keys);
        smart_ptr<ArraySet> removed = f.mCompound->DeleteStartWith(PrefixFixture::Prefix(c.a, c.b, c.c));
        EXPECT_EQ(Ids(removed), expected);
        for (auto const& k : keys) f.mModel.erase(k);
        ASSERT_NO_FATAL_FAILURE(f.Verify());
        EXPECT_FALSE(f.mCompound->FindStartWith(PrefixFixture::Prefix(c.a, c.b, c.c), nullptr));
    }
    EXPECT_LT(f.mIndex->get_DataPageCount(), pages);
    f.Reopen();
    ASSERT_NO_FATAL_FAILURE(f.Verify());
    // Deleting what is left empties the index.
    for (int a = 0; a <= 5; ++a) f.mCompound->DeleteStartWith(PrefixFixture::Prefix(a));
    f.mModel.clear();
    ASSERT_NO_FATAL_FAILURE(f.Verify());
    EXPECT_TRUE(f.mIndex->get_IsEmpty());
}

// Prefix deletions between random additions and pair deletions: the pages
// they leave behind (thinned, never joined) keep taking every change.
TEST_P(CompoundPrefix, IndexStaysRightBetweenPrefixDeletions) {
    PrefixFixture f(Swapped());
    std::mt19937 random(77);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    RecID next = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        for (int n = 0; n < 1500; ++n) {
            int b = pick(30);
            Text3 text;
            if (b != 0) text = std::string(1, char('a' + b % 26)) + std::string(static_cast<std::size_t>(b), 'q');
            Key3 key{pick(6), text, pick(3)};
            // Some keys take many records, so big groups come and go.
            int copies = pick(40) == 0 ? 400 : 1;
            for (int c = 0; c < copies; ++c) f.Add(key, ++next);
        }
        for (int n = 0; n < 300 && !f.mModel.empty(); ++n) {
            auto it = f.mModel.begin();
            std::advance(it, pick(static_cast<int>(f.mModel.size())));
            auto const& [a, b, c] = it->first;
            RecID r = *it->second.begin();
            f.mIndex->DeletePair(PrefixFixture::Key(a, b, c).get(), r);
            it->second.erase(r);
            if (it->second.empty()) f.mModel.erase(it);
        }
        int a = pick(6);
        Text3 b;
        if (pick(2) == 0 && !f.mModel.empty()) b = std::get<1>(f.mModel.lower_bound(Key3{a, Text3(), 0})->first);
        if (b && std::get<0>(f.mModel.lower_bound(Key3{a, Text3(), 0})->first) != a) b.reset();
        std::vector<Key3> keys = f.ModelKeys(a, b, {});
        EXPECT_EQ(Ids(f.mCompound->DeleteStartWith(PrefixFixture::Prefix(a, b))), f.ModelRecords(keys));
        for (auto const& k : keys) f.mModel.erase(k);
        ASSERT_NO_FATAL_FAILURE(f.Verify());
    }
    f.Reopen();
    ASSERT_NO_FATAL_FAILURE(f.Verify());
}

TEST_P(CompoundPrefix, EmptyIndexAnswersNull) {
    PrefixFixture f(Swapped());
    EXPECT_FALSE(f.mCompound->FindStartWith(PrefixFixture::Prefix(1), new ValueParts(0, kOwnItems)));
    EXPECT_FALSE(f.mCompound->DeleteStartWith(PrefixFixture::Prefix(1)));
    f.Add({1, std::string("a"), 1}, 1);
    f.mIndex->DeletePair(PrefixFixture::Key(1, std::string("a"), 1).get(), 1);
    f.mModel.clear();
    EXPECT_FALSE(f.mCompound->DeleteStartWith(PrefixFixture::Prefix(1)));
    ASSERT_NO_FATAL_FAILURE(f.Verify());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, CompoundPrefix, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](auto const& info) {
                             return std::string(std::get<0>(info.param) ? "Swapped" : "Native") +
                                    (std::get<1>(info.param) ? "_KeyPoints" : "_NoKeyPoints");
                         });

// ---- the factory ------------------------------------------------------------------------------

TEST(CompoundIndexFactory, KeyKindChoosesThePages) {
    Cache cache{64 * 4096, 4096, Cache::kMain};
    struct Case {
        bool variable, unique;
    };
    for (Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        smart_ptr<test::TestFile> file = new test::TestFile();
        test::Attach(file, cache);
        smart_ptr<I_Value> key = c.variable ? MakeCompound({Number(kTypeLong, false), Text(5)})
                                            : MakeCompound({Number(kTypeLong, false), Number(kTypeLLong, true)});
        smart_ptr<IndexFields> fields = new IndexFields(2, kNotOwnItems);
        fields->AddItem(nullptr);
        fields->AddItem(nullptr);
        smart_ptr<I_Index> index =
            CreateCompoundIndex(c.unique, AsCompound(key), fields, smart_ptr<I_File>(file.get()), 9, String(u"c"), nullptr);
        ASSERT_TRUE(index);
        EXPECT_TRUE(index->get_IsCompound());
        EXPECT_EQ(index->get_IsUnique(), c.unique);
        EXPECT_EQ(index->get_FieldCount(), 2u);
        EXPECT_EQ(dynamic_cast<Index_Compound*>(index.get()) != nullptr, c.variable);
    }
    smart_ptr<test::TestFile> file = new test::TestFile();
    test::Attach(file, cache);
    smart_ptr<I_Index> single = CreateIndex(kIndexKindNotUnique, nullptr, Number(kTypeLong, false),
                                            smart_ptr<I_File>(file.get()), 2, String(u"s"), nullptr, nullptr);
    EXPECT_FALSE(single->get_IsCompound());
}

TEST(CompoundIndexFactory, UniqueRefusesASecondRecordOfAKey) {
    Cache cache{64 * 4096, 4096, Cache::kMain};
    smart_ptr<test::TestFile> file = new test::TestFile();
    test::Attach(file, cache);
    smart_ptr<I_Value> key = MakeCompound({Number(kTypeLong, false), Text(5)});
    smart_ptr<I_Index> index =
        CreateCompoundIndex(true, AsCompound(key), nullptr, smart_ptr<I_File>(file.get()), 9, String(u"u"), nullptr);
    index->Create();
    PartsOf(*key).get_Part(1)->put_Long(4);
    PartsOf(*key).get_Part(2)->put_String(u"ab", nullptr);
    index->AddPair(key.get(), 1);
    std::uint32_t code = 0;
    try {
        index->AddPair(key.get(), 2);
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x83504u);
    EXPECT_EQ(index->get_RecordCount(), 1u);
    // A key with a NULL part repeats no other: the index holds each record.
    PartsOf(*key).get_Part(2)->put_IsNull(true);
    index->AddPair(key.get(), 3);
    index->AddPair(key.get(), 4);
    EXPECT_EQ(index->get_RecordCount(), 3u);
    index->Close();
}

// A unique index of numbers alone: a key with a NULL part repeats no other
// and is counted, found by no search; a key of values is refused a second
// record. An entry of a key with a NULL part the pages hold (as a file
// written before such keys were counted holds it) leaves with its record,
// and only with it.
TEST(CompoundIndexFactory, AFixedUniqueKeyWithANullPartRepeatsNone) {
    Cache cache{64 * 4096, 4096, Cache::kMain};
    smart_ptr<test::TestFile> file = new test::TestFile();
    test::Attach(file, cache);
    smart_ptr<I_Value> key = MakeCompound({Number(kTypeLong, true), Number(kTypeLLong, true)});
    smart_ptr<I_Index> index =
        CreateCompoundIndex(true, AsCompound(key), nullptr, smart_ptr<I_File>(file.get()), 9, String(u"f"), nullptr);
    ASSERT_TRUE(dynamic_cast<Index_UniqueWithFields*>(index.get()));
    index->Create();
    auto* imp = dynamic_cast<Index_Imp*>(index.get());
    PartsOf(*key).get_Part(1)->put_Long(4);
    PartsOf(*key).get_Part(2)->put_IsNull(true);
    EXPECT_FALSE(imp->RefusesSecondRecordOf(key.get()));
    index->AddPair(key.get(), 1);
    EXPECT_EQ(index->AddPairUnlessHeld(key.get(), 2), 0u);
    EXPECT_TRUE(index->AddPairUnlessPairHeld(key.get(), 3));
    EXPECT_EQ(index->get_RecordCount(), 3u);
    EXPECT_FALSE(index->ValueExists(*key, nullptr));
    // The entry an earlier file holds, put on the pages as a plain unique
    // index puts it.
    static_cast<Index_UniqueWithFields*>(index.get())->Index_WithFields<Index_Unique>::AddPair(key.get(), 7);
    EXPECT_EQ(index->get_RecordCount(), 4u);
    EXPECT_TRUE(index->ValueExists(*key, nullptr));
    index->DeletePair(key.get(), 2);
    EXPECT_TRUE(index->ValueExists(*key, nullptr));
    index->DeletePair(key.get(), 7);
    EXPECT_FALSE(index->ValueExists(*key, nullptr));
    index->DeletePair(key.get(), 1);
    EXPECT_EQ(index->get_RecordCount(), 1u);
    // Values in every part: one record.
    PartsOf(*key).get_Part(2)->put_LLong(5);
    EXPECT_TRUE(imp->RefusesSecondRecordOf(key.get()));
    index->AddPair(key.get(), 8);
    std::uint32_t code = 0;
    try {
        index->AddPair(key.get(), 9);
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x83504u);
    EXPECT_EQ(index->AddPairUnlessHeld(key.get(), 9), 8u);
    EXPECT_EQ(index->get_RecordCount(), 2u);
    EXPECT_TRUE(index->Diagnose(smart_ptr<I_OStream>(), 3));
    index->Close();
}

TEST(CompoundIndexFactory, RefusesAKeyThatIsNoCompound) {
    Cache cache{64 * 4096, 4096, Cache::kMain};
    smart_ptr<test::TestFile> file = new test::TestFile();
    test::Attach(file, cache);
    EXPECT_THROW(CreateCompoundIndex(false, smart_ptr<I_ValueCompound>(), nullptr, smart_ptr<I_File>(file.get()), 1,
                                     String(u"x"), nullptr),
                 xIndexError);
    EXPECT_THROW(CreateIndex_Compound(Number(kTypeLong, false), nullptr, smart_ptr<I_File>(file.get()), 1, String(u"x"),
                                      false),
                 xIndexError);
}

}  // namespace
}  // namespace orx
