// Placeholders: the node takes its type from the bound value's category,
// reads the value bound at the time of each read, refuses missing values
// with coded errors, and a stored plan run with other values retypes it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "expressions/environment.h"
#include "kernel/process/startup.h"
#include "sql/enode_const_bind.h"
#include "values/value_enum.h"
#include "sql/sql_test_support.h"
#include "support/error_of.h"
#include "zshared/values/field_types.h"
#include "zshared/streams/string_stream.h"
#include "zshared/values/value_category.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::zsql::test {
namespace {

using orx::test::ErrorOf;

smart_ptr<I_Value> NewValue(std::uint32_t type) {
    if (type == kTypeString) return internal::CreateValue_String(internal::kValueNullable, 1, nullptr, false);
    if (type == kTypeFixedBinary) return internal::CreateValue_Raw(kTypeFixedBinary, internal::kValueNullable, 8);
    return internal::CreateValue(type, internal::kValueNullable);
}

smart_ptr<BindValues> Row(std::vector<smart_ptr<I_Value>> const& values) {
    smart_ptr<BindValues> row(new BindValues(10, kOwnItems));
    for (auto const& v : values) row->AddItem(v);
    return row;
}

smart_ptr<I_Value> Text(char const* text) {
    smart_ptr<I_Value> v = NewValue(kTypeString);
    v->put_Allocated(2 * static_cast<std::uint32_t>(std::strlen(text)) + 2);
    v->put_IsNull(false);
    v->put_String(String(text));
    return v;
}

smart_ptr<I_Value> Number(long long n) {
    smart_ptr<I_Value> v = NewValue(kTypeLLong);
    v->put_IsNull(false);
    v->put_LLong(n);
    return v;
}

class BindNode : public ::testing::Test {
protected:
    void SetUp() override { ZephrineInit(8 << 20); }
    void TearDown() override { ZephrineShutDown(); }

    // A node of the number prepared over the row (no row: no bindings).
    smart_ptr<ENode_Const_Bind> Prepared(std::uint32_t number, smart_ptr<BindValues> row) {
        smart_ptr<ENode_Const_Bind> node(new ENode_Const_Bind(number));
        Environment env(nullptr, std::move(row));
        node->Preprocess(&env);
        return node;
    }
};

TEST_F(BindNode, TheValueCategoryGivesTheNodeItsTypes) {
    struct Case {
        std::uint32_t valueType;
        std::uint32_t nodeType;
        std::uint32_t resultType;
        std::uint32_t error;
    } const cases[] = {
        {kTypeLong, I_ENode::kNodeInt, I_ENode::kInt, 0},
        {kTypeShort, I_ENode::kNodeInt, I_ENode::kInt, 0},
        {kTypeULong, I_ENode::kNodeInt, I_ENode::kInt, 0},
        {kTypeBoolean, I_ENode::kNodeInt, I_ENode::kInt, 0},
        {kTypeULLong, I_ENode::kNodeInt, I_ENode::kInt, 0},
        {kTypeDouble, I_ENode::kNodeDouble, I_ENode::kDouble, 0},
        {kTypeFloat, I_ENode::kNodeDouble, I_ENode::kDouble, 0},
        {kTypeMoney, I_ENode::kNodeDouble, I_ENode::kDouble, 0},
        {kTypeString, I_ENode::kNodeString, I_ENode::kString, 0},
        {kTypeFixedBinary, I_ENode::kNodeString, I_ENode::kString, 0},
        {kTypeDate, I_ENode::kNodeInt, I_ENode::kDate, 0},
        {kTypeTime, I_ENode::kNodeInt, I_ENode::kTime, 0},
        {kTypeDateTime, I_ENode::kNodeInt, I_ENode::kDateTime, 0},
        {kTypeVariant, 0, 0, 0x7001},
    };
    // An enumeration value cannot be bound.
    EXPECT_EQ(ErrorOf([&] { Prepared(1, Row({CreateEnumValue(nullptr, false, true)})); }), 0x7001u);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.valueType);
        smart_ptr<I_Value> value = NewValue(c.valueType);
        ASSERT_TRUE(value);
        if (c.error) {
            EXPECT_EQ(ErrorOf([&] { Prepared(1, Row({value})); }), c.error);
            continue;
        }
        smart_ptr<ENode_Const_Bind> node = Prepared(1, Row({value}));
        EXPECT_EQ(node->get_Type(), c.nodeType);
        EXPECT_EQ(node->get_ResultType(), c.resultType);
        // A fresh nullable value is NULL, and so is the node.
        EXPECT_TRUE(node->is_null());
        EXPECT_EQ(node->toValue().get(), value.get());
    }
}

