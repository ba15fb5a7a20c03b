// Variant values: every storable type survives its byte image, NULL is the
// empty image, images never read as segment references, damaged images and
// values that cannot be held are refused with codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/error_of.h"
#include "values/value_compound.h"
#include "zshared/errors/exception.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"
#include "zshared/values/value_variant.h"

namespace orx {
namespace {

// Puts a value into a variant, takes its byte image and loads that image into a second variant,
// which must rebuild the value from the bytes alone. The image's first byte is the type code and
// the content follows; a null has no bytes at all, not even the type. The remaining tests cover
// moves into and out of null, held values that outlive later loads, and loads or assigns that must
// fail with a set error code and leave the variant null.
struct HeldCase {
    std::uint32_t type;
    char const* text;  // put as text into a value of the type
};

class VariantRoundTrip : public ::testing::TestWithParam<HeldCase> {};

TEST_P(VariantRoundTrip, ImageGivesBackTheValueAndItsType) {
    HeldCase c = GetParam();
    smart_ptr<I_Value> value;
    // The two string types are built directly, with a length of 100, while the other types come
    // from the factory by type code and flags alone.
    if (c.type == kTypeString || c.type == kTypeVarChar)
        value = new Value_string(c.type, 100, nullptr, true);
    else
        value = internal::CreateValue(c.type, internal::kValueNullable);
    ASSERT_TRUE(value) << c.type;
    // Binary values get their room before the text goes in; the longest binary text in the cases
    // is 6 characters, well under 64.
    if (value->get_Category() == vcBinaryType) value->put_Allocated(64);
    value->put_String(String(c.text));
    // A null here would give an empty image, and the type byte read below would not exist.
    ASSERT_FALSE(value->get_IsNull());

    smart_ptr<Value_Variant> v = new Value_Variant();
    v->Assign(*value);
    std::string image = v->Image();
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(static_cast<std::uint8_t>(image[0]), c.type);
    EXPECT_NE(static_cast<std::uint8_t>(image[0]), 101);

    smart_ptr<Value_Variant> back = new Value_Variant();
    back->put_Data(image.data(), static_cast<std::uint32_t>(image.size()));
    smart_ptr<I_Value> held = back->get_HeldValue();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->get_Type(), c.type);
    // Comparing as text lets one check serve numbers, dates, strings and binaries; the type check
    // before it catches a value that reads the same but came back as another type.
    EXPECT_EQ(held->get_String().toUtf8(), value->get_String().toUtf8());
    EXPECT_EQ(back->Compare(*v), 0);
    // The variant reports its own type even while it holds something else; the type of the content
    // is asked for through get_HeldType or the held value.
    EXPECT_EQ(back->get_Type(), kTypeVariant);
}

// Several unsigned cases exceed the signed range of the same width, such as 200 over 127 and 65000
// over 32767, so a sign mistake would show in the text. The last argument names each case after
// its type, and those names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(EveryStorableType, VariantRoundTrip,
                         ::testing::Values(HeldCase{kTypeBoolean, "1"}, HeldCase{kTypeByte, "200"},
                                           HeldCase{kTypeShort, "-12345"}, HeldCase{kTypeUShort, "65000"},
                                           HeldCase{kTypeMedium, "-800000"}, HeldCase{kTypeUMedium, "8000000"},
                                           HeldCase{kTypeLong, "-2000000000"}, HeldCase{kTypeULong, "4000000000"},
                                           HeldCase{kTypeLLong, "-9000000000000000000"},
                                           HeldCase{kTypeULLong, "18000000000000000000"},
                                           HeldCase{kTypeFloat, "1.5"}, HeldCase{kTypeDouble, "-2.25"},
                                           HeldCase{kTypeDate, "2024-02-29"}, HeldCase{kTypeTime, "13:14:15.016"},
                                           HeldCase{kTypeDateTime, "2001-09-09 01:46:40.000"},
                                           HeldCase{kTypeString, "text"}, HeldCase{kTypeVarChar, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
                                           HeldCase{kTypeText, "a longer text"}, HeldCase{kTypeFixedBinary, "abc"},
                                           HeldCase{kTypeVarBinary, "ABCDEF"}, HeldCase{kTypePicture, "0102"},
                                           HeldCase{kTypeObjectPtr, "77"}),
    [](auto const& i) { return TypeCode2String(i.param.type).toUtf8(); });

TEST(Variant, NullIsTheEmptyImageAndBack) {
    smart_ptr<Value_Variant> v = new Value_Variant();
    EXPECT_TRUE(v->get_IsNull());
    EXPECT_EQ(v->get_ByteLength(), 0u);
    v->put_Long(5);
    EXPECT_FALSE(v->get_IsNull());
    EXPECT_EQ(v->get_HeldType(), kTypeLong);
    v->put_IsNull(true);
    EXPECT_EQ(v->get_ByteLength(), 0u);
    smart_ptr<I_Value> nullLong = internal::CreateValue(kTypeLong, internal::kValueNullable);
    // Assigning a typed null keeps nothing of the type: the image is 0 bytes long, the same as for
    // a variant never filled.
    v->Assign(*nullLong);
    EXPECT_TRUE(v->get_IsNull());
    EXPECT_EQ(v->Image().size(), 0u);
    // Zero length is a valid load that means null, unlike the one-byte image holding 0, which is
    // refused as damaged.
    v->put_Data("", 0);
    EXPECT_TRUE(v->get_IsNull());
}

TEST(Variant, AValueHandedOutKeepsItsContentAfterTheNextLoad) {
    smart_ptr<Value_Variant> v = new Value_Variant();
    v->put_String(String("first"));
    std::string image = v->Image();
    smart_ptr<I_Value> first = v->get_HeldValue();
    smart_ptr<I_Value> two = internal::CreateValue(kTypeLong, 0);
    two->put_Long(2);
    // The variant turns to a long while the caller still holds the string, so a held object reused
    // in place would change under the caller.
    v->Assign(*two);
    EXPECT_EQ(first->get_String().toUtf8(), "first");
    v->put_Data(image.data(), static_cast<std::uint32_t>(image.size()));
    EXPECT_EQ(first->get_String().toUtf8(), "first");
    // Loading the same image again gives equal content in a different object.
    EXPECT_NE(first.get(), v->get_HeldValue().get());
}

TEST(Variant, DamagedImagesAndUnholdableValuesAreRefused) {
    struct Bad {
        std::string image;
    };
    // The explicit lengths matter: without one, the text starting with a zero byte would become an
    // empty string, which loads as null instead of failing.
    Bad const cases[] = {{std::string("\x00", 1)},     // no type
                         {std::string("\x65\x01", 2)},  // no type 101
                         {std::string("\x08\x01\x02", 3)},  // a long of 2 bytes
                         {std::string("\x14\x41", 2)},      // half a UTF-16 unit
                         {std::string("\x26\x01", 2)}};     // a variant inside
    for (Bad const& b : cases) {
        smart_ptr<Value_Variant> v = new Value_Variant();
        // Filled first, so that the null seen after the failed load proves the old value was
        // dropped, not just that the variant began empty.
        v->put_Long(1);
        EXPECT_EQ(test::ErrorOf([&] { v->put_Data(b.image.data(), static_cast<std::uint32_t>(b.image.size())); }),
                  0x9952Eu);
        EXPECT_TRUE(v->get_IsNull());
    }
    smart_ptr<ValueParts> parts = new ValueParts(1, kOwnItems);
    parts->AddItem(internal::CreateValue(kTypeLong, 0));
    smart_ptr<I_Value> compound = CreateValueCompound(parts);
    smart_ptr<Value_Variant> v = new Value_Variant();
    EXPECT_EQ(test::ErrorOf([&] { v->Assign(*compound); }), 0xA000u);
    EXPECT_TRUE(v->get_IsNull());
}

}  // namespace
}  // namespace orx
