// Nullable numeric values and raw byte values: the NULL state, its order,
// text puts that clear it, cloning, and the byte store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "values/value_numeric_nullable.h"
#include "values/value_raw.h"
#include "zshared/streams/memory_stream.h"

namespace orx {
namespace {

// Tests nullable numbers and raw byte values. A nullable number pairs its number with a NULL flag:
// new values start NULL, puts clear the flag, and Compare, Clone and Assign take it into account.
// A raw value owns a byte buffer with a length and a separate capacity; its texts are hexadecimal,
// and its index keys and streams carry the length in front of the data. Only the nullable raw form
// can be NULL.
std::string Utf8(String const& s) { return s.toUtf8(); }

// ---- nullable numbers ---------------------------------------------------------------

TEST(ValueNullable, NewValueIsNull) {
    Value_long_null v;
    EXPECT_TRUE(v.get_IsNullable());
    EXPECT_TRUE(v.get_IsNull());
    EXPECT_EQ(Utf8(v.get_String()), "");
    EXPECT_EQ(v.get_Long(), 0);
}

TEST(ValueNullable, PutsAndNullFlag) {
    Value_long_null v;
    v.put_Long(5);
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_Long(), 5);
    v.put_IsNull(true);
    EXPECT_TRUE(v.get_IsNull());
    // Setting NULL discards the 5, so clearing the flag again uncovers 0 and not the old number.
    EXPECT_EQ(v.get_Long(), 0);
    v.put_IsNull(false);
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_Long(), 0);
}

// Every numeric put clears NULL.
TEST(ValueNullable, EveryNumberPutClearsNull) {
    using Put = void (*)(I_Value&);
    // The lambdas capture nothing and so convert to plain function pointers. The puts of 1.5 are
    // cut to 1 in a 64-bit integer, which lets one expected number serve the whole list.
    Put const puts[] = {
        [](I_Value& v) { v.put_Boolean(true); },   [](I_Value& v) { v.put_Byte(1); },
        [](I_Value& v) { v.put_Short(1); },        [](I_Value& v) { v.put_UShort(1); },
        [](I_Value& v) { v.put_Medium(1); },       [](I_Value& v) { v.put_Long(1); },
        [](I_Value& v) { v.put_ULong(1); },        [](I_Value& v) { v.put_LLong(1); },
        [](I_Value& v) { v.put_ULLong(1); },       [](I_Value& v) { v.put_Float(1.5f); },
        [](I_Value& v) { v.put_Double(1.5); },
    };
    for (Put put : puts) {
        // A fresh value for each put starts out NULL, so an earlier put cannot hide one that fails
        // to clear the flag.
        Value_llong_null v;
        put(v);
        EXPECT_FALSE(v.get_IsNull());
        EXPECT_EQ(v.get_LLong(), 1);
    }
}

TEST(ValueNullable, NullTextKeepsNumberButClearsNull) {
    Value_long_null v;
    v.put_Long(7);
    // A null pointer still counts as a put here: the flag goes, the 7 stays. The plain numeric
    // classes store 0 in this case. The cast picks the 8-bit overload.
    v.put_String(static_cast<char const*>(nullptr));
    EXPECT_EQ(v.get_Long(), 7);
    EXPECT_FALSE(v.get_IsNull());

    Value_long_null n;
    n.put_String(static_cast<char16_t const*>(nullptr));
    EXPECT_FALSE(n.get_IsNull());
    EXPECT_EQ(n.get_Long(), 0);
}

TEST(ValueNullable, TextRules) {
    struct Case {
        char const* text;
        bool boolean;
        int number;
    };
    // The boolean asks for a leading 1 or the word true, while the long reads a leading number. So
    // "-8" is false for the one and -8 for the other, and "yes" gives false and 0.
    Case const cases[] = {{"TRUE", true, 1}, {"1x", true, 1}, {"0", false, 0},
                          {"yes", false, 0}, {"-8", false, -8}};
    for (Case const& c : cases) {
        Value_bool_null b;
        Value_long_null l;
        b.put_String(c.text);
        // The long takes its text as a String and the boolean takes a char pointer, so the table
        // runs through both entries.
        l.put_String(String::fromUtf8(c.text));
        EXPECT_EQ(b.get_Boolean(), c.boolean) << c.text;
        EXPECT_EQ(l.get_Long(), c.number) << c.text;
        EXPECT_FALSE(b.get_IsNull());
        EXPECT_FALSE(l.get_IsNull());
    }
}

