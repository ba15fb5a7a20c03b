// IS NULL, BETWEEN and REGEX: names and kinds, answers on NULLs and bad
// patterns, and their optimisation, which folds only where no record's
// answer changes (a field that holds NULLs keeps its tests).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expressions/constants/enode_markers.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/expression_fixture.h"
#include "expressions/node_builders.h"
#include "expressions/table_fixture.h"
#include "planner/predicates/enode_pred_between.h"
#include "planner/predicates/enode_pred_in.h"
#include "planner/predicates/enode_pred_like.h"
#include "planner/predicates/enode_pred_is_null.h"
#include "planner/predicates/enode_pred_not.h"
#include "planner/predicates/enode_pred_regex.h"
#include "support/error_of.h"
#include "zshared/values/field_types.h"

namespace orx {
namespace {

using test::Node;
using test::Probe;

std::string NameOf(I_ENode* node) {
    auto* f = dynamic_cast<ENode_Func*>(node);
    return f ? f->get_NodeName() : "<none>";
}
int Answer(I_ENode& p, RecID id = 1) {
    // Evaluate first, then ask for NULL: is_null() has no record argument and so describes the
    // evaluation that went before it.
    int v = p.long_val(id);
    return p.is_null() ? -1 : v;
}
smart_ptr<I_ENode> Int(long long v) { return Node(new ENode_Int(v)); }
smart_ptr<I_ENode> Dbl(double v) { return Node(new ENode_Double(v)); }
smart_ptr<I_ENode> Str(char const* t) { return Node(new ENode_Str(String::fromUtf8(t))); }
// The NULL carries a type, because the type of an operand takes part in choosing how it is
// compared. A NULL text and a NULL integer can take different paths.
smart_ptr<I_ENode> Null(std::uint32_t type = I_ENode::kInt) { return Node(new Probe(type, 0, true)); }

// The plain and the negated form share one kind and differ in name. Code that branches on
// get_PredType() alone therefore cannot tell IS NULL from its negation and has to look at the node
// as well.
TEST(ValuePredicates, NamesAndKinds) {
    struct Case {
        smart_ptr<I_ENode> node;
        char const* name;
        std::uint32_t kind;
    } const cases[] = {
        {make_enode_pred_isnull(Int(1), false), "IS NULL", kPredIsNull},
        {make_enode_pred_isnull(Int(1), true), "IS NOT NUL", kPredIsNull},
        {make_enode_pred_between(Int(1), Int(0), Int(2), false), "BETWEEN", kPredBetween},
        {make_enode_pred_between(Int(1), Int(0), Int(2), true), "NOT BETWEEN", kPredBetween},
        {Node(new ENode_Pred_RegEx(Str("a"), Str("b"), false)), "REGEX", kPredRegEx},
        {Node(new ENode_Pred_RegEx(Str("a"), Str("b"), true)), "NOT REGEX", kPredRegEx},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(NameOf(c.node.get()), c.name);
        EXPECT_EQ(dynamic_cast<ENode_Pred*>(c.node.get())->get_PredType(), c.kind) << c.name;
    }
}

// The answer is 0 or 1 even for a NULL operand, so the negated form is exactly 1 - isNull with no
// third case. A zero of either numeric type is a value and not NULL.
TEST(ValuePredicates, IsNullIsNeverUnknown) {
    struct Case {
        smart_ptr<I_ENode> tested;
        int isNull;
    } const cases[] = {
        {Null(), 1}, {Int(0), 0}, {Null(I_ENode::kString), 1}, {Str(""), 0}, {Null(I_ENode::kDouble), 1}, {Dbl(0), 0},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Answer(*make_enode_pred_isnull(c.tested, false)), c.isNull);
        EXPECT_EQ(Answer(*make_enode_pred_isnull(c.tested, true)), 1 - c.isNull);
    }
}

TEST(ValuePredicates, BetweenIsBothHalvesInTheOperandsSharedType) {
    // Packs a date as year, then four bits of month, then five bits of day, so that plain integer
    // order is date order. 2020-05-05 becomes 1034240 + 160 + 5 = 1034405, which lies between
    // 1034273 for 1 January and 1034655 for 31 December.
    auto date = [](int y, int m, int d) { return Node(new Probe(I_ENode::kDate, (static_cast<long long>(y) << 9) | (m << 5) | d)); };
    // The NULL rows follow from BETWEEN being two comparisons joined by AND. For 0 between 1 and
    // NULL the low half is false, and false AND unknown is false, so the answer is 0. For 5
    // between NULL and 10 the high half is true, so the unknown low half decides and the answer is
    // -1.
    struct Case {
        char const* what;
        smart_ptr<I_ENode> e, low, high;
        int between;  // -1 unknown; NOT BETWEEN is its negation
    } const cases[] = {
        {"inside", Int(5), Int(1), Int(10), 1},
        {"at the high bound", Int(10), Int(1), Int(10), 1},
        {"below", Int(0), Int(1), Int(10), 0},
        {"double bounds around an integer", Int(2), Dbl(1.5), Dbl(2.5), 1},
        {"integer between doubles, truncation would include it", Int(1), Dbl(1.5), Dbl(3), 0},
        {"texts", Str("b"), Str("a"), Str("c"), 1},
        {"dates", date(2020, 5, 5), date(2020, 1, 1), date(2020, 12, 31), 1},
        {"date after", date(2021, 5, 5), date(2020, 1, 1), date(2020, 12, 31), 0},
        {"NULL tested value", Null(), Int(1), Int(10), -1},
        {"NULL low bound", Int(5), Null(), Int(10), -1},
        {"NULL high bound, low half false", Int(0), Int(1), Null(), 0},
        {"NULL low bound, high half false", Int(20), Null(), Int(10), 0},
    };
    for (Case const& c : cases) {
        // The types of all three operands settle how they are compared. Testing the integer 1
        // against 1.5 and 3 has to be done in doubles: cut to integers, the low bound would become
        // 1 and wrongly let the value in.
        EXPECT_EQ(Answer(*make_enode_pred_between(c.e, c.low, c.high, false)), c.between) << c.what;
        // Negation swaps 0 and 1 but leaves unknown as it is, so -1 must not go through 1 -
        // between, which would make it 2.
        EXPECT_EQ(Answer(*make_enode_pred_between(c.e, c.low, c.high, true)), c.between < 0 ? -1 : 1 - c.between)
            << c.what;
    }
}

// REGEX searches anywhere; a NULL operand leaves both forms unknown, and a
// pattern that does not compile makes both false (NOT REGEX too).
TEST(ValuePredicates, RegexSearchesAnywhereAndABadPatternIsFalseForBothForms) {
    struct Case {
        smart_ptr<I_ENode> text, pattern;
        // Two columns are needed because NOT REGEX is not always the opposite of REGEX. A pattern
        // that does not compile gives 0 for both, and a NULL operand gives -1 for both.
        int found, notFound;  // -1 unknown
    } const cases[] = {
        {Str("abc"), Str("b"), 1, 0},
        {Str("abc"), Str("^b"), 0, 1},
        {Str("abc"), Str("^a"), 1, 0},
        {Str("caf\xc3\xa9"), Str("\xc3\xa9$"), 1, 0},
        {Null(I_ENode::kString), Str("a"), -1, -1},
        {Str("a"), Null(I_ENode::kString), -1, -1},
        {Str("abc"), Str("("), 0, 0},
        {Str("abc"), Str("[a"), 0, 0},
    };
    for (Case const& c : cases) {
        smart_ptr<I_ENode> regex(new ENode_Pred_RegEx(c.text, c.pattern, false));
        smart_ptr<I_ENode> notRegex(new ENode_Pred_RegEx(c.text, c.pattern, true));
        EXPECT_EQ(Answer(*regex), c.found);
        EXPECT_EQ(Answer(*notRegex), c.notFound);
        // Evaluated again with the pattern compiled once.
        EXPECT_EQ(Answer(*regex), c.found);
        EXPECT_EQ(Answer(*notRegex), c.notFound);
    }
}

// A match the engine's bound of steps ends is no answer: REGEX and NOT
// REGEX alike are refused with a code, not taken for "no match".
TEST(ValuePredicates, RegexThatReachesTheStepBoundIsRefused) {
    // The first pattern can split a run of 40 letters among its nested repeats in exponentially
    // many ways, and the closing "b" makes each of them fail. The second tries up to 100 letters
    // from each of 300000 starts, some 30 million steps, before it gets to the "b" near which a
    // match does exist. Answering "no match" there would be wrong, not merely early.
    struct Case {
        char const* what;
        std::string text;
        char const* pattern;
    } const cases[] = {
        {"a run that backtracks without end", std::string(40, 'a') + "b", "^(a+)+$"},
        {"a bounded repeat over a long run", std::string(300000, 'a') + "b", "a{1,100}b"},
    };
    for (Case const& c : cases)
        for (bool negated : {false, true}) {
            // Building the node does not run the match, so the error belongs to long_val below.
            // Both forms are tried because a negated form that took the stop for "no match" would
            // answer 1.
            smart_ptr<I_ENode> node(new ENode_Pred_RegEx(Str(c.text.c_str()), Str(c.pattern), negated));
            EXPECT_EQ(test::ErrorOf([&] { node->long_val(1); }), 0x54001u) << c.what << (negated ? " NOT" : "");
        }
}

// A probe stands for the varying x. One half that is false decides BETWEEN whatever x is, even
// NULL: in 5 BETWEEN x AND 3 the half 5 <= 3 is false, so it folds to 0. In 5 BETWEEN x AND 9 the
// constant half is true, x still decides, and nothing may be folded.
TEST(ValuePredicates, ConstantOperandsFoldToKnownAnswersOnly) {
    struct Case {
        char const* what;
        smart_ptr<I_ENode> node;
        int folded;  // -1: not folded
    } const cases[] = {
        {"1 BETWEEN 0 AND 2", make_enode_pred_between(Int(1), Int(0), Int(2), false), 1},
        {"1 NOT BETWEEN 0 AND 2", make_enode_pred_between(Int(1), Int(0), Int(2), true), 0},
        {"0 BETWEEN 0 AND 2", make_enode_pred_between(Int(0), Int(0), Int(2), false), 1},
        {"'abc' REGEX '^a'", Node(new ENode_Pred_RegEx(Str("abc"), Str("^a"), false)), 1},
        {"'abc' REGEX '('", Node(new ENode_Pred_RegEx(Str("abc"), Str("("), false)), 0},
        {"'abc' NOT REGEX '('", Node(new ENode_Pred_RegEx(Str("abc"), Str("("), true)), 0},
        {"5 BETWEEN x AND 3", make_enode_pred_between(Int(5), Node(new Probe), Int(3), false), 0},
        {"5 NOT BETWEEN 7 AND x", make_enode_pred_between(Int(5), Int(7), Node(new Probe), true), 1},
        {"5 BETWEEN x AND 9", make_enode_pred_between(Int(5), Node(new Probe), Int(9), false), -1},
    };
    for (Case const& c : cases) {
        // OptimiseSelf returns a replacement, or null when the node stays in use. Callers have to
        // check for null before they use the result.
        smart_ptr<I_ENode> r = c.node->OptimiseSelf();
        if (c.folded < 0) {
            // The node may still be replaced by something simpler; what is ruled out is an integer
            // constant.
            EXPECT_FALSE(r && dynamic_cast<ENode_Int*>(r.get())) << c.what;
        } else {
            ASSERT_TRUE(r && dynamic_cast<ENode_Int*>(r.get())) << c.what;
            // A constant gives its value for any record id, so 0 will do here.
            EXPECT_EQ(r->long_val(0), c.folded) << c.what;
        }
    }
}

// Keeps the items in the order given, which the test of duplicates relies on. A fresh list is made
// on each call, so a predicate that shortens its list does not disturb another one built from the
// same items.
smart_ptr<I_ENode> In(smart_ptr<I_ENode> e, std::vector<smart_ptr<I_ENode>> const& items, bool negated) {
    smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
    for (auto const& i : items) list->AddItem(i);
    return make_enode_pred_in(std::move(e), list, negated);
}

TEST(InPredicate, AnItemEqualDecidesAndNullsLeaveItUnknown) {
    // The same packing of dates as in the BETWEEN test, fixed to January 2020, so only the day
    // varies.
    auto date = [](int d) { return Node(new Probe(I_ENode::kDate, (2020LL << 9) | (1 << 5) | d)); };
    // IN acts as a chain of equalities joined by OR. In 1 IN (NULL, 1) the first item is unknown,
    // but the second is equal and decides, so the search must not stop at a NULL. In 5 IN (1,
    // NULL) nothing is equal and the NULL leaves the answer unknown. A NaN is unknown even against
    // another NaN.
    struct Case {
        char const* what;
        smart_ptr<I_ENode> e;
        std::vector<smart_ptr<I_ENode>> items;
        int in;  // -1 unknown; NOT IN is its negation
    } const cases[] = {
        {"3 IN (1, 2, 3)", Int(3), {Int(1), Int(2), Int(3)}, 1},
        {"4 IN (1, 2, 3)", Int(4), {Int(1), Int(2), Int(3)}, 0},
        {"5 IN (1, NULL)", Int(5), {Int(1), Null()}, -1},
        {"1 IN (NULL, 1)", Int(1), {Null(), Int(1)}, 1},
        {"NULL IN (1, 2)", Null(), {Int(1), Int(2)}, -1},
        {"dates", date(5), {date(4), date(5)}, 1},
        {"dates, none equal", date(6), {date(4), date(5)}, 0},
        {"an integer among doubles", Int(2), {Dbl(1.5), Dbl(2.0)}, 1},
        {"texts", Str("b"), {Str("a"), Str("b")}, 1},
        {"an integer against texts", Int(2), {Str("1"), Str("2")}, 1},
        {"a NaN equals nothing", Dbl(std::nan("")), {Dbl(std::nan(""))}, -1},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Answer(*In(c.e, c.items, false)), c.in) << c.what;
        // NOT IN stays unknown where IN is unknown, so a NULL in the list can keep NOT IN from
        // ever being true.
        EXPECT_EQ(Answer(*In(c.e, c.items, true)), c.in < 0 ? -1 : 1 - c.in) << c.what;
    }
    smart_ptr<I_ENode> in = In(Int(1), {Int(1)}, false);
    EXPECT_EQ(NameOf(in.get()), "IN");
    EXPECT_EQ(dynamic_cast<ENode_Pred*>(in.get())->get_PredType(), kPredIn);
}

