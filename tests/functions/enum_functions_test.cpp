// ENUM_LIST and the enumeration conversions over a database's types: the
// lists with their delimiters, translations to and from a locale's list
// (the client's locale without a third argument), identifiers the lists do
// not hold, per-record arguments, and the coded errors of missing types,
// types that are no enumerations and calls without a database.
#include <gtest/gtest.h>

#include "expressions/functions/enode_func.h"
#include "functions/function_fixture.h"
#include "functions/function_test.h"
#include "kernel/process/client_context.h"
#include "kernel/process/fake_client_handler.h"
#include "schema/i_type.h"
#include "values/array_forms.h"

namespace orx {
namespace {

using namespace test;

class EnumFunctions : public FunctionTest {
protected:
    void SetUp() override {
        FunctionTest::SetUp();
        smart_ptr<I_Type> t = Ex()->CreateType(String("Colors"), tcEnumeratedType);
        auto* e = static_cast<I_Type_Enumerated*>(t->QueryInterface(IID_I_Type_Enumerated));
        for (char const* ident : {"red", "green", "blue"}) e->AddIdent(String(ident));
        smart_ptr<StringPtrList> de(new StringPtrList(3, kNotOwnItems));
        for (String* s : {&mRot, &mGruen, &mBlau}) de->AddItem(s);
        e->AddLocale(String("de"), de);
        Ex()->CreateType(String("Empty"), tcEnumeratedType);
    }
    String mRot{u"rot"}, mGruen{u"gruen"}, mBlau{u"blau"};
};

TEST_F(EnumFunctions, ListsWithTheirDelimiters) {
    EXPECT_EQ(Eval("enum_list", {S("Colors")}), "red,green,blue");
    EXPECT_EQ(Eval("enum_list", {S("Colors"), S(" | ")}), "red | green | blue");
    EXPECT_EQ(Eval("enum_list", {S("Colors"), Null()}), "red,green,blue");
    EXPECT_EQ(Eval("enum_list", {S("Colors"), S("")}), "redgreenblue");
    EXPECT_EQ(Eval("enum_list", {S("Empty")}), "");
    std::unique_ptr<String> cut = Call("enum_list", {S("Colors")})->str_val(0, 5);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->toUtf8(), "red,g");
    EXPECT_EQ(Call("enum_list", {S("Colors")})->max_length(0), 2044u);
}

TEST_F(EnumFunctions, MissingTypesAndOtherTypesAreRefused) {
    EXPECT_EQ(Eval("enum_list", {S("NoSuchType")}), "error 0x96501 NoSuchType");
    EXPECT_EQ(Eval("enum_list", {Null()}), "error 0x96501");
    EXPECT_EQ(Eval("enum_list", {S("Integer")}), "error 0x96511 Integer");
    EXPECT_EQ(Eval("convert_enum_value_to", {S("NoSuchType"), S("red"), S("de")}), "error 0x96501 NoSuchType");
    EXPECT_EQ(Eval("convert_enum_value_from", {S("Integer"), S("red")}), "error 0x96511 Integer");
    // With a name from a column the error comes with the record that names it.
    smart_ptr<I_ENode> names(new TextColumn({u"Colors", u"Nope"}, 10));
    smart_ptr<ENode_Func> node = Call("enum_list", {names});
    std::unique_ptr<String> first = node->str_val(0, -1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->toUtf8(), "red,green,blue");
    Thrown t = ThrownBy([&] { node->str_val(1, -1); });
    EXPECT_EQ(t.code, 0x96501u);
    EXPECT_EQ(t.args[0], "Nope");
    // Without a database.
    smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
    list->AddItem(S("Colors"));
    smart_ptr<ENode_Func> lone = make_func("enum_list", list, nullptr);
    Environment none;
    EXPECT_EQ(ThrownBy([&] { lone->Preprocess(&none); }).code, 0x51505u);
}

TEST_F(EnumFunctions, ConversionsToAndFromALocale) {
    struct Case {
        char const* function;
        char const* value;
        char const* locale;
        char const* expected;
    } cases[] = {
        {"convert_enum_value_to", "red", "de", "rot"},
        {"convert_enum_value_to", "blue", "de", "blau"},
        {"convert_enum_value_from", "gruen", "de", "green"},
        {"convert_enum_value_from", "rot", "de", "red"},
        {"convert_enum_value_to", "purple", "de", "<null>"},
        {"convert_enum_value_from", "red", "de", "<null>"},
        // A locale without a list of its own reads the default list.
        {"convert_enum_value_to", "green", "fr", "green"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(Eval(c.function, {S("Colors"), S(c.value), S(c.locale)}), c.expected) << c.function << " " << c.value;
    EXPECT_EQ(Eval("convert_enum_value_to", {S("Colors"), Null(), S("de")}), "<null>");

    // Without a third argument, or with a NULL one, the client's locale.
    FakeClientHandler client;
    client.mLanguage = String(u"de");
    ClientContext* context = GetClientContext();
    I_ClientHandler* was = context->mClientHandler;
    context->mClientHandler = &client;
    EXPECT_EQ(Eval("convert_enum_value_to", {S("Colors"), S("red")}), "rot");
    EXPECT_EQ(Eval("convert_enum_value_to", {S("Colors"), S("red"), Null()}), "rot");
    EXPECT_EQ(Eval("convert_enum_value_from", {S("Colors"), S("blau")}), "blue");
    context->mClientHandler = was;
}

// A NULL value gives NULL for its record only; locales from a column are
// read for each record.
TEST_F(EnumFunctions, ValuesAndLocalesFromColumns) {
    smart_ptr<I_ENode> values(new TextColumn({u"red", std::nullopt, u"blue"}, 10));
    smart_ptr<I_ENode> locales(new TextColumn({u"de", u"de", u"en"}, 4));
    smart_ptr<ENode_Func> node = Call("convert_enum_value_to", {S("Colors"), values, locales});
    std::string got;
    for (RecID id = 0; id < 3; ++id) {
        std::unique_ptr<String> t = node->str_val(id, -1);
        got += (t ? t->toUtf8() : "<null>") + " ";
    }
    EXPECT_EQ(got, "rot <null> blue ");
}

}  // namespace
}  // namespace orx