TEST(ValueNullable, NullSortsFirstAndEqualsNull) {
    Value_long_null null1, null2, zero, minus;
    zero.put_Long(0);
    minus.put_Long(-100);
    EXPECT_EQ(null1.Compare(null2), 0);
    EXPECT_EQ(null1.Compare(zero), -1);
    // NULL is not compared as the 0 that get_Long would give: against -100 that would answer 1. It
    // sorts below all numbers, negative ones included.
    EXPECT_EQ(null1.Compare(minus), -1);
    EXPECT_EQ(zero.Compare(null1), 1);
    EXPECT_EQ(minus.Compare(zero), -1);
    // A plain value compared with a NULL one answers 1 too.
    Value_long plain;
    EXPECT_EQ(plain.Compare(null1), 1);
}

TEST(ValueNullable, CloneKeepsNullAndRemote) {
    Value_ulong_null v;
    v.put_IsRemote(true);
    smart_ptr<I_Value> nullCopy = v.Clone(true);
    EXPECT_TRUE(nullCopy->get_IsNull());
    EXPECT_TRUE(nullCopy->get_IsRemote());

    v.put_ULong(9);
    smart_ptr<I_Value> copy = v.Clone(true);
    smart_ptr<I_Value> empty = v.Clone(false);
    EXPECT_FALSE(copy->get_IsNull());
    EXPECT_EQ(copy->get_ULong(), 9u);
    // Without data the clone goes back to the starting state of a nullable value, NULL, although
    // the source holds 9.
    EXPECT_TRUE(empty->get_IsNull());
    EXPECT_TRUE(empty->get_IsRemote());
    EXPECT_EQ(empty->get_Type(), kTypeULong);
}

TEST(ValueNullable, IndexAndInitClearNull) {
    Value_llong_null v;
    long long key = 42;
    // The key is just the number and has no NULL mark, so reading one always leaves a value that
    // is not NULL.
    v.CopyFromIndex(&key, false);
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_LLong(), 42);

    Value_objectptr_null p;
    p.Init();
    EXPECT_FALSE(p.get_IsNull());
    EXPECT_EQ(p.get_ULong(), 1u);
}

TEST(ValueNullable, AssignCarriesNull) {
    Value_long_null source, target;
    target.put_Long(3);
    // The NULL source wins over the 3 already in the target.
    target.Assign(source);
    EXPECT_TRUE(target.get_IsNull());
    source.put_Long(-4);
    target.Assign(source);
    EXPECT_FALSE(target.get_IsNull());
    EXPECT_EQ(target.get_Long(), -4);
}

TEST(ValueNullable, BufferFormsOfNullWriteEmptyText) {
    Value_long_null v;
    // The buffers are filled beforehand so that a terminator that was not written would show.
    char buf8[4] = "xyz";
    char16_t buf16[4] = u"xyz";
    EXPECT_EQ(v.get_String(buf8, 3), buf8);
    EXPECT_EQ(buf8[0], 0);
    EXPECT_EQ(v.get_String(buf16, 3), buf16);
    EXPECT_EQ(buf16[0], 0);
    EXPECT_EQ(v.get_String(static_cast<char*>(nullptr), 3), nullptr);
    v.put_Long(-12);
    // "-12" takes three characters and the zero takes the fourth, which fills buf8 exactly. The
    // limit counts characters and not the terminator, so a buffer needs one element more than the
    // limit.
    char* end = v.get_String(buf8, 3);
    EXPECT_STREQ(buf8, "-12");
    EXPECT_EQ(end, buf8 + 3);
}

// ---- raw bytes ----------------------------------------------------------------------