TEST(InPredicate, DuplicatesGoAndTheFirstOccurrenceStays) {
    struct Case {
        std::vector<smart_ptr<I_ENode>> items;
        std::vector<std::string> kept;
    } const cases[] = {
        {{Int(1), Int(2), Int(1), Int(3), Int(2)}, {"1", "2", "3"}},
        {{Dbl(1.5), Dbl(2.5), Dbl(1.5)}, {"1.5", "2.5"}},
        {{Str("a"), Str("b"), Str("a")}, {"a", "b"}},
        // NULL items are no duplicates of each other: each is unknown.
        {{Null(), Int(1), Null()}, {"", "1", ""}},
    };
    for (Case const& c : cases) {
        // The tested side is a probe and not a constant, so the predicate itself cannot fold and
        // the work on its list can be seen alone.
        smart_ptr<I_ENode> in = In(Node(new Probe), c.items, false);
        // Null is returned although the list has been shortened: the node was changed in place and
        // remains the one to use. A null result does not mean that nothing happened.
        EXPECT_FALSE(in->OptimiseSelf());
        std::vector<std::string> kept;
        // The children counted from 1 are the items of the list. The tested expression is not
        // among them; it is reached through get_Tested().
        for (std::uint32_t i = 1; i <= in->get_ChildCount(); ++i) {
            // The text is fetched before is_null() is asked, since the NULL state belongs to the
            // evaluation just made. A NULL item is written down as an empty string in kept.
            std::unique_ptr<String> t = in->get_Child(i)->str_val(0, -1);
            kept.push_back(t && !in->get_Child(i)->is_null() ? t->toUtf8() : "");
        }
        EXPECT_EQ(kept, c.kept);
    }
    // A constant tested value found in the list folds.
    smart_ptr<I_ENode> found = In(Int(5), {Int(5), Int(6)}, false)->OptimiseSelf();
    ASSERT_TRUE(found && dynamic_cast<ENode_Int*>(found.get()));
    EXPECT_EQ(found->long_val(0), 1);
}

