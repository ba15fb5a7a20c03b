// Compound values: the index form written and read back in both byte
// orders, one order shared by every comparison, prefix comparisons by
// leading parts, NULL parts, and damaged stored keys refused with a code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "values/value_compound.h"
#include "values/value_numeric_nullable.h"
#include "zshared/errors/exception.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace {

// A key of (long a, nullable long b, nullable bytes c); kNull leaves a part NULL.
constexpr long long kNull = -999999;

smart_ptr<I_Value> Part(std::uint32_t type, bool nullable) {
    return internal::CreateValue(type, nullable ? internal::kValueNullable : 0);
}

// Builds the compound first and then fills its parts, which are numbered from 1. Nullable parts
// start out NULL, so kNull for b or a null pointer for c simply skips the put; an empty string is
// still put as a value. Without withBytes the key has only the two fixed-width parts.
smart_ptr<I_Value> MakeKey(long long a, long long b, char const* c, bool withBytes = true) {
    smart_ptr<ValueParts> parts = new ValueParts(3, kOwnItems);
    parts->AddItem(Part(kTypeLong, false));
    parts->AddItem(Part(kTypeLong, true));
    if (withBytes) {
        smart_ptr<I_Value> bytes = Part(kTypeVarBinary, true);
        bytes->put_Allocated(64);
        parts->AddItem(bytes);
    }
    smart_ptr<I_Value> key = CreateValueCompound(parts);
    auto* k = dynamic_cast<I_ValueCompound*>(key.get());
    k->get_Part(1)->put_LLong(a);
    if (b != kNull) k->get_Part(2)->put_LLong(b);
    if (withBytes && c) k->get_Part(3)->put_String(c, c + std::strlen(c));
    return key;
}

// For compound values only. The reference does not keep the value alive, so the caller must hold
// the smart pointer while using it.
I_ValueCompound& Parts(smart_ptr<I_Value> const& v) { return *dynamic_cast<I_ValueCompound*>(v.get()); }

std::vector<char> Stored(I_Value const& v, bool swap) {
    // Eight spare bytes of 0x55 follow the key, so a reader has to find the end from the stored
    // length and not from the buffer's size.
    std::vector<char> bytes(v.get_ByteLengthForIndex() + 8, '\x55');
    EXPECT_EQ(v.CopyToIndex(bytes.data(), swap), v.get_ByteLengthForIndex());
    return bytes;
}

// Keys in ascending order: NULL parts first, shorter bytes before longer.
std::vector<smart_ptr<I_Value>> OrderedKeys() {
    // The tests take a key's position as its rank, so a new key must go in at its sorted place and
    // differ from the others. An earlier part outweighs later ones: (0, NULL, "z") comes before
    // (0, 7, "a"). The negative numbers check signed order, and 70000 does not fit in 16 bits.
    return {MakeKey(-5, kNull, nullptr), MakeKey(-5, kNull, "a"), MakeKey(-5, -1, nullptr), MakeKey(-5, 0, ""),
            MakeKey(-5, 0, "a"),         MakeKey(-5, 0, "ab"),   MakeKey(-5, 0, "b"),       MakeKey(0, kNull, "z"),
            MakeKey(0, 7, "a"),          MakeKey(3, -100, "a"),  MakeKey(3, 100, nullptr),  MakeKey(70000, 1, "")};
}

TEST(ValueCompound, IndexFormRoundTripsInBothByteOrders) {
    for (bool swap : {false, true}) {
        for (auto const& key : OrderedKeys()) {
            std::vector<char> stored = Stored(*key, swap);
            // The total length is read from the stored bytes themselves, so it too must be read in
            // the right byte order.
            EXPECT_EQ(Value_Compound::StoredBytes(stored.data(), swap), key->get_ByteLengthForIndex());
            smart_ptr<I_Value> back = key->Clone(false);
            back->CopyFromIndex(stored.data(), swap);
            EXPECT_EQ(back->Compare(*key), 0) << key->get_String().toUtf8() << " swap " << swap;
            // The NULL state is checked part by part, so that a part coming back NULL or not NULL
            // by mistake is named by its number.
            for (std::uint32_t i = 1; i <= 3; ++i)
                EXPECT_EQ(Parts(back).get_Part(i)->get_IsNull(), Parts(key).get_Part(i)->get_IsNull()) << i;
            EXPECT_EQ(back->get_String().toUtf8(), key->get_String().toUtf8());
        }
    }
}

