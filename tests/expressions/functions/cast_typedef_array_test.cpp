// CAST, type definitions, constants made from values and the ARRAY node.
#include <gtest/gtest.h>

#include "expressions/constants/enode_date_time.h"
#include "expressions/constants/enode_enum.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/enode_array.h"
#include "expressions/functions/enode_func_cast.h"
#include "expressions/enode_type_def.h"
#include "expressions/environment.h"
#include "expressions/expression_fixture.h"
#include "expressions/make_enode_const.h"
#include "support/fake_enum_type.h"
#include "values/value_array.h"
#include "values/value_enum.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_array.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace {

using test::DumpOf;
using test::Node;
using test::TextOf;
using test::ThrownBy;

// A nonzero items count turns the definition into an array: TypeDef(4, 0, 3) declares three items
// of type 4, while TypeDef(20, 40) is one value of length 40.
smart_ptr<ENode_TypeDef> TypeDef(std::uint32_t dataType, std::uint32_t length = 0, std::uint32_t items = 0) {
    smart_ptr<ENode_TypeDef> t(new ENode_TypeDef);
    t->mDataType = dataType;
    t->mLength = length;
    t->mArrayItemsCount = items;
    return t;
}

// Preprocess is left to the caller, because some tests expect it to throw and others pass it an
// environment.
smart_ptr<ENode_Func_Cast> Cast(smart_ptr<I_ENode> e, std::uint32_t dataType, std::uint32_t items = 0) {
    smart_ptr<ENode_Func_Cast> c(new ENode_Func_Cast(e, TypeDef(dataType, 0, items)));
    return c;
}

TEST(Cast, ReportsTheTargetTypeAndRefusesWhatCannotBeCastTo) {
    // The operand is the same integer 1 in each row, so the reported result type can come only
    // from the target. Several targets share one: 2, 3, 4, 8, 10 and 11 all report 1, while 14 is
    // accepted and reports 0.
    struct Case {
        std::uint32_t dataType;
        std::uint32_t resultType;
    } const accepted[] = {{2, 1},  {3, 1},  {4, 1},  {8, 1},  {10, 1}, {11, 1}, {12, 2}, {13, 2},
                          {16, 5}, {17, 6}, {18, 4}, {32, 4}, {19, 3}, {20, 3}, {24, 3}, {37, 9}, {14, 0}};
    for (auto const& c : accepted) {
        smart_ptr<ENode_Func_Cast> cast = Cast(Node(new ENode_Int(1)), c.dataType);
        cast->Preprocess(nullptr);
        EXPECT_EQ(cast->get_ResultType(), c.resultType) << c.dataType;
    }
    for (std::uint32_t refused : {0u, 1u, 21u, 22u, 23u, 25u, 26u, 27u, 28u, 30u, 33u, 38u, 39u, 40u, 41u, 99u, 101u}) {
        auto t = ThrownBy([&] { Cast(Node(new ENode_Int(1)), refused)->Preprocess(nullptr); });
        EXPECT_EQ(t.code, 0xA000u) << refused;
        // rfind with position 0 can match only at the start of the text, so a result of 0 means
        // the message begins with the prefix.
        EXPECT_EQ(t.args[0].rfind("Cast to ", 0), 0u) << t.args[0];
    }
    // A type by name that the database does not know is refused by the definition.
    EXPECT_EQ(ThrownBy([] { Cast(Node(new ENode_Int(1)), 100)->Preprocess(nullptr); }).code, 0x96501u);
    // Any array target, whatever its element type.
    auto array = ThrownBy([] { Cast(Node(new ENode_Int(1)), 10, 3)->Preprocess(nullptr); });
    // Type 10 alone is accepted in the table above. With three items the same cast is refused, and
    // the message names type 39 instead of the element type.
    EXPECT_EQ(array.code, 0xA000u);
    EXPECT_EQ(array.args[0], "Cast to " + TypeCode2String(39).toUtf8());
}

