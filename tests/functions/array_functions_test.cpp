// The array functions: a[i] with indexes at and past every end, the
// element type of mixed and nested arrays; the search functions with their
// value match (types compared before texts) and comparisons; the building
// functions, which never change their inputs; ARRAY_TO_STRING with and
// without a null text; arrays whose value changes from record to record.
#include <gtest/gtest.h>

#include "functions/array_test_helpers.h"

namespace orx {
namespace {

using namespace test;

// Builds small arrays from constants and columns, calls the array functions by name and compares
// their results as text, item lists or numbers. Constant arrays check the rules for positions,
// types and NULL; columns give one value per record, so reading the same node at several record
// ids shows that nothing is kept from an earlier record. A NULL result is written <null> in the
// expected texts, while a NULL item inside a listed array is written NULL. A getter is called
// before is_null, which reports on that last evaluation.
smart_ptr<I_ENode> A123() { return Arr({Int(10), Int(20), Int(30)}); }

// Positions count from 1, and an index outside the array gives NULL, not an error. An index is
// taken by its low 32 bits: 2^32 + 1 picks item 1 and -2^32 + 2 picks item 2.
TEST(ArrayElement, IndexesAtAndPastEveryEnd) {
    struct Case {
        long long index;
        char const* expected;
    } cases[] = {{1, "10"}, {3, "30"}, {2, "20"}, {0, "<null>"}, {4, "<null>"}, {-1, "<null>"},
                 {(1LL << 32) + 1, "10"}, {-(1LL << 32) + 2, "20"}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.index);
        smart_ptr<I_ENode> e = Element(A123(), Int(c.index));
        EXPECT_EQ(TextOf(*e), c.expected);
        long long v = e->llong_val(0);
        EXPECT_EQ(e->is_null(), std::string(c.expected) == "<null>");
        // A NULL result has no number to compare, so the value is checked only when the flag is
        // clear.
        if (!e->is_null()) {
            EXPECT_EQ(std::to_string(v), c.expected);
        }
        // Room for 3 is just enough for two digits and the terminator.
        EXPECT_EQ(BufferForm(*e, 3), std::string(c.expected) == "<null>" ? kNull : Text(c.expected));
    }
    // A NULL item, a NULL array, an index from a column.
    EXPECT_EQ(TextOf(*Element(Arr({Int(1), Null()}), Int(2))), "<null>");
    EXPECT_EQ(TextOf(*Element(Null(), Int(1))), "<null>");
    // Records 0 to 3 ask for items 1, 3, NULL and 2 of the same constant array, so the element
    // must be looked up again for each record.
    smart_ptr<I_ENode> column(new IntColumn({1, 3, std::nullopt, 2}));
    smart_ptr<I_ENode> e = Element(A123(), column);
    EXPECT_EQ(TextOf(*Element(A123(), Int(2))), "20");
    char const* const expected[] = {"10", "30", "<null>", "20"};
    for (RecID id : {0u, 1u, 2u, 3u}) {
        std::unique_ptr<String> t = e->str_val(id, -1);
        // A NULL element comes back as a null pointer, which must not be dereferenced, so it is
        // turned into the marker text first.
        EXPECT_EQ(t ? t->toUtf8() : std::string("<null>"), expected[id]) << id;
    }
}

// The type of an element of a nested array is that of the innermost items: the first item of [[1,
// 2]] is itself an array, yet it answers kInt, and indexing it again gives 2.
TEST(ArrayElement, TypesOfNestedAndMixedArrays) {
    smart_ptr<I_ENode> nested = Arr({Arr({Int(1), Int(2)})});
    smart_ptr<I_ENode> e = Element(nested, Int(1));
    EXPECT_EQ(e->get_ResultType(), I_ENode::kInt);
    smart_ptr<I_ENode> inner = e->array_val(0);
    // The test has to stop here when no array is returned, as the next line dereferences it.
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->get_ArrayItemsCount(), 2u);
    EXPECT_EQ(TextOf(*Element(e, Int(2))), "2");
    EXPECT_EQ(Arr({Int(1), Str("x")})->get_ArrayResultType(), 11u);
    // A NULL item does not decide the type; the 2 after it does. An array with no item that has a
    // type, empty or all NULL, answers 0.
    EXPECT_EQ(Arr({Null(), Int(2)})->get_ArrayResultType(), I_ENode::kInt);
    EXPECT_EQ(Arr({})->get_ArrayResultType(), 0u);
    EXPECT_EQ(Arr({Null(), Null()})->get_ArrayResultType(), 0u);
}

