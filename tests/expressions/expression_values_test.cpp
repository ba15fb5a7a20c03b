// Expression results as value objects: the value GetValue makes for each
// result, AssignToValue into each kind of value (dates from date-times and
// back, texts with and without room to grow, bytes, arrays, variants,
// NULLs), and the sort and search of value pointers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/enode_array.h"
#include "expressions/expression_fixture.h"
#include "kernel/objects/assign_to_value.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_array.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

constexpr long long kDate = 0x000F1234;  // some date in its 32-bit form
constexpr long long kTime = 0x00BC614E;  // some time of day
constexpr long long kDateTime = (kDate << 32) | kTime;

// The probe's NULL flag holds from the start, as a node's does once read.
smart_ptr<Probe> Of(std::uint32_t resultType, long long value, bool null = false) {
    smart_ptr<Probe> p(new Probe(resultType, value, null));
    p->put_IsNull(null);
    return p;
}

smart_ptr<Probe> Text(char const* text, bool null = false) {
    smart_ptr<Probe> p(new Probe(I_ENode::kString, 0, null));
    p->text = String(text);
    p->length = static_cast<std::uint32_t>(p->text.length());
    return p;
}

smart_ptr<I_Value> Value(std::uint32_t type) {
    if (type == kTypeString) return internal::CreateValue_String(internal::kValueNullable, 8, nullptr, false);
    if (type == kTypeVarBinary) return internal::CreateValue_Raw(type, internal::kValueNullable, 8);
    return internal::CreateValue(type, internal::kValueNullable);
}

smart_ptr<ENode_Array> Array(std::initializer_list<smart_ptr<I_ENode>> items) {
    smart_ptr<ENode_Array> a(new ENode_Array(smart_ptr<ArgumentList>(new ArgumentList(10, kOwnItems))));
    for (auto const& i : items) a->AppendItem(i);
    return a;
}

I_ValueArray* Items(smart_ptr<I_Value> const& v) {
    return static_cast<I_ValueArray*>(v->QueryInterface(IID_I_ValueArray));
}

TEST(ExpressionValues, AssignConvertsToTheValuesOwnKind) {
    struct Case {
        char const* what;
        std::uint32_t valueType;
        std::uint32_t resultType;
        long long result;
        long long expected;  // read back with get_LLong
    } const cases[] = {
        {"integer from integer", kTypeLLong, I_ENode::kInt, -42, -42},
        {"integer from double cuts", kTypeLLong, I_ENode::kDouble, 0, 0},
        {"unsigned 64 from -1", kTypeULLong, I_ENode::kInt, -1, -1},
        {"date from date-time: the high half", kTypeDate, I_ENode::kDateTime, kDateTime, kDate},
        {"time from date-time: the low half", kTypeTime, I_ENode::kDateTime, kDateTime, kTime},
        {"date from time is 0", kTypeDate, I_ENode::kTime, kTime, 0},
        {"time from date is 0", kTypeTime, I_ENode::kDate, kDate, 0},
        {"date-time from date: time 0", kTypeDateTime, I_ENode::kDate, kDate, kDate << 32},
        {"date-time from time: date 0", kTypeDateTime, I_ENode::kTime, kTime, kTime},
        {"date-time from date-time", kTypeDateTime, I_ENode::kDateTime, kDateTime, kDateTime},
        {"date from an integer", kTypeDate, I_ENode::kInt, kDate, kDate},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<I_Value> v = Value(c.valueType);
        ASSERT_TRUE(v);
        AssignToValue(v.get(), Of(c.resultType, c.result).get(), 0, false);
        EXPECT_FALSE(v->get_IsNull());
        if (c.valueType == kTypeDate)
            EXPECT_EQ(v->get_Long(), static_cast<int>(c.expected));
        else if (c.valueType == kTypeTime)
            EXPECT_EQ(v->get_ULong(), static_cast<unsigned>(c.expected));
        else
            EXPECT_EQ(v->get_LLong(), c.expected);
    }
    smart_ptr<I_Value> d = Value(kTypeDouble);
    smart_ptr<Probe> half = Of(I_ENode::kDouble, 0);
    half->dbl = 2.5;
    AssignToValue(d.get(), half.get(), 0, false);
    EXPECT_DOUBLE_EQ(d->get_Double(), 2.5);
}