TEST(Cast, HandsEachReadToTheExpression) {
    struct Case {
        smart_ptr<I_ENode> expression;
        std::uint32_t dataType;
        char const* text;
        long long number;
        double dbl;
    };
    // Each row is read through the text, integer and floating accessors of one cast, and the three
    // must agree on the target type. "12abc" to type 10 keeps the leading digits and gives 12, and
    // 1.9 is cut to 1, not rounded to 2. Had double_val gone to the operand directly, that row
    // would give 1.9.
    Case const cases[] = {
        // A numeric target reads in its own type in every accessor.
        {Node(new ENode_Str("12abc")), 10, "12", 12, 12.0},
        {Node(new ENode_Double(1.9)), 10, "1", 1, 1.0},
        {Node(new ENode_Str("1e3")), 13, "1000", 1000, 1000.0},
        {Node(new ENode_Double(1.5)), 13, "1.5", 1, 1.5},     // reads as a double, not NULL
        {Node(new ENode_Double(2.25)), 37, "2.25", 2, 2.25},  // money as well
        {Node(new ENode_Int(7)), 24, "7", 7, 7.0},
    };
    for (Case const& c : cases) {
        smart_ptr<ENode_Func_Cast> cast = Cast(c.expression, c.dataType);
        cast->Preprocess(nullptr);
        EXPECT_EQ(TextOf(*cast), c.text);
        EXPECT_EQ(cast->llong_val(0), c.number);
        EXPECT_EQ(cast->double_val(0), c.dbl);
        EXPECT_FALSE(cast->is_null());
        smart_ptr<I_Value> v = cast->toValue();
        ASSERT_TRUE(v);
        EXPECT_FALSE(v->get_IsNull());
    }
    smart_ptr<ENode_Func_Cast> ofNull = Cast(Node(new ENode_Null), 10);
    ofNull->Preprocess(nullptr);
    // A NULL operand reads as 0, so the number alone cannot tell NULL from zero. The read comes
    // first and is_null is asked after it.
    EXPECT_EQ(ofNull->llong_val(0), 0);
    EXPECT_TRUE(ofNull->is_null());
    smart_ptr<ENode_Func_Cast> text = Cast(Node(new ENode_Str("x")), 24);
    text->Preprocess(nullptr);
    EXPECT_EQ(text->GetLengthType(), 2u);
    smart_ptr<I_ENode> copy = text->CloneORX();
    // The clone carries no type definition, so code that handles a copied cast must allow for a
    // null get_TypeDef.
    EXPECT_FALSE(static_cast<ENode_Func_Cast*>(copy.get())->get_TypeDef());
    EXPECT_EQ(DumpOf(text).rfind("CAST {join_index = 0}\n", 0), 0u);
}

TEST(Cast, ReadsATextAsADateByTheFormat) {
    Environment env;  // the process's format without a database
    // A text that is no date is a data exception; the empty text is no value.
    smart_ptr<ENode_Func_Cast> cast = Cast(Node(new ENode_Str("x")), 16);
    // The environment goes in here, where the numeric casts pass nullptr, because reading a date
    // from text needs its format. Preprocess stands outside ThrownBy: the bad text is accepted at
    // this point and refused when the value is read.
    cast->Preprocess(&env);
    auto refused = ThrownBy([&] { cast->llong_val(0); });
    EXPECT_EQ(refused.code, 0x22007u);
    // The message names the text and the forms the format reads.
    EXPECT_EQ(refused.args[0].rfind("DATE 'x': expected ", 0), 0u) << refused.args[0];
    EXPECT_NE(refused.args[0].find("YYYY-MM-DD"), std::string::npos) << refused.args[0];
    smart_ptr<ENode_Func_Cast> empty = Cast(Node(new ENode_Str("")), 16);
    empty->Preprocess(&env);
    // The empty text does not throw like "x". It reads as 0 and sets the NULL flag, which is what
    // separates it from a real date whose number is 0.
    EXPECT_EQ(empty->llong_val(0), 0);
    EXPECT_TRUE(empty->is_null());
}

