// The conversion rules of the eleven numeric value classes: text to number,
// numbers between types, text with a length limit, index keys in both byte
// orders, and streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "values/value_numeric.h"
#include "zshared/streams/memory_stream.h"

namespace orx {
namespace {

// Tests the numeric value classes from two tables. Instances lists facts, extremes and a maker for
// each class, and the parameterised tests run the shared rules once per row; kConversions lists
// single conversions, which Apply carries out on a value found by name. Results are mostly
// compared as text, so one expected string serves all widths. The single tests at the end cover
// cases that depend on a particular class, such as the signed minimum or a stored boolean byte.
std::string Utf8(String const& s) { return s.toUtf8(); }

// One row per instance: its facts and its extreme values as text.
struct Instance {
    char const* name;
    std::uint32_t code;
    VALUE_CATEGORY category;
    // The size in bytes of the stored number, which is also the size of its index key, stream form
    // and binary image. Medium and UMedium take 4 here.
    std::uint32_t width;
    // What get_MaxChars reports. It can exceed the longest text: Boolean says 7 although it prints
    // "0" or "1", and Short says 6, which is the length of "-32768".
    std::uint32_t maxChars;
    char const* minText;
    char const* maxText;
    std::function<smart_ptr<I_Value>()> make;
};

template <class V>
std::function<smart_ptr<I_Value>()> Maker() {
    // Each call makes a new value, and the smart pointer owns it from the start.
    return [] { return smart_ptr<I_Value>(new V()); };
}

std::vector<Instance> const& Instances() {
    // A local static is built on first use. INSTANTIATE_TEST_SUITE_P asks for the rows while
    // globals are still being set up, so a global vector would depend on initialisation order.
    static std::vector<Instance> const rows = {
        {"Boolean", 2, vcUIntegerType, 1, 7, "0", "1", Maker<Value_bool>()},
        {"Byte", 3, vcUIntegerType, 1, 3, "0", "255", Maker<Value_byte>()},
        {"Short", 4, vcIntegerType, 2, 6, "-32768", "32767", Maker<Value_short>()},
        {"UShort", 5, vcUIntegerType, 2, 5, "0", "65535", Maker<Value_ushort>()},
        {"Medium", 6, vcIntegerType, 4, 11, "-2147483648", "2147483647", Maker<Value_medium>()},
        {"UMedium", 7, vcUIntegerType, 4, 10, "0", "4294967295", Maker<Value_umedium>()},
        {"Long", 8, vcIntegerType, 4, 11, "-2147483648", "2147483647", Maker<Value_long>()},
        {"ULong", 9, vcUIntegerType, 4, 10, "0", "4294967295", Maker<Value_ulong>()},
        {"LLong", 10, vcIntegerType, 8, 20, "-9223372036854775808", "9223372036854775807",
         Maker<Value_llong>()},
        {"ULLong", 11, vcUIntegerType, 8, 20, "0", "18446744073709551615", Maker<Value_ullong>()},
        {"ObjectPtr", 30, vcUIntegerType, 4, 10, "0", "4294967295", Maker<Value_objectptr>()},
    };
    return rows;
}

Instance const& Find(char const* name) {
    for (Instance const& i : Instances())
        if (std::strcmp(i.name, name) == 0) return i;
    // A misspelt name in the conversion table stops the test here instead of letting the row pass
    // unchecked.
    throw std::runtime_error(name);
}

// ---- the conversion table ------------------------------------------------------

enum class Op { Text8, Text16, Text8Ranged, Text16Ranged, Long, LLong, Double };

struct Conversion {
    // Must match a name in Instances exactly, since Find looks it up by text.
    char const* instance;
    Op op;
    // Null for the number operations. The ranged operations use no more than the first three
    // characters.
    char const* text;   // for the text operations
    // A double holds all the integers used in the table exactly, also 4294967301, which is 2 to
    // the power 32 plus 5 and leaves 5 in a ULong.
    double number;      // for the number operations
    // The text that get_String must give afterwards. Narrowed numbers keep their low bits: 300 -
    // 256 = 44 for a Byte, and 70000 - 65536 = 4464 for a Short.
    char const* expected;
};

// Every value starts at 7, so "unchanged" reads 7.
std::vector<Conversion> const kConversions = {
    // No range check: the low bits are kept.
    {"Byte", Op::Text8, "300", 0, "44"},
    {"Byte", Op::Text16, "300", 0, "44"},
    {"Short", Op::Text8, "70000", 0, "4464"},
    {"Short", Op::Text8, "-1", 0, "-1"},
    {"ULong", Op::Text8, "-1", 0, "4294967295"},
    {"ULong", Op::Text16, "-1", 0, "4294967295"},
    {"ObjectPtr", Op::Text8, "-1", 0, "4294967295"},
    {"LLong", Op::Text8, "99999999999999999999", 0, "9223372036854775807"},
    {"LLong", Op::Text8, "  -12x", 0, "-12"},
    {"ULLong", Op::Text8, "18446744073709551615", 0, "18446744073709551615"},
    {"UMedium", Op::Text8, "99999999999999999999", 0, "4294967295"},
    // The four-letter true rule; Byte has none.
    {"Long", Op::Text8, "TRUE", 0, "1"},
    {"Long", Op::Text16, "Truest", 0, "1"},
    {"ULLong", Op::Text8, "TRUE", 0, "1"},
    {"Byte", Op::Text8, "TRUE", 0, "0"},
    {"Short", Op::Text8, "tru", 0, "0"},
    // No number: 0, except the ULLong scan of 8-bit text, which leaves the value.
    {"ULLong", Op::Text8, "abc", 0, "7"},
    {"LLong", Op::Text8, "abc", 0, "0"},
    {"ULLong", Op::Text16, "abc", 0, "0"},
    // The boolean rule.
    {"Boolean", Op::Text8, "t", 0, "0"},
    {"Boolean", Op::Text8, "yes", 0, "0"},
    {"Boolean", Op::Text8, "false", 0, "0"},
    {"Boolean", Op::Text8, "2", 0, "0"},
    {"Boolean", Op::Text8, " 1", 0, "0"},
    {"Boolean", Op::Text8, "10", 0, "1"},
    {"Boolean", Op::Text8, "1x", 0, "1"},
    {"Boolean", Op::Text16, "trueish", 0, "1"},
    {"Boolean", Op::Text16, "TrUe", 0, "1"},
    // A ranged text stops at its end even without a zero there.
    {"Long", Op::Text8Ranged, "12345", 0, "123"},
    {"Boolean", Op::Text8Ranged, "tru" "e", 0, "0"},
    {"ULLong", Op::Text8Ranged, "98765", 0, "987"},
    {"ULLong", Op::Text16Ranged, "98765", 0, "987"},
    {"Short", Op::Text16Ranged, "-4567", 0, "-45"},
    {"Boolean", Op::Text16Ranged, "1", 0, "1"},
    // Numbers between types: two's complement, floating point toward zero.
    {"UShort", Op::Long, nullptr, 70000, "4464"},
    {"ULLong", Op::Long, nullptr, -1, "18446744073709551615"},
    {"Byte", Op::Long, nullptr, -1, "255"},
    {"LLong", Op::Long, nullptr, -1, "-1"},
    {"ULong", Op::LLong, nullptr, 4294967296.0 + 5, "5"},
    {"Short", Op::Double, nullptr, 2.9, "2"},
    {"Short", Op::Double, nullptr, -2.9, "-2"},
    {"Boolean", Op::Double, nullptr, 0.5, "1"},
    {"Boolean", Op::Double, nullptr, 0.0, "0"},
    {"Boolean", Op::Double, nullptr, std::nan(""), "1"},
    // Outside the range, floating point stops at the type's limits.
    {"Short", Op::Double, nullptr, 1e9, "32767"},
    {"ULong", Op::Double, nullptr, -5.0, "0"},
    {"LLong", Op::Double, nullptr, 1e30, "9223372036854775807"},
    {"Long", Op::Double, nullptr, std::nan(""), "0"},
};

void Apply(I_Value& v, Conversion const& c) {
    std::string text = c.text ? c.text : "";
    // Widening character by character is right for ASCII only, so rows must not hold other text.
    std::u16string text16(text.begin(), text.end());
    switch (c.op) {
        case Op::Text8: v.put_String(text.c_str()); break;
        case Op::Text16: v.put_String(text16.c_str()); break;
        case Op::Text8Ranged: {
            // Three characters of the text, with no zero after them.
            std::vector<char> bytes(text.begin(), text.end());
            // The row's text needs at least three characters, or the end would lie outside the
            // vector. The longer rows have more digits after it, so a parser that overruns gives a
            // different number: 12345 instead of 123.
            v.put_String(bytes.data(), bytes.data() + 3);
            break;
        }
        case Op::Text16Ranged: {
            // At most three units, with no zero after them.
            std::vector<char16_t> units(text16.begin(), text16.end());
            // The minimum is needed for the row "1", which has a single unit.
            v.put_String(units.data(), units.data() + std::min<std::size_t>(3, units.size()));
            break;
        }
        // The cast to int needs a number within int's range; larger ones belong to the LLong
        // operation.
        case Op::Long: v.put_Long(static_cast<int>(c.number)); break;
        case Op::LLong: v.put_LLong(static_cast<long long>(c.number)); break;
        case Op::Double: v.put_Double(c.number); break;
    }
}

TEST(ValueNumeric, ConversionTable) {
    for (Conversion const& c : kConversions) {
        smart_ptr<I_Value> v = Find(c.instance).make();
        // The known start makes a put that changes nothing visible: a ULLong given "abc" as 8-bit
        // text still reads 7, where a LLong reads 0.
        v->put_Long(7);
        Apply(*v, c);
        EXPECT_EQ(Utf8(v->get_String()), c.expected)
            << c.instance << " from " << (c.text ? c.text : "") << " / " << c.number;
    }
}

TEST(ValueNumeric, NullTextStoresZero) {
    for (Instance const& inst : Instances()) {
        smart_ptr<I_Value> v = inst.make();
        v->put_Long(1);
        // The cast chooses the overload; a bare nullptr would fit both the 8-bit and the UTF-16
        // form. The 1 put before shows that the 0 was really stored.
        v->put_String(static_cast<char const*>(nullptr));
        EXPECT_EQ(v->get_ULLong(), 0u) << inst.name;
        v->put_Long(1);
        v->put_String(static_cast<char16_t const*>(nullptr));
        EXPECT_EQ(v->get_ULLong(), 0u) << inst.name;
    }
}

// ---- per-instance rules ----------------------------------------------------------

class ValueNumericEach : public ::testing::TestWithParam<Instance> {};

TEST_P(ValueNumericEach, TypeFacts) {
    Instance const& inst = GetParam();
    smart_ptr<I_Value> v = inst.make();
    EXPECT_EQ(v->get_Type(), inst.code);
    EXPECT_EQ(v->get_Category(), inst.category);
    EXPECT_EQ(v->get_MaxChars(), inst.maxChars);
    EXPECT_EQ(v->get_Length(), inst.width);
    EXPECT_EQ(v->get_ByteLengthForIndex(), inst.width);
    EXPECT_EQ(static_cast<std::uint32_t>(v->end() - v->begin()), inst.width);
    EXPECT_FALSE(v->get_IsNullable());
    EXPECT_EQ(v->get_CompareType(), kCompareOwn);
    // The interface pointer must be the same address the value is held by, not just some non-null
    // pointer.
    EXPECT_EQ(v->QueryInterface(IID_I_Value), static_cast<void*>(v.get()));
    EXPECT_NE(v->QueryInterface(IID_I_Serializable), nullptr);
    EXPECT_EQ(v->QueryInterface(2202), nullptr);  // no binary face
    EXPECT_EQ(Utf8(v->get_TypeString("en_US")), inst.name);
}

TEST_P(ValueNumericEach, ExtremesReadBackAsText) {
    Instance const& inst = GetParam();
    for (char const* text : {inst.minText, inst.maxText}) {
        smart_ptr<I_Value> v = inst.make();
        v->put_String(text);
        EXPECT_EQ(Utf8(v->get_String()), text) << inst.name;
        std::u16string t16(text, text + std::strlen(text));
        // Overwrites the first result, so the second check cannot pass on what the 8-bit put left
        // behind.
        v->put_Long(3);
        v->put_String(String(t16.c_str()));
        EXPECT_EQ(Utf8(v->get_String(-1)), text) << inst.name;
    }
}

// get_String with a limit cuts the text; the buffer forms write the text and
// a zero and answer the zero's address.
TEST_P(ValueNumericEach, TextWithLimit) {
    Instance const& inst = GetParam();
    smart_ptr<I_Value> v = inst.make();
    // Takes the longer of the two extremes: the minimum with its minus sign for signed types, the
    // maximum for unsigned ones.
    char const* text = inst.category == vcIntegerType ? inst.minText : inst.maxText;
    int len = static_cast<int>(std::strlen(text));
    v->put_String(text);

    EXPECT_EQ(Utf8(v->get_String(0)), "");
    for (int m : {1, 2, len - 1, len, static_cast<int>(inst.maxChars), 100, -1}) {
        // Boolean's text has one character, so len - 1 is 0 there. A limit of 0 means empty text
        // and is checked separately above.
        if (m == 0) continue;
        // A limit of at least 1 cuts the text; -1 stands for no limit and expects all of it.
        std::string expected(text, (m >= 1 && m < len) ? m : len);
        EXPECT_EQ(Utf8(v->get_String(m)), expected) << inst.name << " m=" << m;

        if (m < 1) continue;
        // Room for m characters, the zero and one spare element.
        std::vector<char> buf8(m + 2, 'x');
        char* end8 = v->get_String(buf8.data(), m);
        // Asserted rather than expected, because the next line reads through this pointer.
        ASSERT_EQ(end8, buf8.data() + expected.size()) << inst.name << " m=" << m;
        EXPECT_EQ(*end8, 0);
        EXPECT_EQ(std::string(buf8.data()), expected);

        std::vector<char16_t> buf16(m + 2, u'x');
        char16_t* end16 = v->get_String(buf16.data(), m);
        ASSERT_EQ(end16, buf16.data() + expected.size());
        EXPECT_EQ(*end16, 0);
        EXPECT_EQ(std::u16string(buf16.data()), std::u16string(expected.begin(), expected.end()));
    }
    char buf[4];
    // With a limit of 0 the buffer form answers nullptr, unlike the String form, which gives an
    // empty text. Callers must check before using the result as an end pointer.
    EXPECT_EQ(v->get_String(buf, 0), nullptr);
    EXPECT_EQ(v->get_String(static_cast<char*>(nullptr), 10), nullptr);
    EXPECT_EQ(v->get_String(static_cast<char16_t*>(nullptr), 10), nullptr);
}

// Index keys: the smaller number compares smaller in the type's signedness,
// with the machine's byte order and reversed.
TEST_P(ValueNumericEach, IndexKeysCompareAsNumbers) {
    Instance const& inst = GetParam();
    // Pairs (smaller, larger) whose bytes do not sort like the numbers.
    std::vector<std::pair<std::string, std::string>> pairs = {{inst.minText, inst.maxText}};
    // On a little-endian machine 1 is stored as 01 00 and 256 as 00 01, so a plain byte comparison
    // would put 256 first. A single byte cannot hold 256.
    if (inst.width > 1) pairs.push_back({"1", "256"});
    // The bits of -1 are all ones, so an unsigned comparison would place it after 1.
    if (inst.category == vcIntegerType) pairs.push_back({"-1", "1"});

    for (bool swap : {false, true}) {
        for (auto const& [small, large] : pairs) {
            smart_ptr<I_Value> a = inst.make(), b = inst.make();
            a->put_String(small.c_str());
            b->put_String(large.c_str());
            // Eight bytes fit the widest instance.
            unsigned char ka[8], kb[8];
            ASSERT_EQ(a->CopyToIndex(ka, swap), inst.width);
            ASSERT_EQ(b->CopyToIndex(kb, swap), inst.width);
            EXPECT_EQ(a->CompareIndexValues(ka, kb, swap), -1) << inst.name << " " << small;
            EXPECT_EQ(a->CompareIndexValues(kb, ka, swap), 1) << inst.name;
            EXPECT_EQ(a->CompareIndexValues(ka, ka, swap), 0) << inst.name;
            // The value comes in as the first argument; the object called on supplies the type's
            // rules. That is why a serves here for both its own number and b's.
            EXPECT_EQ(a->CompareToIndexValue(*a, kb, inst.width, swap), -1) << inst.name;
            EXPECT_EQ(a->CompareToIndexValue(*b, ka, inst.width, swap), 1) << inst.name;
            EXPECT_EQ(a->Compare(*b), -1);
            EXPECT_EQ(b->Compare(*a), 1);

            // Reading the key back with the same flag must restore the number, which shows that
            // the reversal is undone and not just tolerated by the comparison.
            smart_ptr<I_Value> back = inst.make();
            back->CopyFromIndex(kb, swap);
            EXPECT_EQ(back->Compare(*b), 0) << inst.name << " swap=" << swap;
        }
    }
}

TEST_P(ValueNumericEach, SwappedKeyIsBigEndian) {
    Instance const& inst = GetParam();
    smart_ptr<I_Value> v = inst.make();
    // The bytes count up from 01 to 08, so each type keeps the tail of the sequence: a 4-byte type
    // holds 05 06 07 08.
    v->put_ULLong(0x0102030405060708ull);
    unsigned char key[8] = {};
    v->CopyToIndex(key, true);
    if (inst.width == 1) {
        // Boolean turns any non-zero number into 1, while a Byte keeps the low byte, 8.
        EXPECT_EQ(key[0], inst.code == 2 ? 1 : 8);
    } else {
        EXPECT_EQ(key[inst.width - 1], 8) << inst.name;
        // The first key byte is the highest one kept: 8 - 4 + 1 = 5 for four bytes, 7 for two and
        // 1 for eight.
        EXPECT_EQ(key[0], 8 - inst.width + 1) << inst.name;
    }
    // SwapBytes on the value twice gives it back; 1-byte values do not change.
    unsigned long long before = v->get_ULLong();
    v->SwapBytes();
    if (inst.width == 1) {
        EXPECT_EQ(v->get_ULLong(), before);
    }
    v->SwapBytes();
    EXPECT_EQ(v->get_ULLong(), before);
}

TEST_P(ValueNumericEach, StreamRoundTrip) {
    Instance const& inst = GetParam();
    // Both extremes go into one stream, so From must take exactly its own width or the second
    // value would be read from the wrong place.
    smart_ptr<Memory_Stream> stream(new Memory_Stream());
    for (char const* text : {inst.minText, inst.maxText}) {
        smart_ptr<I_Value> v = inst.make();
        v->put_String(text);
        auto* ser = static_cast<I_Serializable*>(v->QueryInterface(IID_I_Serializable));
        ser->To(smart_ptr<I_OStream>(stream.get()));
    }
    // Two numbers and nothing else: no type code, length or NULL mark is written.
    EXPECT_EQ(stream->get_ByteSize(), 2u * inst.width);
    stream->Seek(0, kSeekFromStart);
    for (char const* text : {inst.minText, inst.maxText}) {
        smart_ptr<I_Value> v = inst.make();
        auto* ser = static_cast<I_Serializable*>(v->QueryInterface(IID_I_Serializable));
        ser->From(smart_ptr<I_IStream>(stream.get()));
        EXPECT_EQ(Utf8(v->get_String()), text) << inst.name;
    }
}

TEST_P(ValueNumericEach, CountingAndCloning) {
    Instance const& inst = GetParam();
    smart_ptr<I_Value> v = inst.make();
    v->put_String(inst.maxText);
    v->Increment();
    // Counting past the maximum wraps to the minimum, so a Byte goes from 255 to 0 and a Long from
    // 2147483647 to -2147483648. Boolean stays at 1.
    EXPECT_EQ(Utf8(v->get_String()), inst.code == 2 ? "1" : inst.minText) << inst.name;
    v->Init();
    EXPECT_EQ(v->get_Long(), 1);

    v->put_Long(1);
    v->put_IsRemote(true);
    smart_ptr<I_Value> same = v->Clone(true);
    smart_ptr<I_Value> empty = v->Clone(false);
    EXPECT_EQ(same->get_Long(), 1);
    EXPECT_EQ(empty->get_Long(), 0);
    EXPECT_TRUE(same->get_IsRemote());
    EXPECT_TRUE(empty->get_IsRemote());
    EXPECT_EQ(same->get_Type(), inst.code);

    // put_IsNull(true) means 0 here; the value is never NULL.
    v->put_IsNull(true);
    EXPECT_FALSE(v->get_IsNull());
    EXPECT_EQ(v->get_Long(), 0);
}

TEST_P(ValueNumericEach, BinaryRepresentationRoundTrip) {
    Instance const& inst = GetParam();
    smart_ptr<I_Value> v = inst.make(), back = inst.make();
    v->put_String(inst.maxText);
    // Asserted first, because the image below has a fixed 8 bytes.
    ASSERT_EQ(v->get_BinaryRepresentationByteLength(), inst.width);
    char image[8];
    v->ToBinaryRepresentation(image);
    back->FromBinaryRepresentation(image);
    EXPECT_EQ(back->Compare(*v), 0);
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllInstances, ValueNumericEach, ::testing::ValuesIn(Instances()),
                         [](auto const& info) { return std::string(info.param.name); });

// ---- cases that need a particular instance ----------------------------------------

TEST(ValueNumeric, LongMinimumWithLimits) {
    Value_long v;
    // The int minimum has no positive counterpart in int, so a conversion that simply negates it
    // would overflow.
    v.put_Long(std::numeric_limits<int>::min());
    EXPECT_EQ(Utf8(v.get_String(-1)), "-2147483648");
    // The minus sign counts towards the limit, leaving four digits.
    EXPECT_EQ(Utf8(v.get_String(5)), "-2147");
    // Eleven characters and the zero fill this buffer exactly.
    char buf[12];
    char* end = v.get_String(buf, 11);
    EXPECT_EQ(end, buf + 11);
    EXPECT_STREQ(buf, "-2147483648");
}

TEST(ValueNumeric, ByteWithLimitTwo) {
    Value_byte v;
    v.put_Byte(255);
    EXPECT_EQ(Utf8(v.get_String(2)), "25");
}

TEST(ValueNumeric, CompareWithNullAnswersOne) {
    // Overriding the NULL query alone is enough, since Compare asks the other value for it before
    // looking at numbers.
    struct NullValue : Value_long {
        bool get_IsNull() const override { return true; }
    };
    Value_long v;
    NullValue n;
    v.put_Long(-5);
    EXPECT_EQ(v.Compare(n), 1);
}

// A value of another width is compared by its number, never by reading past
// its bytes.
TEST(ValueNumeric, CompareWithOtherWidthGoesByNumber) {
    Value_short small;
    small.put_Short(-2);
    Value_llong wide;
    wide.put_LLong(5);
    EXPECT_EQ(small.Compare(wide), -1);
    wide.put_LLong(-70000);
    EXPECT_EQ(small.Compare(wide), 1);
    Value_ushort u;
    u.put_UShort(7);
    Value_ulong big;
    // 4000000000 is above the int maximum; taken as a signed 32-bit number it would be negative
    // and sort below 7.
    big.put_ULong(4000000000u);
    EXPECT_EQ(u.Compare(big), -1);
}

TEST(ValueNumeric, UnsignedKeysOfAllOnesSortLast) {
    Value_ulong u;
    unsigned int big = 4294967295u, one = 1;
    // The keys here are plain ints in the machine's own byte order, hence the swap flag is false.
    EXPECT_EQ(u.CompareIndexValues(&big, &one, false), 1);
    Value_long s;
    int minus = -1, plus = 1;
    EXPECT_EQ(s.CompareIndexValues(&minus, &plus, false), -1);
}

// A stored boolean byte other than 0 and 1 reads as true, never as an
// invalid bool.
TEST(ValueNumeric, BooleanKeyByteIsNormalised) {
    Value_bool b;
    unsigned char stored = 2;
    b.CopyFromIndex(&stored, false);
    EXPECT_TRUE(b.get_Boolean());
    EXPECT_EQ(b.get_Byte(), 1);
    unsigned char one = 1;
    // Comparing keys goes by the stored bytes, so 2 sorts after 1 although both read back as true.
    EXPECT_EQ(b.CompareIndexValues(&stored, &one, false), 1);
}

TEST(ValueNumeric, AssignConvertsBetweenTypes) {
    Value_long source;
    source.put_Long(-3);
    Value_ullong target;
    // The sign is carried to 64 bits, so -3 becomes 18446744073709551613.
    target.Assign(source);
    EXPECT_EQ(target.get_ULLong(), static_cast<unsigned long long>(-3LL));
    Value_short narrow;
    Value_llong wide;
    wide.put_LLong(70000);
    // The number is cut without an error: 70000 - 65536 = 4464.
    narrow.Assign(wide);
    EXPECT_EQ(narrow.get_Short(), 4464);
}

TEST(ValueNumeric, ShortSwap) {
    Value_short v;
    v.put_Short(0x1234);
    v.SwapBytes();
    EXPECT_EQ(v.get_Short(), 0x3412);
    short src = 0x1234, dst = 0;
    // This form swaps from one address to another, the next one swaps in place, and neither
    // touches the value's own number.
    v.SwapBytes(&src, &dst);
    EXPECT_EQ(dst, 0x3412);
    v.SwapBytes(&dst);
    EXPECT_EQ(dst, 0x1234);
}

TEST(ValueNumeric, ReferenceCountDeletesAtZero) {
    // A new object starts with a count of 0, so the first AddRef answers 1. No smart pointer may
    // hold it here, as its own counting would upset the numbers.
    auto* v = new Value_llong();
    EXPECT_EQ(v->AddRef(), 1u);
    EXPECT_EQ(v->AddRef(), 2u);
    EXPECT_EQ(v->Release(), 1u);
    EXPECT_EQ(v->Release(), 0u);  // deleted; ASan would see a leak otherwise
}

}  // namespace
}  // namespace orx
