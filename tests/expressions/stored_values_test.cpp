// The stored-value node: one number per row, read by the row or by the
// position, NULL past the rows, texts within the caller's room.
#include <gtest/gtest.h>

#include "expressions/field_nodes/enode_storage.h"
#include "expressions/expression_fixture.h"
#include "kernel/objects/assign_to_value.h"
#include "zshared/containers/array_set.h"

namespace orx::test {
namespace {

// Checks ENode_Storage over an ArraySet: a row number above zero picks the item at that place and
// moves the node there, while row 0 reads at the position already set. The position and the null
// flag live in the node, so the checks depend on their order and each is_null speaks of the read
// just before it. The second test takes a node without numbers and the largest unsigned number.
TEST(StoredValues, RowsReadTheirNumbersAndRowsPastThemReadNull) {
    smart_ptr<ArraySet> values(new ArraySet);
    for (RecID v : {5, 7, 9}) values->Append(v);
    smart_ptr<ENode_Storage> node(new ENode_Storage(values));
    EXPECT_EQ(node->get_ResultType(), I_ENode::kInt);
    EXPECT_TRUE(node->toValue()->get_IsNull()) << "never positioned";
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(node->long_val(2), 7);
    EXPECT_EQ(node->get_Position(), 2u);
    // Row 0 stays at position 2, left by the read above, so the answer is 7 again.
    EXPECT_EQ(node->long_val(0), 7);
    node->Set_JoinPosition(3);
    EXPECT_EQ(node->long_val(0), 9);
    EXPECT_EQ(node->toValue()->get_ULong(), 9u);
    // Three numbers were appended, so row 4 lies past the end: the read gives 0 and raises the
    // null flag.
    EXPECT_EQ(node->long_val(4), 0);
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(node->long_val(1), 5);
    EXPECT_FALSE(node->is_null()) << "a row read after a NULL is not NULL";
    // Texts by the buffer rule; the String form holds any 32-bit number.
    char16_t buffer[11];
    char16_t* end = node->str_val(1, buffer, 3);
    EXPECT_EQ(end - buffer, 1);
    smart_ptr<ArraySet> big(new ArraySet);
    big->Append(12345);
    big->Append(4294967295u);
    smart_ptr<ENode_Storage> b(new ENode_Storage(big));
    // The room of 3 includes the terminator, so "12345" is cut to "12" and the returned end is two
    // characters in.
    end = b->str_val(1, buffer, 3);
    EXPECT_EQ(String(buffer).toUtf8(), "12");
    EXPECT_EQ(end - buffer, 2);
    EXPECT_EQ(TextOf(*b), "12345") << "record 0 after the position 1";
    // Size -1 asks for a String instead of filling a buffer; 4294967295 read as a signed 32-bit
    // number is -1.
    std::unique_ptr<String> negative = b->str_val(2, -1);
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->toUtf8(), "-1");
    // A copy shares the numbers and starts unpositioned.
    smart_ptr<I_ENode> copy = smart_ptr<I_ENode>(b.get())->CloneORX();
    EXPECT_EQ(dynamic_cast<ENode_Storage*>(copy.get())->get_Position(), 0u);
    EXPECT_EQ(copy->long_val(1), 12345);
    EXPECT_EQ(DumpOf(copy), "ENode_Storage\n");
}

TEST(StoredValues, WithoutNumbersEveryRowIsNullAndValuesFollowThePosition) {
    smart_ptr<ENode_Storage> none(new ENode_Storage(nullptr));
    EXPECT_EQ(none->long_val(1), 0);
    EXPECT_TRUE(none->is_null());
    EXPECT_TRUE(none->toValue()->get_IsNull());
    smart_ptr<ArraySet> values(new ArraySet);
    values->Append(4294967295u);
    smart_ptr<ENode_Storage> node(new ENode_Storage(values));
    node->Set_JoinPosition(1);
    smart_ptr<I_Value> v = node->toValue();
    EXPECT_FALSE(v->get_IsNull());
    EXPECT_EQ(v->get_ULong(), 4294967295u) << "the value is unsigned, the getters signed";
    EXPECT_EQ(GetValue(node.get(), 1)->get_LLong(), -1);
}

}  // namespace
}  // namespace orx::test