TEST(ArraySearch, LengthPositionAndPositions) {
    // Makes a fresh array at each call, so no two cases share a node.
    auto abA = [] { return Arr({Str("a"), Str("b"), Str("a")}); };
    // A start below 1 acts as 1 and one past the end finds nothing. The answer still counts from
    // the beginning of the array: searching for a from position 2 of a, b, a gives 3. Not found is
    // 0, whereas searching in a NULL array is NULL. A double 2.0 does not match the integer 2,
    // because the types are compared before the values.
    struct Case {
        char const* name;
        smart_ptr<I_ENode> node;
        char const* expected;
    } cases[] = {
        {"length []", Call("array_length", Arr({})), "0"},
        {"length NULL", Call("array_length", Null()), "<null>"},
        {"length 3", Call("array_length", A123()), "3"},
        {"position a", Call("array_position", abA(), Str("a")), "1"},
        {"position a from 2", Call("array_position", abA(), Str("a"), Int(2)), "3"},
        {"position a from 0", Call("array_position", abA(), Str("a"), Int(0)), "1"},
        {"position a from -5", Call("array_position", abA(), Str("a"), Int(-5)), "1"},
        {"position a from 4", Call("array_position", abA(), Str("a"), Int(4)), "0"},
        {"position missing", Call("array_position", abA(), Str("z")), "0"},
        {"position 2.0 in ints", Call("array_position", Arr({Int(1), Int(2), Int(3)}), Dbl(2.0)), "0"},
        {"position NULL", Call("array_position", Arr({Int(1), Null(), Int(3)}), Null()), "2"},
        {"position in NULL", Call("array_position", Null(), Int(1)), "<null>"},
        {"positions a", Call("array_positions", abA(), Str("a")), "1,3"},
        {"positions none", Call("array_positions", abA(), Str("q")), ""},
        {"positions in NULL", Call("array_positions", Null(), Str("q")), "<null>"},
    };
    for (auto const& c : cases) EXPECT_EQ(TextOf(*c.node), c.expected) << c.name;
    smart_ptr<I_ENode> positions = Call("array_positions", abA(), Str("a"));
    EXPECT_EQ(positions->get_ArrayResultType(), I_ENode::kInt);
    // The count is that of the searched array, 3, although two positions match; it bounds the
    // result, since no more than three items can match.
    EXPECT_EQ(positions->get_ArrayItemsCount(), 3u);
}

// A start position from a column gives each record its own answer, also
// when the array and the value are constant.
TEST(ArraySearch, PositionWithAStartFromAColumn) {
    smart_ptr<I_ENode> starts(new IntColumn({1, 2, 4, std::nullopt}));
    smart_ptr<I_ENode> node = Call("array_position", Arr({Str("a"), Str("b"), Str("a")}), Str("a"), starts.get());
    std::string got;
    // Starts of 1, 2, 4 and NULL give 1, 3, 0 and 1, so a NULL start searches from the beginning.
    // Record 0 is read once more after the others and must answer as before.
    for (RecID id : {0u, 1u, 2u, 3u, 0u}) got += std::to_string(node->llong_val(id)) + " ";
    EXPECT_EQ(got, "1 3 0 1 1 ");
}