TEST_F(BindNode, MissingValuesAreRefusedWithCodedErrors) {
    struct Case {
        char const* what;
        std::uint32_t number;
        smart_ptr<BindValues> row;
        std::uint32_t error;
    } const cases[] = {
        {"no bound values", 1, nullptr, 0x7004},
        {"an empty array", 1, Row({}), 0x7004},
        {"number 3 of two", 3, Row({Number(1), Number(2)}), 0x7001},
        {"number 0", 0, Row({Number(1)}), 0x7001},
        {"a missing value", 2, Row({Number(1), nullptr}), 0x7001},
        {"the last of two", 2, Row({Number(1), Number(2)}), 0},
    };
    for (Case const& c : cases) EXPECT_EQ(ErrorOf([&] { Prepared(c.number, c.row); }), c.error) << c.what;
    // With two values the first placeholder reads the first.
    EXPECT_EQ(Prepared(1, Row({Number(7), Number(8)}))->llong_val(0), 7);
}

TEST_F(BindNode, EveryReadSeesTheValueBoundNow) {
    smart_ptr<I_Value> text = Text("ab");
    smart_ptr<BindValues> row = Row({text});
    smart_ptr<ENode_Const_Bind> node = Prepared(1, row);
    EXPECT_FALSE(node->is_null());
    EXPECT_EQ(node->max_length(0), 2u);
    // A longer text bound into the same value object is read whole, and its
    // length follows, so buffers sized from it are never too short.
    text->put_Allocated(2 * 9 + 2);
    text->put_String(String("abcdefghi"));
    EXPECT_EQ(node->max_length(0), 9u);
    EXPECT_EQ(node->str_val(0, -1)->toUtf8(), "abcdefghi");
    EXPECT_EQ(node->str_val(0, 4)->toUtf8(), "abcd");
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    char16_t* end = node->str_val(0, buffer, 4);
    EXPECT_EQ(end, buffer + 3);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    text->put_IsNull(true);
    node->str_val(0, -1);
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(node->get_ResultType(), I_ENode::kString);
    // Another value object in the slot retypes the node.
    row->get_ItemAt(1) = Number(42);
    EXPECT_EQ(node->long_val(0), 42);
    EXPECT_EQ(node->get_ResultType(), I_ENode::kInt);
    EXPECT_EQ(node->double_val(0), 42.0);
    EXPECT_FALSE(node->is_null());
    // A value taken away after preparing is refused when read.
    row->get_ItemAt(1) = nullptr;
    EXPECT_EQ(ErrorOf([&] { node->llong_val(0); }), 0x7001u);
    row->SetItemsCount(0);
    EXPECT_EQ(ErrorOf([&] { node->llong_val(0); }), 0x7004u);
}

TEST_F(BindNode, ACopyIsUnpreparedAndAnswersBothFaces) {
    smart_ptr<ENode_Const_Bind> node = Prepared(2, Row({Number(1), Number(5)}));
    smart_ptr<I_Node> copy = node->Clone();
    auto* copyNode = dynamic_cast<ENode_Const_Bind*>(copy.get());
    ASSERT_NE(copyNode, nullptr);
    EXPECT_EQ(copyNode->get_Number(), 2u);
    EXPECT_EQ(ErrorOf([&] { copyNode->llong_val(0); }), 0x7004u);
    smart_ptr<I_SqlNode> sqlCopy = node->CloneSQL();
    ASSERT_TRUE(sqlCopy);
    EXPECT_NE(node->QueryInterface(I_SqlNode::kIID), nullptr);
    EXPECT_NE(node->QueryInterface(I_ENode::kIID), nullptr);
    smart_ptr<String_Stream> out(new String_Stream);
    node->Dump(*out);
    std::string dump = out->get_String().toUtf8();
    EXPECT_NE(dump.find("ENode_Const_Bind"), std::string::npos) << dump;
    EXPECT_NE(dump.find('2'), std::string::npos) << dump;
}

