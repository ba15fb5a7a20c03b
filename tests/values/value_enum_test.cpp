// Enumeration values over a small fake enumeration type: default identifier,
// identifier texts with limits, checked number puts, cloning and order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_enum_type.h"
#include "values/value_enum.h"
#include "zshared/errors/exception.h"
#include "zshared/streams/memory_stream.h"

namespace orx {
namespace {

// Tests enumeration values of 8 and 16 bits that hold a number and ask their enumeration type to
// translate it to and from an identifier. Colours builds the fake type that most tests share, with
// switches for its default, its text maximum and its I_Type view. The tests then put texts and
// numbers, and check that refused puts raise an error and leave the old number in place.
std::string Utf8(String const& s) { return s.toUtf8(); }

// Answers I_Type (2004) unless made without that view.
smart_ptr<I_Type_Enumerated> Colours(char const* def = "green", std::uint32_t maxChars = 6,
                                     bool view = true) {
    // Numbers follow the list order from 1: red 1, green 2, yellow 3, blue 4. The number 0 belongs
    // to no identifier and reads as empty text.
    auto* type = new test::FakeEnumType({"red", "green", "yellow", "blue"});
    type->typeName = "Colour";
    type->defaultIdent = def;
    type->maxChars = maxChars;
    type->typeView = view;
    return smart_ptr<I_Type_Enumerated>(type);
}

TEST(ValueEnum, DefaultIdentifierGivesItsNumber) {
    Value_enum16 withDefault(Colours("green"));
    EXPECT_EQ(withDefault.get_UShort(), 2);
    Value_enum16 noDefault(Colours(nullptr));
    EXPECT_EQ(noDefault.get_UShort(), 0);
    Value_enum8 byteForm(Colours("blue"));
    EXPECT_EQ(byteForm.get_Byte(), 4);
}

TEST(ValueEnum, TypeFacts) {
    Value_enum16 e16(Colours());
    Value_enum8 e8(Colours());
    EXPECT_EQ(e16.get_Type(), 34u);
    EXPECT_EQ(e8.get_Type(), 33u);
    EXPECT_EQ(e16.get_Category(), vcEnumType);
    EXPECT_EQ(e16.get_ByteLength(), 2u);
    EXPECT_EQ(e8.get_ByteLength(), 1u);
    EXPECT_EQ(e16.get_MaxChars(), 6u);
    EXPECT_EQ(Utf8(e16.get_TypeString()), "Colour");
    EXPECT_FALSE(e16.get_IsNullable());

    Value_enum16 noView(Colours("green", 6, false));
    EXPECT_EQ(noView.get_MaxChars(), 0u);
    EXPECT_EQ(Utf8(noView.get_TypeString()), "Unknown");
    EXPECT_EQ(noView.get_UShort(), 0);  // no view, so no default either
    EXPECT_TRUE(noView.get_EnumType());
}

TEST(ValueEnum, IdentifierTexts) {
    Value_enum16 v(Colours());
    v.put_UShort(3);
    EXPECT_EQ(Utf8(v.get_String()), "yellow");
    EXPECT_EQ(Utf8(v.get_String(3)), "yel");
    EXPECT_EQ(Utf8(v.get_String(0)), "");

    char buf8[8];
    char* end8 = v.get_String(buf8, 2);
    EXPECT_STREQ(buf8, "ye");
    EXPECT_EQ(end8, buf8 + 2);

    // The UTF-16 buffer form writes its terminator too.
    char16_t buf16[8];
    // The fill makes the terminator check below mean something: without a zero written at index 6,
    // the x would still be there.
    std::fill(std::begin(buf16), std::end(buf16), u'x');
    char16_t* end16 = v.get_String(buf16, -1);
    EXPECT_EQ(end16, buf16 + 6);
    EXPECT_EQ(*end16, 0);
    EXPECT_EQ(std::u16string(buf16), u"yellow");

    v.put_UShort(0);
    EXPECT_EQ(Utf8(v.get_String()), "");
    char empty[4] = "abc";
    EXPECT_EQ(v.get_String(empty, 3), empty);
    EXPECT_EQ(empty[0], 0);
}

// An identifier longer than the type's stored maximum, or a type without
// its I_Type view, never writes past the text's room.
TEST(ValueEnum, TextNeverOverrunsTheTypeMaximum) {
    // The type claims 3 characters while yellow has 6, so the String form must cut it to "yel".
    Value_enum16 shortMax(Colours("green", 3));
    shortMax.put_UShort(3);
    EXPECT_EQ(Utf8(shortMax.get_String()), "yel");

    Value_enum16 noView(Colours(nullptr, 6, false));
    noView.put_UShort(3);
    EXPECT_EQ(Utf8(noView.get_String()), "");
    char16_t buf[8];
    // The buffer form goes by the caller's limit, not by the type's maximum: a limit of 7 leaves
    // room for the six letters, although the String form above is empty.
    EXPECT_EQ(noView.get_String(buf, 7), buf + 6);
}

TEST(ValueEnum, TextPuts) {
    Value_enum16 v(Colours());
    v.put_String(String(u"blue"));
    EXPECT_EQ(v.get_UShort(), 4);
    v.put_String("red");
    EXPECT_EQ(v.get_UShort(), 1);
    char const range[] = {'g', 'r', 'e', 'e', 'n', 'X'};
    // The range ends before the X. Reading on past the end would look up "greenX", which is no
    // identifier.
    v.put_String(range, range + 5);
    EXPECT_EQ(v.get_UShort(), 2);
    char16_t const range16[] = {u'y', u'e', u'l', u'l', u'o', u'w', u'!'};
    v.put_String(range16, range16 + 6);
    EXPECT_EQ(v.get_UShort(), 3);
    v.put_String("3");  // a valid number reads as that number
    EXPECT_EQ(v.get_UShort(), 3);
    v.put_String("");
    EXPECT_EQ(v.get_UShort(), 0);

    v.put_UShort(2);
    try {
        v.put_String("purple");
        FAIL() << "no exception";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x62509u);
    }
    // The refused text must not disturb the number that was put before it.
    EXPECT_EQ(v.get_UShort(), 2);
}

TEST(ValueEnum, NumberPutsAreChecked) {
    Value_enum16 v16(Colours());
    Value_enum8 v8(Colours());
    v16.put_Long(65537);  // low 16 bits: 1
    EXPECT_EQ(v16.get_UShort(), 1);
    // 65537 is 0x10001, so its low 8 bits are 1 as well. The number is narrowed first and checked
    // afterwards; checked at full width, it would be refused.
    v8.put_Long(65537);
    EXPECT_EQ(v8.get_Byte(), 1);
    v16.put_Double(2.9);
    EXPECT_EQ(v16.get_UShort(), 2);
    v16.put_Boolean(true);
    EXPECT_EQ(v16.get_UShort(), 1);

    v16.put_UShort(4);
    // There are four identifiers, so 5 is the first number out of range. 0 is accepted below
    // although it names nothing.
    EXPECT_THROW(v16.put_Long(5), xException);
    EXPECT_THROW(v16.put_ULLong(99), xException);
    EXPECT_EQ(v16.get_UShort(), 4);
    EXPECT_NO_THROW(v16.put_Long(0));
}

// Without a type nothing can be looked up or checked: texts are empty and
// puts raise the "no type" error instead of crashing.
TEST(ValueEnum, WithoutATypeRaisesInsteadOfCrashing) {
    // The braces matter: with round brackets this line would declare a function instead of a
    // value.
    Value_enum16 v{smart_ptr<I_Type_Enumerated>()};
    EXPECT_EQ(v.get_UShort(), 0);
    EXPECT_EQ(Utf8(v.get_String()), "");
    EXPECT_EQ(Utf8(v.get_TypeString()), "Unknown");
    try {
        v.put_Long(1);
        FAIL() << "no exception";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x96501u);
    }
    EXPECT_THROW(v.put_String("red"), xException);
    EXPECT_FALSE(v.get_EnumType());
}