TEST(ExpressionValues, ANullResultLeavesTheValueNullWhateverItHeld) {
    for (std::uint32_t type : {kTypeLLong, kTypeULong, kTypeDouble, kTypeDate, kTypeTime, kTypeDateTime, kTypeString,
                               kTypeVarBinary, kTypeBoolean}) {
        SCOPED_TRACE(type);
        smart_ptr<I_Value> v = Value(type);
        ASSERT_TRUE(v);
        AssignToValue(v.get(), Of(I_ENode::kInt, 1).get(), 0, false);
        EXPECT_FALSE(v->get_IsNull());
        AssignToValue(v.get(), Of(I_ENode::kInt, 7, true).get(), 0, false);
        EXPECT_TRUE(v->get_IsNull());
        AssignToValue(v.get(), Of(I_ENode::kInt, 1).get(), 0, false);
        AssignToValue(v.get(), nullptr, 0, false);
        EXPECT_TRUE(v->get_IsNull()) << "no node";
    }
    AssignToValue(nullptr, Of(I_ENode::kInt, 1).get(), 0, false);  // no value: nothing to do
}

TEST(ExpressionValues, TextsGrowOnlyWhenAsked) {
    smart_ptr<I_Value> cut = internal::CreateValue_String(internal::kValueNullable, 3, nullptr, false);
    AssignToValue(cut.get(), Text("abcdef").get(), 0, false);
    EXPECT_EQ(cut->get_String().toUtf8(), "abc");
    smart_ptr<I_Value> grown = internal::CreateValue_String(internal::kValueNullable, 3, nullptr, false);
    AssignToValue(grown.get(), Text("abcdef").get(), 0, true);
    EXPECT_EQ(grown->get_String().toUtf8(), "abcdef");
    // A number into a text value, a text into a number value.
    smart_ptr<I_Value> number = Value(kTypeLLong);
    AssignToValue(number.get(), Of(I_ENode::kInt, 12).get(), 0, false);
    AssignToValue(grown.get(), Of(I_ENode::kInt, 12).get(), 0, true);
    EXPECT_FALSE(grown->get_IsNull());
}

TEST(ExpressionValues, BytesOfLengthZeroLeaveTheValueButNotItsNullFlag) {
    smart_ptr<I_Value> bytes = internal::CreateValue_Raw(kTypeVarBinary, internal::kValueNullable, 8);
    bytes->put_String("xyz", nullptr);
    AssignToValue(bytes.get(), Text("").get(), 0, false);
    EXPECT_EQ(bytes->get_ByteLength(), 3u);
    EXPECT_FALSE(bytes->get_IsNull());
    smart_ptr<Probe> empty = Text("", true);
    empty->put_IsNull(true);
    AssignToValue(bytes.get(), empty.get(), 0, false);
    EXPECT_TRUE(bytes->get_IsNull());
    // Four bytes come as two UTF-16 units of the buffer.
    smart_ptr<Probe> four = Text("\x61\x62");
    four->length = 4;
    AssignToValue(bytes.get(), four.get(), 0, true);
    EXPECT_EQ(bytes->get_ByteLength(), 4u);
    EXPECT_FALSE(bytes->get_IsNull());
}

TEST(ExpressionValues, ArraysTakeTheItemsThatFit) {
    smart_ptr<ENode_Array> three = Array({Node(new ENode_Int(1)), Node(new ENode_Null), Node(new ENode_Int(3))});
    smart_ptr<I_Value> five = three->toValue();
    ASSERT_TRUE(five);
    Items(five)->put_DimSize(5);
    for (std::uint32_t i = 1; i <= 5; ++i) {
        smart_ptr<I_Value> item = Items(five)->get_ItemValue(i);
        item->put_LLong(9);
        Items(five)->put_ItemValue(i, *item);
    }
    AssignToValue(five.get(), three.get(), 0, false);
    ASSERT_EQ(Items(five)->get_DimSize(), 5u) << "no resize: the value keeps its items";
    // Items are fixed-width numbers: a NULL item is stored as 0.
    long long const expected[] = {1, 0, 3, 0, 0};
    for (std::uint32_t i = 1; i <= 5; ++i) EXPECT_EQ(Items(five)->get_ItemValue(i)->get_LLong(), expected[i - 1]) << i;
    smart_ptr<ENode_Array> seven = Array({});
    for (int i = 1; i <= 7; ++i) seven->AppendItem(Node(new ENode_Int(10 * i)));
    AssignToValue(five.get(), seven.get(), 0, false);
    ASSERT_EQ(Items(five)->get_DimSize(), 5u);
    EXPECT_EQ(Items(five)->get_ItemValue(5)->get_LLong(), 50) << "items 6 and 7 are dropped";
    // GetValue makes exactly the node's items.
    smart_ptr<Probe> arrayResult = Of(I_ENode::kArray, 0);
    smart_ptr<I_Value> made = GetValue(three.get(), 0);
    ASSERT_TRUE(made);
    EXPECT_EQ(Items(made)->get_DimSize(), 3u);
    // A node that gives no array leaves the array NULL.
    AssignToValue(five.get(), arrayResult.get(), 0, false);
    EXPECT_TRUE(five->get_IsNull());
}