TEST(TypeDefs, CheckEnumerationDefinitions) {
    auto list = [](std::vector<char const*> idents) {
        // The array is created with kOwnItems because nothing else holds the String objects
        // allocated in the loop.
        smart_ptr<ENode_TypeDef::StringPtrArray> l(new ENode_TypeDef::StringPtrArray(10, kOwnItems));
        for (char const* i : idents) l->AddItem(new String(i));
        return l;
    };
    smart_ptr<ENode_TypeDef> e(new ENode_TypeDef);
    e->mName = String("colors");
    e->SetEnumList(String(), list({"a", "b"}));
    // Setting the list is not enough: until SetEnumSize is called, the check stops at the size and
    // does not get to the identifiers.
    EXPECT_EQ(ThrownBy([&] { e->PreprocessSql_Enum(); }).args[0], "Not enum8 or enum16");
    e->SetEnumSize(2);
    // ThrownBy gives code 0 when nothing was thrown, so this line asserts that the definition
    // passes.
    EXPECT_EQ(ThrownBy([&] { e->PreprocessSql_Enum(); }).code, 0u);
    // Size 0 is stored as 65535, and the check accepts it as a size: the call further down fails
    // on the list lengths, not with "Not enum8 or enum16".
    e->SetEnumSize(0);
    EXPECT_EQ(e->mEnumSize, 65535);
    e->SetEnumList(String("de"), list({"x", "y"}));
    // A second list under the same name is refused by SetEnumList itself, before any call to
    // PreprocessSql_Enum.
    auto twice = ThrownBy([&] { e->SetEnumList(String("de"), list({"x", "y"})); });
    EXPECT_EQ(twice.code, 0x96513u);
    EXPECT_EQ(twice.args[0], "de");
    e->SetEnumList(String("fr"), list({"x"}));
    // Lists under different names must have as many identifiers as the first. "fr" has one where
    // the first list has two, and the third argument of the error reports that 2.
    auto shortList = ThrownBy([&] { e->PreprocessSql_Enum(); });
    EXPECT_EQ(shortList.code, 0x96514u);
    EXPECT_EQ(shortList.args[2], "2");

    smart_ptr<ENode_TypeDef> big(new ENode_TypeDef);
    std::vector<std::string> names;
    // The loop makes i0 to i255, which is 256 names and one more than the 255 that size 1 allows.
    // The error carries both numbers, the limit first.
    for (int i = 0; i < 256; ++i) names.push_back("i" + std::to_string(i));
    smart_ptr<ENode_TypeDef::StringPtrArray> many(new ENode_TypeDef::StringPtrArray(10, kOwnItems));
    for (auto const& n : names) many->AddItem(new String(n.c_str()));
    big->SetEnumList(String(), many);
    big->SetEnumSize(1);
    auto tooMany = ThrownBy([&] { big->PreprocessSql_Enum(); });
    EXPECT_EQ(tooMany.code, 0x96512u);
    EXPECT_EQ(tooMany.args[1], "255");
    EXPECT_EQ(tooMany.args[2], "256");

    smart_ptr<ENode_TypeDef> dup(new ENode_TypeDef);
    dup->SetEnumSize(1);
    dup->SetEnumList(String(), list({"a", "a"}));
    EXPECT_EQ(ThrownBy([&] { dup->PreprocessSql_Enum(); }).code, 0x51508u);
    // Setting the list under String() again replaces the earlier one without an error, unlike the
    // repeated "de" above. The next check therefore meets "a b:" and no longer the duplicate "a".
    dup->SetEnumList(String(), list({"a b:"}));
    EXPECT_EQ(ThrownBy([&] { dup->PreprocessSql_Enum(); }).code, 0x62509u);
}