TEST(ValueEnum, CloneCountAndCompare) {
    Value_enum16 v(Colours());
    v.put_UShort(4);
    v.put_IsRemote(true);
    smart_ptr<I_Value> copy = v.Clone(true);
    smart_ptr<I_Value> empty = v.Clone(false);
    EXPECT_EQ(copy->get_UShort(), 4);
    // An empty clone starts at 0, not at the type's default, which would be green (2). It still
    // takes over the remote flag.
    EXPECT_EQ(empty->get_UShort(), 0);
    EXPECT_TRUE(empty->get_IsRemote());
    EXPECT_EQ(Utf8(copy->get_String()), "blue");
    EXPECT_EQ(empty->get_Type(), 34u);

    // Counting does not apply to enumerations: Increment and Init both leave the 4, whereas the
    // numeric values step on and restart at 1.
    v.Increment();
    EXPECT_EQ(v.get_UShort(), 4);
    v.Init();
    EXPECT_EQ(v.get_UShort(), 4);

    // Numbers, not identifiers, decide the order: green (2) > red (1).
    Value_enum16 green(Colours()), red(Colours());
    green.put_UShort(2);
    red.put_UShort(1);
    EXPECT_EQ(green.Compare(red), 1);
    EXPECT_EQ(red.Compare(green), -1);
}

TEST(ValueEnum, StreamsTheNumberOnly) {
    smart_ptr<Memory_Stream> stream(new Memory_Stream());
    Value_enum16 v(Colours());
    v.put_UShort(3);
    v.To(smart_ptr<I_OStream>(stream.get()));
    EXPECT_EQ(stream->get_ByteSize(), 2u);
    stream->Seek(0, kSeekFromStart);
    // This type has no default, so the value starts at 0 and the 3 can come from nowhere but the
    // stream.
    Value_enum16 back(Colours(nullptr));
    back.From(smart_ptr<I_IStream>(stream.get()));
    EXPECT_EQ(back.get_UShort(), 3);
}

}  // namespace
}  // namespace orx
