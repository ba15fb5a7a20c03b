// Every constant kind: literal text -> node -> value -> node again -> dump,
// with the ends that matter.
#include <gtest/gtest.h>

#include <limits>

#include "expressions/constants/enode_date_time.h"
#include "expressions/constants/enode_enum.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/enode_array.h"
#include "expressions/expression_fixture.h"
#include "expressions/iso_database_test.h"
#include "expressions/make_enode_const.h"
#include "support/fake_enum_type.h"
#include "zshared/values/i_value.h"

namespace orx {
namespace {

using test::DumpOf;
using test::Node;
using test::TextOf;

// Sends constants through a full circle: a node is built from a literal, turned into a value, and
// make_enode_const builds a second node from that value. Both nodes must then agree in text and
// number, while the dump shows which class the value led to. The fixture supplies the database
// whose format the date and time nodes read by. Rows sit at the ends of their ranges, where a lost
// sign or a cut digit would show.
class ConstantRoundTrip : public test::IsoDatabaseTest {};

TEST_F(ConstantRoundTrip, TextNodeValueNodeDump) {
    I_DatabaseEx* ex = Ex();
    smart_ptr<test::FakeEnumType> colors(new test::FakeEnumType({"red", "green"}));
    // Long enough to reveal a text cut short on its way through node and value.
    std::string const longest(100000, 'z');
    struct Case {
        smart_ptr<I_ENode> node;
        char const* text;        // the node's text
        std::uint32_t valueType;  // the type of its value
        char const* dump;        // the dump of the constant made from the value
    };
    // The dump column belongs to the second node, whose class follows from the value: money comes
    // back as ENode_Double. Its literal ends in .5808, but doubles of that size lie 0.125 apart,
    // so .625 is held and the shortest text that identifies it ends in .6. The year -4194304 is
    // -2^22, the lowest a signed 23-bit field can hold.
    Case const cases[] = {
        {Node(new ENode_LLong("-9223372036854775808")), "-9223372036854775808", 10,
         "ENode_LLong( -9223372036854775808 )\n"},
        {Node(new ENode_LLong("9223372036854775807")), "9223372036854775807", 10,
         "ENode_LLong( 9223372036854775807 )\n"},
        {Node(new ENode_ULLong("18446744073709551615")), "18446744073709551615", 11,
         "ENode_ULLong( 18446744073709551615 )\n"},
        {Node(new ENode_Short("-32768")), "-32768", 4, "ENode_Short( -32768 )\n"},
        {Node(new ENode_UShort("65535")), "65535", 5, "ENode_UShort( 65535 )\n"},
        {Node(new ENode_Long("-2147483648")), "-2147483648", 8, "ENode_Long( -2147483648 )\n"},
        {Node(new ENode_ULong("4294967295")), "4294967295", 9, "ENode_ULong( 4294967295 )\n"},
        {Node(new ENode_Bool("TRUE")), "1", 2, "ENode_Bool( 1 )\n"},
        // A byte value is unsigned: its top value comes back as itself.
        {Node(new ENode_Byte("255")), "255", 3, "ENode_Byte( 255 )\n"},
        {Node(new ENode_Double(-0.0)), "-0", 13, "ENode_Double( -0 )\n"},
        {Node(new ENode_Double(std::numeric_limits<double>::max())), "1.7976931348623157e+308", 13,
         "ENode_Double( 1.7976931348623157e+308 )\n"},
        {Node(new ENode_Double(std::numeric_limits<double>::denorm_min())), "5e-324", 13, "ENode_Double( 5e-324 )\n"},
        {Node(new ENode_Money("-922337203685477.5808")), "-922337203685477.6", 37,
         "ENode_Double( -922337203685477.6 )\n"},
        {Node(new ENode_Str("")), "", 19, "ENode_Str( '' )\n"},
        {Node(new ENode_Str("a'b")), "a'b", 19, "ENode_Str( 'a'b' )\n"},
        {Node(new ENode_Date("2024-02-29", ex)), "2024-02-29", 16, "2024-02-29\n"},
        {Node(new ENode_Date("-4194304-01-01", ex)), "-4194304-01-01", 16, "-4194304-01-01\n"},
        {Node(new ENode_Time("23:59:59.999", ex)), "23:59:59.999", 17, "23:59:59.999\n"},
        {Node(new ENode_DateTime("2024-02-29 23:59:59", ex)), "2024-02-29 23:59:59", 18,
         "2024-02-29 23:59:59.000\n"},
        {Node(new ENode_Enum(smart_ptr<I_Type_Enumerated>(colors.get()), 2)), "green", 34, "ENode_Enum( 2 )\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextOf(*c.node), c.text);
        smart_ptr<I_Value> value = c.node->toValue();
        ASSERT_TRUE(value);
        EXPECT_EQ(value->get_Type(), c.valueType);
        EXPECT_FALSE(value->get_IsNull());
        // The second node is built from the value alone, so whatever the value does not carry
        // cannot reappear in it.
        smart_ptr<I_ENode> again = make_enode_const(smart_ptr<I_Value const>(value.get()));
        ASSERT_TRUE(again);
        EXPECT_EQ(TextOf(*again), c.text);
        // The text alone could hide a difference in the number beneath, for instance in the packed
        // form of a date.
        EXPECT_EQ(again->llong_val(0), c.node->llong_val(0));
        EXPECT_EQ(DumpOf(again), c.dump);
    }
    // A text of the largest length goes through a value whole.
    smart_ptr<I_ENode> big(new ENode_Str(longest.c_str()));
    // The value from toValue is a temporary that lives until the end of this statement, so the raw
    // pointer is valid throughout the call. Splitting the line without keeping the value in a
    // variable would leave the pointer dangling.
    smart_ptr<I_ENode> bigAgain = make_enode_const(smart_ptr<I_Value const>(big->toValue().get()));
    // Checked before the text so that a wrong length shows up without a dump of 100000 letters.
    EXPECT_EQ(bigAgain->max_length(0), longest.size());
    EXPECT_EQ(TextOf(*bigAgain), longest);
    // An array of numbers and NULLs comes back item by item.
    smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ArgumentList>(new ArgumentList(10, kOwnItems))));
    array->AppendItem(Node(new ENode_Int(-1)));
    // The largest 64-bit number shows that items are not narrowed inside the array value.
    array->AppendItem(Node(new ENode_Int(std::numeric_limits<long long>::max())));
    smart_ptr<I_ENode> arrayAgain = make_enode_const(smart_ptr<I_Value const>(array->toValue().get()));
    // The items are joined by commas without blanks, so one text checks their order, their number
    // and their digits.
    EXPECT_EQ(TextOf(*arrayAgain), "-1,9223372036854775807");
}

}  // namespace
}  // namespace orx
