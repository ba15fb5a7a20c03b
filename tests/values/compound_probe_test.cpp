// A compound test value read once for the comparisons of one search must
// order every stored key exactly as the value's own comparison does: parts
// compared where they lie (integers, texts in code-unit order) and parts
// compared through their values (a collated text, a double, bytes), NULL
// parts, texts cut to their key length, prefixes, a plain value standing
// for the first part, both byte orders and damaged stored keys.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kernel/locale/standalone_localizable.h"
#include "values/value_compound.h"
#include "zshared/errors/exception.h"
#include "zshared/values/value_factory.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

constexpr long long kNull = -999999;

struct Row {
    long long a;           // ULong
    long long b;           // nullable Long; kNull: NULL
    char16_t const* text;  // text in code-unit order; null: NULL
    char16_t const* word;  // text under a case-blind collator; null: NULL
    double d;              // Double
};

class CompoundProbeTest : public ::testing::Test {
protected:
    smart_ptr<I_Value> MakeKey(std::uint32_t partCount = 5) {
        smart_ptr<ValueParts> parts = new ValueParts(partCount, kOwnItems);
        parts->AddItem(internal::CreateValue(kTypeULong, 0));
        if (partCount > 1) parts->AddItem(internal::CreateValue(kTypeLong, internal::kValueNullable));
        if (partCount > 2) parts->AddItem(internal::CreateValue_String(internal::kValueNullable, 300, nullptr, false));
        if (partCount > 3) parts->AddItem(internal::CreateValue_String(internal::kValueNullable, 40, locale.get(), false));
        if (partCount > 4) parts->AddItem(internal::CreateValue(kTypeDouble, 0));
        return CreateValueCompound(parts);
    }
    smart_ptr<I_Value> Key(Row const& r, std::uint32_t partCount = 5) {
        smart_ptr<I_Value> key = MakeKey(partCount);
        auto& k = *dynamic_cast<I_ValueCompound*>(key.get());
        k.get_Part(1)->put_ULong(static_cast<unsigned>(r.a));
        if (partCount > 1 && r.b != kNull) k.get_Part(2)->put_LLong(r.b);
        if (partCount > 2 && r.text) k.get_Part(3)->put_String(r.text, r.text + std::char_traits<char16_t>::length(r.text));
        if (partCount > 3 && r.word) k.get_Part(4)->put_String(r.word, r.word + std::char_traits<char16_t>::length(r.word));
        if (partCount > 4) k.get_Part(5)->put_Double(r.d);
        return key;
    }
    static std::vector<char> Stored(I_Value const& v, bool swap) {
        std::vector<char> bytes(v.get_ByteLengthForIndex() + 8, '\x55');
        v.CopyToIndex(bytes.data(), swap);
        return bytes;
    }
    // The code of what f throws, or 0; the answer in `result` otherwise.
    static std::uint32_t Run(std::function<int()> const& f, int& result) {
        try {
            result = f();
        } catch (xException const& e) {
            return e.get_ErrorCode();
        }
        return 0;
    }
    void ExpectSameOrder(I_Value const& test, std::vector<char> const& stored, bool swap, std::string const& what) {
        CompoundProbe probe;
        base->Prepare(test, probe);
        ASSERT_TRUE(probe.get_IsReady());
        int own = 2, probed = 3;
        std::uint32_t ownCode = Run([&] { return base->CompareToIndexValue(test, stored.data(), 0, swap); }, own);
        std::uint32_t probeCode = Run([&] { return base->CompareToProbe(probe, stored.data(), swap); }, probed);
        EXPECT_EQ(probeCode, ownCode) << what;
        if (ownCode == 0 && probeCode == 0) {
            EXPECT_EQ(probed, own) << what;
        }
    }

    smart_ptr<StandaloneLocalizable> locale = new StandaloneLocalizable("en_US", UCOL_SECONDARY);
    smart_ptr<I_Value> baseKey = MakeKey();
    Value_Compound const* base = dynamic_cast<Value_Compound const*>(baseKey.get());
};

std::u16string const kLong(200, u'q');  // longer than a text key keeps
std::u16string const kLongR = kLong + u"r";

