// The string function base: reading its text as numbers, the locale it
// captures from localizable fields, value_type_str and ConcatResult.
#include <gtest/gtest.h>

#include "database/database_fixture.h"
#include "functions/function_fixture.h"
#include "functions/strings/enode_func_string.h"
#include "functions/strings/value_type_str.h"
#include "kernel/errors/exceptions.h"
#include "zshared/strings/i_locale.h"
#include "zshared/strings/i_localizable.h"

namespace orx {
namespace {

using namespace test;

// A string function whose text a test sets; it counts its evaluations.
class FixedText : public ENode_Func_String {
public:
    explicit FixedText(std::optional<std::u16string> text) : mText(std::move(text)) { put_Name("FixedText"); }
    // The implicit copy constructor takes over the text and the read count; whatever the base
    // leaves out of a copy, such as the captured locale, has to be set up again by Preprocess.
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new FixedText(*this)); }
    // Each evaluation sets the null flag afresh, so is_null() speaks of the latest read. A
    // negative limit means the whole text; otherwise the result is cut, so "abcdef" with limit 3
    // gives "abc".
    std::unique_ptr<String> str_val(RecID, int limit) override {
        ++reads;
        mIsNull = !mText;
        if (!mText) return nullptr;
        int n = static_cast<int>(mText->size());
        if (limit >= 0 && n > limit) n = limit;
        return std::make_unique<String>(mText->c_str(), n);
    }
    using ENode_Func_String::str_val;
    int reads = 0;

private:
    // nullopt is the NULL value and differs from an empty text, which yields an empty String with
    // the null flag off.
    std::optional<std::u16string> mText;
};

TEST(StringBase, ReadsItsTextAsNumbersThroughShortBuffers) {
    struct Case {
        std::optional<std::u16string> text;
        // The 32-bit reading keeps the low bits rather than clamping: 9223372036854775807 is
        // 0x7FFFFFFFFFFFFFFF, whose low 32 bits are all ones, hence -1.
        int asLong;
        long long asLLong;
        double asDouble;
        // True for the nullopt row alone: text that is no number, such as "abc", reads as 0 and is
        // not NULL.
        bool null;
    } const cases[] = {
        {u"42", 42, 42, 42.0, false},
        {u"  -7x", -7, -7, -7.0, false},
        {u"2.5", 2, 2, 2.5, false},
        {u"abc", 0, 0, 0.0, false},
        {u"", 0, 0, 0.0, false},
        {u"TrUe", 1, 1, 1.0, false},
        {u"9223372036854775807", -1, 9223372036854775807LL, 9223372036854775807.0, false},
        // The 32-bit reading gets 29 units (all blanks), the others 49.
        {std::u16string(40, u' ') + u"123", 0, 123, 123.0, false},
        {std::nullopt, 0, 0, 0.0, true},
    };
    for (Case const& c : cases) {
        FixedText node(c.text);
        EXPECT_EQ(node.long_val(0), c.asLong);
        // Checked after each of the three readings, because each one evaluates the text again and
        // must leave the flag right by itself.
        EXPECT_EQ(node.is_null(), c.null);
        EXPECT_EQ(node.llong_val(0), c.asLLong);
        EXPECT_EQ(node.is_null(), c.null);
        EXPECT_DOUBLE_EQ(node.double_val(0), c.asDouble);
        EXPECT_EQ(node.is_null(), c.null);
    }
}