TEST(InPredicate, CopiesTakeTheirOwnTestedExpressionAndDump) {
    smart_ptr<I_ENode> in = In(Int(7), {Int(1), Int(7)}, true);
    smart_ptr<I_ENode> copy = in->CloneORX();
    auto* a = dynamic_cast<ENode_Pred_In*>(in.get());
    auto* b = dynamic_cast<ENode_Pred_In*>(copy.get());
    ASSERT_NE(b, nullptr);
    // The copy has a tested expression of its own. Sharing it would let a change made to one
    // predicate reach the other.
    EXPECT_NE(a->get_Tested().get(), b->get_Tested().get());
    EXPECT_TRUE(b->get_Not());
    // 7 is in the list and the predicate is negated, so 0 shows that the copy took over the list
    // and the negation together.
    EXPECT_EQ(Answer(*copy), 0);
    // The dump is searched for two fragments instead of being compared whole, so other parts of
    // its layout can change freely.
    std::string dump = test::DumpOf(in);
    EXPECT_NE(dump.find("mIsNot = 1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("[Left Expression]"), std::string::npos) << dump;
}

// "%" stands for any run of code units, also none, and "_" for exactly one: "a_c" matches "abc"
// but not "ac", and "caf_" matches "café" because the accented letter is one unit. Where no ESCAPE
// is given the backslash escapes, so a\%c matches "a%c" and not "abc". An escape that ends the
// pattern has nothing to escape, and such a pattern does not match.
TEST(LikePredicate, PatternsMatchCodeUnitsWithTheirEscape) {
    struct Case {
        char const* text;
        char const* pattern;
        char const* escape;  // null: no ESCAPE
        int like;
    } const cases[] = {
        {"abc", "a%", nullptr, 1},     {"abc", "a_c", nullptr, 1},     {"ac", "a_c", nullptr, 0},
        {"abc", "%c", nullptr, 1},     {"", "%", nullptr, 1},          {"", "", nullptr, 1},
        {"a", "", nullptr, 0},         {"", "_", nullptr, 0},          {"", "%%", nullptr, 1},
        {"a%c", "a\\%c", nullptr, 1}, {"abc", "a\\%c", nullptr, 0}, {"a\\", "a\\", nullptr, 0},
        {"a_b", "a!_b", "!", 1},       {"axb", "a!_b", "!", 0},        {"ABC", "abc", nullptr, 0},
        {"a%c", "a\\%c", "", 1},      {"caf\xc3\xa9", "caf_", nullptr, 1},
    };
    for (Case const& c : cases) {
        // A null pointer means that no ESCAPE was written. That differs from an escape expression
        // that evaluates to NULL, which is tried after the loop.
        smart_ptr<I_ENode> escape = c.escape ? Str(c.escape) : nullptr;
        EXPECT_EQ(Answer(*zsql::make_enode_pred_like(Str(c.text), Str(c.pattern), escape, false)), c.like)
            << c.text << " LIKE " << c.pattern;
        // No row of this table has a NULL value or pattern, so plain 1 - like is enough for the
        // negated form.
        EXPECT_EQ(Answer(*zsql::make_enode_pred_like(Str(c.text), Str(c.pattern), escape, true)), 1 - c.like)
            << c.text << " NOT LIKE " << c.pattern;
    }
    // A NULL escape leaves the backslash.
    EXPECT_EQ(Answer(*zsql::make_enode_pred_like(Str("a%c"), Str("a\\%c"), Null(I_ENode::kString), false)), 1);
    // NULL value or pattern: unknown for both forms.
    for (bool negated : {false, true}) {
        EXPECT_EQ(Answer(*zsql::make_enode_pred_like(Null(I_ENode::kString), Str("a%"), nullptr, negated)), -1);
        EXPECT_EQ(Answer(*zsql::make_enode_pred_like(Str("a"), Null(I_ENode::kString), nullptr, negated)), -1);
    }
}

// ILIKE has a kind of its own, while each negated form shares the kind of its plain one. With
// constant text, pattern and escape, all four fold to an integer that already includes the
// negation.
TEST(LikePredicate, NamesKindsAndConstantFolding) {
    struct Case {
        smart_ptr<I_ENode> node;
        char const* name;
        std::uint32_t kind;
        int folded;
    } const cases[] = {
        {zsql::make_enode_pred_like(Str("abc"), Str("a%"), nullptr, false), "LIKE", kPredLike, 1},
        {zsql::make_enode_pred_like(Str("abc"), Str("a%"), nullptr, true), "NOT LIKE", kPredLike, 0},
        {zsql::make_enode_pred_ilike(Str("abc"), Str("x%"), Str("!"), false), "ILIKE", kPredILike, 0},
        {zsql::make_enode_pred_ilike(Str("abc"), Str("x%"), nullptr, true), "NOT ILIKE", kPredILike, 1},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(NameOf(c.node.get()), c.name);
        EXPECT_EQ(dynamic_cast<ENode_Pred*>(c.node.get())->get_PredType(), c.kind);
        smart_ptr<I_ENode> r = c.node->OptimiseSelf();
        // The result is dereferenced on the next line, so a predicate that was not folded has to
        // end the test here.
        ASSERT_TRUE(r && dynamic_cast<ENode_Int*>(r.get())) << c.name;
        EXPECT_EQ(r->long_val(0), c.folded) << c.name;
    }
    // Not constant: stays.
    EXPECT_FALSE(zsql::make_enode_pred_like(Node(new Probe(I_ENode::kString)), Str("a%"), nullptr, false)->OptimiseSelf());
}

TEST(LikePredicate, TheValueKeywordIsRefusedWhenPrepared) {
    // The two passes also differ in the escape and the negation, so the refusal is shown not to
    // hang on either of them.
    for (bool insensitive : {false, true}) {
        smart_ptr<I_ENode> value(new ENode_Value());
        smart_ptr<I_ENode> p = insensitive ? zsql::make_enode_pred_ilike(value, Str("a%"), nullptr, false)
                                           : zsql::make_enode_pred_like(value, Str("a%"), Str("!"), true);
        // Building the predicate over the keyword is allowed; the refusal comes from Preprocess,
        // before any record is evaluated.
        EXPECT_EQ(test::ErrorOf([&] { p->Preprocess(nullptr); }), 0x80502u) << insensitive;
    }
    // A value in its place is prepared.
    smart_ptr<I_ENode> p = zsql::make_enode_pred_like(Str("abc"), Str("a%"), nullptr, false);
    // ErrorOf gives 0 when nothing is raised.
    EXPECT_EQ(test::ErrorOf([&] { p->Preprocess(nullptr); }), 0u);
}

// The table is made so that a wrong fold shows: x may hold NULL and n may not. Record 1 has 5 in
// both fields, and record 2 has 7 in n and leaves x unset. Folds that hold for values but not for
// NULL go wrong on x in record 2.
class ValuePredicatesOnFields : public test::ExpressionTableTest {
protected:
    void SetUp() override {
        ExpressionTableTest::SetUp();
        t = NewTable("t");
        t->CreateField(String("x"), kTypeLLong, kFieldNullable, nullptr);
        t->CreateField(String("n"), kTypeLLong, 0, nullptr);
        AddRecord(t, [&] { SetNumber(t, "x", 5), SetNumber(t, "n", 5); });
        // Leaving x out is what makes it NULL in this record. Giving it a value would make the
        // tests on x unable to tell a wrong fold from a right one.
        AddRecord(t, [&] { SetNumber(t, "n", 7); });
    }
    // The node is wrapped again as an I_ENode pointer. The new smart_ptr takes its own share
    // before the temporary from NodeOf is released at the end of the statement.
    smart_ptr<I_ENode> F(char const* name) { return smart_ptr<I_ENode>(NodeOf(t, name).get()); }

    // The answers on both records, and of the NOT of the predicate.
    std::vector<int> Answers(smart_ptr<I_ENode> const& p) {
        // The NOT is asked as well because false and unknown part there: NOT of false is 1, while
        // NOT of unknown stays unknown.
        smart_ptr<I_ENode> negated(new ENode_Pred_Not(p));
        return {Answer(*p, 1), Answer(*p, 2), Answer(*negated, 1), Answer(*negated, 2)};
    }
    I_TableEx* t = nullptr;
};

// Pairs the same predicate over n and over x. n BETWEEN 10 AND 5 is false for any value, and n
// always has one, so it folds to 0. For x it is false in record 1 but unknown in record 2, where x
// is NULL, so no constant fits both. The same holds for x BETWEEN x AND x, which is 1 and then
// unknown.
TEST_F(ValuePredicatesOnFields, FoldsKeepEveryRecordsAnswer) {
    struct Case {
        char const* what;
        // A function and not a finished node, because optimising can change a predicate in place.
        // Two separate trees are needed to compare the optimised one with the one as written.
        std::function<smart_ptr<I_ENode>()> make;
        bool toConstant;
    } const cases[] = {
        {"n IS NULL", [&] { return make_enode_pred_isnull(F("n"), false); }, true},
        {"n IS NOT NULL", [&] { return make_enode_pred_isnull(F("n"), true); }, true},
        {"x IS NULL", [&] { return make_enode_pred_isnull(F("x"), false); }, false},
        {"n BETWEEN n AND n", [&] { return make_enode_pred_between(F("n"), F("n"), F("n"), false); }, true},
        {"x BETWEEN x AND x", [&] { return make_enode_pred_between(F("x"), F("x"), F("x"), false); }, false},
        {"x NOT BETWEEN x AND x", [&] { return make_enode_pred_between(F("x"), F("x"), F("x"), true); }, false},
        {"n BETWEEN 10 AND 5", [&] { return make_enode_pred_between(F("n"), Int(10), Int(5), false); }, true},
        {"x BETWEEN 10 AND 5", [&] { return make_enode_pred_between(F("x"), Int(10), Int(5), false); }, false},
        {"x NOT BETWEEN 10 AND 5", [&] { return make_enode_pred_between(F("x"), Int(10), Int(5), true); }, false},
        {"x BETWEEN 5 AND 5", [&] { return make_enode_pred_between(F("x"), Int(5), Int(5), false); }, false},
        {"x NOT BETWEEN 5 AND 5", [&] { return make_enode_pred_between(F("x"), Int(5), Int(5), true); }, false},
        {"n IN (3, n)", [&] { return In(F("n"), {Int(3), F("n")}, false); }, true},
        {"n NOT IN (3, n)", [&] { return In(F("n"), {Int(3), F("n")}, true); }, true},
        {"x IN (3, x)", [&] { return In(F("x"), {Int(3), F("x")}, false); }, false},
        {"x NOT IN (3, x)", [&] { return In(F("x"), {Int(3), F("x")}, true); }, false},
    };
    for (Case const& c : cases) {
        smart_ptr<I_ENode> written = c.make();
        smart_ptr<I_ENode> folded = c.make();
        // Null means that the node stays, possibly changed within, so folded is replaced only when
        // a new node comes back.
        if (smart_ptr<I_ENode> r = folded->OptimiseSelf()) folded = r;
        EXPECT_EQ(dynamic_cast<ENode_Int*>(folded.get()) != nullptr, c.toConstant) << c.what;
        // A predicate that did not become a constant is compared through Answers, which also
        // covers its NOT. A constant is checked in the loop below against each record: if the
        // written form were unknown there, its -1 could not equal a folded 0 or 1.
        if (!dynamic_cast<ENode_Int*>(folded.get())) EXPECT_EQ(Answers(folded), Answers(written)) << c.what;
        else
            for (RecID id = 1; id <= 2; ++id) EXPECT_EQ(folded->long_val(id), Answer(*written, id)) << c.what;
    }
    // The planner finds the field only when every item is constant.
    smart_ptr<I_ENode> constants = In(F("x"), {Int(1), Int(2)}, false);
    // Both calls name x, since the items are constants and x is the one field that decides the
    // answer.
    EXPECT_EQ(constants->DefineUsedField(), Field(t, "x"));
    EXPECT_EQ(constants->GetSingleField(), Field(t, "x"));
    smart_ptr<I_ENode> mixed = In(F("x"), {Int(1), F("n")}, false);
    // An item that reads n varies by record, so the list no longer gives fixed points to look up
    // in x, and both calls answer null.
    EXPECT_EQ(mixed->DefineUsedField(), nullptr);
    EXPECT_EQ(mixed->GetSingleField(), nullptr);
    // One point becomes the equality (or inequality) of the types of x and 5.
    smart_ptr<I_ENode> point = make_enode_pred_between(F("x"), Int(5), Int(5), false)->OptimiseSelf();
    ASSERT_TRUE(point);
    EXPECT_EQ(NameOf(point.get()), "Equal_Int");
    smart_ptr<I_ENode> notPoint = make_enode_pred_between(F("x"), Int(5), Int(5), true)->OptimiseSelf();
    ASSERT_TRUE(notPoint);
    // The negated form becomes an inequality node and not a NOT around the equality. Both are
    // unknown when x is NULL, so the answers agree.
    EXPECT_EQ(NameOf(notPoint.get()), "NotEqual_Int");
}

}  // namespace
}  // namespace orx