// An item or a value that is NULL on one record while its type is not NULL:
// two NULLs match, a NULL and a value do not, and no absent text is read.
TEST(ArraySearch, ValueMatchOfItemsNullOnARecord) {
    smart_ptr<I_ENode> items(new IntColumn({std::nullopt, 5}));
    smart_ptr<I_ENode> values(new IntColumn({std::nullopt, 5}));
    // On record 0 the array is NULL, 7 and the value NULL, on record 1 the array is 5, 7 and the
    // value 5; both match at position 1.
    smart_ptr<I_ENode> same = Call("array_position", Arr({items, Int(7)}), values.get());
    EXPECT_EQ(same->llong_val(0), 1);
    EXPECT_EQ(same->llong_val(1), 1);
    smart_ptr<I_ENode> five = Call("array_position", Arr({items, Int(7)}), Int(5));
    EXPECT_EQ(five->llong_val(0), 0);
    // Not finding 5 beside a NULL item is a definite 0, not an unknown answer. The flag is checked
    // before record 1 is read, which would replace it.
    EXPECT_FALSE(five->is_null());
    EXPECT_EQ(five->llong_val(1), 1);
    // Removal uses the same match: on record 0 the NULL item is not 5 and stays, on record 1 the 5
    // goes and 7 is left.
    smart_ptr<I_ENode> removed = Call("array_remove", Arr({items, Int(7)}), Int(5));
    EXPECT_EQ(ItemsOf(*removed, 0), "NULL,7");
    EXPECT_EQ(ItemsOf(*removed, 1), "7");
}

// Unlike the position search, these functions compare values in the element type, so the texts '1'
// and '2' are found among integers. A second array longer than the first is not contained even if
// its items all occur, as with 1, 2 and 1, 1, 1, and an empty one is not contained either. Overlap
// has no such length rule: 9 and 1, 2, 9 overlap. A mixed array on either side gives NULL.
TEST(ArraySearch, ContainsAndOverlapCompareInTheElementType) {
    struct Case {
        char const* name;
        char const* function;
        smart_ptr<I_ENode> a, b;
        char const* expected;
    } cases[] = {
        {"1,2,3 > 3,1", "array_contains", Arr({Int(1), Int(2), Int(3)}), Arr({Int(3), Int(1)}), "1"},
        {"1,2 > 1,1,1 (longer)", "array_contains", Arr({Int(1), Int(2)}), Arr({Int(1), Int(1), Int(1)}), "0"},
        {"1,2 > []", "array_contains", Arr({Int(1), Int(2)}), Arr({}), "0"},
        {"[] > 1", "array_contains", Arr({}), Arr({Int(1)}), "0"},
        {"1,2,3 > '1','2'", "array_contains", Arr({Int(1), Int(2), Int(3)}), Arr({Str("1"), Str("2")}), "1"},
        {"1,2,3 > 4", "array_contains", Arr({Int(1), Int(2), Int(3)}), Arr({Int(4)}), "0"},
        {"texts", "array_contains", Arr({Str("x"), Str("y")}), Arr({Str("y")}), "1"},
        {"doubles", "array_contains", Arr({Dbl(1.5), Dbl(2.5)}), Arr({Dbl(2.5)}), "1"},
        {"mixed", "array_contains", Arr({Int(1), Str("x")}), Arr({Int(1)}), "<null>"},
        {"NULL", "array_contains", Null(), Arr({Int(1)}), "<null>"},
        {"NULL items equal", "array_contains", Arr({Int(1), Null()}), Arr({Null()}), "1"},
        {"1,2 & 5,2", "array_overlap", Arr({Int(1), Int(2)}), Arr({Int(5), Int(2)}), "1"},
        {"1,2 & 5,6", "array_overlap", Arr({Int(1), Int(2)}), Arr({Int(5), Int(6)}), "0"},
        {"1,2 & []", "array_overlap", Arr({Int(1), Int(2)}), Arr({}), "0"},
        {"[] & 1", "array_overlap", Arr({}), Arr({Int(1)}), "0"},
        {"short & long", "array_overlap", Arr({Int(9)}), Arr({Int(1), Int(2), Int(9)}), "1"},
        {"mixed decides", "array_overlap", Arr({Int(1)}), Arr({Int(1), Str("x")}), "<null>"},
        {"NULL", "array_overlap", Arr({Int(1)}), Null(), "<null>"},
    };
    for (auto const& c : cases) EXPECT_EQ(TextOf(*Call(c.function, c.a.get(), c.b.get())), c.expected) << c.name;
}