TEST(StringBase, TypesAsStringAndCopiesItsTextByTheBufferRule) {
    FixedText node(u"abcdef");
    EXPECT_EQ(node.get_ResultType(), I_ENode::kString);
    EXPECT_EQ(node.get_Family(), kFamilyString);
    EXPECT_STREQ(FuncFamilyGroupName(node.get_Family()), "String functions");
    // The capacity includes the terminating zero: 4 gives "abc", 7 is the first to hold all six
    // units, and both 0 and 1 give the empty text.
    for (int capacity = 0; capacity <= 8; ++capacity)
        EXPECT_EQ(BufferForm(node, capacity), Text(std::string("abcdef").substr(0, capacity > 0 ? capacity - 1 : 0)))
            << capacity;
    FixedText none(std::nullopt);
    EXPECT_EQ(BufferForm(none, 4), kNull);
    // Without room the value is still read, so the null flag holds.
    char16_t unit = 0x1234;
    // With capacity 0 the buffer pointer comes back even for NULL, so a caller must ask is_null().
    // Nothing is written, not even a terminator, as the unchanged unit shows.
    EXPECT_EQ(none.str_val(0, &unit, 0), &unit);
    EXPECT_TRUE(none.is_null());
    EXPECT_EQ(unit, 0x1234);
}

TEST(StringBase, ConcatResultAnswersWhetherTheLimitStillHolds) {
    struct Case {
        char const* start;
        char const* piece;
        // -1 stands for no limit, while 0 is a real one: "a" plus an empty piece under limit 0
        // answers false although nothing was added.
        int limit;
        bool answer;
        char const* after;
    } const cases[] = {
        {"", "abc", -1, true, "abc"},      {"abc", "de", 5, true, "abcde"}, {"abc", "def", 5, false, "abcdef"},
        {"", "", 0, true, ""},             {"a", "", 0, false, "a"},        {"x", "yyyyyyyy", -1, true, "xyyyyyyyy"},
    };
    for (Case const& c : cases) {
        String result(c.start);
        // The piece is appended whole even when it passes the limit; the answer only tells the
        // caller to stop. "abc" + "de" fills limit 5 exactly and still holds, "abc" + "def" makes
        // 6 units and does not.
        EXPECT_EQ(ConcatResult(result, String(c.piece), c.limit), c.answer) << c.start << "+" << c.piece;
        EXPECT_EQ(result.toUtf8(), c.after);
    }
}

TEST(StringBase, RefusesAWholeTextPastTheBound) {
    // The bound is inclusive: a text of exactly kMaxTextLength passes, and one unit more throws.
    EXPECT_NO_THROW(CheckTextLength(kMaxTextLength, "f"));
    // The constant is widened to 64 bits before the addition, so that the sum cannot wrap to a
    // small, accepted length.
    Thrown t = ThrownBy([] { CheckTextLength(std::uint64_t{kMaxTextLength} + 1, "repeat"); });
    EXPECT_EQ(t.code, 0x53504u);
    EXPECT_EQ(t.args[0], "repeat");
    EXPECT_EQ(t.args[1], std::to_string(std::uint64_t{kMaxTextLength} + 1));
    // Unlike CheckTextLength this one clamps instead of throwing, so it suits estimates of a
    // length; values under the bound come back unchanged.
    EXPECT_EQ(SaturatedLength(~0ull), kMaxTextLength);
    EXPECT_EQ(SaturatedLength(7), 7u);
}

// A leaf that reads one field of a real table.
class FieldLeaf : public ENode {
public:
    // The result type is a string whatever the field's own type is, so the Long field "n" also
    // arrives as a string argument.
    explicit FieldLeaf(I_FieldEx* field) : ENode(kNodeField), mField(field) { mResultType = kString; }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new FieldLeaf(*this)); }
    bool is_fieldDependent() const override { return true; }
    I_FieldEx* GetSingleField() const override { return mField; }
    I_FieldEx* DefineUsedField() override { return mField; }

private:
    // A plain pointer that this class never releases; clones share it, so the field must outlive
    // each of them.
    I_FieldEx* mField;
};