TEST(TypeDefs, DumpAndCopy) {
    smart_ptr<ENode_TypeDef> varchar = TypeDef(20, 40);
    EXPECT_EQ(DumpOf(varchar), "ENode_TypeDef\nPRDEFINED_TYPE\nDataType = 20\n\tmLength = 40\n");
    smart_ptr<ENode_TypeDef> composite(new ENode_TypeDef);
    composite->mName = String("point");
    smart_ptr<ENode_TypeDef> x = TypeDef(13);
    x->mName = String("x");
    // The same node is added twice on purpose. The copy must hold one new node in both places:
    // neither two separate copies nor the original x.
    composite->AddSubType(x);
    composite->AddSubType(x);
    composite->mAttributeDefault = new ENode_Int(1);
    smart_ptr<I_ENode> copy = composite->CloneORX();
    auto* c = dynamic_cast<ENode_TypeDef*>(copy.get());
    ASSERT_NE(c, nullptr);
    // The default value is not carried over to the copy, although the original has one.
    EXPECT_FALSE(c->mAttributeDefault);
    ASSERT_EQ(c->mSubTypes->get_Count(), 2u);
    // Items are numbered from 1, so 1 and 2 are the two entries of this list.
    EXPECT_EQ(c->mSubTypes->get_ItemAt(1).get(), c->mSubTypes->get_ItemAt(2).get());
    EXPECT_NE(c->mSubTypes->get_ItemAt(1).get(), x.get());
}

TEST(ConstantsFromValues, MakeTheConstantOfEachTypeCode) {
    // The values sit at the edges of their types, where a wrong width or sign would show: 200 and
    // 255 must not turn negative in type 3, and 4000000000 is above the signed 32-bit maximum of
    // 2147483647. The lowest 64-bit number is written as a subtraction because 9223372036854775808
    // does not fit a long long literal.
    struct Case {
        std::uint32_t type;
        long long put;
        long long expected;
        std::uint32_t resultType;
    } const cases[] = {
        {8, -5, -5, 1}, {9, 4000000000LL, 4000000000LL, 1}, {3, 200, 200, 1}, {3, 255, 255, 1}, {2, 1, 1, 1},
        {10, -9223372036854775807LL - 1, -9223372036854775807LL - 1, 1},
        {4, -2, -2, 1}, {5, 65535, 65535, 1},
    };
    for (auto const& c : cases) {
        smart_ptr<I_Value> v = internal::CreateValue(c.type, internal::kValueNullable);
        ASSERT_TRUE(v) << c.type;
        v->put_LLong(c.put);
        // A second smart_ptr is made from the raw pointer while v still holds the object. This
        // relies on the reference count living in the object itself.
        smart_ptr<I_ENode> n = make_enode_const(smart_ptr<I_Value const>(v.get()));
        ASSERT_TRUE(n) << c.type;
        EXPECT_EQ(n->llong_val(0), c.expected) << c.type;
        EXPECT_EQ(n->get_ResultType(), c.resultType);
        EXPECT_FALSE(n->is_null());
    }
    // A record id is read as its 32 bits.
    smart_ptr<I_Value> recID = internal::CreateValue(9);
    recID->put_ULong(7);
    // The type argument decides how the value is read: the value was created as type 9, but it is
    // converted as type 28.
    EXPECT_EQ(make_enode_const_helper(28, smart_ptr<I_Value const>(recID.get()), nullptr, nullptr)->llong_val(0), 7);
    smart_ptr<I_Value> null = internal::CreateValue(8, internal::kValueNullable);
    null->put_IsNull(true);
    EXPECT_TRUE(make_enode_const(smart_ptr<I_Value const>(null.get()))->is_null());
    for (std::uint32_t refused : {21u, 22u, 23u, 25u, 1u, 40u}) {
        // No value is passed, so the refusal has to come from the type code alone, before any
        // value is touched.
        auto t = ThrownBy([&] { make_enode_const_helper(refused, nullptr, nullptr, nullptr); });
        EXPECT_EQ(t.code, 0xA000u) << refused;
        EXPECT_EQ(t.args[0].rfind("Getting expression from value of ", 0), 0u);
    }
    // Type 14 is neither converted nor refused: the result is a null pointer, which a caller has
    // to check for.
    EXPECT_FALSE(make_enode_const_helper(14, nullptr, nullptr, nullptr));
    // A type definition without a value still gives a usable constant: its text is empty, but it
    // reports the declared length of 40.
    smart_ptr<I_ENode> sized = make_enode_const(TypeDef(20, 40));
    EXPECT_EQ(sized->max_length(0), 40u);
    EXPECT_EQ(TextOf(*sized), "");
    smart_ptr<I_ENode> declared = make_enode_const(TypeDef(4, 0, 3));
    ASSERT_EQ(declared->get_ArrayItemsCount(), 3u);
    auto* items = static_cast<ENode_Array*>(declared.get());
    // The declared items are NULL but keep the element type, so the array's type is known before
    // any item has a value.
    EXPECT_TRUE(items->get_ItemAt(2)->is_null());
    EXPECT_EQ(items->get_ItemAt(2)->get_ResultValueType(), 4u);
}