std::uint8_t const kBytes[] = {0x00, 0x01, 0xAB, 0xFF, 0x10, 0x00, 0x7F, 0x80, 0x22, 0x33};

TEST(ValueRaw, TypeFacts) {
    Value_fixedbinary fixed(4);
    Value_varbinary var(4096);
    Value_picture picture;
    Value_fixedbinary_null nullable;
    EXPECT_EQ(fixed.get_Type(), 21u);
    EXPECT_EQ(var.get_Type(), 22u);
    EXPECT_EQ(picture.get_Type(), 25u);
    EXPECT_EQ(nullable.get_Type(), 21u);
    for (I_Value* v : std::initializer_list<I_Value*>{&fixed, &var, &picture, &nullable}) {
        EXPECT_EQ(v->get_Category(), vcBinaryType);
        EXPECT_EQ(v->get_MaxChars(), 4294967295u);
        // Values made directly from these classes report their capacity as it is. The fixed value
        // from CreateValue_Raw in the factory test adds 2 bytes for the cell's length.
        EXPECT_EQ(v->get_StorageSize(), v->get_Allocated());
        EXPECT_EQ(v->get_CompareType(), kCompareOwn);
        EXPECT_NE(v->QueryInterface(IID_I_ValueBinary), nullptr);
        EXPECT_NE(v->QueryInterface(IID_I_Serializable), nullptr);
    }
    EXPECT_EQ(var.get_Allocated(), 4096u);
    EXPECT_EQ(Utf8(var.get_TypeString()), "VarBinary");
}

TEST(ValueRaw, OnlyTheNullableFormIsNull) {
    Value_fixedbinary plain(8);
    Value_fixedbinary_null nullable(8);
    EXPECT_TRUE(nullable.get_IsNull());
    // The plain form ignores the request for NULL, so callers must ask get_IsNullable before
    // relying on it.
    plain.put_IsNull(true);
    EXPECT_FALSE(plain.get_IsNull());
    EXPECT_FALSE(plain.get_IsNullable());

    nullable.put_Data(kBytes, 3);
    EXPECT_FALSE(nullable.get_IsNull());
    nullable.put_IsNull(true);
    EXPECT_TRUE(nullable.get_IsNull());
    // Going back to NULL also drops the three bytes.
    EXPECT_EQ(nullable.get_Length(), 0u);
}

TEST(ValueRaw, CloneWithoutDataKeepsAllocation) {
    Value_varbinary v(16);
    v.put_Data(kBytes, 10);
    v.put_IsRemote(true);
    smart_ptr<I_Value> empty = v.Clone(false);
    // Capacity and the remote flag belong to the value's shape and are kept; the 10 data bytes are
    // not. The result is empty but not NULL, since this class is not nullable.
    EXPECT_EQ(empty->get_Allocated(), 16u);
    EXPECT_EQ(empty->get_Length(), 0u);
    EXPECT_TRUE(empty->get_IsRemote());
    EXPECT_FALSE(empty->get_IsNull());

    smart_ptr<I_Value> copy = v.Clone(true);
    EXPECT_EQ(copy->get_Length(), 10u);
    EXPECT_EQ(std::memcmp(copy->begin(), kBytes, 10), 0);
    EXPECT_EQ(copy->Compare(v), 0);

    Value_fixedbinary_null n(16);
    n.put_Data(kBytes, 2);
    // For the nullable class the clone without data is NULL, not merely empty.
    EXPECT_TRUE(n.Clone(false)->get_IsNull());
    EXPECT_FALSE(n.Clone(true)->get_IsNull());
}

TEST(ValueRaw, NumbersDoNotApply) {
    Value_fixedbinary v(4);
    v.put_Data(kBytes, 4);
    // Numeric puts are ignored without an error, and the getters answer 0. The four bytes must
    // come through untouched.
    v.put_Long(12345);
    v.put_Double(1.5);
    EXPECT_EQ(v.get_Long(), 0);
    EXPECT_EQ(v.get_Double(), 0.0);
    EXPECT_EQ(std::memcmp(v.begin(), kBytes, 4), 0);
}