std::vector<Row> Rows() {
    return {
        {0, kNull, nullptr, nullptr, 0},      {0, kNull, u"", u"", 0},          {1, -5, u"abc", u"Word", 1.5},
        {1, -5, u"abc", u"word", 1.5},        {1, -5, u"abd", u"word", -2},     {1, 7, u"ab", u"WORD", 0},
        {1, 7, u"abc\u00e9", u"w", 1e300},    {4000000000LL, 0, u"z", u"z", 0}, {1, 7, kLong.c_str(), u"x", 0},
        {1, 7, kLongR.c_str(), u"x", 0}, {2, kNull, u"\uffff", nullptr, -0.0},
    };
}

TEST_F(CompoundProbeTest, ProbeOrdersStoredKeysAsTheValuesOwnComparison) {
    std::vector<Row> const rows = Rows();
    for (bool swap : {false, true}) {
        for (Row const& t : rows) {
            smart_ptr<I_Value> test = Key(t);
            // The test as a whole key, as a prefix of 1 to 4 parts, and as
            // a key of fewer parts than the index's.
            std::vector<smart_ptr<I_Value>> tests = {test, Key(t, 2), Key(t, 1)};
            for (std::uint32_t n = 1; n <= 4; ++n) {
                smart_ptr<I_Value> prefix = Key(t);
                dynamic_cast<I_ValueCompound*>(prefix.get())->put_ComparedParts(n);
                tests.push_back(prefix);
            }
            // A plain value stands for the first part.
            smart_ptr<I_Value> plain = internal::CreateValue(kTypeULong, 0);
            plain->put_ULong(static_cast<unsigned>(t.a));
            tests.push_back(plain);
            for (Row const& s : rows) {
                std::vector<char> stored = Stored(*Key(s), swap);
                for (std::size_t k = 0; k < tests.size(); ++k)
                    ExpectSameOrder(*tests[k], stored, swap,
                                    tests[k]->get_String().toUtf8() + " vs " + Key(s)->get_String().toUtf8() +
                                        " form " + std::to_string(k) + " swap " + std::to_string(swap));
            }
        }
    }
}