TEST(ConstantsFromValues, EnumerationsFindTheirType) {
    smart_ptr<test::FakeEnumType> type(new test::FakeEnumType({"red", "green"}));
    smart_ptr<I_Value> v(static_cast<I_Value*>(new Value_enum16(smart_ptr<I_Type_Enumerated>(type.get()))));
    // Enumeration values count from 1, so 2 selects the second identifier, "green".
    v->put_ULong(2);
    smart_ptr<I_ENode> n = make_enode_const(smart_ptr<I_Value const>(v.get()));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->get_ResultType(), I_ENode::kEnum);
    EXPECT_EQ(TextOf(*n), "green");
    EXPECT_EQ(n->get_CustomType().get(), static_cast<I_Type*>(type.get()));
    EXPECT_EQ(DumpOf(n), "ENode_Enum( 2 )\n");
    smart_ptr<I_Value> back = n->toValue();
    EXPECT_EQ(back->get_ULong(), 2u);
    // The type is changed after the constant was made. toValue consults it again on each call, so
    // a constant that converted a moment ago is now refused.
    type->maxIdents = 1000;
    EXPECT_EQ(ThrownBy([&] { n->toValue(); }).args[0], "Not enum8 or enum16");
    EXPECT_EQ(ThrownBy([] { make_enode_const_helper(34, nullptr, nullptr, nullptr); }).code, 0xA000u);
}

smart_ptr<ENode_Array> Array(std::initializer_list<smart_ptr<I_ENode>> items) {
    smart_ptr<ENode_Array> a(new ENode_Array(smart_ptr<ArgumentList>(new ArgumentList(10, kOwnItems))));
    for (auto const& i : items) a->AppendItem(i);
    return a;
}

