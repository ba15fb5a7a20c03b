// The buffered, enumeration and array comparisons, the ranges each relation
// selects for the planner, and the readings of texts as dates and as
// enumeration items.
#include <gtest/gtest.h>

#include <unicode/ucol.h>

#include <optional>
#include <string>
#include <vector>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/enode_array.h"
#include "expressions/functions/enode_func_date_time.h"
#include "expressions/expression_fixture.h"
#include "expressions/node_builders.h"
#include "kernel/text/collator_icu.h"
#include "kernel/text/string_routines_icu.h"
#include "planner/predicates/enode_pred_cmp_array.h"
#include "planner/predicates/enode_pred_cmp_enum.h"
#include "planner/predicates/enode_pred_cmp_str.h"
#include "support/error_of.h"
#include "support/fake_enum_type.h"
#include "zshared/values/date_time_encoded.h"
#include "zshared/containers/range.h"

namespace orx {
namespace {

using test::Node;
using test::Probe;

std::string NameOf(smart_ptr<I_ENode> const& node) {
    auto* f = dynamic_cast<ENode_Func*>(node.get());
    return f ? f->get_NodeName() : "<none>";
}

// -1 for unknown.
int Answer(smart_ptr<I_ENode> const& cmp, RecID id = 1) {
    // The value must be read before is_null(): that call takes no record id, so it can only speak
    // of the evaluation just made. Swapping the two would report the NULL state of an earlier
    // record.
    int v = cmp->long_val(id);
    return cmp->is_null() ? -1 : v;
}

// Setting a length is what makes make_enode_pred_cmp pick the buffered "_Str" node, which the
// collated test asserts. The length is taken from the converted String and not from the UTF-8
// bytes of t, so an accented letter written in two bytes does not inflate it.
smart_ptr<I_ENode> BoundedText(char const* t, bool null = false) {
    auto* p = new Probe(I_ENode::kString, 0, null);
    p->text = String::fromUtf8(t);
    p->length = static_cast<std::uint32_t>(p->text.length());
    return Node(p);
}

// No length is given here and the text is marked as varying per record, so two such operands lead
// to the "_Text" node that compares whole texts.
smart_ptr<I_ENode> VaryingText(char const* t) {
    auto* p = new Probe(I_ENode::kString);
    p->text = String::fromUtf8(t);
    p->perRecord = true;
    return Node(p);
}

// Comparison nodes are given these collators as raw pointers, so the collators have to outlive
// them. They do as fixture members, since the nodes are locals of the test bodies.
class CollatedComparison : public ::testing::Test {
protected:
    void SetUp() override {
        init_ustdio_pointers();
        UErrorCode status = U_ZERO_ERROR;
        UCollator* secondary = ucol_open("en", &status);
        // Secondary strength compares base letters and accents but stops before case: "abc" equals
        // "ABC", while "café" still differs from "cafe".
        ucol_setStrength(secondary, UCOL_SECONDARY);
        // Normalization makes canonically equivalent spellings compare equal, whichever way their
        // combining marks are written.
        ucol_setAttribute(secondary, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        mNoCase = std::make_unique<Collator_ICU>(secondary);
        UCollator* primary = ucol_open("en", &status);
        // Primary strength looks at base letters alone, so neither case nor accents count and
        // "café" equals "CAFE".
        ucol_setStrength(primary, UCOL_PRIMARY);
        mNoAccents = std::make_unique<Collator_ICU>(primary);
        // One status serves all the ICU calls above that take one. ICU functions return at once
        // when handed a failed status, so an early failure is still there to be seen by this
        // single check.
        ASSERT_TRUE(U_SUCCESS(status));
    }
    std::unique_ptr<Collator_ICU> mNoCase;
    std::unique_ptr<Collator_ICU> mNoAccents;
};

// Runs each pair of texts through both node forms and all six relations, against one shared row of
// answers. The row for "café" and "cafe" reads 0, 0, 1, 1, 1, 0: the accent puts the left text
// above the right, so <>, >= and > hold and the other three do not.
TEST_F(CollatedComparison, BufferedAndWholeTextFormsAnswerAlikeUnderTheNodesCollator) {
    struct Case {
        char const* l;
        char const* r;
        bool ignoreAccents;
        int expected[6];  // <, <=, <>, >=, >, =
    } const cases[] = {
        {"abc", "ABC", false, {0, 1, 0, 1, 0, 1}},
        {"caf\xc3\xa9", "cafe", false, {0, 0, 1, 1, 1, 0}},
        {"caf\xc3\xa9", "CAFE", true, {0, 1, 0, 1, 0, 1}},
        // The same letter written precomposed and as e + combining accent.
        {"caf\xc3\xa9", "cafe\xcc\x81", false, {0, 1, 0, 1, 0, 1}},
        {"\xc3\x85ngstr\xc3\xb6m", "angstrom", false, {0, 0, 1, 1, 1, 0}},
        {"b", "A", false, {0, 0, 1, 1, 1, 0}},
    };
    for (Case const& c : cases)
        for (std::uint32_t kind = 1; kind <= 6; ++kind) {
            // The kinds run from 1 to 6 in the order of the columns of expected, hence the index
            // kind - 1 below. Renumbering the kinds would silently pair answers with the wrong
            // relation.
            I_Collator* collator = c.ignoreAccents ? mNoAccents.get() : mNoCase.get();
            smart_ptr<I_ENode> buffered = make_enode_pred_cmp(BoundedText(c.l), kind, BoundedText(c.r));
            // Checks which form was built before trusting its answer. If the factory chose the
            // same node for both kinds of operand, the comparison of the two forms would prove
            // nothing.
            ASSERT_NE(NameOf(buffered).find("_Str"), std::string::npos);
            // The factory takes no collator, so it is set on the finished node and before the
            // first evaluation.
            dynamic_cast<ENode*>(buffered.get())->put_Collator(collator);
            smart_ptr<I_ENode> whole = make_enode_pred_cmp(VaryingText(c.l), kind, VaryingText(c.r));
            ASSERT_NE(NameOf(whole).find("_Text"), std::string::npos);
            dynamic_cast<ENode*>(whole.get())->put_Collator(collator);
            EXPECT_EQ(Answer(buffered), c.expected[kind - 1]) << c.l << " vs " << c.r << " " << NameOf(buffered);
            EXPECT_EQ(Answer(whole), c.expected[kind - 1]) << c.l << " vs " << c.r << " " << NameOf(whole);
        }
}

TEST_F(CollatedComparison, PreparedBufferedFormGivesWayToItsWholeTextTwin) {
    smart_ptr<I_ENode> buffered = make_enode_pred_cmp(BoundedText("abc"), kPredEqual, BoundedText("ABC"));
    dynamic_cast<ENode*>(buffered.get())->put_Collator(mNoCase.get());
    // Preprocess hands back a replacement node, and it is this one that has to be evaluated from
    // here on, not the node it was called on.
    smart_ptr<I_ENode> prepared = buffered->Preprocess(nullptr);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(NameOf(prepared), "Equal_Text");
    EXPECT_EQ(Answer(prepared), 1);
    // The replacement must carry over the very same collator pointer. Without it, "abc" = "ABC"
    // would be decided by some other order than the one set on the buffered node.
    EXPECT_EQ(dynamic_cast<ENode*>(prepared.get())->get_Collator(), mNoCase.get());
}

TEST_F(CollatedComparison, BufferedFormReadsEachRecordAfreshWithinItsBounds) {
    // The raw pointer is kept so that the text can be changed between evaluations. It stays valid
    // because cmp holds the node that wraps it.
    auto* left = new Probe(I_ENode::kString);
    left->text = String("mmmm");
    // The length is an upper bound and not the size of the present text: four characters are
    // stored under a bound of 8.
    left->length = 8;
    smart_ptr<I_ENode> cmp = make_enode_pred_cmp(Node(left), kPredLess, BoundedText("nnnn"));
    smart_ptr<I_ENode> copy = cmp->CloneORX();
    EXPECT_EQ(NameOf(copy), "Less_Str");
    EXPECT_EQ(Answer(cmp), 1);
    // Eight characters fill the bound exactly. The answer turns from 1 to 0 because "zzzzzzzz"
    // sorts after "nnnn", which shows that the operand is read again and no earlier result is
    // kept.
    left->text = String("zzzzzzzz");
    EXPECT_EQ(Answer(cmp), 0);
    left->text = String("m");
    EXPECT_EQ(Answer(cmp), 1);
    // A text past the bounded length is cut by the operand to what the
    // buffer holds, never written past it.
    left->text = String("mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmzz");
    // The part that fits still begins with "m", so the text stays below "nnnn" even after the cut.
    EXPECT_EQ(Answer(cmp), 1);
}

TEST(TextComparison, NullTextsAreUnknownAndLeaveTheRightUnread) {
    init_ustdio_pointers();
    auto* right = new Probe(I_ENode::kString);
    right->length = 3;
    // The left operand is NULL and the right one has a length, so the buffered form is built and
    // its early exit can be watched through the read counter of the probe.
    smart_ptr<I_ENode> cmp = make_enode_pred_cmp(BoundedText("", true), kPredEqual, Node(right));
    EXPECT_EQ(Answer(cmp), -1);
    // A NULL on the left settles the answer, so evaluation stops there and the right operand is
    // not evaluated at all.
    EXPECT_EQ(right->reads, 0);
    EXPECT_EQ(Answer(make_enode_pred_cmp(BoundedText("a"), kPredNotEqual, BoundedText("", true))), -1);
    // An empty text is a value, not NULL.
    EXPECT_EQ(Answer(make_enode_pred_cmp(BoundedText(""), kPredEqual, BoundedText(""))), 1);
}

// An operand of an enumeration type.
class EnumProbe : public Probe {
public:
    EnumProbe(smart_ptr<I_Type> type, long long value, bool null = false) : Probe(kEnum, value, null), mType(type) {}
    // The comparison takes its enumeration type from here, and needs it to turn an item name on
    // the other side into a number.
    smart_ptr<I_Type> get_CustomType() const override { return mType; }
    smart_ptr<I_Type> mType;
};

// Items are numbered from 1 in the order given, so red is 1, green is 2 and blue is 3. A field
// holding 2 therefore equals "green" and is less than "blue", though "blue" comes before "green"
// in the alphabet.
TEST(EnumComparison, ItemNamesCompareByTheirValuesUnsigned) {
    smart_ptr<test::FakeEnumType> colours(new test::FakeEnumType({"red", "green", "blue"}));
    // A second smart_ptr is made from the raw pointer of the first. That works only because the
    // reference count lives in the object; a pointer type with a separate count would delete the
    // type twice.
    smart_ptr<I_Type> type(static_cast<I_Type*>(colours.get()));
    auto field = [&](long long v, bool null = false) { return Node(new EnumProbe(type, v, null)); };
    auto name = [](char const* t) { return Node(new ENode_Str(String(t))); };
    struct Case {
        smart_ptr<I_ENode> l, r;
        int expected[6];  // <, <=, <>, >=, >, =
    } const cases[] = {
        {field(2), name("green"), {0, 1, 0, 1, 0, 1}},
        {field(2), name("blue"), {1, 1, 1, 0, 0, 0}},
        {name("blue"), field(1), {0, 0, 1, 1, 1, 0}},
        {field(0), name(""), {0, 1, 0, 1, 0, 1}},
        {field(0, true), name("red"), {-1, -1, -1, -1, -1, -1}},
        {name("red"), field(0, true), {-1, -1, -1, -1, -1, -1}},
    };
    for (Case const& c : cases)
        for (std::uint32_t kind = 1; kind <= 6; ++kind) {
            // This factory takes both operands first and the kind after them, whereas
            // make_enode_pred_cmp takes the kind between the operands.
            smart_ptr<I_ENode> cmp = ENode_Pred_CmpOp::New_Pred_CmpOp(c.l, c.r, kind, false);
            ASSERT_NE(NameOf(cmp).find("_Enum"), std::string::npos) << NameOf(cmp);
            EXPECT_EQ(Answer(cmp), c.expected[kind - 1]) << "kind " << kind;
        }
    // Two enumeration operands compare as plain numbers.
    EXPECT_EQ(NameOf(ENode_Pred_CmpOp::New_Pred_CmpOp(field(3), field(1), kPredGreater, false)), "Greater_Int");
    // With a type on both sides there is no name to look up, so 3 > 1 is decided on the stored
    // numbers.
    EXPECT_EQ(Answer(ENode_Pred_CmpOp::New_Pred_CmpOp(field(3), field(1), kPredGreater, false)), 1);
    // The type of the first operand that has one; the copy shares it.
    smart_ptr<I_ENode> cmp = ENode_Pred_CmpOp::New_Pred_CmpOp(name("red"), field(1), kPredEqual, false);
    // The text on the left has no custom type, so the node has to find the type on its right
    // operand.
    auto* typed = dynamic_cast<ENode_Pred_Equal_Enum*>(cmp.get());
    ASSERT_NE(typed, nullptr);
    // Addresses are compared as void*, so the expected side is first brought to the
    // I_Type_Enumerated base. In an object with several bases, the address of one base can differ
    // from that of another.
    EXPECT_EQ(static_cast<void*>(typed->get_EnumType().get()),
              static_cast<void*>(static_cast<I_Type_Enumerated*>(colours.get())));
    smart_ptr<I_ENode> copy = cmp->CloneORX();
    auto* typedCopy = dynamic_cast<ENode_Pred_Equal_Enum*>(copy.get());
    ASSERT_NE(typedCopy, nullptr);
    // The copy points to the same type object and does not clone it, so both resolve names alike.
    EXPECT_EQ(typedCopy->get_EnumType().get(), typed->get_EnumType().get());
}

// A value outside the type is a coded error; a name outside it reads as no
// identifier (0), as a search for that name reads it: no value equals it,
// every one is unequal to it.
TEST(EnumComparison, AValueOutsideTheTypeIsACodedErrorANameOutsideItNoIdentifier) {
    smart_ptr<test::FakeEnumType> colours(new test::FakeEnumType({"red", "green"}));
    smart_ptr<I_Type> type(static_cast<I_Type*>(colours.get()));
    smart_ptr<I_ENode> badValue = ENode_Pred_CmpOp::New_Pred_CmpOp(
        Node(new EnumProbe(type, 9)), Node(new ENode_Str(String("red"))), kPredEqual, false);
    // The type has two items, so 9 is outside it. Building the node goes through without
    // complaint; the error comes with the evaluation, which is why only long_val stands inside the
    // lambda.
    EXPECT_EQ(test::ThrownBy([&] { badValue->long_val(1); }).code, 0x62509u);
    for (std::uint32_t kind : {kPredEqual, kPredNotEqual, kPredGreater}) {
        smart_ptr<I_ENode> badName = ENode_Pred_CmpOp::New_Pred_CmpOp(
            Node(new EnumProbe(type, 1)), Node(new ENode_Str(String("purple"))), kind, false);
        // A code of 0 stands for nothing thrown.
        EXPECT_EQ(test::ThrownBy([&] { badName->long_val(1); }).code, 0u) << kind;
        // "purple" reads as 0 and the field holds 1, so 1 = 0 is false while 1 <> 0 and 1 > 0 are
        // true. The answer is known in each case, never NULL.
        EXPECT_EQ(Answer(badName), kind == kPredEqual ? 0 : 1) << kind;
    }
}

// An array of integer items; a missing value stands for a NULL item.
smart_ptr<I_ENode> Array(std::vector<std::optional<int>> const& items) {
    smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
    for (auto const& item : items) {
        // A present item becomes an integer constant. A missing one becomes a probe of the same
        // integer type that answers NULL, so the item types still agree.
        if (item) list->AddItem(Node(new ENode_Int(*item)));
        else list->AddItem(Node(new Probe(I_ENode::kInt, 0, true)));
    }
    return Node(new ENode_Array(list));
}

// An array operand that answers no array for the record (a NULL field).
class NoArray : public Probe {
public:
    NoArray() : Probe(kArray) {}
    // Counts the call before answering null, so that a test can tell an operand that was read from
    // one that was skipped.
    smart_ptr<I_ENode> array_val(RecID) override {
        ++reads;
        return nullptr;
    }
};

// The first unequal pair decides, and if there is none the longer array is the greater. So {1, 2,
// 0} is above {1, 2} although the extra item is 0, and {1, null} is above {1, 2} because NULL
// ranks above 2. NULL items do not make the answer unknown here, unlike a NULL array.
TEST(ArrayComparison, ItemByItemWithPrefixesFirstAndIncomparablePairsUnknown) {
    using Items = std::vector<std::optional<int>>;
    // An empty optional under a short name, so that a NULL item can be written in the table as
    // plainly as a number.
    std::optional<int> const null;
    struct Case {
        Items l, r;
        int expected[6];  // <, <=, <>, >=, >, =
    } const cases[] = {
        {{1, 2}, {1, 2}, {0, 1, 0, 1, 0, 1}},
        {{1, 2}, {1, 2, 3}, {1, 1, 1, 0, 0, 0}},
        {{1, 2}, {1, 3}, {1, 1, 1, 0, 0, 0}},
        {{1, 2, 0}, {1, 2}, {0, 0, 1, 1, 1, 0}},
        {{}, {}, {0, 1, 0, 1, 0, 1}},
        {{}, {1}, {1, 1, 1, 0, 0, 0}},
        {{1}, {}, {0, 0, 1, 1, 1, 0}},
        {{5}, {-7}, {0, 0, 1, 1, 1, 0}},
        // NULL items are equal to each other and above every value.
        {{null}, {null}, {0, 1, 0, 1, 0, 1}},
        {{null}, {1}, {0, 0, 1, 1, 1, 0}},
        {{1, null}, {1, 2}, {0, 0, 1, 1, 1, 0}},
    };
    for (Case const& c : cases)
        for (std::uint32_t kind = 1; kind <= 6; ++kind) {
            smart_ptr<I_ENode> cmp = make_enode_pred_cmp(Array(c.l), kind, Array(c.r));
            ASSERT_NE(NameOf(cmp).find("_Array"), std::string::npos) << NameOf(cmp);
            EXPECT_EQ(Answer(cmp), c.expected[kind - 1])
                << c.l.size() << " vs " << c.r.size() << " items, kind " << kind;
        }
}

TEST(ArrayComparison, NoArrayOrTextItemsMakeTheAnswerUnknown) {
    for (std::uint32_t kind = 1; kind <= 6; ++kind) {
        auto* right = new NoArray;
        smart_ptr<I_ENode> leftMissing = make_enode_pred_cmp(Node(new NoArray), kind, Node(right));
        EXPECT_EQ(Answer(leftMissing), -1) << kind;
        // As with texts, a missing left array ends the evaluation before the right one is fetched.
        EXPECT_EQ(right->reads, 0) << kind;
        EXPECT_EQ(Answer(make_enode_pred_cmp(Array({1}), kind, Node(new NoArray))), -1) << kind;
    }
    // Items of a type the three-way comparison does not take.
    smart_ptr<ArgumentList> l(new ArgumentList(10, kOwnItems));
    // Both arrays hold the same value, 1, and yet the answer is unknown. Items of a type the
    // comparison cannot order must not be taken as equal.
    l->AddItem(Node(new Probe(6, 1)));
    smart_ptr<ArgumentList> r(new ArgumentList(10, kOwnItems));
    r->AddItem(Node(new Probe(6, 1)));
    smart_ptr<I_ENode> times = make_enode_pred_cmp(Node(new ENode_Array(l)), kPredEqual, Node(new ENode_Array(r)));
    EXPECT_EQ(Answer(times), -1);
}

// Writes out the range each relation selects for a bare operand against the constant 7. Inequality
// needs two ranges, the one below 7 first and the one above it second, and both leave out 7
// itself.
TEST(RelationRanges, EachFamilyAnswersTheRangesItSelects) {
    struct Case {
        std::uint32_t kind;
        std::vector<std::string> ranges;
    } const cases[] = {
        {kPredEqual, {"[7, 7]"}},
        {kPredGreater, {"(7, +inf)"}},
        {kPredGreaterEqual, {"[7, +inf)"}},
        {kPredLess, {"(-inf, 7)"}},
        {kPredLessEqual, {"(-inf, 7]"}},
        {kPredNotEqual, {"(-inf, 7)", "(7, +inf)"}},
    };
    for (Case const& c : cases) {
        smart_ptr<I_ENode> cmp = make_enode_pred_cmp(Node(new Probe(I_ENode::kInt)), c.kind, Node(new ENode_Int(7)));
        smart_ptr<I_ENode::RangeList> ranges = cmp->toRange();
        // A null list means that no range can be given, so this must stop the test before the list
        // is used.
        ASSERT_TRUE(ranges) << c.kind;
        ASSERT_EQ(ranges->get_Count(), c.ranges.size()) << c.kind;
        // The range list counts from 1 and the vector of expected texts from 0, hence the i - 1.
        for (std::uint32_t i = 1; i <= ranges->get_Count(); ++i)
            EXPECT_EQ(ranges->get_ItemAt(i)->get_String().toUtf8(), c.ranges[i - 1]) << c.kind;
        if (c.kind == kPredEqual) {
            // Equality pins the operand to one point, so it can also give that point as a value.
            smart_ptr<I_Value> v = cmp->toValue();
            ASSERT_TRUE(v);
            EXPECT_EQ(v->get_LLong(), 7);
        }
    }
    // A right side with no value of its own selects no range.
    smart_ptr<I_ENode> overField =
        make_enode_pred_cmp(Node(new ENode_Int(7)), kPredEqual, Node(new Probe(I_ENode::kInt)));
    // Written as 7 = x, the comparison is not turned round: the range comes from the right
    // operand, and that one varies by record.
    EXPECT_FALSE(overField->toRange());
}

// A three-way comparison always has to give an order, so NULL cannot be unknown here as it is for
// the predicates: two NULLs are equal and one NULL ranks above any text or item.
TEST(ThreeWayComparison, TextsAndEnumerationsSortNullsAbove) {
    init_ustdio_pointers();
    auto text = [](char const* t) { return BoundedText(t ? t : "", t == nullptr); };
    struct Case {
        char const* l;
        char const* r;
        std::uint32_t expected;
    } const cases[] = {
        {"a", "b", kCmpLess}, {"b", "a", kCmpGreater}, {"a", "a", kCmpEqual},
        {nullptr, "a", kCmpGreater}, {"a", nullptr, kCmpLess}, {nullptr, nullptr, kCmpEqual},
    };
    for (Case const& c : cases) {
        // The temporaries made by text() live until the end of the full expression, so the raw
        // pointers stay valid during the call.
        EXPECT_EQ(cmp_str_val(1, text(c.l).get(), text(c.r).get()), c.expected);
        // The general entry has to agree with the text comparison on each row.
        EXPECT_EQ(cmp_val(1, 3, text(c.l).get(), text(c.r).get()), c.expected);
    }
    smart_ptr<test::FakeEnumType> colours(new test::FakeEnumType({"red", "green", "blue"}));
    smart_ptr<I_Type> type(static_cast<I_Type*>(colours.get()));
    smart_ptr<I_ENode> green(new EnumProbe(type, 2));
    smart_ptr<I_ENode> none(new EnumProbe(type, 0, true));
    smart_ptr<I_ENode> blue(new ENode_Str(String("blue")));
    // "blue" is looked up as 3 in the type of the other operand, so green, which is 2, is less.
    // The next line swaps the sides, because the name must resolve from either position.
    EXPECT_EQ(cmp_val(1, 8, green.get(), blue.get()), kCmpLess);
    EXPECT_EQ(cmp_val(1, 8, blue.get(), green.get()), kCmpGreater);
    EXPECT_EQ(cmp_val(1, 8, none.get(), green.get()), kCmpGreater);
    EXPECT_EQ(cmp_val(1, 8, green.get(), none.get()), kCmpLess);
}

TEST(DateTimeReading, ATextIsReadByTheCurrentDateTimeFormat) {
    // The text is built from whatever format is current, so the test does not depend on the
    // settings it runs under.
    DTFormat const& format = CurrentDateTimeFormat();
    std::string date = format.FormatDate(2021, 3, 14);
    std::string const sep(1, static_cast<char>(format.mTimeSep));
    std::string const dateTime = date + " 15" + sep + "09" + sep + "26";
    auto text = [](std::string const& t) { return Node(new ENode_Str(String::fromUtf8(t.c_str()))); };
    EXPECT_EQ(datetime_val(text(dateTime).get(), 0), DateTimeEncoded::Make(2021, 3, 14, 15, 9, 26).get_Value());
    // A text that is no date or time is refused, not read as the zero date.
    EXPECT_EQ(test::ErrorOf([&] { datetime_val(text("no date").get(), 0); }), 0x22007u);
    // ISO 8601 reads whatever the format.
    EXPECT_EQ(datetime_val(text("2021-03-14 15:09:26").get(), 0), DateTimeEncoded::Make(2021, 3, 14, 15, 9, 26).get_Value());
    // A NULL text reads as 0 without an error, unlike a text that cannot be read.
    EXPECT_EQ(datetime_val(Node(new Probe(I_ENode::kString, 0, true)).get(), 0), 0);

    // A DATE field against a text compares as date-times.
    long long const day = DateEncoded::Make(2021, 3, 14).encoded;
    // The text has no time part and is read as midnight, the same moment as the DATE on the left,
    // so the two are equal.
    smart_ptr<I_ENode> same = make_enode_pred_cmp(Node(new Probe(I_ENode::kDate, day)), kPredEqual, text(date));
    EXPECT_EQ(NameOf(same), "Equal_DateTime");
    EXPECT_EQ(Answer(same), 1);
    // Midnight is before 15:09:26 on the same day, so the answer is 1. Comparing the two as dates
    // would find them equal and answer 0.
    smart_ptr<I_ENode> later =
        make_enode_pred_cmp(Node(new Probe(I_ENode::kDate, day)), kPredLess, text(dateTime));
    EXPECT_EQ(Answer(later), 1);
}

}  // namespace
}  // namespace orx
