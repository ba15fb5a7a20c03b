// The tree builders' predicate factories: which node each operand shape
// makes, what it answers, and the shapes that have no node (refused with a
// code, or null where the caller decides).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/expression_fixture.h"
#include "planner/predicates/enode_pred_between.h"
#include "planner/predicates/enode_pred_in.h"
#include "planner/predicates/enode_pred_is_null.h"
#include "planner/predicates/enode_pred_not.h"
#include "planner/predicates/enode_pred_regex.h"
#include "planner/predicates/enode_pred_test.h"
#include "sql/nodes/predicate_factories.h"
#include "sql/query/enode_pred_row_cmp.h"
#include "support/error_of.h"

namespace orx::zsql {
namespace {

using Node = smart_ptr<I_ENode>;
using Row = smart_ptr<ENodeList>;

// Each call makes a new node, so no two operands in the tables below are the same object unless a
// test names one and reuses it.
Node Int(long long v) { return Node(new ENode_Int(v)); }
Node Str(char const* t) { return Node(new ENode_Str(String::fromUtf8(t))); }
// An integer operand that reads as NULL.
Node Null() { return Node(new test::Probe(I_ENode::kInt, 0, true)); }

// Builds a new list on each call, in the order given. Empty braces give a list with no items,
// which the tests use as a row of degree 0; this is not the same as passing a null row.
Row RowOf(std::initializer_list<Node> values) {
    Row row(new ENodeList(10, kOwnItems));
    for (Node const& v : values) row->AddItem(v);
    return row;
}

// 1 true, 0 false, -1 unknown.
int Answer(Node const& p) {
    // Evaluates first and asks is_null second, so the null state read is the one this evaluation
    // leaves. Any non-zero value counts as true, so 7 would give 1. The node must not be null,
    // which is why the callers assert it beforehand.
    int v = p->long_val(1);
    return p->is_null() ? -1 : (v != 0 ? 1 : 0);
}

// A node that is not an ENode_Pred gives 0xFFFFFFFF, a value no table expects, so a factory
// returning another sort of node fails the comparison of kinds instead of crashing on a null cast.
std::uint32_t KindOf(Node const& p) {
    auto* pred = dynamic_cast<ENode_Pred*>(p.get());
    return pred ? pred->get_PredType() : 0xFFFFFFFFu;
}

// Checks kind and answer separately because a negated form keeps the kind of the plain one: 2 NOT
// BETWEEN 1 AND 3 is still kPredBetween, and only its answer, 0 instead of 1, shows the negation.
// The factories run while the table is being built, so one that throws ends the test before any
// case is compared.
TEST(PredicateFactories, SingleValueRowsMakeTheValuePredicates) {
    struct Case {
        // Shown in failure messages only; the node is built from the factory call beside it, never
        // from this text.
        char const* what;
        Node node;
        std::uint32_t kind;
        // On the scale of Answer: 1, 0, or -1 for unknown.
        int answer;
    } const cases[] = {
        {"1 = 1", make_enode_pred_cmp(RowOf({Int(1)}), RowOf({Int(1)}), kPredEqual), kPredEqual, 1},
        {"2 < 1", make_enode_pred_cmp(RowOf({Int(2)}), RowOf({Int(1)}), kPredLess), kPredLess, 0},
        {"'a' <> 'b'", make_enode_pred_cmp(RowOf({Str("a")}), RowOf({Str("b")}), kPredNotEqual), kPredNotEqual, 1},
        {"NULL = 1", make_enode_pred_cmp(RowOf({Null()}), RowOf({Int(1)}), kPredEqual), kPredEqual, -1},
        {"NULL IS NULL", make_enode_pred_isnull(RowOf({Null()}), false), kPredIsNull, 1},
        {"1 IS NOT NULL", make_enode_pred_isnull(RowOf({Int(1)}), true), kPredIsNull, 1},
        {"1 IS NULL", make_enode_pred_isnull(RowOf({Int(1)}), false), kPredIsNull, 0},
        {"2 BETWEEN 1 AND 3", make_enode_pred_between(RowOf({Int(2)}), RowOf({Int(1)}), RowOf({Int(3)}), false),
         kPredBetween, 1},
        {"2 NOT BETWEEN 1 AND 3", make_enode_pred_between(RowOf({Int(2)}), RowOf({Int(1)}), RowOf({Int(3)}), true),
         kPredBetween, 0},
        {"2 IN (1, 2)", make_enode_pred_in(RowOf({Int(2)}), RowOf({Int(1), Int(2)}), false), kPredIn, 1},
        {"2 NOT IN (1, 2)", make_enode_pred_in(RowOf({Int(2)}), RowOf({Int(1), Int(2)}), true), kPredIn, 0},
        {"5 IN (5)", make_enode_pred_in(RowOf({Int(5)}), RowOf({Int(5)}), false), kPredIn, 1},
        {"'abc' LIKE 'a%'", make_enode_pred_like(RowOf({Str("abc")}), Str("a%"), nullptr, false), kPredLike, 1},
        {"'abc' NOT LIKE 'a%'", make_enode_pred_like(RowOf({Str("abc")}), Str("a%"), nullptr, true), kPredLike, 0},
        {"'a%c' LIKE 'a!%c' ESCAPE '!'", make_enode_pred_like(RowOf({Str("a%c")}), Str("a!%c"), Str("!"), false),
         kPredLike, 1},
        {"'abc' ILIKE 'a%'", make_enode_pred_ilike(RowOf({Str("abc")}), Str("a%"), nullptr, false), kPredILike, 1},
        {"'abc' NOT ILIKE 'a%'", make_enode_pred_ilike(RowOf({Str("abc")}), Str("a%"), nullptr, true), kPredILike,
         0},
        {"'abc' REGEX 'b'", make_enode_pred_regex(RowOf({Str("abc")}), Str("b"), false), kPredRegEx, 1},
        {"'abc' NOT REGEX 'b'", make_enode_pred_regex(RowOf({Str("abc")}), Str("b"), true), kPredRegEx, 0},
    };
    for (Case const& c : cases) {
        // Has to stop the test here, since Answer dereferences the node.
        ASSERT_TRUE(c.node) << c.what;
        EXPECT_EQ(KindOf(c.node), c.kind) << c.what;
        EXPECT_EQ(Answer(c.node), c.answer) << c.what;
    }
}

TEST(PredicateFactories, LogicalAndTruthValuePredicates) {
    // One operand for each truth value: 1 = 1 is true, 1 = 2 is false, and 1 = NULL is unknown.
    // The same three nodes serve as operands in several cases, so evaluating one case must not
    // change what they answer in the next.
    Node t = make_enode_pred_cmp(RowOf({Int(1)}), RowOf({Int(1)}), kPredEqual);
    Node f = make_enode_pred_cmp(RowOf({Int(1)}), RowOf({Int(2)}), kPredEqual);
    Node u = make_enode_pred_cmp(RowOf({Int(1)}), RowOf({Null()}), kPredEqual);
    // The returned temporary lives until the end of this statement, so the new Node takes its own
    // hold on the object before the temporary lets go.
    Node truthTrue(make_enode_truth_value(kTruthTrue).get());
    Node truthUnknown(make_enode_truth_value(kTruthUnknown).get());
    // An IS test turns unknown into a definite answer, while NOT passes it on: u IS NOT TRUE gives
    // 1, but NOT u gives -1. IS NOT is built by wrapping the truth value in a NOT node and handing
    // that to the test factory.
    struct Case {
        char const* what;
        Node node;
        std::uint32_t kind;
        int answer;
    } const cases[] = {
        {"TRUE", truthTrue, kPredNone, 1},
        {"FALSE", Node(make_enode_truth_value(kTruthFalse).get()), kPredNone, 0},
        {"UNKNOWN", truthUnknown, kPredNone, -1},
        {"NOT f", make_enode_pred_not(f), kPredNot, 1},
        {"NOT u", make_enode_pred_not(u), kPredNot, -1},
        {"t OR f", make_enode_pred_or(RowOf({t, f})), kPredOr, 1},
        {"t AND f", make_enode_pred_and(RowOf({t, f})), kPredAnd, 0},
        {"t AND u", make_enode_pred_and(RowOf({t, u})), kPredAnd, -1},
        {"u IS UNKNOWN", make_enode_pred_test(u, truthUnknown), kPredNone, 1},
        {"f IS TRUE", make_enode_pred_test(f, truthTrue), kPredNone, 0},
        {"u IS NOT TRUE", make_enode_pred_test(u, make_enode_pred_not(truthTrue)), kPredNone, 1},
        {"t IS NOT TRUE", make_enode_pred_test(t, make_enode_pred_not(truthTrue)), kPredNone, 0},
        {"bare TRUE", make_enode_pred_truth_value(truthTrue), kPredTruthValue, 1},
    };
    for (Case const& c : cases) {
        ASSERT_TRUE(c.node) << c.what;
        EXPECT_EQ(KindOf(c.node), c.kind) << c.what;
        EXPECT_EQ(Answer(c.node), c.answer) << c.what;
    }
    // The kind cannot identify a truth test, because bare truth values report kPredNone as well;
    // the class is checked instead.
    EXPECT_TRUE(dynamic_cast<ENode_Pred_Test*>(make_enode_pred_test(u, truthTrue).get()));
}

// A row of several values has no predicate yet but in a comparison:
// refused with its code rather than built over its first value (which
// would answer for a different condition). A comparison of rows, or of a
// row with one value, is a row comparison, which checks the degrees when
// prepared.
TEST(PredicateFactories, RowsOfSeveralValuesAreRefusedOrGiveNoNode) {
    // Also false for a null node, so a factory that returns nothing fails these expectations.
    auto rowComparison = [](smart_ptr<I_ENode> const& node) {
        return dynamic_cast<ENode_Pred_Row_Cmp*>(node.get()) != nullptr;
    };
    EXPECT_TRUE(rowComparison(make_enode_pred_cmp(RowOf({Int(1), Int(2)}), RowOf({Int(1), Int(2)}), kPredEqual)));
    // Degrees 2 and 1 still build a node here, whereas BETWEEN and IN throw at once on such a
    // mismatch.
    EXPECT_TRUE(rowComparison(make_enode_pred_cmp(RowOf({Int(1), Int(2)}), RowOf({Int(1)}), kPredLess)));
    EXPECT_TRUE(rowComparison(make_enode_pred_cmp(RowOf({Int(1)}), RowOf({Int(1), Int(2)}), kPredEqual)));
    // An empty row is not a single value either, so it takes the row comparison path.
    EXPECT_TRUE(rowComparison(make_enode_pred_cmp(RowOf({}), RowOf({Int(1)}), kPredEqual)));
    // Unlike the equality factory, this one makes a row comparison even for single values.
    EXPECT_TRUE(rowComparison(make_enode_pred_distinct(RowOf({Int(1)}), RowOf({Int(1)}), false)));
    // A flat list as long as the row is that one row: ((1, 2)) loses its redundant pair.
    EXPECT_TRUE(rowComparison(make_enode_pred_in(RowOf({Int(1), Int(2)}), RowOf({Int(1), Int(2)}), false)));
    // Holds a call rather than a finished node, so the throw happens inside ErrorOf and not while
    // the array is being built.
    struct Case {
        char const* what;
        std::function<void()> call;
    } const refused[] = {
        {"(1, 2) *= (1, 2)",
         [] { make_enode_pred_cmp(RowOf({Int(1), Int(2)}), RowOf({Int(1), Int(2)}), kPredStarEqual); }},
    };
    for (Case const& c : refused) EXPECT_EQ(test::ErrorOf(c.call), 0x0A000u) << c.what;
    // Rows of other degrees than the tested row's.
    Case const mismatched[] = {
        {"1 BETWEEN (1, 2) AND (3, 4)",
         [] { make_enode_pred_between(RowOf({Int(1)}), RowOf({Int(1), Int(2)}), RowOf({Int(3), Int(4)}), false); }},
        {"(2, 9) BETWEEN 1 AND 3",
         [] { make_enode_pred_between(RowOf({Int(2), Int(9)}), RowOf({Int(1)}), RowOf({Int(3)}), false); }},
        {"1 BETWEEN 1 AND (3, 4)",
         [] { make_enode_pred_between(RowOf({Int(1)}), RowOf({Int(1)}), RowOf({Int(3), Int(4)}), false); }},
        {"(1, 2) IN (1, 2, 3)", [] { make_enode_pred_in(RowOf({Int(1), Int(2)}), RowOf({Int(1), Int(2), Int(3)}), false); }},
    };
    // The last case differs from the accepted (1, 2) IN (1, 2) by one value: three loose values
    // are neither one row of degree 2 nor a list of such rows.
    for (Case const& c : mismatched) EXPECT_EQ(test::ErrorOf(c.call), 0x21503u) << c.what;

    // The pattern factories report an unsuitable row by returning null instead of throwing, so
    // their callers must test the result.
    EXPECT_FALSE(make_enode_pred_like(RowOf({Str("a"), Str("b")}), Str("a%"), nullptr, false));
    EXPECT_FALSE(make_enode_pred_ilike(RowOf({Str("a"), Str("b")}), Str("a%"), nullptr, false));
    EXPECT_FALSE(make_enode_pred_regex(RowOf({Str("a"), Str("b")}), Str("a"), false));
    // No value is refused the same way as two: the tested row must hold exactly one.
    EXPECT_FALSE(make_enode_pred_like(RowOf({}), Str("a%"), nullptr, false));
}

TEST(PredicateFactories, AnInListWithoutValuesIsRefusedWithItsCode) {
    // The list is a null pointer here, not an empty row, so the factory has to check it before
    // reading any item.
    EXPECT_EQ(test::ErrorOf([] { make_enode_pred_in(RowOf({Int(1)}), nullptr, false); }), 0x90503u);
}

}  // namespace
}  // namespace orx::zsql