TEST(ArrayNode, TypesTextsAndLengths) {
    // The element type is worked out from all items: two integers give 1, an integer with a text
    // gives 11, and a NULL has no say, so NULL with 2.5 gives 2.
    EXPECT_EQ(Array({Node(new ENode_Int(1)), Node(new ENode_Int(2))})->get_ArrayResultType(), 1u);
    EXPECT_EQ(Array({Node(new ENode_Int(1)), Node(new ENode_Str("a"))})->get_ArrayResultType(), 11u);
    EXPECT_EQ(Array({Node(new ENode_Null), Node(new ENode_Double(2.5))})->get_ArrayResultType(), 2u);
    // For nested arrays the type is taken from the innermost items, not from the inner arrays
    // themselves.
    smart_ptr<ENode_Array> nested = Array({Array({Node(new ENode_Int(1)), Node(new ENode_Int(2))}), Array({Node(new ENode_Int(3))})});
    EXPECT_EQ(nested->get_ArrayResultType(), 1u);
    EXPECT_EQ(nested->get_ArrayType(), 1u);
    smart_ptr<ENode_Array> a = Array({Node(new ENode_Int(1)), Node(new ENode_Null), Node(new ENode_Int(3))});
    EXPECT_EQ(TextOf(*a), "1,NULL,3");
    String empty, dash("-"), semicolon(";");
    // The second argument is the separator and the third the text for NULL items; nullptr selects
    // "," and "NULL". An empty NULL text drops the item together with its separator, giving "1,3"
    // and not "1,,3".
    EXPECT_EQ(a->str_val(0, nullptr, &empty, -1)->toUtf8(), "1,3");
    EXPECT_EQ(a->str_val(0, nullptr, &dash, -1)->toUtf8(), "1,-,3");
    EXPECT_EQ(a->str_val(0, &semicolon, nullptr, -1)->toUtf8(), "1;NULL;3");
    // The limit cuts the finished text in the middle of an item: the first 3 characters of
    // "1,NULL,3" are "1,N".
    EXPECT_EQ(TextOf(*a, 3), "1,N");
    char16_t buffer[16];
    // The buffer form returns the end of what it wrote. Getting the start back means nothing was
    // written, here because an item is NULL, and the NULL flag is set.
    EXPECT_EQ(a->str_val(0, buffer, 16), buffer);
    EXPECT_TRUE(a->is_null());
    a->put_IsNull(false);
    smart_ptr<ENode_Array> ab = Array({Node(new ENode_Str("ab")), Node(new ENode_Str("cd"))});
    // Without NULL items the buffer form writes the items one after another with no separator,
    // unlike the String form above.
    char16_t* end = ab->str_val(0, buffer, 16);
    EXPECT_EQ(String(buffer, static_cast<int>(end - buffer)).toUtf8(), "abcd");
    // The length allows for the separator and the word NULL: 2 for "ab", 1 for the comma and 4 for
    // "NULL" make 7.
    EXPECT_EQ(Array({Node(new ENode_Str("ab")), Node(new ENode_Null)})->define_length(0), 7u);
    EXPECT_EQ(Array({})->define_length(0), 0u);
}

TEST(ArrayNode, ValuesAndSharing) {
    smart_ptr<ENode_Array> a = Array({Node(new ENode_Int(1)), Node(new ENode_Null)});
    smart_ptr<I_Value> v = a->toValue();
    ASSERT_TRUE(v);
    auto* items = static_cast<I_ValueArray*>(v->QueryInterface(IID_I_ValueArray));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->get_DimSize(), 2u);
    EXPECT_EQ(items->get_ItemValue(1)->get_LLong(), 1);

    smart_ptr<ENode_Array> back = ArrayValue_To_ENodeArray(v);
    EXPECT_EQ(back->get_ArrayItemsCount(), 2u);
    smart_ptr<I_Value> nullArray = internal::CreateValue(kTypeArray, internal::kValueNullable);
    nullArray->put_IsNull(true);
    // A NULL array value becomes a node with no list at all. The count is still 0, but get_Items
    // is null, so check it before use.
    smart_ptr<ENode_Array> none = ArrayValue_To_ENodeArray(nullArray);
    EXPECT_EQ(none->get_ArrayItemsCount(), 0u);
    EXPECT_FALSE(none->get_Items());

    smart_ptr<ENode_Array> listless(new ENode_Array(I_ENode::kNodeArray));
    // Concatenating onto a node without a list makes it adopt the other node's list instead of
    // copying the items, so later changes to a show in both.
    listless->Concatenate(a.get());
    EXPECT_EQ(listless->get_Items().get(), a->get_Items().get());
    smart_ptr<I_ENode> copy = a->CloneORX();
    a->AppendItem(Node(new ENode_Int(5)));
    EXPECT_EQ(copy->get_ArrayItemsCount(), 3u);  // a clone shares the list
    // SmartClone takes its own list at this moment, when a has 3 items. The append that follows
    // brings a to 4 and leaves this one at 3.
    smart_ptr<ENode_Array> own(a->SmartClone());
    a->AppendItem(Node(new ENode_Int(6)));
    EXPECT_EQ(own->get_ArrayItemsCount(), 3u);
    own->ReplaceItemAt(Node(new ENode_Int(9)), 1, false);
    EXPECT_EQ(own->get_ItemAt(1)->llong_val(0), 9);
    EXPECT_EQ(own->get_ArrayItemsCount(), 3u);
}

}  // namespace
}  // namespace orx