TEST_F(CompoundProbeTest, DamagedStoredKeysAnswerAsTheValuesOwnComparison) {
    smart_ptr<I_Value> key = Key({1, 7, u"abc", u"word", 2});
    std::vector<char> const good = Stored(*key, false);
    auto part = [&](std::uint32_t i) {  // offset of part i's header
        std::uint32_t at = 2;
        for (std::uint32_t k = 1; k < i; ++k) {
            std::uint16_t h;
            std::memcpy(&h, &good[at], 2);
            at += 2 + (h & 0x7FFF);
        }
        return at;
    };
    auto damaged = [&](auto change) {
        std::vector<char> bytes = good;
        change(bytes.data());
        return bytes;
    };
    std::vector<std::vector<char>> cases = {
        // A fixed-width part of the wrong width.
        damaged([&](char* p) { std::uint16_t h = 3; std::memcpy(p + part(1), &h, 2); }),
        // A text whose length byte is shorter than its part: read from a copy.
        damaged([&](char* p) { p[part(3) + 2] = 2; }),
        // ... and one that claims more units than its part holds.
        damaged([&](char* p) { p[part(3) + 2] = 40; }),
        // An odd length byte.
        damaged([&](char* p) { p[part(3) + 2] = 5; }),
        // The key ends within a part.
        damaged([&](char* p) { std::uint16_t l; std::memcpy(&l, p, 2); l -= 3; std::memcpy(p, &l, 2); }),
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (Row const& t : Rows()) ExpectSameOrder(*Key(t), cases[i], false, "case " + std::to_string(i));
}

// Leading words of keys led by an integer part: wherever a test value's
// word and a stored key's differ, they order as the comparison does; two
// stored keys' words never order against the keys. First parts of every
// width class with NULLs and the ends of their range, tests as whole keys,
// prefixes and plain values, both byte orders.
struct LeadingCase {
    std::uint32_t type;
    bool nullable;
    bool words;  // whether such keys have leading words
};

class CompoundLeadingWords : public ::testing::TestWithParam<LeadingCase> {
protected:
    smart_ptr<I_Value> Key(long long first, bool null, long long second) const {
        smart_ptr<ValueParts> parts = new ValueParts(2, kOwnItems);
        parts->AddItem(internal::CreateValue(GetParam().type, GetParam().nullable ? internal::kValueNullable : 0));
        parts->AddItem(internal::CreateValue(kTypeLong, 0));
        smart_ptr<I_Value> key = CreateValueCompound(parts);
        auto& k = *dynamic_cast<I_ValueCompound*>(key.get());
        if (null)
            k.get_Part(1)->put_IsNull(true);
        else
            k.get_Part(1)->put_LLong(first);
        k.get_Part(2)->put_LLong(second);
        return key;
    }
};

TEST_P(CompoundLeadingWords, OrderAsTheComparisonWhereTheyDiffer) {
    LeadingCase const c = GetParam();
    smart_ptr<I_Value> baseKey = Key(0, false, 0);
    auto const* base = dynamic_cast<Value_Compound const*>(baseKey.get());
    ASSERT_EQ(base->get_HasLeadingWord(), c.words);
    std::vector<long long> const firsts = {0, 1, -1, 2, 255, 256, 65535, 65536, 0x7FFFFFFF, -0x7FFFFFFF - 1,
                                           0xFFFFFFFFLL, 0x7FFFFFFFFFFFFFFFLL, -0x7FFFFFFFFFFFFFFFLL - 1};
    std::vector<smart_ptr<I_Value>> keys;
    for (long long f : firsts)
        for (long long s : {-3LL, 4LL}) keys.push_back(Key(f, false, s));
    if (c.nullable) keys.push_back(Key(0, true, 1));
    for (bool swap : {false, true}) {
        std::vector<std::vector<char>> stored;
        std::vector<std::uint64_t> words;
        for (auto const& k : keys) {
            std::vector<char> bytes(k->get_ByteLengthForIndex() + 8, '\x55');
            k->CopyToIndex(bytes.data(), swap);
            std::uint64_t w = 0;
            ASSERT_EQ(base->LeadingWordOfStored(bytes.data(), swap, w), c.words);
            stored.push_back(bytes);
            words.push_back(w);
        }
        if (!c.words) continue;
        for (std::size_t a = 0; a < keys.size(); ++a)
            for (std::size_t b = 0; b < keys.size(); ++b)
                if (words[a] < words[b]) {
                    EXPECT_LT(base->CompareIndexValues(stored[a].data(), stored[b].data(), swap), 0)
                        << keys[a]->get_String().toUtf8() << " vs " << keys[b]->get_String().toUtf8();
                }
        for (auto const& k : keys) {
            std::vector<smart_ptr<I_Value>> tests = {k};
            smart_ptr<I_Value> prefix = k->Clone(true);
            dynamic_cast<I_ValueCompound*>(prefix.get())->put_ComparedParts(1);
            tests.push_back(prefix);
            tests.push_back(dynamic_cast<I_ValueCompound*>(k.get())->get_Part(1)->Clone(true));
            for (auto const& t : tests) {
                std::uint64_t wt = 0;
                ASSERT_TRUE(base->LeadingWordOfTest(*t, wt)) << t->get_String().toUtf8();
                for (std::size_t s = 0; s < keys.size(); ++s) {
                    if (wt == words[s]) continue;
                    int order = base->CompareToIndexValue(*t, stored[s].data(), 0, swap);
                    EXPECT_EQ(order < 0, wt < words[s])
                        << t->get_String().toUtf8() << " vs " << keys[s]->get_String().toUtf8() << " swap " << swap;
                    EXPECT_NE(order, 0);
                }
            }
        }
    }
    // A test whose first part is another kind of number, or that has no
    // part, is left to the comparison.
    std::uint64_t w = 0;
    smart_ptr<I_Value> other = internal::CreateValue(kTypeDouble, 0);
    EXPECT_FALSE(base->LeadingWordOfTest(*other, w));
    smart_ptr<I_Value> none = CreateValueCompound(new ValueParts(0, kOwnItems));
    EXPECT_FALSE(base->LeadingWordOfTest(*none, w));
}

INSTANTIATE_TEST_SUITE_P(FirstParts, CompoundLeadingWords,
                         ::testing::Values(LeadingCase{kTypeULong, false, true}, LeadingCase{kTypeLong, true, true},
                                           LeadingCase{kTypeShort, true, true}, LeadingCase{kTypeByte, false, true},
                                           LeadingCase{kTypeLLong, true, true}, LeadingCase{kTypeULLong, true, true},
                                           LeadingCase{kTypeDouble, true, false}),
                         [](auto const& info) {
                             return std::string(TypeCode2String(info.param.type).toUtf8()) +
                                    (info.param.nullable ? "_Nullable" : "");
                         });

}  // namespace
}  // namespace orx
