// GET_FIELDS_AS_STRING and its include and exclude forms over real tables:
// names, delimiters, the chosen fields of a join, NULL outside a query or
// when nothing is chosen, and values longer than their storage.
#include <gtest/gtest.h>

#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/table_fixture.h"
#include "functions/function_fixture.h"
#include "functions/strings/fields_as_string.h"

namespace orx {
namespace {

using namespace test;

class FieldsAsString : public ExpressionTableTest {
protected:
    void SetUp() override {
        ExpressionTableTest::SetUp();
        I_TableEx* t1 = NewTable("T1");
        t1->CreateField(String("a"), kTypeLong, kFieldNullable, nullptr);
        t1->CreateField(String("b"), kTypeLong, kFieldNullable, nullptr);
        I_TableEx* t2 = NewTable("T2");
        t2->CreateField(String("c"), kTypeString, kFieldNullable, Props({{"MaxLen", 20}}));
        r1 = AddRecord(t1, [&] {
            SetNumber(t1, "a", 1);
            SetNumber(t1, "b", 2);
        });
        r2 = AddRecord(t1, [&] {
            SetNumber(t1, "a", 123456);
            SetNumber(t1, "b", -7);
        });
        AddRecord(t2, [&] { SetText(t2, "c", "x\xC3\xA9"); });
    }

    // The node by name over the arguments, prepared over the tables.
    smart_ptr<I_ENode> Over(std::vector<std::pair<char const*, char const*>> tables, char const* name,
                            std::vector<smart_ptr<I_ENode>> args = {}) {
        register_standart_funcs();
        smart_ptr<ArgumentList> list(new ArgumentList(4, kOwnItems));
        for (auto const& a : args) list->AddItem(a);
        smart_ptr<I_ENode> node(make_func(name, list, nullptr).get());
        std::unique_ptr<Environment> env = EnvOver(tables);
        if (smart_ptr<I_ENode> r = node->Preprocess(env.get())) node = r;
        return node;
    }

    RecID r1 = 0, r2 = 0;
};

TEST_F(FieldsAsString, WritesTheChosenFieldsOfTheRecord) {
    std::vector<std::pair<char const*, char const*>> t1 = {{"T1", nullptr}};
    ExpectText(*Over(t1, "get_fields_as_string"), "a=1,b=2", Cut::kPrefix, r1);
    ExpectText(*Over(t1, "get_fields_as_string", {Str(";"), Int(0)}), "1;2", Cut::kPrefix, r1);
    ExpectText(*Over(t1, "get_fields_as_string", {Str(","), Int(1), Str(": "), Str("B")}), "b: 2", Cut::kPrefix,
               r1);
    ExpectText(*Over(t1, "get_fields_as_string_exclude", {Str(","), Int(1), Str("="), Str("a")}), "b=2",
               Cut::kPrefix, r1);
    ExpectText(*Over(t1, "get_fields_as_string", {Str(","), Int(1), Str("="), Str("nosuchfield")}), nullptr,
               Cut::kPrefix, r1);
    ExpectText(*Over(t1, "get_fields_as_string", {Null()}), "a=1,b=2", Cut::kPrefix, r1);
    ExpectText(*Over(t1, "get_fields_as_string_include", {Null(), Int(1), Null(), Str("A"), Null()}), "a=1",
               Cut::kPrefix, r1);
    // A value with more digits than its storage has bytes is written whole.
    ExpectText(*Over(t1, "get_fields_as_string"), "a=123456,b=-7", Cut::kPrefix, r2);
    EXPECT_EQ(Over(t1, "get_fields_as_string")->max_length(r2), 13u);
}

TEST_F(FieldsAsString, AJoinKeepsTheFieldsOfEveryTable) {
    std::vector<std::pair<char const*, char const*>> both = {{"T1", nullptr}, {"T2", nullptr}};
    ExpectText(*Over(both, "get_fields_as_string", {Str("|"), Int(1), Str("="), Str("c")}), "c=x\xC3\xA9",
               Cut::kPrefix, 1);
    ExpectText(*Over(both, "get_fields_as_string", {Str("|")}), "a=1|b=2|c=x\xC3\xA9", Cut::kPrefix, 1);
    // Outside a query: no tables, NULL.
    smart_ptr<I_ENode> alone = Call("get_fields_as_string");
    ExpectText(*alone, nullptr);
    // The exclude form needs a name.
    register_standart_funcs();
    smart_ptr<ArgumentList> three(new ArgumentList(3, kOwnItems));
    for (int i = 0; i < 3; ++i) three->AddItem(Str(","));
    EXPECT_THROW(make_func("get_fields_as_string_exclude", three, nullptr), xException);
    EXPECT_EQ(ENode_Func_GetFieldsAsString_Include().get_Family(), 6u);
}

}  // namespace
}  // namespace orx