class StringBaseOnFields : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
        table = db->CreateTable(String("T"));
        turkish = AddField(table.get(), "tr", kTypeString, kFieldNullable, Props({{"MaxLen", 20}}));
        german = AddField(table.get(), "de", kTypeString, kFieldNullable, Props({{"MaxLen", 20}}));
        number = AddField(table.get(), "n", kTypeLong, kFieldNullable);
        // The locales are set before a test builds its nodes, since Preprocess is the step that
        // reads them from the fields.
        Localizable(turkish)->put_LocaleName("tr_TR");
        Localizable(german)->put_LocaleName("de_DE");
    }
    void TearDown() override {
        // The table is let go before its database, and both before the base fixture tears down.
        table = nullptr;
        db = nullptr;
        DatabaseTest::TearDown();
    }
    static I_Localizable* Localizable(I_FieldEx* f) {
        return static_cast<I_Localizable*>(f->QueryInterface(IID_I_Localizable));
    }
    static smart_ptr<PropertyContainer> Props(std::initializer_list<std::pair<char const*, long long>> items) {
        smart_ptr<PropertyContainer> c = new PropertyContainer;
        for (auto const& [name, v] : items) c->Add(new Prop_Simple(String(name), v));
        return c;
    }

    smart_ptr<I_Database> db;
    smart_ptr<I_TableEx> table;
    I_FieldEx* turkish = nullptr;
    I_FieldEx* german = nullptr;
    I_FieldEx* number = nullptr;
};

TEST_F(StringBaseOnFields, CapturesTheLocaleOfTheOneLocalizableArgument) {
    // Builds a node over one or two arguments, a null b meaning one. The environment ends with the
    // lambda, so the locale the tests read afterwards must not depend on it.
    auto prepared = [](smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
        smart_ptr<ENode_Func_String> node(new FixedText(u"x"));
        node->AddChild(a);
        if (b) node->AddChild(b);
        Environment env;
        node->Preprocess(&env);
        return node;
    };
    smart_ptr<I_ENode> tr(new FieldLeaf(turkish)), de(new FieldLeaf(german)), n(new FieldLeaf(number));
    smart_ptr<ENode_Func_String> one = prepared(tr, Str("a"));
    ASSERT_NE(one->get_Locale(), nullptr);
    EXPECT_STREQ(one->get_Locale()->getName(), "tr_TR");
    // A field that is no text has no locale and does not count.
    EXPECT_STREQ(prepared(n, de)->get_Locale()->getName(), "de_DE");
    EXPECT_EQ(prepared(tr, de)->get_Locale(), nullptr);
    // Two arguments on fields of one locale decide nothing either.
    EXPECT_EQ(prepared(tr, smart_ptr<I_ENode>(new FieldLeaf(turkish)))->get_Locale(), nullptr);
    EXPECT_EQ(prepared(Str("a"), nullptr)->get_Locale(), nullptr);

    // The copy starts without a locale but keeps its arguments, so its own Preprocess finds
    // "tr_TR" again.
    smart_ptr<I_Node> copy = one->Clone();
    auto* copied = dynamic_cast<ENode_Func_String*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->get_Locale(), nullptr);
    Environment env;
    copied->Preprocess(&env);
    EXPECT_STREQ(copied->get_Locale()->getName(), "tr_TR");
}

TEST_F(StringBaseOnFields, ValueTypeStrNamesTheTypeOfTheFieldRead) {
    table->SetBlank(kValueAccessNew);
    // Only "n" gets a value in record 1; "tr" stays unset, yet its type is still named below, so
    // the answer follows the field and not the stored value.
    Put(table.get(), "n", "5");
    table->AddRecord();
    smart_ptr<I_ENode> node = Call("value_type_str", new FieldLeaf(number));
    EXPECT_EQ(StringForm(*node, 1), Text("Long"));
    EXPECT_EQ(BufferForm(*node, 3, 1), Text("Lo"));
    // The field "n" was added without a MaxLen, so this 20 does not come from a field property.
    EXPECT_EQ(node->max_length(1), 20u);
    EXPECT_EQ(StringForm(*Call("value_type_str", new FieldLeaf(turkish)), 1), Text("String"));
    // A constant reads no field.
    EXPECT_EQ(StringForm(*Call("value_type_str", Int(3).get())), kNull);
    EXPECT_EQ(BufferForm(*Call("value_type_str", Int(3).get()), 8), kNull);
    EXPECT_EQ(ThrownBy([] { Call("value_type_str"); }).code, 0x9050Cu);
}

}  // namespace
}  // namespace orx