TEST(ArrayBuilding, TheChangedCopies) {
    // Builds an integer array from plain numbers through an ArgumentList, so the cases below can
    // be written without wrapping each item.
    auto ints = [](std::initializer_list<long long> v) {
        smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
        for (long long x : v) list->AddItem(Int(x));
        return smart_ptr<I_ENode>(new ENode_Array(list));
    };
    // A NULL array makes the result NULL, while a NULL item is simply added. array_set answers
    // NULL for a position outside 1 to the length and does not extend the array, so position 4 of
    // three items is refused just as 0 and -1 are. Replace and remove act on each match, not just
    // the first.
    struct Case {
        char const* name;
        smart_ptr<I_ENode> node;
        char const* expected;
    } cases[] = {
        {"append", Call("array_append", ints({1, 2}), Int(3)), "1,2,3"},
        {"append to []", Call("array_append", Arr({}), Int(3)), "3"},
        {"append to NULL", Call("array_append", Null(), Int(3)), "<null>"},
        {"append NULL", Call("array_append", ints({1, 2}), Null()), "1,2,NULL"},
        {"prepend", Call("array_prepend", Int(0), ints({1, 2})), "0,1,2"},
        {"concat", Call("array_concat", ints({1}), ints({2, 3})), "1,2,3"},
        {"concat NULL", Call("array_concat", ints({1}), Null()), "<null>"},
        {"remove a", Call("array_remove", Arr({Str("a"), Str("b"), Str("a")}), Str("a")), "b"},
        {"remove 2.0 from ints", Call("array_remove", ints({1, 2}), Dbl(2.0)), "1,2"},
        {"remove all", Call("array_remove", ints({4, 4}), Int(4)), ""},
        {"replace", Call("array_replace", ints({1, 2, 1}), Int(1), Int(9)), "9,2,9"},
        {"set", Call("array_set", ints({1, 2, 3}), Int(2), Int(9)), "1,9,3"},
        {"set 0", Call("array_set", ints({1, 2, 3}), Int(0), Int(9)), "<null>"},
        {"set 4", Call("array_set", ints({1, 2, 3}), Int(4), Int(9)), "<null>"},
        {"set -1", Call("array_set", ints({1, 2, 3}), Int(-1), Int(9)), "<null>"},
        {"fill", Call("array_fill", ints({1, 2, 3}), Int(7)), "7,7,7"},
        {"fill []", Call("array_fill", Arr({}), Int(7)), ""},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(ItemsOf(*c.node), c.expected) << c.name;
        // Both getters, every room, the same text.
        std::string e = c.expected;
        // A NULL result has no text to compare at different sizes, so it is left out of this
        // check.
        if (e != "<null>") ExpectText(*c.node, e.c_str());
    }
    // The type comes from the array, not from the added item: 0 in front of a text array still
    // gives kString. The item count is the sum of both sides and is known without reading a
    // record.
    smart_ptr<I_ENode> prepend = Call("array_prepend", Int(0), Arr({Str("a")}));
    EXPECT_EQ(prepend->get_ArrayResultType(), I_ENode::kString);
    EXPECT_EQ(prepend->get_ArrayItemsCount(), 2u);
    EXPECT_EQ(Call("array_concat", ints({1}), ints({2, 3}))->get_ArrayItemsCount(), 3u);
}

// The six nodes are built over one shared source array, so one that wrote into its input would be
// noticed at the comparison after its evaluation.
TEST(ArrayBuilding, InputsNeverChange) {
    smart_ptr<I_ENode> source = Arr({Int(1), Int(2), Int(3)});
    for (auto node : {Call("array_set", source.get(), Int(2), Int(9)), Call("array_append", source.get(), Int(4)),
                      Call("array_remove", source.get(), Int(2)), Call("array_fill", source.get(), Int(0)),
                      Call("array_replace", source.get(), Int(3), Int(8)),
                      Call("array_concat", source.get(), source.get())}) {
        (void)ItemsOf(*node);
        EXPECT_EQ(ItemsOf(*source), "1,2,3");
    }
    // The same array may stand on both sides; its items are then listed twice.
    EXPECT_EQ(ItemsOf(*Call("array_concat", source.get(), source.get())), "1,2,3,1,2,3");
}

