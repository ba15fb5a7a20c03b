// Text, UTF-8, hexadecimal and binary constants.
#include <gtest/gtest.h>

#include <string>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/expression_fixture.h"
#include "zshared/values/i_value.h"

namespace orx {
namespace {

using test::DumpOf;
using test::TextOf;

TEST(StringConstants, ReadTheirNumbersFromTheText) {
    struct Case {
        char const* text;
        long long llong;
        double dbl;
    } const cases[] = {{"TRUE", 1, 1.0}, {"true", 1, 1.0}, {"Truest", 1, 1.0}, {"42", 42, 42.0},
                       {"yes", 0, 0.0},  {"", 0, 0.0},     {" -7.5x", -7, -7.5}, {"tru", 0, 0.0},
                       {"99999999999999999999", 9223372036854775807LL, 1e20}};
    for (auto const& c : cases) {
        ENode_Str s(c.text);
        EXPECT_EQ(s.llong_val(0), c.llong) << c.text;
        EXPECT_EQ(s.long_val(0), static_cast<int>(c.llong)) << c.text;
        EXPECT_EQ(s.double_val(0), c.dbl) << c.text;
    }
}

// text -> node -> value -> dump, for empty, quoted, non-ASCII and long texts.
TEST(StringConstants, RoundTripTextValueAndDump) {
    std::string const longText(70000, 'x');
    std::string const cases[] = {"", "it's", "abc", "\xC3\xA9t\xC3\xA9", "\xF0\x9F\x98\x80", longText};
    for (std::string const& text : cases) {
        smart_ptr<I_ENode> s(new ENode_Str(text.c_str()));
        String expected = String::fromUtf8(text);
        EXPECT_EQ(TextOf(*s), text);
        EXPECT_EQ(s->max_length(0), static_cast<std::uint32_t>(expected.length()));
        smart_ptr<I_Value> v = s->toValue();
        ASSERT_TRUE(v);
        EXPECT_EQ(v->get_Type(), 19u);
        EXPECT_EQ(v->get_String().toUtf8(), text);
        if (text.size() < 100) {
            EXPECT_EQ(DumpOf(s), "ENode_Str( '" + text + "' )\n");
        }
        // The base String form sizes its buffer by max_length: a text of
        // exactly that length keeps its last unit.
        std::unique_ptr<String> viaBase = static_cast<ENode_Str*>(s.get())->ENode::str_val(0, -1);
        EXPECT_EQ(viaBase ? viaBase->toUtf8() : std::string(), text);
    }
}

TEST(StringConstants, CutsAndCopiesByTheCopyRule) {
    ENode_Str s("abcde");
    EXPECT_EQ(TextOf(s, 2), "ab");
    EXPECT_EQ(TextOf(s, 10), "abcde");
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(s.str_val(0, buffer, 3) - buffer, 2);
    EXPECT_EQ(String(buffer).toUtf8(), "ab");
    EXPECT_EQ(buffer[3], u'#');
    ENode_Str sized(10);
    EXPECT_EQ(sized.max_length(0), 10u);
    EXPECT_EQ(TextOf(sized), "");
}

TEST(StringConstants, AssignTakesTextOrNull) {
    smart_ptr<ENode_Str> s(new ENode_Str("x"));
    s->Assign(test::Node(new ENode_Str("abc")));
    EXPECT_EQ(TextOf(*s), "abc");
    EXPECT_EQ(s->max_length(0), 3u);
    s->Assign(test::Node(new ENode_Null));
    EXPECT_TRUE(s->is_null());
    EXPECT_EQ(s->get_Text().toUtf8(), "abc");
    s->Assign(test::Node(new ENode_Int(-12)));
    EXPECT_FALSE(s->is_null());
    EXPECT_EQ(TextOf(*s), "-12");
}

TEST(StringConstants, SubclassesDumpTheirNames) {
    ENode_BlobText blob("b");
    EXPECT_EQ(blob.get_ResultValueType(), 24u);
    EXPECT_EQ(DumpOf(blob), "ENode_BlobText( 'b' )\n");
    ENode_Method_Str method(String("a + 1"));
    EXPECT_EQ(DumpOf(method), "ENode_Method_Str( 'a + 1' )\n");
    EXPECT_EQ(DumpOf(method.CloneORX()), "ENode_Method_Str( 'a + 1' )\n");
}

TEST(Utf8Constants, ReadHexNumbersAndDecodeText) {
    EXPECT_EQ(ENode_Str_UTF8("ff").long_val(0), 255);
    EXPECT_EQ(ENode_Str_UTF8("10").long_val(0), 16);
    EXPECT_EQ(ENode_Str_UTF8("-1").llong_val(0), -1);
    EXPECT_EQ(ENode_Str_UTF8("fffffffffffffffff").llong_val(0), -1);  // too long: the largest value
    ENode_Str_UTF8 accented("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(accented.get_ResultValueType(), 21u);
    EXPECT_EQ(accented.max_length(0), 5u);
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    char16_t* end = accented.str_val(0, buffer, 8);
    EXPECT_EQ(end - buffer, 3);
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(buffer[4], u'#');
    EXPECT_EQ(TextOf(accented), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(TextOf(accented, 3), "\xC3\xA9t");  // the limit counts bytes
    EXPECT_EQ(DumpOf(accented), "ENode_Str_UTF8( '\xC3\xA9t\xC3\xA9' )\n");
}

TEST(BinaryConstants, DecodeTheirBytesAndMakeTheirValues) {
    ENode_HexStr hex("ABCD");
    EXPECT_EQ(hex.llong_val(0), 43981);
    ASSERT_EQ(hex.get_Bytes().size(), 2u);
    EXPECT_EQ(hex.get_Bytes()[0], 0xAB);
    EXPECT_EQ(hex.max_length(0), 2u);
    EXPECT_EQ(DumpOf(hex), "ENode_HexStr( 'ABCD' )\n");

    struct Case {
        smart_ptr<I_ENode> node;
        std::uint32_t valueType;
        std::uint32_t valueCode;
        char const* dump;
    };
    Case const cases[] = {
        {test::Node(new ENode_FixedBinary("0102")), 21, 21, "ENode_FixedBinary( '0102' )\n"},
        {test::Node(new ENode_VarBinary("0102")), 22, 22, "ENode_VarBinary( '0102' )\n"},
        {test::Node(new ENode_Blob("0102")), 23, 21, "ENode_Blob( '0102' )\n"},
        {test::Node(new ENode_BlobPicture("0102")), 25, 25, "ENode_BlobPicture( '0102' )\n"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.node->get_ResultValueType(), c.valueType);
        smart_ptr<I_Value> v = c.node->toValue();
        ASSERT_TRUE(v);
        EXPECT_EQ(v->get_Type(), c.valueCode);
        EXPECT_EQ(v->get_Length(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(v->begin()[1]), 2u);
        EXPECT_EQ(DumpOf(c.node), c.dump);
    }
}

TEST(BinaryConstants, TextFormsHandOutTheBytes) {
    ENode_VarBinary two("0102");
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(two.str_val(0, buffer, 1) - buffer, 1);  // both bytes, one unit, no room for the zero
    EXPECT_EQ(buffer[1], u'#');
    ENode_VarBinary three("010203");
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(three.str_val(0, buffer, 1), buffer);  // 2 * 1 - 2 bytes
    EXPECT_EQ(buffer[1], u'#');
    std::unique_ptr<String> s = three.str_val(0, -1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->length(), 1);
    EXPECT_EQ(ENode_HexStr("").max_length(0), 0u);
    // Odd digit counts and stray characters end the bytes without a fault.
    EXPECT_EQ(ENode_HexStr("ABC").get_Bytes().size(), 2u);
    EXPECT_EQ(ENode_HexStr("AZ12").get_Bytes().size(), 1u);
}

}  // namespace
}  // namespace orx