TEST(ValueRaw, DataAndTextForms) {
    Value_varbinary v;
    v.put_Data(kBytes, 4);  // grows from no buffer
    EXPECT_EQ(v.get_Length(), 4u);
    EXPECT_EQ(Utf8(v.get_String()), "0001ABFF");
    // The limit counts hexadecimal digits, not bytes, so 3 cuts the second byte in half: 00 01
    // gives "000".
    EXPECT_EQ(Utf8(v.get_String(3)), "000");
    char buf[8];
    char* end = v.get_String(buf, 5);
    EXPECT_STREQ(buf, "0001A");
    EXPECT_EQ(end, buf + 5);
    std::uint8_t out[10] = {};
    // get_Data answers the number of bytes copied, here bounded by the room of 2 although four are
    // stored.
    EXPECT_EQ(v.get_Data(out, 2), 2u);
    EXPECT_EQ(out[1], 0x01);

    // An 8-bit range takes its bytes, zeros included.
    char const raw[] = {'a', 0, 'b'};
    // Both ends are given, so the zero in the middle is data. Read as a terminated string, this
    // would store the "a" alone.
    v.put_String(raw, raw + 3);
    EXPECT_EQ(v.get_Length(), 3u);
    EXPECT_EQ(v.begin()[2], 'b');
    v.put_String("xyz");
    EXPECT_EQ(v.get_Length(), 3u);
    // UTF-16 text goes in as UTF-8 and stops at its end.
    char16_t const text[] = {u'h', u'\u00e9', u'!'};
    // Two units become three bytes: h is 68, and U+00E9 is C3 A9 in UTF-8. The exclamation mark
    // lies beyond the end.
    v.put_String(text, text + 2);
    EXPECT_EQ(Utf8(v.get_String()), "68C3A9");
}

TEST(ValueRaw, CompareIsUnsignedAndPrefixFirst) {
    Value_varbinary a, b, c;
    // The second byte decides between x and y: 0x80 is 128 unsigned and beats 0x7F, but as a
    // signed char it would be -128 and lose. It also decides before length does, so the shorter x
    // is the larger.
    std::uint8_t const x[] = {0x01, 0x80};
    std::uint8_t const y[] = {0x01, 0x7F, 0x00};
    a.put_Data(x, 2);
    b.put_Data(y, 3);
    c.put_Data(x, 1);
    EXPECT_EQ(a.Compare(b), 1);
    EXPECT_EQ(b.Compare(a), -1);
    EXPECT_EQ(c.Compare(a), -1);
    EXPECT_EQ(a.Compare(a), 0);
    Value_fixedbinary_null n;
    // The nullable value was never filled, so this is NULL against data, and NULL comes first from
    // either side.
    EXPECT_EQ(n.Compare(a), -1);
    EXPECT_EQ(a.Compare(n), 1);
}

TEST(ValueRaw, AssignCopiesBytesAndNull) {
    Value_varbinary source, target;
    source.put_Data(kBytes, 10);
    target.Assign(source);
    EXPECT_EQ(target.Compare(source), 0);
    Value_fixedbinary_null nullSource, nullTarget(4);
    nullTarget.put_Data(kBytes, 4);
    nullTarget.Assign(nullSource);
    EXPECT_TRUE(nullTarget.get_IsNull());
}

TEST(ValueRaw, PutLengthAndAllocated) {
    Value_fixedbinary v(4);
    // Starting two bytes in stores AB FF 10 00, which fills the capacity of 4, so the length of 6
    // below forces the buffer to grow.
    v.put_Data(kBytes + 2, 4);
    v.put_Length(6);  // grows, new bytes 0
    EXPECT_GE(v.get_Allocated(), 6u);
    EXPECT_EQ(static_cast<std::uint8_t>(v.begin()[0]), 0xAB);
    EXPECT_EQ(v.begin()[5], 0);
    // Capacity must never be less than length, so cutting it to 2 also cuts the length from 6 to
    // 2.
    v.put_Allocated(2);  // shrinks and cuts the data
    EXPECT_EQ(v.get_Allocated(), 2u);
    EXPECT_EQ(v.get_Length(), 2u);
}