// The constant item 1 stays while the appended one follows the column: 5, NULL, 7.
TEST(ArrayBuilding, ItemsFollowTheirExpressionsFromRecordToRecord) {
    smart_ptr<I_ENode> column(new IntColumn({5, std::nullopt, 7}));
    smart_ptr<I_ENode> appended = Call("array_append", Arr({Int(1)}), column.get());
    EXPECT_EQ(ItemsOf(*appended, 0), "1,5");
    EXPECT_EQ(ItemsOf(*appended, 1), "1,NULL");
    EXPECT_EQ(ItemsOf(*appended, 2), "1,7");
    // Record 0 holds 1, 2, record 1 is NULL and record 2 holds 3, so the joined text has to
    // recover after a NULL record.
    smart_ptr<I_ENode> arrays(new ArrayColumn({std::vector<long long>{1, 2}, std::nullopt, std::vector<long long>{3}}));
    smart_ptr<I_ENode> joined = Call("array_to_string", arrays.get(), Str("-"));
    EXPECT_EQ(TextOf(*joined), "1-2");
    std::unique_ptr<String> r1 = joined->str_val(1, -1);
    // The NULL shows both in the flag and in the missing text, and the flag is read before record
    // 2 is evaluated.
    EXPECT_TRUE(joined->is_null());
    EXPECT_FALSE(r1);
    std::unique_ptr<String> r2 = joined->str_val(2, -1);
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->toUtf8(), "3");
    EXPECT_EQ(ItemsOf(*Call("array_length", arrays.get()), 2), "1");
}

// NULL items are left out together with their delimiter unless a null text is given; an empty or
// constant NULL null text counts as none given. A NULL delimiter or array makes the whole result
// NULL, which the cases mark with nullptr.
TEST(ArrayToString, DelimitersAndNullTexts) {
    auto withNull = [] { return Arr({Int(1), Null(), Int(3)}); };
    // This null text is NULL on record 0 and ? on record 1. Unlike the NULL constant, a column
    // that is NULL on the record has the items written as NULL.
    smart_ptr<I_ENode> nullTexts(new TextColumn({std::nullopt, u"?"}, 4));
    RunTextCases({
        {"comma", Call("array_to_string", withNull(), Str(",")), "1,3"},
        {"comma star", Call("array_to_string", withNull(), Str(","), Str("*")), "1,*,3"},
        {"comma ''", Call("array_to_string", withNull(), Str(","), Str("")), "1,3"},
        {"comma NULL", Call("array_to_string", withNull(), Str(","), Null()), "1,3"},
        {"NULL delimiter", Call("array_to_string", withNull(), Null()), nullptr},
        {"NULL array", Call("array_to_string", Null(), Str(",")), nullptr},
        {"long delimiter", Call("array_to_string", Arr({Str("a"), Str("b")}), Str(" | ")), "a | b"},
        {"empty", Call("array_to_string", Arr({}), Str(",")), ""},
        {"null text per record", Call("array_to_string", withNull(), Str(","), nullTexts.get()), "1,NULL,3"},
    });
    smart_ptr<I_ENode> node = Call("array_to_string", withNull(), Str(","), nullTexts.get());
    // The same node at record 1 must pick up the column's new text, giving 1,?,3.
    std::unique_ptr<String> second = node->str_val(1, -1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->toUtf8(), "1,?,3");
}

TEST(ArrayFunctions, ArgumentCountsAreChecked) {
    for (char const* name : {"array_length", "array_append", "array_set", "array_to_string"}) {
        SCOPED_TRACE(name);
        // The call itself throws, before there is a node to evaluate; no arguments at all is too
        // few for each of the four functions.
        Thrown t = ThrownBy([&] { Call(name); });
        EXPECT_EQ(t.code, 0x9050Cu);
    }
    // array_fill takes two arguments, and a third is refused with a different code from the one
    // for too few.
    Thrown t = ThrownBy([&] { Call("array_fill", Arr({}), Int(1), Int(2)); });
    EXPECT_EQ(t.code, 0x9050Du);
}

}  // namespace
}  // namespace orx
