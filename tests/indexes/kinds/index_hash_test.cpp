// The hash index: the hash function, the index against the model (unique
// and not, both byte orders), values whose hashes collide, limits that count
// real matches only, and the refused ordered searches.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "fields/field_imp.h"
#include "indexes/hash_any.h"
#include "indexes/index_factory.h"
#include "indexes/index_harness.h"
#include "indexes/kinds/index_hash.h"
#include "kernel/locale/standalone_localizable.h"
#include "storage/files/i_logical_file.h"
#include "values/value_compound.h"
#include "zshared/streams/string_stream.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

// Checks the hash index from both sides of its design: the index stores hashes only, so a search
// finds candidate records by hash and then reads each one's value back through a field to drop the
// false ones. LookupField plays that field and serves values from a test's own map or model, so
// what it returns must agree with what was added to the index. HashWorld holds such a map and an
// index together for the hand-written cases, while the parameterised test lets the shared harness
// make random changes. CodeOf and TextOf turn a thrown xException into a value that can be
// compared.
std::uint32_t CodeOf(std::function<void()> const& f) {
    try {
        f();
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

// An empty text means that nothing was thrown, so a search for an expected message in it fails.
// Exceptions of other types pass through to the test framework.
std::string TextOf(std::function<void()> const& f) {
    try {
        f();
    } catch (xException const& e) {
        return e.what();
    }
    return {};
}

// A field whose records' values come from a lookup: the hash index reads
// its candidates back through it.
class LookupField : public Field_Imp {
    ORX_FIELD_UNKNOWN
public:
    using Lookup = std::function<bool(RecID, long long&)>;
    LookupField() : Field_Imp(String(u"f")) {}
    Lookup lookup;
    // Counts ReadValue calls, misses included; mutable because ReadValue is const. The unique test
    // sets it to zero to see how many candidates one search reads.
    mutable int reads = 0;

    // A record the lookup doesn't know leaves the value untouched and still returns 0, so a miss
    // does not show in the return code.
    std::uint32_t ReadValue(RecID id, I_Value* value) const override {
        ++reads;
        long long v = 0;
        if (lookup && lookup(id, v)) value->put_LLong(v);
        return 0;
    }
};

TEST(HashAny, FollowsTheLookup3Rounds) {
    // Published results of the rounds for a 30-byte text, start values
    // 0xdeadbeef + 30 + 0 and + 1.
    char const* text = "Four score and seven years ago";
    auto const* k = reinterpret_cast<unsigned char const*>(text);
    EXPECT_EQ(internal::HashRounds(k, 30, 0xdeadbeefu + 30), 0x17770551u);
    EXPECT_EQ(internal::HashRounds(k, 30, 0xdeadbeefu + 31), 0xcd628161u);
    // No bytes: the final mix of the start value alone, not the start value.
    EXPECT_EQ(hash_any("", 0), internal::HashRounds(k, 0, 0x9E735650u));
    EXPECT_NE(hash_any("", 0), 0x9E735650u);
}

// The parts of a compound value don't enter its hash: with 12345 in its one part it hashes like
// empty input, while a plain long of 12345 does not.
TEST(HashIndex, CompoundValuesHashAsNoBytes) {
    smart_ptr<ValueParts> parts = new ValueParts(1, kOwnItems);
    parts->AddItem(internal::CreateValue(kTypeLong));
    smart_ptr<I_Value> compound = CreateValueCompound(parts);
    dynamic_cast<I_ValueCompound*>(compound.get())->get_Part(1)->put_LLong(12345);
    EXPECT_EQ(Index_Hash::CalcHashValue(*compound), hash_any("", 0));
    EXPECT_NE(Index_Hash::CalcHashValue(*test::MakeKey(kTypeLong, 12345)), hash_any("", 0));
}

// The same bytes are hashed at two addresses three bytes apart, so a reader that takes whole words
// at one alignment and single bytes at another must give one result. Lengths 0 to 40 pass through
// every remainder of the 12-byte blocks that lookup3 works in.
TEST(HashAny, AlignmentAndEveryTailLengthHashAlike) {
    unsigned char buffer[64];
    // 37 is odd, so the 64 bytes all differ even after the cut to eight bits: i = 7 gives 270,
    // stored as 14. Bytes read from the wrong place therefore change the input.
    for (int i = 0; i < 64; ++i) buffer[i] = static_cast<unsigned char>(i * 37 + 11);
    for (int len = 0; len <= 40; ++len) {
        std::uint32_t aligned = hash_any(buffer, len);
        unsigned char shifted[64];
        std::memcpy(shifted + 3, buffer, static_cast<std::size_t>(len));
        EXPECT_EQ(hash_any(shifted + 3, len), aligned) << len;
        // Every byte of the input counts, in the tail too.
        if (len > 0) {
            unsigned char changed[64];
            std::memcpy(changed, buffer, static_cast<std::size_t>(len));
            // One flipped bit in the last byte is the smallest change, at the place a tail that
            // stops one byte short would miss.
            changed[len - 1] ^= 1;
            EXPECT_NE(hash_any(changed, len), aligned) << len;
        }
    }
}

// ---- against the model ------------------------------------------------------------------

using Param = std::tuple<std::uint32_t, bool, bool>;  // type, swapped, unique

class HashIndexModel : public ::testing::TestWithParam<Param> {};

TEST_P(HashIndexModel, RandomOperationsMatchTheModel) {
    auto [type, swap, unique] = GetParam();
    smart_ptr<LookupField> field = new LookupField();
    std::uint32_t kind = unique ? kIndexKindHashUnique : kIndexKindHash;
    // The factory captures kind and field by reference. Both are declared before the harness, so
    // they outlive it.
    test::IndexFactory factory = [&](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return CreateIndex(kind, smart_ptr<I_FieldEx>(field.get()), key, file, 1, String(u"h"), nullptr, nullptr);
    };
    test::IndexHarness h(factory, type, swap, unique, 4321 + type);
    // The lookup needs the harness's model, so it can only be set once h exists; the index holds
    // the same field object and sees the change. It scans the model for the key whose record set
    // holds id, and returns false for a record under no key.
    field->lookup = [&h](RecID id, long long& v) {
        for (auto const& [k, ids] : h.Model())
            if (ids.count(id)) return v = k, true;
        return false;
    };
    // The hash index refuses ordered searches, so the harness is told before the first Verify.
    h.put_Ordered(false);
    for (int batch = 0; batch < 4; ++batch) {
        h.RandomBatch(1500);
        ASSERT_NO_FATAL_FAILURE(h.Verify()) << "batch " << batch;
    }
    // The check straight after reopening comes before any new change, so the answers rest on what
    // was kept across the reopen; the next batch then shows that the index can still be changed.
    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    h.RandomBatch(800);
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

// Two key types, two byte orders, unique or not: eight runs.
INSTANTIATE_TEST_SUITE_P(Kinds, HashIndexModel,
                         ::testing::Combine(::testing::Values(kTypeULong, kTypeLLong), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](auto const& info) {
                             return std::string(std::get<0>(info.param) == kTypeULong ? "ULong" : "LLong") +
                                    (std::get<1>(info.param) ? "_Swapped" : "_Native") +
                                    (std::get<2>(info.param) ? "_Unique" : "_NotUnique");
                         });

// ---- collisions --------------------------------------------------------------------------

// Two different 32-bit values with one hash, found by a birthday search.
std::pair<std::uint32_t, std::uint32_t> CollidingPair() {
    // Maps each hash to the first value drawn with it.
    std::unordered_map<std::uint32_t, std::uint32_t> seen;
    // The seed is fixed and the generator's sequence is set by the C++ standard, so each run finds
    // the same pair.
    std::mt19937 random(17);
    // Ends soon in practice: with 32-bit hashes about 77,000 draws give even odds that two of them
    // share one.
    for (;;) {
        std::uint32_t v = random();
        std::uint32_t h = Index_Hash::CalcHashValue(*test::MakeKey(kTypeULong, v));
        auto [it, fresh] = seen.emplace(h, v);
        // The generator may draw the same number twice, which gives the same hash without being a
        // collision; only a different value ends the search.
        if (!fresh && it->second != v) return {it->second, v};
    }
}

// An index and the values its records hold, kept in step by Add and Delete. The field's lookup
// captures this, so a HashWorld must stay where it was built.
struct HashWorld {
    Cache cache{64 * 4096, 4096, Cache::kMain};
    smart_ptr<test::TestFile> file = new test::TestFile();
    smart_ptr<LookupField> field = new LookupField();
    std::map<RecID, long long> values;
    smart_ptr<I_Index> index;

    explicit HashWorld(bool unique) {
        test::Attach(file, cache);
        field->lookup = [this](RecID id, long long& v) {
            auto it = values.find(id);
            // The comma expression sets v and then yields true; on a miss v is left alone.
            return it != values.end() && (v = it->second, true);
        };
        index = CreateIndex_Hash(test::MakeKey(kTypeULong, 0), field.get(), smart_ptr<I_File>(file.get()), 1,
                                 String(u"h"), unique);
        index->Create();
    }
    ~HashWorld() {
        // The body of a destructor runs before the members go, so the index closes while its file,
        // field and cache still exist.
        if (index && index->get_IsOpen()) index->Close();
    }
    // The index goes first: if AddPair throws, the map doesn't take a value the index refused.
    void Add(long long v, RecID r) {
        index->AddPair(test::MakeKey(kTypeULong, v).get(), r);
        values[r] = v;
    }
    // The map keeps the value until DeletePair has returned, so a read of the record during the
    // delete still finds it.
    void Delete(long long v, RecID r) {
        index->DeletePair(test::MakeKey(kTypeULong, v).get(), r);
        values.erase(r);
    }
    // A null set and an empty one both come back as an empty vector; tests that must tell them
    // apart call the index directly.
    std::vector<RecID> Find(long long v, std::uint32_t limit = 0xFFFFFFFF) {
        smart_ptr<ArraySet> s = index->FindAsArraySet(*test::MakeKey(kTypeULong, v), limit);
        return s ? std::vector<RecID>(s->begin(), s->end()) : std::vector<RecID>();
    }
};

TEST(HashIndex, CollidingValuesShareAKeyAndAreToldApartByTheirValues) {
    auto [a, b] = CollidingPair();
    HashWorld w(false);
    w.Add(a, 1);
    w.Add(b, 2);
    w.Add(a, 3);
    w.Add(b, 4);
    EXPECT_EQ(w.index->get_DistinctValuesCount(), 1u);  // one hash key
    EXPECT_EQ(w.Find(a), (std::vector<RecID>{1, 3}));
    EXPECT_EQ(w.Find(b), (std::vector<RecID>{2, 4}));
    std::uint32_t count = 0;
    EXPECT_TRUE(w.index->ValueExists(*test::MakeKey(kTypeULong, b), &count));
    // Four records share the key, and only the two that really hold b are counted.
    EXPECT_EQ(count, 2u);
    smart_ptr<BitSet> bits = w.index->FindAsBitSet(*test::MakeKey(kTypeULong, a), 10);
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->get_Count(), 2u);
    EXPECT_TRUE(bits->Contains(3));
    // Deleting the records of one value leaves the other found.
    w.Delete(a, 1);
    w.Delete(a, 3);
    EXPECT_TRUE(w.Find(a).empty());
    EXPECT_EQ(w.Find(b), (std::vector<RecID>{2, 4}));
    // A search whose only candidates collide finds nothing.
    EXPECT_FALSE(w.index->ValueExists(*test::MakeKey(kTypeULong, a), &count));
    // The count is written on a failed search too: the 2 from the earlier call doesn't remain.
    EXPECT_EQ(count, 0u);
    bits = w.index->FindAsBitSet(*test::MakeKey(kTypeULong, a), 10);
    // The records of b keep the shared hash key in the index, so the search gets a set, which ends
    // up empty once both candidates fail the value test.
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->get_Count(), 0u);
}

// A limit counts records that hold the value, never candidates that only
// share its hash.
TEST(HashIndex, ALimitedSearchIsNotFooledByCollisions) {
    auto [a, b] = CollidingPair();
    HashWorld w(false);
    // The five false candidates have lower ids than 9 and 12. A search that went by id and counted
    // candidates against a limit of 1 would stop at record 1 and find nothing.
    for (RecID r = 1; r <= 5; ++r) w.Add(b, r);
    w.Add(a, 9);
    w.Add(a, 12);
    EXPECT_EQ(w.Find(a, 1), std::vector<RecID>{9});
    EXPECT_EQ(w.Find(a, 2), (std::vector<RecID>{9, 12}));
    EXPECT_EQ(w.Find(b, 3), (std::vector<RecID>{1, 2, 3}));
    ArraySet out;
    std::uint32_t limit = 1;
    w.index->FindValue(*test::MakeKey(kTypeULong, a), out, limit);
    EXPECT_EQ(out.get_Count(), 1u);
    // FindValue takes the limit by reference and lowers it by the matches it adds, here from 1 to
    // 0.
    EXPECT_EQ(limit, 0u);
    EXPECT_TRUE(w.Find(a, 0).empty());
}

TEST(HashIndex, UniqueRefusesEqualValuesButTakesCollidingOnes) {
    auto [a, b] = CollidingPair();
    HashWorld w(true);
    EXPECT_TRUE(w.index->get_IsUnique());
    w.Add(a, 1);
    w.Add(b, 2);
    // The init capture a = a gives the lambda a variable of its own, because a structured binding
    // can't be captured portably before C++20. Record 3 is new, but its value is already held by
    // record 1, which is what the unique index refuses.
    EXPECT_EQ(CodeOf([&, a = a] { w.index->AddPair(test::MakeKey(kTypeULong, a).get(), 3); }), 0x83504u);
    EXPECT_EQ(CodeOf([&, b = b] { w.index->AddPair(test::MakeKey(kTypeULong, b).get(), 4); }), 0x83504u);
    EXPECT_EQ(w.index->get_RecordCount(), 2u);
    EXPECT_EQ(w.Find(a), std::vector<RecID>{1});
    EXPECT_EQ(w.Find(b), std::vector<RecID>{2});
    // Once a record matched, the unique search reads no more candidates.
    w.field->reads = 0;
    w.Find(a);
    // Records 1 and 2 share the hash key; record 1 matches, so record 2 is not read.
    EXPECT_EQ(w.field->reads, 1);
}

TEST(HashIndex, NullValuesAreCountedNotStored) {
    HashWorld w(false);
    // A null pointer and a value marked null are two forms of the same thing, and both are
    // counted.
    w.index->AddPair(nullptr, 1);
    smart_ptr<I_Value> null = internal::CreateValue(kTypeULong, internal::kValueNullable);
    null->put_IsNull(true);
    w.index->AddPair(null.get(), 2);
    EXPECT_EQ(w.index->get_RecordCount(), 2u);
    // Two records are counted, yet there is no data page: nulls leave no entry behind, so a search
    // for null has nothing to find.
    EXPECT_EQ(w.index->get_DataPageCount(), 0u);
    // The answer is no set at all, not an empty one.
    EXPECT_FALSE(w.index->FindAsArraySet(*null, 10));
    EXPECT_FALSE(w.index->ValueExists(*null, nullptr));
}

TEST(HashIndex, OrderedSearchesAndIteratorsAreRefusedAndChangeNothing) {
    HashWorld w(false);
    w.Add(5, 1);
    smart_ptr<I_Value> v = test::MakeKey(kTypeULong, 5);
    Range range(true, smart_ptr<I_Value const>(v.get()), smart_ptr<I_Value const>(v.get()), true);
    ValueList values{smart_ptr<I_Value const>(v.get())};
    RangeList ranges{smart_ptr<Range const>(new Range(true, nullptr, nullptr, true))};
    ArraySet out;
    std::uint32_t limit = 10;
    // Each row pairs a call with the text its error must contain. FindRange has no text of its
    // own: it is refused with that of the bit set range search.
    struct Case {
        char const* text;
        std::function<void()> call;
    } const cases[] = {
        {"FindAsBitSet(range) for hash-index", [&] { w.index->FindAsBitSet(range, 10); }},
        {"FindAsArraySet(range) for hash-index", [&] { w.index->FindAsArraySet(range, 10); }},
        {"FindAsBitSet(values) for hash-index", [&] { w.index->FindAsBitSet(values, 10); }},
        {"FindAsBitSet(ranges) for hash-index", [&] { w.index->FindAsBitSet(ranges, 10); }},
        {"FindAsBitSet(values, ranges) for hash-index", [&] { w.index->FindAsBitSet(values, ranges, 10); }},
        {"FindFirstN for hash-index", [&] { w.index->FindFirstN(3, false); }},
        {"Using IndexIterator for hash-index", [&] { w.index->MakeNewIndexIterator(); }},
        {"FindAsBitSet(range) for hash-index", [&] { w.index->FindRange(v.get(), true, nullptr, false, out, limit); }},
        {"FindStartsWith for hash-index", [&] { w.index->FindStartsWith(*v, 10); }},
        {"FindEndsWith for hash-index", [&] { w.index->FindEndsWith(*v, 10); }},
        {"FindContains for hash-index", [&] { w.index->FindContains(*v, 10); }},
        {"FindLike for hash-index", [&] { w.index->FindLike(nullptr, 10); }},
        {"FindRegEx for hash-index", [&] { w.index->FindRegEx(nullptr, 10); }},
    };
    // Each call runs twice, once for its code and once for its text, so a refusal must also be
    // repeatable.
    for (auto const& c : cases) {
        EXPECT_EQ(CodeOf(c.call), 0xA000u) << c.text;
        EXPECT_NE(TextOf(c.call).find(c.text), std::string::npos) << TextOf(c.call);
    }
    EXPECT_EQ(w.Find(5), std::vector<RecID>{1});
    EXPECT_EQ(w.index->get_RecordCount(), 1u);
    // The dump still walks the pages.
    smart_ptr<String_Stream> dump = new String_Stream();
    w.index->DumpTo(smart_ptr<I_OStream>(dump.get()));
    EXPECT_NE(dump->get_String().toUtf8().find("LogicalIndex"), std::string::npos);
}


// ---- what a hash stands for ----------------------------------------------------------------

smart_ptr<I_Value> Text(std::u16string const& t, I_Localizable* loc) {
    // With a null loc the value has no collation, which is how the byte order test gets a hash of
    // the plain units.
    smart_ptr<I_Value> v(new Value_string(kTypeVarChar, 40, loc, false));
    v->put_String(t.data(), t.data() + t.size());
    return v;
}

// Texts the collation takes as equal hash alike, whatever their units.
TEST(HashIndex, TextsHashAsTheirCollationComparesThem) {
    struct Case {
        UColAttributeValue strength;
        char16_t const* a;
        char16_t const* b;
        bool same;
    } const cases[] = {
        {UCOL_IDENTICAL, u"\u00E9", u"e\u0301", true},  {UCOL_TERTIARY, u"\u00E9", u"e\u0301", true},
        {UCOL_TERTIARY, u"ab", u"a\u0001b", true},      {UCOL_IDENTICAL, u"ab", u"a\u0001b", false},
        {UCOL_TERTIARY, u"ab", u"AB", false},           {UCOL_SECONDARY, u"ab", u"AB", true},
        {UCOL_PRIMARY, u"\u00E9", u"E", true},          {UCOL_SECONDARY, u"\u00E9", u"e", false},
    };
    for (auto const& c : cases) {
        smart_ptr<StandaloneLocalizable> loc(new StandaloneLocalizable("en_US", c.strength));
        std::uint32_t a = Index_Hash::CalcHashValue(*Text(c.a, loc.get()));
        std::uint32_t b = Index_Hash::CalcHashValue(*Text(c.b, loc.get()));
        // Comparing a == b with same checks both directions: equal texts must share a hash, and
        // these unequal ones must not.
        EXPECT_EQ(a == b, c.same) << String(c.a).toUtf8() << " / " << String(c.b).toUtf8() << " at " << c.strength;
    }
}

// Without a collation a text hashes as its units, low byte first; a number
// as its bytes, low byte first: no hash depends on the machine.
TEST(HashIndex, HashesKeepOneByteOrder) {
    unsigned char const units[] = {'a', 0, 0x01, 0x20};  // "a" and U+2001
    EXPECT_EQ(Index_Hash::CalcHashValue(*Text(u"a\u2001", nullptr)), hash_any(units, 4));
    // The expected bytes are written out one by one. Hashing the number's own memory instead would
    // pass on a machine of either byte order and prove nothing.
    unsigned char const number[] = {0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(Index_Hash::CalcHashValue(*test::MakeKey(kTypeULong, 0x01020304)), hash_any(number, 4));
}

// The header records the hashing and the collation of the column: an index
// made under other rules is not good, and its owner builds it again.
TEST(HashIndex, AnIndexHashedUnderOtherRulesIsNotGood) {
    Cache cache{64 * 4096, 4096, Cache::kMain};
    smart_ptr<test::TestFile> file = new test::TestFile();
    test::Attach(file, cache);
    smart_ptr<StandaloneLocalizable> loc(new StandaloneLocalizable("en_US", UCOL_TERTIARY));
    // Each call makes a new index object over the same file. The field is null because this test
    // makes no search.
    auto make = [&] {
        return CreateIndex_Hash(Text(u"", loc.get()), nullptr, smart_ptr<I_File>(file.get()), 1, String(u"h"), false);
    };
    smart_ptr<I_Index> index = make();
    index->Create();
    index->AddPair(Text(u"\u00E9", loc.get()).get(), 1);
    EXPECT_TRUE(index->get_IsGood());
    index->Close();
    index = make();
    index->Open();
    EXPECT_TRUE(index->get_IsGood());
    // Another strength gives other sort keys.
    loc->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
    // The index is still open: get_IsGood compares against the collation as it is at the call, so
    // the answer changes with the strength and changes back with it.
    EXPECT_FALSE(index->get_IsGood());
    loc->put_CollationAttribute(UCOL_STRENGTH, UCOL_TERTIARY);
    EXPECT_TRUE(index->get_IsGood());
    // A header whose reserved fields are zero was written before hashes
    // followed the collation.
    index->Flush();
    auto* lf = static_cast<I_LogicalFile*>(index->QueryInterface(I_LogicalFile::kIID));
    ASSERT_TRUE(lf);
    // The two writes clear bytes 20 to 31 of the header, eight and then four.
    lf->Write_ullong(20, 0);
    lf->Write_ulong(28, 0);
    index->Close();
    // A new object has to read the header from the file, so it sees the zeros.
    index = make();
    index->Open();
    EXPECT_FALSE(index->get_IsGood());
    index->Close();
}

// A stored pair whose hash is not that of its record's value fails the
// diagnosis: the search for the value would miss the record.
TEST(HashIndex, DiagnoseRehashesEveryRecordsValue) {
    HashWorld w(false);
    // Values 0 to 6, with seven or eight records each.
    for (RecID r = 1; r <= 50; ++r) w.Add(r % 7, r);
    EXPECT_TRUE(w.index->Diagnose(nullptr, 4));
    // Record 20 was added with 20 % 7 = 6. Only the map changes, so the index keeps the hash of 6
    // while the field now answers 99.
    w.values[20] = 99;  // the record now holds a value the index never saw
    smart_ptr<String_Stream> out = new String_Stream();
    EXPECT_FALSE(w.index->Diagnose(smart_ptr<I_OStream>(out.get()), 4));
    EXPECT_NE(out->get_String().toUtf8().find("not that of its record"), std::string::npos);
}

}  // namespace
}  // namespace orx