TEST(ValueCompound, EveryComparisonGivesTheSameOrder) {
    std::vector<smart_ptr<I_Value>> keys = OrderedKeys();
    for (bool swap : {false, true}) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::vector<char> si = Stored(*keys[i], swap);
            for (std::size_t j = 0; j < keys.size(); ++j) {
                std::vector<char> sj = Stored(*keys[j], swap);
                // The results are compared for equality, so each comparison must return exactly
                // -1, 0 or 1, not just the right sign.
                int expected = i == j ? 0 : (i < j ? -1 : 1);
                SCOPED_TRACE(keys[i]->get_String().toUtf8() + " vs " + keys[j]->get_String().toUtf8());
                EXPECT_EQ(keys[i]->Compare(*keys[j]), expected);
                // keys[0] does the comparing, but its own value must not count: the two sides are
                // the argument and the stored bytes.
                EXPECT_EQ(keys[0]->CompareToIndexValue(*keys[i], sj.data(), 0, swap), expected);
                EXPECT_EQ(keys[0]->CompareIndexValues(si.data(), sj.data(), swap), expected);
            }
        }
    }
}

TEST(ValueCompound, PrefixComparesOnlyTheLeadingParts) {
    // base holds (0, 0, "") while the stored key is (5, 7, "x"), so a result that used base's own
    // value would show up as wrong.
    smart_ptr<I_Value> base = MakeKey(0, 0, "");
    std::vector<char> stored = Stored(*MakeKey(5, 7, "x"), false);
    struct Case {
        long long a, b;
        char const* c;
        std::uint32_t n;
        int expected;
    };
    // With n = 1 only a counts, so (5, 9, "z") equals the stored (5, 7, "x"). With n = 2, b = 8
    // gives 1 and a NULL b gives -1. With n = 3, "a" against "x" gives -1. An n of 9, more than
    // the key has parts, compares all three.
    Case const cases[] = {
        {5, 1, "a", 1, 0},   {5, 9, "z", 1, 0},  {4, 9, "z", 1, -1}, {6, 0, "", 1, 1},
        {5, 7, "a", 2, 0},   {5, 8, "a", 2, 1},  {5, 7, "a", 3, -1}, {5, 7, "x", 3, 0},
        {5, 7, "x", 9, 0},   {5, kNull, "", 2, -1},
    };
    for (Case const& c : cases) {
        smart_ptr<I_Value> test = MakeKey(c.a, c.b, c.c);
        EXPECT_EQ(base->CompareToIndexValue(*test, stored.data(), c.n, false), c.expected)
            << c.a << "," << c.b << "," << c.c << " n=" << c.n;
        // A test value that stands for its first n parts compares the same
        // in comparisons that pass no length.
        Parts(test).put_ComparedParts(c.n);
        // The 0 means that no length is passed, so the count set on the test value decides.
        EXPECT_EQ(base->CompareToIndexValue(*test, stored.data(), 0, false), c.expected) << " n=" << c.n;
    }
}

TEST(ValueCompound, FixedWidthPartsGiveOneSize) {
    smart_ptr<I_Value> fixed = MakeKey(1, kNull, nullptr, false);
    EXPECT_FALSE(Parts(fixed).get_IsVariableLength());
    EXPECT_EQ(fixed->get_ByteLengthForIndex(), fixed->get_Allocated());
    // Two bytes of key length, then for each part a two-byte header and four bytes of value: 2 + 2
    // * (2 + 4) = 14. The second part is NULL here and still takes its full width, which is why
    // setting it to 3 leaves the size unchanged.
    EXPECT_EQ(fixed->get_ByteLengthForIndex(), 2u + 2 * (2 + 4));
    Parts(fixed).get_Part(2)->put_Long(3);
    EXPECT_EQ(fixed->get_ByteLengthForIndex(), fixed->get_Allocated());

    smart_ptr<I_Value> variable = MakeKey(1, 2, "abc");
    EXPECT_TRUE(Parts(variable).get_IsVariableLength());
    // The stored size follows the three bytes held, while the allocated size has to cover the 64
    // the part may hold.
    EXPECT_LT(variable->get_ByteLengthForIndex(), variable->get_Allocated());
}