// Index keys carry their length; long keys take a multi-byte prefix whose
// first byte has the high bit set.
TEST(ValueRaw, IndexKeysCarryTheirLength) {
    std::vector<std::uint8_t> longBytes(200, 0x5A);
    Value_varbinary shortKey, longKey, prefixKey;
    shortKey.put_Data(kBytes, 10);
    longKey.put_Data(longBytes.data(), 200);
    prefixKey.put_Data(kBytes, 4);
    // 10 data bytes need a one-byte length, 11 in total; 200 need a two-byte length, 202 in total.
    // The key buffers below must hold these sums, not just the data.
    EXPECT_EQ(shortKey.get_ByteLengthForIndex(), 11u);
    EXPECT_EQ(longKey.get_ByteLengthForIndex(), 202u);

    std::vector<std::uint8_t> a(16), b(256), c(8);
    EXPECT_EQ(shortKey.CopyToIndex(a.data(), false), 11u);
    EXPECT_EQ(a[0], 10);
    EXPECT_EQ(longKey.CopyToIndex(b.data(), true), 202u);
    EXPECT_NE(b[0] & 0x80, 0);
    prefixKey.CopyToIndex(c.data(), false);

    EXPECT_EQ(shortKey.CompareIndexValues(a.data(), b.data(), false), -1);  // 0x00 < 0x5A
    EXPECT_EQ(shortKey.CompareIndexValues(c.data(), a.data(), false), -1);  // a prefix first
    EXPECT_EQ(shortKey.CompareIndexValues(a.data(), a.data(), false), 0);
    // This key was written with the swap flag set and is compared with it clear, and still
    // matches: reversing applies to numbers, not to these bytes.
    EXPECT_EQ(shortKey.CompareToIndexValue(longKey, b.data(), 0, false), 0);
    EXPECT_EQ(shortKey.CompareToIndexValue(prefixKey, a.data(), 0, false), -1);
    // The third argument limits how many data bytes are compared. With 4, the prefix equals the
    // start of the longer key; with 0, as above, the whole key counts and the prefix sorts first.
    EXPECT_EQ(shortKey.CompareToIndexValue(prefixKey, a.data(), 4, false), 0);

    Value_varbinary back;
    back.CopyFromIndex(b.data(), true);
    EXPECT_EQ(back.Compare(longKey), 0);
    back.CopyFromIndex(a.data(), false);
    EXPECT_EQ(back.Compare(shortKey), 0);
}

TEST(ValueRaw, StreamRoundTrip) {
    smart_ptr<Memory_Stream> stream(new Memory_Stream());
    Value_varbinary v;
    v.put_Data(kBytes, 10);
    v.To(smart_ptr<I_OStream>(stream.get()));
    stream->Seek(0, kSeekFromStart);
    Value_varbinary back;
    back.From(smart_ptr<I_IStream>(stream.get()));
    EXPECT_EQ(back.Compare(v), 0);
}

// A damaged length in the stream costs no more than the bytes that follow.
TEST(ValueRaw, StreamWithDamagedLengthStopsAtTheEnd) {
    // The image copies the layout of a streamed raw value: a 4-byte length, then the data.
    std::uint8_t image[4 + 3];
    // The length claims nearly 4 GiB while three bytes follow. From must not reserve memory on the
    // strength of this number.
    unsigned int huge = 0xFFFFFFF0u;
    std::memcpy(image, &huge, 4);
    std::memcpy(image + 4, "abc", 3);
    smart_ptr<Memory_Stream> stream(new Memory_Stream(image, sizeof image));
    Value_varbinary v;
    v.From(smart_ptr<I_IStream>(stream.get()));
    EXPECT_EQ(v.get_Length(), 3u);
    // The bound shows that the buffer grows with what is actually read, so a false length costs at
    // most 64 KiB.
    EXPECT_LE(v.get_Allocated(), 64u * 1024u);
}

}  // namespace
}  // namespace orx