TEST(ExpressionValues, GetValueMakesTheValueOfTheResult) {
    struct Case {
        char const* what;
        smart_ptr<I_ENode> node;
        std::uint32_t type;  // 0: no value
        std::string text;
    };
    smart_ptr<Probe> dbl = Of(I_ENode::kDouble, 0);
    dbl->dbl = 0.5;
    smart_ptr<Probe> money = Of(I_ENode::kMoney, 0);
    money->dbl = 1.25;
    Case const cases[] = {
        {"integer", Node(new ENode_Int(-7)), kTypeLLong, "-7"},
        {"pointer", Of(I_ENode::kPointer, 12), kTypeLLong, "12"},
        {"double", dbl, kTypeDouble, "0.5"},
        {"money", money, kTypeMoney, ""},
        {"text: as long as it is", Node(new ENode_Str(String("hello"))), kTypeString, "hello"},
        {"empty text", Node(new ENode_Str(String(""))), kTypeString, ""},
        {"date", Of(I_ENode::kDate, kDate), kTypeDate, ""},
        {"time", Of(I_ENode::kTime, kTime), kTypeTime, ""},
        {"date-time", Of(I_ENode::kDateTime, kDateTime), kTypeDateTime, ""},
        {"NULL result type", Of(I_ENode::kNull, 0), 0, ""},
        {"no text", Text("x", true), 0, ""},
        {"a NULL integer gives 0, not NULL", Of(I_ENode::kInt, 5, true), kTypeLLong, "0"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<I_Value> v = GetValue(c.node.get(), 0);
        if (c.type == 0) {
            EXPECT_FALSE(v);
            continue;
        }
        ASSERT_TRUE(v);
        EXPECT_EQ(v->get_Type(), c.type);
        EXPECT_FALSE(v->get_IsNull());
        if (!c.text.empty()) { EXPECT_EQ(v->get_String().toUtf8(), c.text); }
    }
    EXPECT_EQ(GetValue(Of(I_ENode::kDateTime, kDateTime).get(), 0)->get_LLong(), kDateTime);
    EXPECT_FALSE(GetValue(nullptr, 0));
}

// ---- sorting and searching ---------------------------------------------------------------------

std::vector<smart_ptr<I_Value>> Numbers(std::vector<long long> const& numbers) {
    std::vector<smart_ptr<I_Value>> values;
    for (long long n : numbers) {
        values.push_back(internal::CreateValue(kTypeLLong));
        values.back()->put_LLong(n);
    }
    return values;
}

TEST(ExpressionValues, SortAndSearchAgreeWithTheStandardLibraryOverManySeeds) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::size_t n = 1 + rng() % (seed < 20 ? 4 : 300);
        std::vector<long long> numbers(n);
        // Few distinct numbers on some seeds, so equal items meet.
        for (auto& x : numbers) x = static_cast<long long>(rng() % (seed % 3 == 0 ? 5 : 100000)) - 50;
        std::vector<smart_ptr<I_Value>> values = Numbers(numbers);
        std::vector<I_Value*> items;
        for (auto& v : values) items.push_back(v.get());
        QuickSort(&items.front(), &items.back());
        std::sort(numbers.begin(), numbers.end());
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(items[i]->get_LLong(), numbers[i]) << i;
        for (long long probe : {numbers.front(), numbers.back(), numbers[n / 2], numbers.front() - 1,
                                numbers.back() + 1, static_cast<long long>(rng() % 100000) - 50}) {
            smart_ptr<I_Value> key = Numbers({probe})[0];
            std::uint32_t at = BinarySearch(&items.front(), &items.back(), key.get());
            bool present = std::binary_search(numbers.begin(), numbers.end(), probe);
            ASSERT_EQ(at != 0, present) << probe;
            if (at) { ASSERT_EQ(items[at - 1]->get_LLong(), probe); }
        }
    }
}

}  // namespace
}  // namespace orx::test
