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

#include "kernel/standalone_localizable.h"
#include "values/value_compound.h"
#include "zshared/exception.h"
#include "zshared/value_factory.h"
#include "zshared/value_string.h"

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

}  // namespace
}  // namespace orx