TEST(ValueCompound, NullStateOfTheWhole) {
    smart_ptr<I_Value> key = MakeKey(1, 2, "x");
    EXPECT_FALSE(key->get_IsNull());
    EXPECT_TRUE(key->get_IsNullable());
    // Setting the whole to NULL reaches down to the parts, and those that are nullable become
    // NULL.
    key->put_IsNull(true);
    // The plain long part cannot be NULL, so the whole is not.
    EXPECT_FALSE(key->get_IsNull());
    EXPECT_TRUE(Parts(key).get_Part(2)->get_IsNull());
    EXPECT_TRUE(Parts(key).get_Part(3)->get_IsNull());

    smart_ptr<ValueParts> parts = new ValueParts(2, kOwnItems);
    parts->AddItem(Part(kTypeLong, true));
    parts->AddItem(Part(kTypeLLong, true));
    smart_ptr<I_Value> nullable = CreateValueCompound(parts);
    EXPECT_TRUE(nullable->get_IsNull());
    // One part with a value is enough to make the whole not NULL, and zero counts as a value.
    Parts(nullable).get_Part(2)->put_LLong(0);
    EXPECT_FALSE(nullable->get_IsNull());

    smart_ptr<I_Value> empty = CreateValueCompound(new ValueParts(0, kOwnItems));
    // A key without parts is not NULL, even though it has no part that holds a value; its stored
    // form is the two length bytes alone.
    EXPECT_FALSE(empty->get_IsNull());
    EXPECT_EQ(empty->get_ByteLengthForIndex(), 2u);
    EXPECT_EQ(empty->Compare(*empty->Clone()), 0);
}

TEST(ValueCompound, CloneAndAssignCopyEveryPart) {
    smart_ptr<I_Value> key = MakeKey(9, 8, "xy");
    smart_ptr<I_Value> copy = key->Clone(true);
    EXPECT_EQ(copy->Compare(*key), 0);
    Parts(copy).get_Part(1)->put_Long(10);
    EXPECT_EQ(Parts(key).get_Part(1)->get_Long(), 9);  // parts are not shared

    smart_ptr<I_Value> blank = key->Clone(false);
    EXPECT_TRUE(Parts(blank).get_Part(2)->get_IsNull());
    // The NULL parts of the blank clone must be overwritten along with the plain one.
    blank->Assign(*key);
    EXPECT_EQ(blank->Compare(*key), 0);
    EXPECT_EQ(blank->get_String().toUtf8(), "9,8," + Parts(key).get_Part(3)->get_String().toUtf8());
}

TEST(ValueCompound, DamagedStoredKeysAreRefused) {
    smart_ptr<I_Value> key = MakeKey(1, 2, "abc");
    std::vector<char> good = Stored(*key, false);
    // Changes a copy, so good stays intact as the sound side of the comparisons below.
    auto damaged = [&](auto change) {
        std::vector<char> bytes = good;
        change(bytes.data());
        return bytes;
    };
    // The changes rely on the layout: the key length is in bytes 0 and 1, the first part's header
    // in bytes 2 and 3. A length raised by one leaves a single byte after the last part, half of a
    // two-byte header. The forms were stored unswapped, so the numbers can be edited in native
    // order.
    std::vector<std::vector<char>> cases = {
        // The key length cuts the last part short.
        damaged([](char* p) { std::uint16_t l; std::memcpy(&l, p, 2); l -= 2; std::memcpy(p, &l, 2); }),
        // The first part claims more bytes than the key holds.
        damaged([](char* p) { std::uint16_t h = 0x7FF0; std::memcpy(p + 2, &h, 2); }),
        // A fixed-width part of the wrong width.
        damaged([](char* p) { std::uint16_t h = 3; std::memcpy(p + 2, &h, 2); }),
        // A header cut in half at the end of the key.
        damaged([](char* p) { std::uint16_t l; std::memcpy(&l, p, 2); l += 1; std::memcpy(p, &l, 2); }),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        char const* bytes = cases[i].data();
        smart_ptr<I_Value> into = key->Clone(false);
        EXPECT_EQ(test::ErrorOf([&] { into->CopyFromIndex(bytes, false); }), 0x83502u) << i;
        // Apart from the damage both sides hold the same key, so a comparison may not report
        // equality before it has checked the stored form to its end.
        EXPECT_EQ(test::ErrorOf([&] { key->CompareIndexValues(bytes, good.data(), false); }), 0x83502u) << i;
        EXPECT_EQ(test::ErrorOf([&] { key->CompareToIndexValue(*key, bytes, 0, false); }), 0x83502u) << i;
    }
}

TEST(ValueCompound, SwapBytesTurnsAFormIntoTheOtherOrder) {
    smart_ptr<I_Value> key = MakeKey(-77, 12345, "abc");
    std::vector<char> native = Stored(*key, false), swapped = Stored(*key, true);
    std::vector<char> turned(native.size());
    key->SwapBytes(native.data(), turned.data());
    // Lengths, headers and numbers must be turned, but the bytes "abc" must stay in sequence. Only
    // the key's own length is compared, since the spare bytes are 0x55 in one buffer and zero in
    // the other.
    EXPECT_TRUE(std::equal(swapped.begin(), swapped.begin() + key->get_ByteLengthForIndex(), turned.begin()));
}

}  // namespace
}  // namespace orx
