// The error, exception, marker, user, enumeration and variant constants.
#include <gtest/gtest.h>

#include "database/fake_client.h"
#include "expressions/constants/enode_enum.h"
#include "expressions/constants/enode_errors.h"
#include "expressions/constants/enode_markers.h"
#include "expressions/expression_fixture.h"
#include "kernel/errors/exceptions.h"
#include "support/fake_enum_type.h"
#include "zshared/values/i_value_variant.h"

namespace orx {
namespace {

using test::DumpOf;
using test::Node;
using test::TextOf;
using test::ThrownBy;

// Covers the constants that behave unlike plain numbers and texts. Error constants are emptied by
// the first read through an accessor, while toValue leaves them intact, so the order of the checks
// matters. Exception and enumeration constants refuse unsuitable sources in Assign and keep what
// they held. The current user is asked of a client that must be in place during the call, and a
// variant holds a value that its clones do not share.
TEST(ErrorConstants, AreAnsweredOnce) {
    ENode_Error_Int number(1234);
    EXPECT_EQ(number.toValue()->get_LLong(), 1234);  // no reset
    EXPECT_EQ(number.llong_val(0), 1234);
    EXPECT_EQ(number.llong_val(0), 0);
    EXPECT_EQ(TextOf(number), "0");
    // A fresh node is needed because the first one is already used up. It shows that reading the
    // text empties the number as well.
    ENode_Error_Int asText(1234);
    EXPECT_EQ(TextOf(asText), "1234");
    EXPECT_EQ(asText.long_val(0), 0);
    EXPECT_EQ(DumpOf(asText), "ENode_Int( 0 )\n");

    ENode_ErrorStr message(String("Table 't' not found."));
    EXPECT_EQ(message.toValue()->get_String().toUtf8(), "Table 't' not found.");
    EXPECT_EQ(TextOf(message), "Table 't' not found.");
    EXPECT_EQ(TextOf(message), "");
    // The number is 0 for a message, whether or not the text has been read.
    EXPECT_EQ(message.llong_val(0), 0);
}

TEST(ExceptionConstant, TakesOnlyAnotherException) {
    smart_ptr<ENode_Exception> e(new ENode_Exception(xMethodError(0x9050B, "f", "2")));
    EXPECT_EQ(e->get_ResultType(), I_ENode::kPointer);
    // The number of an exception constant is a pointer, so it is nonzero while an exception is
    // held and 0 once the null flag is set.
    EXPECT_NE(e->llong_val(0), 0);
    e->put_IsNull(true);
    EXPECT_EQ(e->llong_val(0), 0);
    e->Assign(Node(new ENode_Exception(xTypeError(0x96501, "t"))));
    EXPECT_FALSE(e->is_null());
    EXPECT_EQ(e->get_Exception().get_ErrorCode(), 0x96501u);
    // The integer carries the very pointer number of the held exception and is still refused, so
    // Assign goes by the kind of the source node and not by its number.
    EXPECT_EQ(ThrownBy([&] { e->Assign(Node(new ENode_Int(e->llong_val(0)))); }).code, 0x99000u);
    EXPECT_EQ(e->get_Exception().get_ErrorCode(), 0x96501u);
    EXPECT_EQ(DumpOf(e), "");
}

TEST(MarkerConstants, AnswerNullAndDumpTheirKeyword) {
    struct Case {
        smart_ptr<I_ENode> node;
        char const* dump;
    } const cases[] = {{Node(new ENode_User), "User\n"},           {Node(new ENode_Session_User), "Session_User\n"},
                       {Node(new ENode_System_User), "System_User\n"}, {Node(new ENode_Value), "Value\n"},
                       {Node(new ENode_Default), "Default\n"}};
    for (auto const& c : cases) {
        EXPECT_EQ(c.node->long_val(0), 0);
        EXPECT_TRUE(c.node->is_null());
        // Unlike ENode_Null, which makes a value marked as null, these markers make no value
        // object at all.
        EXPECT_FALSE(c.node->toValue());
        EXPECT_EQ(DumpOf(c.node), c.dump);
    }
    EXPECT_EQ(ENode_Default().get_FuncType(), 6u);
}

class UserClient : public test::FakeClient {
public:
    String get_UserName() const override { return String("ADMIN"); }
};

TEST(CurrentUser, NeedsTheHostServersClient) {
    ENode_Current_User user;
    // No client is set yet, so the call throws, and the first argument names the function that
    // needed one.
    auto t = ThrownBy([&] { user.str_val(0, -1); });
    EXPECT_EQ(t.code, 0x82521u);
    EXPECT_EQ(t.args[0], "CURRENT USER");
    UserClient client;
    // Sets the client for the rest of the test. The client is declared first and so destroyed
    // last, which keeps it alive as long as the scope refers to it.
    test::StClient scope(&client);
    EXPECT_EQ(TextOf(user, 2), "AD");
    char16_t buffer[3];
    // Three units hold two letters and the closing zero, the same text as the limit of 2 above.
    user.str_val(0, buffer, 3);
    EXPECT_EQ(String(buffer).toUtf8(), "AD");
    EXPECT_EQ(user.get_ResultType(), I_ENode::kString);
    EXPECT_EQ(user.max_length(0), 5u);
}

TEST(EnumConstant, ChecksItsValueAndTakesIdentifiers) {
    smart_ptr<test::FakeEnumType> type(new test::FakeEnumType({"red", "green", "blue"}));
    smart_ptr<I_Type_Enumerated> enumerated(type.get());
    // Identifiers count from 1, so three of them allow 1 to 3 and 9 is refused in the constructor.
    EXPECT_EQ(ThrownBy([&] { ENode_Enum bad(enumerated, 9); }).code, 0x62509u);
    // 70000 does not fit in 16 bits; it must be refused and not cut down to 70000 - 65536 = 4464.
    EXPECT_NE(ThrownBy([&] { ENode_Enum huge(enumerated, 70000); }).code, 0u);
    smart_ptr<ENode_Enum> e(new ENode_Enum(enumerated, 1));
    EXPECT_EQ(TextOf(*e), "red");
    // A text is looked up among the identifiers, and blue is the third, so the node holds 3. A
    // number is taken as the position itself.
    e->Assign(Node(new ENode_Str("blue")));
    EXPECT_EQ(e->llong_val(0), 3);
    EXPECT_EQ(TextOf(*e), "blue");
    e->Assign(Node(new ENode_Int(2)));
    EXPECT_EQ(TextOf(*e), "green");
    EXPECT_NE(ThrownBy([&] { e->Assign(Node(new ENode_Int(-1))); }).code, 0u);
    type->maxIdents = 255;
    // Still 2, for green: the refused -1 above must not have changed the node.
    EXPECT_EQ(e->toValue()->get_ULong(), 2u);
}

TEST(VariantConstant, HoldsACopyOfItsOwn) {
    smart_ptr<ENode_Variant> v(new ENode_Variant);
    EXPECT_EQ(v->llong_val(0), 0);
    EXPECT_TRUE(v->is_null());
    v->Assign(Node(new ENode_Int(7)));
    EXPECT_EQ(v->llong_val(0), 7);
    EXPECT_EQ(TextOf(*v), "7");
    smart_ptr<I_ENode> copy = v->CloneORX();
    // Changing the copy must leave the original at 7, which would fail if both shared one held
    // value.
    copy->Assign(Node(new ENode_Int(8)));
    EXPECT_EQ(v->llong_val(0), 7);
    EXPECT_EQ(copy->llong_val(0), 8);
    v->Assign(Node(new ENode_Null));
    EXPECT_TRUE(v->toValue()->get_IsNull());
    EXPECT_EQ(DumpOf(v), "ENode_Variant() \n");
    // The result type stays that of a variant, even though NULL was assigned last.
    EXPECT_EQ(v->get_ResultType(), I_ENode::kVariant);
}

}  // namespace
}  // namespace orx