// Random rows: missing entries, rows too short, categories that cannot be
// bound, and the same text object rebound longer. Each read either answers
// what is bound now or refuses with the code the row deserves.
TEST_F(BindNode, RandomRowsAnswerWhatIsBoundOrACodedError) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        std::uint32_t const count = rng() % 4;
        smart_ptr<BindValues> row = count == 0 && rng() % 2 ? nullptr : Row({});
        std::vector<std::string> texts;  // what each slot should read ("" for a number)
        for (std::uint32_t i = 0; row && i < count; ++i) {
            switch (rng() % 5) {
                case 0: row->AddItem(nullptr); break;
                case 1: row->AddItem(Number(static_cast<long long>(rng() % 1000))); break;
                case 2: row->AddItem(Text(std::string(rng() % 40, 'a').c_str())); break;
                case 3: row->AddItem(CreateEnumValue(nullptr, false, true)); break;
                default: row->AddItem(NewValue(kTypeVariant)); break;
            }
        }
        std::uint32_t number = 1 + rng() % 4;
        smart_ptr<ENode_Const_Bind> node(new ENode_Const_Bind(number));
        Environment env(nullptr, row);
        auto expected = [&]() -> std::uint32_t {
            if (!row || row->get_Count() == 0) return 0x7004;
            if (number > row->get_Count() || !row->get_ItemAt(number)) return 0x7001;
            std::uint32_t category = row->get_ItemAt(number)->get_Category();
            return category == vcEnumType || category == vcVariantType ? 0x7001 : 0;
        };
        std::uint32_t want = expected();
        ASSERT_EQ(ErrorOf([&] { node->Preprocess(&env); }), want) << "seed " << seed;
        if (want != 0) continue;
        smart_ptr<I_Value> value = row->get_ItemAt(number);
        for (int round = 0; round < 3; ++round) {
            if (value->get_Category() == vcStringType) {
                std::string longer(rng() % 200, 'b');
                value->put_Allocated(2 * static_cast<std::uint32_t>(longer.size()) + 2);
                value->put_String(String(longer.c_str()));
                EXPECT_EQ(node->max_length(0), longer.size()) << "seed " << seed;
                EXPECT_EQ(node->str_val(0, -1)->toUtf8(), longer) << "seed " << seed;
            } else {
                long long n = static_cast<long long>(rng() % 100000);
                value->put_LLong(n);
                EXPECT_EQ(node->llong_val(0), n) << "seed " << seed;
            }
        }
    }
}

using BoundRuns = SqlTest;

TEST_F(BoundRuns, StatementsReadTheValuesOfTheirRun) {
    EXPECT_EQ(db->SqlExecute(String("BIND 1"), Row({Number(5)})), 5u);
    EXPECT_EQ(db->SqlExecute(String("BIND 1 2"), Row({Number(3), Text("x\u00e9")})), 3u);
    EXPECT_EQ(Log(), (std::vector<std::string>{"1:5", "1:3", "3:x\u00e9"}));
    EXPECT_EQ(ErrorOf([&] { db->SqlExecute(String("BIND 1")); }), 0x7004u);
    EXPECT_EQ(ErrorOf([&] { db->SqlExecute(String("BIND 1"), Row({})); }), 0x7004u);
    EXPECT_EQ(ErrorOf([&] { db->SqlExecute(String("BIND 3"), Row({Number(1), Number(2)})); }), 0x7001u);
    EXPECT_EQ(ErrorOf([&] { db->SqlExecute(String("BIND 1"), Row({CreateEnumValue(nullptr, true, true)})); }),
              0x7001u);
}

TEST_F(BoundRuns, AStoredPlanRetypesItsPlaceholdersForOtherValues) {
    Log().clear();
    db->SqlExecute(String("BIND 1"), Row({Number(7)}));
    db->SqlExecute(String("BIND 1"), Row({Text("abc")}));
    db->SqlExecute(String("BIND 1"), Row({Text("a much longer text")}));
    smart_ptr<I_Value> null = NewValue(kTypeLong);
    db->SqlExecute(String("BIND 1"), Row({null}));
    EXPECT_EQ(ParseCount(), 1);  // one parse, the plan served the rest
    EXPECT_EQ(Log(), (std::vector<std::string>{"1:7", "3:abc", "3:a much longer text", "1:NULL"}));
}

}  // namespace
}  // namespace orx::zsql::test
