// NULL and numeric constants: literal readers, typed accessors, texts into
// buffers and Strings, values, Assign, copies and dumps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/literal_parsers.h"
#include "expressions/expression_fixture.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_variant.h"

namespace orx {
namespace {

using test::DumpOf;
using test::TextOf;

// Pins down how numeric literals are read and how the constants answer as integers, doubles,
// texts, values and variants. The reader functions are checked first, then the nodes, whose text
// constructors show the same prefix and wrap-around results. Integer nodes keep a 64-bit number
// whatever their declared width, and the narrower type shows in the type of the value they make.
// Null is a flag beside the number, so Assign can hide a number without erasing it. The two limits
// below serve as the expected results where reading or conversion saturates.
constexpr long long kMin = std::numeric_limits<long long>::min();
constexpr long long kMax = std::numeric_limits<long long>::max();

TEST(LiteralParsers, ReadTheirTexts) {
    // The words are matched without regard to case, and other texts count as true when they start
    // with a nonzero number. Thus " 7" is true, since leading blanks are skipped, but "true " is
    // false: the trailing blank spoils the word and no number is found.
    struct BoolCase {
        char const* text;
        bool value;
    } const bools[] = {{"TRUE", true}, {"On", true}, {"1", true}, {"2", true}, {"-1", true},
                       {"false", false}, {"off", false}, {"yes", false}, {"0", false}, {"", false},
                       {"true ", false}, {" 7", true}};
    for (auto const& c : bools) EXPECT_EQ(string2bool(c.text), c.value) << c.text;

    // Reading stops at the first character that does not fit, so 12abc gives 12 and abc gives 0.
    // Numbers out of range stick to the nearer limit instead of wrapping.
    struct SignedCase {
        char const* text;
        long long value;
    } const signeds[] = {{"12abc", 12}, {"abc", 0}, {"", 0}, {"  -42", -42}, {"+7", 7},
                         {"9223372036854775807", kMax}, {"9223372036854775808", kMax},
                         {"-9223372036854775808", kMin}, {"-99999999999999999999999", kMin}};
    for (auto const& c : signeds) EXPECT_EQ(string_2_vint64(c.text), c.value) << c.text;

    // A minus sign wraps, so -1 becomes 2^64 - 1. A number that is too large saturates at the same
    // limit, so the result alone does not tell the two apart.
    EXPECT_EQ(string_2_vuint64("-1"), std::numeric_limits<unsigned long long>::max());
    EXPECT_EQ(string_2_vuint64("18446744073709551615"), std::numeric_limits<unsigned long long>::max());
    EXPECT_EQ(string_2_vuint64("99999999999999999999999"), std::numeric_limits<unsigned long long>::max());
    EXPECT_EQ(string_2_vuint64("x"), 0u);

    EXPECT_EQ(string_2_double(""), 0.0);
    EXPECT_EQ(string_2_double(" 1.25e2x"), 125.0);
    EXPECT_TRUE(std::isinf(string_2_double("1e999")));
    // Needs signbit because -0.0 == 0.0 holds, and an equality check would miss a lost sign.
    EXPECT_TRUE(std::signbit(string_2_double("-0.0")));
}

// Each integer constant: what it holds, what it answers and the value it makes.
TEST(IntegerConstants, HoldAnswerAndMakeTheirValues) {
    // The rows show that a declared width does not cut the number: ENode_Short keeps 100000, and
    // ENode_UShort made from -1 prints the full 2^64 - 1. The byte is an exception through its
    // argument, as signed char turns 200 into 200 - 256 = -56 before the node sees it.
    struct Case {
        smart_ptr<I_ENode> node;
        long long llong;
        std::uint32_t valueType;
        char const* text;
        char const* dump;
    };
    Case const cases[] = {
        {test::Node(new ENode_Int(kMin)), kMin, 10, "-9223372036854775808", "ENode_Int( -9223372036854775808 )\n"},
        {test::Node(new ENode_LLong(kMax)), kMax, 10, "9223372036854775807", "ENode_LLong( 9223372036854775807 )\n"},
        {test::Node(new ENode_Bool("On")), 1, 2, "1", "ENode_Bool( 1 )\n"},
        {test::Node(new ENode_Bool("yes")), 0, 2, "0", "ENode_Bool( 0 )\n"},
        {test::Node(new ENode_Bit("1")), 1, 2, "1", "Bit( 1 )\n"},
        {test::Node(new ENode_Byte(static_cast<signed char>(200))), -56, 3, "-56", "ENode_Byte( -56 )\n"},
        {test::Node(new ENode_Short("100000")), 100000, 4, "100000", "ENode_Short( 100000 )\n"},
        {test::Node(new ENode_Medium(-5)), -5, 6, "-5", "ENode_Medium( -5 )\n"},
        {test::Node(new ENode_Long("12abc")), 12, 8, "12", "ENode_Long( 12 )\n"},
        {test::Node(new ENode_LLong("abc")), 0, 10, "0", "ENode_LLong( 0 )\n"},
        {test::Node(new ENode_UShort("-1")), -1, 5, "18446744073709551615", "ENode_UShort( 18446744073709551615 )\n"},
        {test::Node(new ENode_ULong(4000000000u)), 4000000000LL, 9, "4000000000", "ENode_ULong( 4000000000 )\n"},
        {test::Node(new ENode_ULLong(~0ULL)), -1, 11, "18446744073709551615", "ENode_ULLong( 18446744073709551615 )\n"},
        {test::Node(new ENode_UInt(7)), 7, 11, "7", "ENode_UInt( 7 )\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(c.node->is_const());
        EXPECT_EQ(c.node->get_ResultType(), I_ENode::kInt);
        EXPECT_EQ(c.node->get_ResultValueType(), c.valueType);
        EXPECT_EQ(c.node->llong_val(0), c.llong);
        // long_val keeps the low 32 bits and does not saturate: kMax answers -1, kMin answers 0
        // and 4000000000 answers -294967296.
        EXPECT_EQ(c.node->long_val(0), static_cast<int>(c.llong));
        EXPECT_EQ(TextOf(*c.node), c.text);
        // For integers the length is exact, with the minus sign counted and the closing zero left
        // out.
        EXPECT_EQ(c.node->max_length(0), std::strlen(c.text));
        EXPECT_EQ(DumpOf(c.node), c.dump);
        smart_ptr<I_Value> value = c.node->toValue();
        ASSERT_TRUE(value);
        EXPECT_EQ(value->get_Type(), c.valueType);
        EXPECT_FALSE(value->get_IsNull());
        // The clone must keep the value type as well as the number, since several classes can
        // print the same text.
        smart_ptr<I_ENode> copy = c.node->CloneORX();
        EXPECT_EQ(TextOf(*copy), c.text);
        EXPECT_EQ(copy->get_ResultValueType(), c.valueType);
    }
}

TEST(IntegerConstants, TheByteValueIsUnsignedAgain) {
    ENode_Byte byte(static_cast<signed char>(200));
    // The node holds -56, but its value reads the same eight bits as unsigned: 256 - 56 = 200.
    EXPECT_EQ(byte.toValue()->get_Byte(), 200);
}

// The buffer has room for `length` units with the zero: never more is written.
TEST(IntegerConstants, BuffersGetAtMostLengthMinusOneUnits) {
    ENode_Int n(12345);
    struct Case {
        int length;
        char const* text;
    } const cases[] = {{1, ""}, {3, "12"}, {5, "1234"}, {6, "12345"}, {9, "12345"}};
    for (auto const& c : cases) {
        char16_t buffer[10];
        // The filler marks units that were not written, which lets the check below notice a single
        // unit too many.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        // The returned pointer stands on the closing zero, so its distance from the buffer is the
        // number of units written.
        char16_t* end = n.str_val(0, buffer, c.length);
        EXPECT_EQ(String(buffer).toUtf8(), c.text) << c.length;
        EXPECT_EQ(end - buffer, static_cast<long>(std::strlen(c.text)));
        // With length 5, the digits 1234 take units 0 to 3 and the zero takes unit 4, so unit 5
        // must still hold the filler. The lengths have to stay below 10, or this line would read
        // outside the array.
        EXPECT_EQ(buffer[c.length], u'#') << "written past the buffer of " << c.length;
    }
    // Here the limit counts characters without the zero, so 3 gives 123 where a buffer of length 3
    // holds just 12. A limit of -1 means the whole text.
    EXPECT_EQ(TextOf(n, 3), "123");
    EXPECT_EQ(TextOf(n, 0), "");
    EXPECT_EQ(TextOf(n, -1), "12345");
}

TEST(DoubleConstants, ReadTruncateAndPrintTheEnds) {
    // Conversion to an integer cuts toward zero, so -1.9 gives -1. Values beyond the range
    // saturate and NaN gives 0. The last row is 2^63, one more than kMax, so it has to saturate as
    // well.
    struct Case {
        double value;
        long long llong;
        char const* text;
    } const cases[] = {
        {1.5, 1, "1.5"},
        {-1.9, -1, "-1.9"},
        {-0.0, 0, "-0"},
        {1e300, kMax, "1e+300"},
        {-1e300, kMin, "-1e+300"},
        {std::numeric_limits<double>::infinity(), kMax, "inf"},
        {-std::numeric_limits<double>::infinity(), kMin, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), 0, "nan"},
        {9.2233720368547758e18, kMax, "9223372036854775808"},
    };
    for (auto const& c : cases) {
        ENode_Double d(c.value);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(d.llong_val(0), c.llong);
        // The int is taken from the saturated 64-bit number, so 1e300 answers -1 and -1e300
        // answers 0.
        EXPECT_EQ(d.long_val(0), static_cast<int>(c.llong));
        EXPECT_EQ(TextOf(d), c.text);
        EXPECT_EQ(DumpOf(d), std::string("ENode_Double( ") + c.text + " )\n");
        smart_ptr<I_Value> v = d.toValue();
        EXPECT_EQ(v->get_Type(), 13u);
        // NaN is unequal to itself, so the comparison would fail even for a correct value.
        if (!std::isnan(c.value)) {
            EXPECT_EQ(v->get_Double(), c.value);
            EXPECT_EQ(std::signbit(v->get_Double()), std::signbit(c.value));
        }
    }
}

TEST(MoneyConstants, AreDoublesOfTheirOwnType) {
    ENode_Money empty("");
    EXPECT_EQ(empty.double_val(0), 0.0);
    EXPECT_EQ(empty.get_ResultType(), I_ENode::kMoney);
    EXPECT_EQ(empty.get_ResultValueType(), 37u);
    ENode_Money m("922337203685477.5807");
    // Near 9.2e14 neighbouring doubles lie 0.125 apart, so the four decimals do not survive: .5807
    // is held as .625. The comparison allows for such rounding.
    EXPECT_DOUBLE_EQ(m.double_val(0), 922337203685477.5807);
    EXPECT_EQ(m.toValue()->get_Type(), 37u);
    ENode_Money twelve("12.5");
    EXPECT_EQ(DumpOf(twelve), "ENode_Money( 12.5 )\n");
}

TEST(NullConstant, AnswersNullEverywhere) {
    ENode_Null null;
    EXPECT_EQ(null.get_FuncType(), 5u);
    EXPECT_EQ(null.get_ResultType(), 0u);
    EXPECT_EQ(null.long_val(0), 0);
    EXPECT_TRUE(null.is_null());
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    // Nothing but the closing zero is written, so the returned end is the start of the buffer.
    EXPECT_EQ(null.str_val(0, buffer, 4), buffer);
    EXPECT_EQ(buffer[0], 0);
    // The form without a buffer tells NULL from an empty text by returning a null pointer.
    EXPECT_EQ(null.str_val(0, -1), nullptr);
    smart_ptr<I_Value> v = null.toValue();
    // ENode_Long makes values of type 8 too, so NULL has to be recognized by the flag and not by
    // the type.
    EXPECT_EQ(v->get_Type(), 8u);
    EXPECT_TRUE(v->get_IsNull());
    smart_ptr<I_ValueVariant> variant = null.variant_val(0);
    // The variant itself exists; it is the value inside that is null.
    ASSERT_TRUE(variant);
    EXPECT_TRUE(variant->get_HeldValue()->get_IsNull());
    EXPECT_EQ(DumpOf(null), "ENode_Null\n");
}

TEST(NumericConstants, AssignTakesTheValueOrTheNull) {
    smart_ptr<ENode_Int> n(new ENode_Int(5));
    EXPECT_EQ(TextOf(*n), "5");
    n->Assign(test::Node(new ENode_Int(12345)));
    // The text was already read once as 5, so this also shows that no earlier text lingers after
    // Assign.
    EXPECT_EQ(TextOf(*n), "12345");
    n->Assign(test::Node(new ENode_Null));
    EXPECT_TRUE(n->is_null());
    EXPECT_EQ(n->llong_val(0), 12345);  // kept, hidden by the flag
    EXPECT_TRUE(n->toValue()->get_IsNull());

    smart_ptr<ENode_Double> d(new ENode_Double(0));
    d->Assign(test::Node(new ENode_Int(3)));
    EXPECT_EQ(TextOf(*d), "3");
    smart_ptr<ENode_ULLong> u(new ENode_ULLong(0ull));
    u->Assign(test::Node(new ENode_Int(-1)));
    // The bits of -1 are taken over unchanged and read as unsigned, giving 2^64 - 1.
    EXPECT_EQ(TextOf(*u), "18446744073709551615");
}

TEST(NumericConstants, VariantHoldsTheValue) {
    ENode_Int seven(7);
    smart_ptr<I_ValueVariant> v = seven.variant_val(0);
    ASSERT_TRUE(v);
    // The variant reports the type of what it holds, 10 for an ENode_Int, and not a type of its
    // own.
    EXPECT_EQ(v->get_HeldType(), 10u);
    EXPECT_EQ(v->get_HeldValue()->get_LLong(), 7);
}

}  // namespace
}  // namespace orx
