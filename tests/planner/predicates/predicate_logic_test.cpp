// The connectives of search conditions in SQL's three-valued logic: NOT, OR,
// the IS tests, the truth-value constants and a value used as a condition;
// their optimisation, names and copies; and seeded random conditions
// checked against SQLite's answer for the same rows.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unicode/ucol.h>

#include <array>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/expression_fixture.h"
#include "expressions/node_builders.h"
#include "expressions/test_operators.h"
#include "kernel/text/collator_icu.h"
#include "kernel/errors/exceptions.h"
#include "kernel/text/string_routines_icu.h"
#include "planner/predicates/enode_pred_and.h"
#include "planner/predicates/enode_pred_between.h"
#include "planner/predicates/enode_pred_expr.h"
#include "planner/predicates/enode_pred_in.h"
#include "planner/predicates/enode_pred_like.h"
#include "planner/predicates/enode_pred_not.h"
#include "planner/predicates/enode_pred_or.h"
#include "planner/predicates/enode_pred_primary.h"
#include "planner/predicates/enode_pred_regex.h"
#include "planner/predicates/enode_pred_test.h"
#include "planner/predicates/enode_truth_value.h"
#include "planner/predicates/icu_regexp_peer.h"

namespace orx {
namespace {

using test::ArgList;
using test::Node;
using test::Probe;

// Short names keep the truth tables below readable. kAll is both the loop range of those tables
// and the list that Random indexes with rng() % 3, so a change in its order changes the conditions
// that each seed produces.
constexpr ETruthValue T = kTruthTrue, F = kTruthFalse, U = kTruthUnknown;
constexpr std::array<ETruthValue, 3> kAll = {T, F, U};

char const* Name(ETruthValue v) { return v == T ? "TRUE" : v == F ? "FALSE" : "UNKNOWN"; }

// A leaf predicate with the given truth value.
smart_ptr<I_ENode> Leaf(ETruthValue v) { return Node(new ENode_Pred_TruthValue(Node(new ENode_Truth_Value(v)))); }
// A non-constant leaf answering v (a probe, so that it is not folded).
smart_ptr<I_ENode> Var(ETruthValue v, Probe** probe = nullptr) {
    // UNKNOWN is encoded as the value 0 with the null flag set, so U and F differ only in that
    // flag.
    auto* p = new Probe(I_ENode::kInt, v == T ? 1 : 0, v == U);
    // The caller gets a borrowed pointer: the returned smart pointer, or a tree that took it over,
    // has to stay alive while the probe is being read.
    if (probe) *probe = p;
    return Node(p);
}
smart_ptr<I_ENode> Not(smart_ptr<I_ENode> p) { return Node(new ENode_Pred_Not(std::move(p))); }
smart_ptr<I_ENode> Truth(ETruthValue v) { return Node(new ENode_Truth_Value(v)); }
// p IS [NOT] v, as the SQL tree builder makes it.
smart_ptr<I_ENode> Is(smart_ptr<I_ENode> p, ETruthValue v, bool negated) {
    // IS NOT v negates the constant on the right and not the finished test. For v = UNKNOWN the
    // two sides' truth values alone would not do: NOT UNKNOWN is again UNKNOWN, yet an unknown p
    // has to answer false to IS NOT UNKNOWN, as the table test below demands.
    smart_ptr<I_ENode> test(new ENode_Pred_Test(std::move(p), negated ? Not(Truth(v)) : Truth(v)));
    test->Preprocess(nullptr);
    return test;
}

// Record 1 is an arbitrary default for conditions made of probes and constants. Conditions over
// columns pass the record they mean.
ETruthValue Eval(I_ENode& node, RecID id = 1) { return TruthOf(node, id); }

// ---- the truth tables ----------------------------------------------------------------

// Written from SQL's rules: NOT swaps true and false, OR is true with one
// true operand and false only with all false; IS never answers unknown.
ETruthValue SqlNot(ETruthValue a) { return a == U ? U : a == T ? F : T; }
ETruthValue SqlOr(ETruthValue a, ETruthValue b) {
    // The test for true has to come before the one for unknown: TRUE OR UNKNOWN is TRUE, and in
    // the other order it would come out as UNKNOWN.
    if (a == T || b == T) return T;
    return a == U || b == U ? U : F;
}

TEST(PredicateTruthTables, NotSwapsTrueAndFalseAndKeepsUnknown) {
    for (ETruthValue a : kAll) {
        auto n = Not(Var(a));
        EXPECT_EQ(Eval(*n), SqlNot(a)) << "NOT " << Name(a);
    }
    // Any value other than 0 is true.
    auto five = Not(Node(new Probe(I_ENode::kInt, 5)));
    // NOT 5 is a definite false, so the value 0 must come without the null flag; 0 with the flag
    // would mean UNKNOWN.
    EXPECT_EQ(five->long_val(1), 0);
    EXPECT_FALSE(five->is_null());
}

TEST(PredicateTruthTables, OrOfTwoAndThreeOperandsFollowsSql) {
    for (ETruthValue a : kAll)
        for (ETruthValue b : kAll) {
            // The temporary smart pointers made by Var live until the end of the full expression,
            // so the raw pointers from get() are valid while the argument list and the OR are
            // being built.
            smart_ptr<I_ENode> o(new ENode_Pred_Or(ArgList(Var(a).get(), Var(b).get())));
            EXPECT_EQ(Eval(*o), SqlOr(a, b)) << Name(a) << " OR " << Name(b);
            // NOT over the OR must exclude the rows the OR leaves unknown.
            auto n = Not(o);
            // For example, FALSE OR UNKNOWN is UNKNOWN and its negation is UNKNOWN too. An OR that
            // answered plain FALSE here would turn into TRUE under the NOT.
            EXPECT_EQ(Eval(*n), SqlNot(SqlOr(a, b))) << "NOT (" << Name(a) << " OR " << Name(b) << ")";
            for (ETruthValue c : kAll) {
                smart_ptr<I_ENode> o3(new ENode_Pred_Or(ArgList(Var(a).get(), Var(b).get(), Var(c).get())));
                // The expected value folds the two-operand rule from the left, which is enough
                // because OR gives the same answer however its operands are grouped.
                EXPECT_EQ(Eval(*o3), SqlOr(SqlOr(a, b), c)) << Name(a) << " OR " << Name(b) << " OR " << Name(c);
            }
        }
}

TEST(PredicateTruthTables, IsTestsAnswerTrueOrFalseNeverUnknown) {
    for (ETruthValue p : kAll)
        for (ETruthValue v : kAll)
            for (bool negated : {false, true}) {
                auto t = Is(Var(p), v, negated);
                // With p and v both UNKNOWN and no NOT, the match gives T; with NOT it gives F.
                // With p UNKNOWN and v TRUE, IS NOT answers T, where an ordinary comparison with
                // NULL would be unknown.
                ETruthValue expected = (p == v) != negated ? T : F;
                EXPECT_EQ(Eval(*t), expected) << Name(p) << " IS " << (negated ? "NOT " : "") << Name(v);
            }
}

TEST(PredicateTruthTables, TruthValueConstantsAndTheirPredicate) {
    // The value column is 0 for both FALSE and UNKNOWN, so each case checks the null flag as well.
    // Reading the constant at record 0 and the predicate at record 7 shows that no real record is
    // needed.
    struct Case {
        ETruthValue v;
        int value;
        bool null;
    } const cases[] = {{T, 1, false}, {F, 0, false}, {U, 0, true}};
    for (Case const& c : cases) {
        auto constant = Truth(c.v);
        EXPECT_EQ(constant->long_val(0), c.value) << Name(c.v);
        EXPECT_EQ(constant->is_null(), c.null) << Name(c.v);
        EXPECT_TRUE(constant->is_const());
        auto pred = Leaf(c.v);
        EXPECT_EQ(pred->long_val(7), c.value) << Name(c.v);
        EXPECT_EQ(pred->is_null(), c.null) << Name(c.v);
        EXPECT_EQ(pred->llong_val(7), c.value);
    }
}

// ---- evaluation order ------------------------------------------------------------------

TEST(PredicateEvaluation, OrStopsAtTheFirstTrueOperandOnly) {
    // Only a true first operand settles an OR. After UNKNOWN the second must still be read,
    // because UNKNOWN OR TRUE is TRUE while UNKNOWN OR FALSE stays UNKNOWN.
    struct Case {
        ETruthValue first, second;
        int secondReads;
    } const cases[] = {{T, F, 0}, {F, T, 1}, {U, T, 1}, {U, F, 1}, {F, F, 1}};
    for (Case const& c : cases) {
        Probe* second = nullptr;
        // The pointer stored in second is read after this statement, when the smart pointer from
        // Var is gone; the probe is then kept alive by the OR.
        smart_ptr<I_ENode> o(new ENode_Pred_Or(ArgList(Var(c.first).get(), Var(c.second, &second).get())));
        o->long_val(1);
        EXPECT_EQ(second->reads, c.secondReads) << Name(c.first) << " OR " << Name(c.second);
    }
}

TEST(PredicateEvaluation, IsAgainstAVaryingPredicateReadsItForEveryRecord) {
    // p IS q with q not constant: the truth values of both sides compared.
    test::TestTable table{{{1.0, 0.0, std::nullopt, 1.0}, {1.0, 1.0, std::nullopt, std::nullopt}}};
    smart_ptr<I_ENode> p(new test::TestColumn(&table, 0, I_ENode::kInt));
    smart_ptr<I_ENode> q(new test::TestColumn(&table, 1, I_ENode::kInt));
    smart_ptr<I_ENode> t(new ENode_Pred_Test(p, q));
    t->Preprocess(nullptr);
    // Records in order: TRUE against TRUE gives 1, FALSE against TRUE 0, NULL against NULL 1, TRUE
    // against NULL 0. The third shows that two unknown sides count as equal, and none of the
    // answers may be null.
    int const expected[] = {1, 0, 1, 0};
    for (RecID id = 0; id < 4; ++id) {
        EXPECT_EQ(t->long_val(id), expected[id]) << "record " << id;
        EXPECT_FALSE(t->is_null());
    }
    // A test over columns varies with the record and must not be reported as constant, while one
    // with constants on both sides is.
    EXPECT_FALSE(t->is_const());
    EXPECT_TRUE(Is(Leaf(T), F, false)->is_const());
}

TEST(PredicateEvaluation, ValueUsedAsConditionAnswersTheValueAndGivesWayOnOptimisation) {
    auto* probe = new Probe(I_ENode::kInt, 7);
    smart_ptr<I_ENode> inner(probe);
    smart_ptr<I_ENode> e(new ENode_Pred_Expr(inner));
    EXPECT_EQ(e->long_val(3), 7);
    EXPECT_FALSE(e->is_null());
    // The probe still holds 7, but once it is null the wrapper has to answer 0 with the null flag
    // and not the stale value.
    probe->null = true;
    EXPECT_EQ(e->long_val(3), 0);
    EXPECT_TRUE(e->is_null());
    // The wrapper adds nothing to its operand, so optimisation hands back the very same node,
    // which the pointer comparison checks, and not a copy of it.
    EXPECT_EQ(e->OptimiseSelf().get(), inner.get());
    // The builders now make this class.
    smart_ptr<I_ENode> built = make_enode_pred_expr(inner);
    ASSERT_NE(dynamic_cast<ENode_Pred_Expr*>(built.get()), nullptr);
    EXPECT_EQ(built->get_Child(1).get(), inner.get());
}

// ---- optimisation ------------------------------------------------------------------------

// The operands of an OR by the values their probes answer.
std::vector<long long> ProbeValues(I_ENode& node) {
    std::vector<long long> out;
    // Children are numbered from 1, so the loop runs up to and including the count.
    for (std::uint32_t i = 1; i <= node.get_ChildCount(); ++i) {
        auto* p = dynamic_cast<Probe*>(node.get_Child(i).get());
        // An operand that is not a probe, such as a nested OR or a constant left behind, shows up
        // as -1. The expected lists hold positive values only, so such a leftover fails the
        // comparison.
        out.push_back(p ? p->value : -1);
    }
    return out;
}

smart_ptr<I_ENode> P(long long v) { return Node(new Probe(I_ENode::kInt, v)); }
smart_ptr<I_ENode> Or(std::vector<smart_ptr<I_ENode>> const& operands) {
    // The list is filled with the operands in their given order, and the tests on nesting rely on
    // that order.
    smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
    for (auto const& o : operands) list->AddItem(o);
    return zsql::make_enode_pred_or(list);
}

TEST(OrOptimisation, ConstantOperandsFold) {
    struct Case {
        char const* what;
        std::function<smart_ptr<I_ENode>()> make;
        // -1: stays an OR; 0 / 1: that integer constant; 2: the probe operand.
        int outcome;
    } const cases[] = {
        {"x OR TRUE", [] { return Or({P(10), Leaf(T)}); }, 1},
        {"x OR 1", [] { return Or({P(10), Node(new ENode_Int(1))}); }, 1},
        {"x OR FALSE", [] { return Or({P(10), Leaf(F)}); }, 2},
        {"FALSE OR 0", [] { return Or({Leaf(F), Node(new ENode_Int(0))}); }, 0},
        {"x OR NULL keeps the NULL", [] { return Or({P(10), Node(new ENode_Null)}); }, -1},
        {"x OR UNKNOWN OR UNKNOWN keeps one", [] { return Or({P(10), Leaf(U), Leaf(U)}); }, -1},
    };
    for (Case const& c : cases) {
        smart_ptr<I_ENode> o = c.make();
        // A null result from OptimiseSelf means that the node stays in place, though its operand
        // list may have been changed. A non-null result is the node to use instead.
        smart_ptr<I_ENode> r = o->OptimiseSelf();
        switch (c.outcome) {
            case -1:
                EXPECT_FALSE(r) << c.what;
                // Two operands are expected in both cases of this kind: x OR NULL starts with two
                // and loses none, while x OR UNKNOWN OR UNKNOWN drops from three to two.
                EXPECT_EQ(o->get_ChildCount(), 2u) << c.what;
                break;
            case 2:
                ASSERT_TRUE(r) << c.what;
                EXPECT_NE(dynamic_cast<Probe*>(r.get()), nullptr) << c.what;
                break;
            default:
                ASSERT_TRUE(r) << c.what;
                EXPECT_TRUE(r->is_const()) << c.what;
                // Folding yields the truth value and not an operand's number: with P(10) in the
                // list, x OR TRUE has to give 1.
                EXPECT_EQ(r->long_val(0), c.outcome) << c.what;
                EXPECT_FALSE(r->is_null()) << c.what;
        }
    }
}

TEST(OrOptimisation, UnknownOperandStillMakesTheOrUnknownAfterFolding) {
    // FALSE-valued x OR NULL is unknown, before and after optimisation.
    smart_ptr<I_ENode> o = Or({Var(F), Node(new ENode_Null), Leaf(F)});
    EXPECT_EQ(Eval(*o), U);
    EXPECT_FALSE(o->OptimiseSelf());
    EXPECT_EQ(Eval(*o), U);
    // NULL OR FALSE alone optimises to the NULL.
    smart_ptr<I_ENode> c = Or({Leaf(U), Leaf(F)});
    // With only constants left the OR is replaced altogether, and the replacement has to carry the
    // null flag instead of folding to 0.
    smart_ptr<I_ENode> r = c->OptimiseSelf();
    ASSERT_TRUE(r);
    EXPECT_EQ(Eval(*r), U);
}

TEST(OrOptimisation, NestedOrsMoveUpInOrder) {
    struct Case {
        char const* what;
        std::function<smart_ptr<I_ENode>()> make;
        std::vector<long long> operands;
    } const cases[] = {
        {"a OR (b OR FALSE)", [] { return Or({P(1), Or({P(2), Leaf(F)})}); }, {1, 2}},
        {"a OR (b OR c) OR (d OR (e OR f))",
         [] { return Or({P(1), Or({P(2), P(3)}), Or({P(4), Or({P(5), P(6)})})}); },
         {1, 2, 3, 4, 5, 6}},
        {"(a OR b) OR (c OR d)", [] { return Or({Or({P(1), P(2)}), Or({P(3), P(4)})}); }, {1, 2, 3, 4}},
    };
    for (Case const& c : cases) {
        smart_ptr<I_ENode> o = c.make();
        // The outer OR survives and takes in the operands of the inner ones, so there is no
        // replacement node. In the first case the inner OR first loses its FALSE, leaving 1 and 2
        // side by side.
        EXPECT_FALSE(o->OptimiseSelf()) << c.what;
        // The comparison is by position, since evaluation stops at the first true operand and the
        // order therefore decides which operands are read.
        EXPECT_EQ(ProbeValues(*o), c.operands) << c.what;
    }
}

TEST(OrOptimisation, OrOfOneOperandIsRefusedOnPreparation) {
    smart_ptr<I_ENode> o = Or({P(1)});
    // Building an OR with a single operand succeeds; the count is refused only by Preprocess. The
    // minimum of 2 agrees with the argument count that the names test below expects of Or.
    auto t = test::ThrownBy([&] { o->Preprocess(nullptr); });
    EXPECT_EQ(t.code, 0x9050Cu);
    EXPECT_EQ(t.args[0], "Or");
}

// ---- kinds, names, comparisons with NULL --------------------------------------------------

// A comparison stand-in of a given kind over two operands.
class KindPred : public ENode_Pred_Primary {
public:
    KindPred(std::uint32_t kind, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b)
        : ENode_Pred_Primary(std::move(a), std::move(b)), mKind(kind) {}
    // Overriding the kind lets one class stand for every comparison operator, so the test of
    // is_CompareToNull needs no real comparison nodes.
    std::uint32_t get_PredType() const override { return mKind; }

private:
    std::uint32_t mKind;
};

// Equality is the special case: it counts as a comparison to NULL only when exactly one side is
// the NULL constant, so NULL = NULL expects false. For the other operators one NULL is enough, and
// NULL <> NULL expects true.
TEST(PredicateKinds, CompareToNullByKind) {
    auto null = [] { return Node(new ENode_Null); };
    struct Case {
        char const* what;
        std::uint32_t kind;
        smart_ptr<I_ENode> a, b;
        bool expected;
    } const cases[] = {
        {"x = NULL", kPredEqual, P(1), null(), true},
        {"NULL = x", kPredEqual, null(), P(1), true},
        {"NULL = NULL", kPredEqual, null(), null(), false},
        {"x = y", kPredEqual, P(1), P(2), false},
        {"x < NULL", kPredLess, P(1), null(), true},
        {"NULL <> NULL", kPredNotEqual, null(), null(), true},
        {"x > y", kPredGreater, P(1), P(2), false},
    };
    for (Case const& c : cases) {
        KindPred pred(c.kind, c.a, c.b);
        EXPECT_EQ(pred.is_CompareToNull(), c.expected) << c.what;
    }
}

TEST(PredicateKinds, NamesKindsAndFamilies) {
    struct Case {
        smart_ptr<I_ENode> node;
        char const* name;
        std::uint32_t kind;
        // These are the reported limits, not the number of children: the IS test holds two
        // operands and still reports 0 and 0. Where the maximum is 0xFFFF, the argument
        // description is open-ended.
        std::uint16_t minArgs, maxArgs;
        char const* arguments;
    } const cases[] = {
        {Node(new ENode_Pred), "PREDICATE", kPredNone, 0, 0xFFFF, "[arg1 [, ... , argN]]"},
        {Not(P(1)), "NOT", kPredNot, 1, 1, "arg1"},
        {Node(new ENode_Pred_Test(P(1), Truth(T))), "IS", kPredNone, 0, 0, ""},
        {Node(new ENode_Pred_Expr(P(1))), "Pred_Expr", kPredNone, 1, 1, "arg1"},
        {Leaf(T), "TruthValue", kPredTruthValue, 1, 1, "arg1"},
        {Truth(T), "truth_value", kPredNone, 0, 0, ""},
        {Or({P(1), P(2)}), "Or", kPredOr, 2, 0xFFFF, "arg1, arg2 [, ... , argN]"},
        {Node(new ENode_Pred_Primary(P(1))), "PREDICATE", kPredNone, 0, 0xFFFF, "[arg1 [, ... , argN]]"},
    };
    for (Case const& c : cases) {
        auto* pred = dynamic_cast<ENode_Pred*>(c.node.get());
        ASSERT_NE(pred, nullptr) << c.name;
        // Names are compared by content, because equal string literals need not share an address.
        EXPECT_STREQ(pred->get_NodeName(), c.name);
        EXPECT_EQ(pred->get_PredType(), c.kind) << c.name;
        EXPECT_EQ(pred->get_Family(), 9u) << c.name;
        EXPECT_EQ(pred->get_RewriteFamily(), 1u) << c.name;
        EXPECT_EQ(pred->get_MinArgsCount(), c.minArgs) << c.name;
        EXPECT_EQ(pred->get_MaxArgsCount(), c.maxArgs) << c.name;
        EXPECT_EQ(pred->get_ArgumentsDesc().toUtf8(), c.arguments) << c.name;
        EXPECT_EQ(pred->get_ResultType(), static_cast<std::uint32_t>(I_ENode::kInt)) << c.name;
    }
    EXPECT_EQ(dynamic_cast<ENode_Func*>(Not(P(1)).get())->get_FuncDesc().toUtf8(), "Predicate 'NOT'");
}

TEST(PredicateCopies, CopiesEvaluateAlikeAndShareWhatTheOriginalShared) {
    Probe* shared = nullptr;
    smart_ptr<I_ENode> p = Var(U, &shared);
    // p OR (p IS UNKNOWN): one operand reached twice.
    smart_ptr<I_ENode> o = Or({p, Is(p, U, false)});
    smart_ptr<I_ENode> copy = o->CloneORX();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), o.get());
    EXPECT_EQ(Eval(*copy), T);
    auto* test = dynamic_cast<ENode_Pred_Test*>(copy->get_Child(2).get());
    ASSERT_NE(test, nullptr);
    // The copy must keep the sharing: the left side of its IS test is the same node as its own
    // first operand. Two separate copies of p would evaluate alike but fail here.
    EXPECT_EQ(test->get_Left().get(), copy->get_Child(1).get());
    // The shared operand must also be a new node; a link back to the original probe would tie the
    // two trees together.
    EXPECT_NE(test->get_Left().get(), static_cast<I_ENode*>(shared));
}

TEST(PredicateCopies, IsTestDumpsBothSidesOneLevelDeeper) {
    smart_ptr<I_ENode> t(new ENode_Pred_Test(Leaf(T), Not(Truth(F))));
    std::string dump = test::DumpOf(t);
    EXPECT_EQ(dump,
              "IS {join_index = 0}\n"
              "\tTruthValue {join_index = 0}\n"
              "\t\ttruth_value {join_index = 0}\n"
              "\tNOT {join_index = 0}\n"
              "\t\ttruth_value {join_index = 0}\n");
}

// ---- against SQLite ------------------------------------------------------------------------

// Texts in case variants, with accents, a canonical equivalent (e and a
// combining accent for the precomposed letter) and NULL.
std::optional<std::string> const kTexts[] = {"abc", "ABC", "caf\xc3\xa9", "cafe\xcc\x81",
                                             "Cafe", "", "b", std::nullopt};
// The constants are chosen to meet the row texts in different ways. The upper-case accented one
// equals both spellings of the accented word, cafe equals Cafe but not the accented word, B equals
// b, and a equals no row text at all.
char const* const kTextConstants[] = {"abc", "CAF\xc3\x89", "cafe", "", "a", "\xc3\x85ngstr\xc3\xb6m", "B"};

// The collation both sides compare texts by: case-blind, accents count,
// canonical equivalents equal.
UCollator* OpenTextCollation() {
    UErrorCode status = U_ZERO_ERROR;
    // Each call opens a new collator that the caller has to look after: Sqlite closes its own, and
    // TextCollator hands one to an object that lives as long as the program.
    UCollator* c = ucol_open("en", &status);
    // Secondary strength compares letters and accents and leaves case out, which is a tertiary
    // difference.
    ucol_setStrength(c, UCOL_SECONDARY);
    ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    return c;
}

I_Collator* TextCollator() {
    // Built on the first call and shared by all nodes that are given it, so the nodes can hold a
    // plain pointer. The SQLite side opens its collator through the same function, which keeps
    // both sides on one set of rules.
    static Collator_ICU collator(OpenTextCollation());
    return &collator;
}

// A text column: bounded columns report their longest text as their
// length, so comparisons between two of them take the buffered form.
class TextColumn : public ENode {
public:
    // The column keeps a pointer to the texts and does not copy them, so the Rows object has to
    // outlive each condition built over it; clones share the same texts.
    TextColumn(std::vector<std::optional<std::string>> const* texts, bool bounded)
        : ENode(5), mTexts(texts), mBounded(bounded) {
        mResultType = kString;
    }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new TextColumn(*this)); }
    bool is_fieldDependent() const override { return true; }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override {
        // Going through the allocating overload keeps the null flag up to date in one place. A
        // NULL is copied out as an empty text, so only is_null tells it from a real empty string.
        std::unique_ptr<String> t = str_val(id, -1);
        return CopyTextToBuffer(t ? t->c_str() : u"", t ? static_cast<std::uint32_t>(t->length()) : 0, buffer, length);
    }
    std::unique_ptr<String> str_val(RecID id, int) override {
        // The record id is used directly as the index, without a range check; ids start at 0 and
        // must stay below the number of rows.
        auto const& v = (*mTexts)[id];
        // The flag is renewed on each read, so is_null speaks of the record read last.
        mIsNull = !v;
        return v ? std::make_unique<String>(String::fromUtf8(v->c_str())) : nullptr;
    }
    std::uint32_t setup_length_type() override { return mLengthType = mBounded ? 1 : 2; }
    // The longest text in kTexts is cafe with a combining accent, 5 UTF-16 units, so a length of 8
    // covers them all. A longer text added there needs a larger bound here.
    std::uint32_t define_length(RecID) override { return 8; }

private:
    std::vector<std::optional<std::string>> const* mTexts;
    bool mBounded;
};

// Rows of three number columns over 0, 1, 5 and NULL, every combination,
// and two text columns: d bounded, e of varying length.
struct Rows {
    test::TestTable table;
    std::vector<std::optional<std::string>> d, e;
    Rows() {
        table.columns.resize(3);
        std::optional<double> const values[] = {0.0, 1.0, 5.0, std::nullopt};
        // Doubles between the integers for c.
        std::optional<double> const reals[] = {0.0, 1.5, 5.0, std::nullopt};
        // Four values in three nested loops give 64 rows, with c changing fastest. Row 6 is 0 * 16
        // + 1 * 4 + 2, so it holds a = 0, b = 1 and c = 5.
        for (auto a : values)
            for (auto b : values)
                for (auto c : values) {
                    table.columns[0].push_back(a);
                    table.columns[1].push_back(b);
                    // A NULL compares unequal to 1.0 and passes through unchanged, so only the
                    // value 1 is replaced by 1.5.
                    table.columns[2].push_back(c == 1.0 ? reals[1] : c);
                }
        // The number columns must be filled before this loop, since size() is read from the first
        // of them.
        for (std::size_t r = 0; r < size(); ++r) {
            // Both steps, 5 and 3, are odd, so any eight consecutive rows run through all eight
            // texts in each column. The term r / 8 moves d by one text per block while e repeats:
            // rows 0 and 8 both have ABC in e, but abc and ABC in d. Over the 64 rows each pairing
            // of a d text with an e text occurs exactly once.
            d.push_back(kTexts[(r * 5 + r / 8) % 8]);
            e.push_back(kTexts[(r * 3 + 1) % 8]);
        }
    }
    std::size_t size() const { return table.columns[0].size(); }
};

// The two members must mean the same condition. Each generator builds them together, and operator
// expressions come with their own parentheses so that the SQL can be put inside a larger condition
// without changing how it groups.
struct Condition {
    smart_ptr<I_ENode> node;
    std::string sql;
};

// Columns a and b are integers, c doubles.
std::uint32_t ColumnType(std::size_t column) { return column == 2 ? I_ENode::kDouble : I_ENode::kInt; }

// A comparison of a column with a column or a constant, through the builders.
Condition Comparison(std::mt19937& rng, Rows const& rows) {
    static char const* const kOps[] = {"<", "<=", "<>", ">=", ">", "="};
    // The kinds 1 to 6 are used as positions in kOps, so that table has to list the operators in
    // the order of the comparison kinds.
    std::uint32_t kind = 1 + rng() % 6;
    std::size_t column = rng() % 3;
    smart_ptr<I_ENode> left(new test::TestColumn(&rows.table, column, ColumnType(column)));
    std::string sql = std::string(1, static_cast<char>('a' + column)) + " " + kOps[kind - 1] + " ";
    smart_ptr<I_ENode> right;
    switch (rng() % 3) {
        case 0: {
            std::size_t other = rng() % 3;
            right = smart_ptr<I_ENode>(new test::TestColumn(&rows.table, other, ColumnType(other)));
            sql += std::string(1, static_cast<char>('a' + other));
            break;
        }
        case 1: {
            long long const values[] = {-1, 0, 1, 2, 5};
            long long v = values[rng() % 5];
            right = Node(new ENode_Int(v));
            sql += std::to_string(v);
            break;
        }
        default: {
            double const values[] = {0.5, 1.0, 1.5, 4.75};
            double v = values[rng() % 4];
            right = Node(new ENode_Double(v));
            // to_string writes six decimals, which is exact for these values: 4.75 becomes
            // 4.750000. SQLite therefore compares the same number as the node.
            sql += std::to_string(v);
        }
    }
    if (rng() % 2) {
        // The other way round.
        std::size_t at = sql.find(' ');
        std::string op = kOps[kind - 1];
        // The text has the form column, blank, operator, blank, operand. For "a <= 5" the first
        // blank is at 1 and the operand starts at 1 + 2 + 2 = 5, which gives "5 <= a". The
        // operator is not mirrored, because the nodes change places along with the texts.
        std::string leftText = sql.substr(0, at), rightText = sql.substr(at + op.size() + 2);
        sql = rightText + " " + op + " " + leftText;
        std::swap(left, right);
    }
    return {make_enode_pred_cmp(left, kind, right), "(" + sql + ")"};
}

std::string SqlText(std::string const& t) {
    std::string out = "'";
    // A quote inside the text is doubled, as SQL requires. A backslash is passed through as it is,
    // since it has no special meaning in an SQLite string.
    for (char ch : t) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
}

// A comparison of a text column with a text column or a constant, by the
// shared collation; a bounded constant against d takes the buffered form.
Condition TextComparison(std::mt19937& rng, Rows const& rows) {
    static char const* const kOps[] = {"<", "<=", "<>", ">=", ">", "="};
    std::uint32_t kind = 1 + rng() % 6;
    auto column = [&rows](bool d) -> std::pair<smart_ptr<I_ENode>, std::string> {
        return {smart_ptr<I_ENode>(new TextColumn(d ? &rows.d : &rows.e, d)), d ? "d" : "e"};
    };
    auto left = column(rng() % 2 == 0);
    std::pair<smart_ptr<I_ENode>, std::string> right;
    if (rng() % 3 == 0) {
        right = column(rng() % 2 == 0);
    } else {
        std::string t = kTextConstants[rng() % std::size(kTextConstants)];
        auto* constant = new Probe(I_ENode::kString);
        constant->text = String::fromUtf8(t.c_str());
        // The length is counted on the converted text and not on the UTF-8 bytes: the accented
        // upper-case constant has 5 bytes but 4 characters.
        constant->length = static_cast<std::uint32_t>(constant->text.length());
        constant->perRecord = rng() % 2 == 0;
        right = {Node(constant), SqlText(t)};
    }
    if (rng() % 2) std::swap(left, right);
    smart_ptr<I_ENode> node = make_enode_pred_cmp(left.first, kind, right.first);
    // The builder takes no collator, so it is set on the finished comparison before anything
    // evaluates it.
    dynamic_cast<ENode*>(node.get())->put_Collator(TextCollator());
    // An explicit COLLATE on either operand governs an SQLite comparison, so writing it after the
    // right one is enough, whichever way round the sides are.
    return {node, "(" + left.second + " " + kOps[kind - 1] + " " + right.second + " COLLATE ZK)"};
}

// A column or a constant of the column's kind, as a node and as SQL.
std::pair<smart_ptr<I_ENode>, std::string> Operand(std::mt19937& rng, Rows const& rows, bool text) {
    if (text) {
        if (rng() % 3 == 0) {
            bool d = rng() % 2 == 0;
            return {smart_ptr<I_ENode>(new TextColumn(d ? &rows.d : &rows.e, d)), d ? "d" : "e"};
        }
        std::string t = kTextConstants[rng() % std::size(kTextConstants)];
        return {Node(new ENode_Str(String::fromUtf8(t.c_str()))), SqlText(t)};
    }
    // Two of the four draws end in the default branch, so integers come up as often as columns and
    // doubles together.
    switch (rng() % 4) {
        case 0: {
            std::size_t column = rng() % 3;
            return {smart_ptr<I_ENode>(new test::TestColumn(&rows.table, column, ColumnType(column))),
                    std::string(1, static_cast<char>('a' + column))};
        }
        case 1: {
            double const values[] = {0.5, 1.0, 4.75};
            double v = values[rng() % 3];
            return {Node(new ENode_Double(v)), std::to_string(v)};
        }
        default: {
            long long const values[] = {-1, 0, 1, 2, 5};
            long long v = values[rng() % 5];
            return {Node(new ENode_Int(v)), std::to_string(v)};
        }
    }
}

// IS [NOT] NULL, [NOT] BETWEEN, [NOT] IN, [NOT] LIKE and [NOT] REGEX over
// the columns.
Condition ValueTest(std::mt19937& rng, Rows const& rows) {
    bool const negated = rng() % 2 == 0;
    std::string const no = negated ? "NOT " : "";
    // IN has two of the seven numbers, 4 and 5, and so comes up twice as often as each other test;
    // 3 falls to the default branch, the regular expressions.
    switch (rng() % 7) {
        case 6: {
            // LIKE is exact on code units; SQLite is told so by its pragma.
            static char const* const kLikePatterns[] = {"a%", "%c", "_b_", "caf%", "%e\xcc\x81", "A%", "%", "",
                                                        "%%", "_", "c_f\xc3\xa9", "a!%", "\\_"};
            bool d = rng() % 2 == 0;
            smart_ptr<I_ENode> column(new TextColumn(d ? &rows.d : &rows.e, d));
            std::string pattern = kLikePatterns[rng() % std::size(kLikePatterns)];
            // Two of the patterns change meaning with this draw. With ! as the escape, a!% matches
            // only the text a%; with the backslash it matches any text that begins with a!.
            std::string escape = rng() % 2 ? "!" : "\\";
            smart_ptr<I_ENode> node = zsql::make_enode_pred_like(
                column, Node(new ENode_Str(String::fromUtf8(pattern.c_str()))),
                Node(new ENode_Str(String::fromUtf8(escape.c_str()))), negated);
            return {node, std::string("(") + (d ? "d" : "e") + " " + no + "LIKE " + SqlText(pattern) + " ESCAPE " +
                              SqlText(escape) + ")"};
        }
        case 4:
        case 5: {
            // IN over lists of 1 to 500 items, with duplicates and NULLs.
            bool const text = rng() % 3 == 0;
            auto e = Operand(rng, rows, text);
            // About a quarter of the lists draw their length from 1 to 500, the rest from 1 to 5,
            // so both short and long lists are covered.
            std::size_t const n = rng() % 4 == 0 ? 1 + rng() % 500 : 1 + rng() % 5;
            smart_ptr<ArgumentList> items(new ArgumentList(10, kOwnItems));
            std::string list;
            for (std::size_t i = 0; i < n; ++i) {
                std::pair<smart_ptr<I_ENode>, std::string> item;
                if (rng() % 8 == 0) item = {Node(new Probe(text ? I_ENode::kString : I_ENode::kInt, 0, true)), "NULL"};
                else if (n > 5 && !text) item = {Node(new ENode_Int(static_cast<long long>(rng() % 700) - 100)), ""};
                else item = Operand(rng, rows, text);
                // An empty SQL text marks the integers drawn for long lists, whose text is filled
                // in here from the node. An empty string constant is not mistaken for one, because
                // SqlText renders it as two quotes.
                if (item.second.empty()) item.second = std::to_string(item.first->llong_val(0));
                items->AddItem(item.first);
                list += (i ? ", " : "") + item.second;
            }
            smart_ptr<I_ENode> node = make_enode_pred_in(e.first, items, negated);
            if (text) dynamic_cast<ENode*>(node.get())->put_Collator(TextCollator());
            // For IN, SQLite takes the collation from the left operand, so COLLATE has to stand
            // there and not after the list.
            return {node, "(" + e.second + (text ? " COLLATE ZK " : " ") + no + "IN (" + list + "))"};
        }
        case 0: {
            auto e = Operand(rng, rows, rng() % 2 == 0);
            // A constant is drawn again once, this time from the numeric operands. The second draw
            // may be a constant as well, so IS NULL is also tried on constants.
            if (e.first->is_const()) e = Operand(rng, rows, false);
            return {make_enode_pred_isnull(e.first, negated), "(" + e.second + " IS " + no + "NULL)"};
        }
        case 1: {
            auto e = Operand(rng, rows, false);
            auto low = Operand(rng, rows, false);
            auto high = Operand(rng, rows, false);
            // The bounds are drawn independently, so the lower may exceed the upper or be NULL. 5
            // BETWEEN NULL AND 1 is false and not unknown, because 5 <= 1 already fails; its NOT
            // form is therefore true.
            return {make_enode_pred_between(e.first, low.first, high.first, negated),
                    "(" + e.second + " " + no + "BETWEEN " + low.second + " AND " + high.second + ")"};
        }
        case 2: {
            auto e = Operand(rng, rows, true);
            auto low = Operand(rng, rows, true);
            auto high = Operand(rng, rows, true);
            smart_ptr<I_ENode> node = make_enode_pred_between(e.first, low.first, high.first, negated);
            dynamic_cast<ENode*>(node.get())->put_Collator(TextCollator());
            // SQLite treats BETWEEN as two comparisons with the same left operand, so one COLLATE
            // on that operand covers both bounds.
            return {node, "(" + e.second + " COLLATE ZK " + no + "BETWEEN " + low.second + " AND " + high.second + ")"};
        }
        default: {
            // The lone bracket is not a valid pattern, so the two sides must also agree on the
            // answer for a pattern that cannot be compiled. The accent is written as an escape
            // that the regular expression engine resolves, not as the character itself.
            static char const* const kPatterns[] = {"b", "^a", "(?i)caf", "e\\u0301", "^$", "[", "A|c$"};
            bool d = rng() % 2 == 0;
            smart_ptr<I_ENode> column(new TextColumn(d ? &rows.d : &rows.e, d));
            std::string pattern = kPatterns[rng() % std::size(kPatterns)];
            smart_ptr<I_ENode> node(new ENode_Pred_RegEx(column, Node(new ENode_Str(String::fromUtf8(pattern.c_str()))), negated));
            std::string name = d ? "d" : "e";
            // SQLite turns x REGEXP p into the call regexp(p, x), and notregexp takes its
            // arguments in that order too: the pattern first, then the column.
            if (negated) return {node, "notregexp(" + SqlText(pattern) + ", " + name + ")"};
            return {node, "(" + name + " REGEXP " + SqlText(pattern) + ")"};
        }
    }
}

// A random condition over the columns: NOT, AND, OR, the IS tests, truth-value
// constants, comparisons and bare columns, nested up to `depth`.
Condition Random(std::mt19937& rng, Rows const& rows, int depth) {
    // At depth 0 only the picks 0 to 2 remain: a bare column, a truth value or a comparison. None
    // of them recurses, which ends the nesting.
    int pick = depth <= 0 ? static_cast<int>(rng() % 3) : static_cast<int>(rng() % 7);
    if (pick == 2) {
        switch (rng() % 4) {
            case 0: return TextComparison(rng, rows);
            case 1: return ValueTest(rng, rows);
            default: return Comparison(rng, rows);
        }
    }
    // The IS tests get two of the seven picks, 5 and 6, and both end in the default branch.
    if (pick == 6) pick = 5;
    switch (pick) {
        case 0: {
            std::size_t column = rng() % 3;
            smart_ptr<I_ENode> leaf(new test::TestColumn(&rows.table, column, ColumnType(column)));
            return {Node(new ENode_Pred_Expr(leaf)), std::string(1, static_cast<char>('a' + column))};
        }
        case 1: {
            ETruthValue v = kAll[rng() % 3];
            // SQLite has no UNKNOWN keyword, so the unknown truth value is written as NULL; the IS
            // tests below do the same.
            return {Leaf(v), v == T ? "TRUE" : v == F ? "FALSE" : "NULL"};
        }
        case 3: {
            Condition p = Random(rng, rows, depth - 1);
            return {Not(p.node), "(NOT " + p.sql + ")"};
        }
        case 4: {
            int n = 2 + static_cast<int>(rng() % 2);
            bool const conjunction = rng() % 2 == 0;
            std::vector<smart_ptr<I_ENode>> operands;
            std::string sql = "(";
            for (int i = 0; i < n; ++i) {
                Condition p = Random(rng, rows, depth - 1);
                operands.push_back(p.node);
                sql += (i ? (conjunction ? " AND " : " OR ") : "") + p.sql;
            }
            // Both connectives share the loop above, so an AND and an OR get the same kinds of
            // operands; only the joining word and the builder differ.
            if (!conjunction) return {Or(operands), sql + ")"};
            smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
            for (auto const& o : operands) list->AddItem(o);
            return {zsql::make_enode_pred_and(list), sql + ")"};
        }
        default: {
            Condition p = Random(rng, rows, depth - 1);
            ETruthValue v = kAll[rng() % 3];
            bool negated = rng() % 2;
            std::string test = v == T ? "TRUE" : v == F ? "FALSE" : "NULL";
            // SQLite treats IS TRUE and IS FALSE as tests of truth and not as comparisons with 1
            // and 0. A bare column holding 5 is therefore TRUE on both sides.
            return {Is(p.node, v, negated), "(" + p.sql + " IS " + (negated ? "NOT " : "") + test + ")"};
        }
    }
}

class Sqlite {
public:
    explicit Sqlite(Rows const& rows) {
        sqlite3_open(":memory:", &mDb);
        mCollation = OpenTextCollation();
        // The name must match the COLLATE ZK written by the generators. SQLite keeps the collator
        // pointer and passes it to Collate on each comparison, so the collator has to stay open as
        // long as the connection.
        sqlite3_create_collation(mDb, "ZK", SQLITE_UTF8, mCollation, &Collate);
        test::AddRegexpOfIcu(mDb);
        // By default SQLite's LIKE ignores the case of ASCII letters, and abc would then match A%.
        Exec("PRAGMA case_sensitive_like = ON");
        Exec("CREATE TABLE t(a INTEGER, b INTEGER, c REAL, d TEXT, e TEXT)");
        auto text = [](std::optional<std::string> const& t) { return t ? SqlText(*t) : std::string("NULL"); };
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // The rowid is set to the row's index, so a row has the same number here as its record
            // id in the nodes, starting at 0.
            std::string sql = "INSERT INTO t(rowid, a, b, c, d, e) VALUES(" + std::to_string(r);
            for (auto const& col : rows.table.columns)
                sql += ", " + (col[r] ? std::to_string(*col[r]) : std::string("NULL"));
            // The numbers arrive with decimals, such as 5.000000, and the column types convert
            // them: a and b store integers, c stores a real.
            Exec(sql + ", " + text(rows.d[r]) + ", " + text(rows.e[r]) + ")");
        }
    }
    ~Sqlite() {
        // The connection is closed first because its collation still refers to the collator.
        sqlite3_close(mDb);
        ucol_close(mCollation);
    }
    static int Collate(void* collation, int n1, void const* s1, int n2, void const* s2) {
        UErrorCode status = U_ZERO_ERROR;
        // SQLite passes lengths in bytes and texts that need not end in a zero byte, so both
        // lengths are handed on. Only the sign of the result matters.
        return ucol_strcollUTF8(static_cast<UCollator*>(collation), static_cast<char const*>(s1), n1,
                                static_cast<char const*>(s2), n2, &status);
    }
    // ASSERT_EQ returns from the function it stands in, which must be void. A failure here
    // therefore ends only Exec, and the constructor goes on to its next statement.
    void Exec(std::string const& sql) { ASSERT_EQ(sqlite3_exec(mDb, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

    // The condition's truth value on every row, by rowid.
    std::vector<ETruthValue> Truths(std::string const& condition, std::size_t count) {
        std::vector<ETruthValue> out(count, F);
        std::string sql = "SELECT rowid, " + condition + " FROM t";
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(mDb, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        // If the statement could not be prepared, st stays null, the loop is skipped and the
        // finalize below does nothing; the expectation above has already recorded the failure.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            auto id = static_cast<std::size_t>(sqlite3_column_int64(st, 0));
            // The type is checked first because a NULL read as an integer gives 0, which would
            // count as FALSE. Reals are truncated: 1.5 in column c reads as 1 and is still true,
            // but a value such as 0.5 in a bare column would read as false.
            out[id] = sqlite3_column_type(st, 1) == SQLITE_NULL ? U : sqlite3_column_int64(st, 1) != 0 ? T : F;
        }
        sqlite3_finalize(st);
        return out;
    }
    // The rowids the WHERE selects.
    std::vector<RecID> Where(std::string const& condition) {
        std::vector<RecID> out;
        // WHERE keeps only rows on which the condition is true, dropping false and unknown alike.
        // The ordering lets the result be compared directly with a list gathered by ascending id.
        std::string sql = "SELECT rowid FROM t WHERE " + condition + " ORDER BY rowid";
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(mDb, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        while (st && sqlite3_step(st) == SQLITE_ROW) out.push_back(static_cast<RecID>(sqlite3_column_int64(st, 0)));
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* mDb = nullptr;
    UCollator* mCollation = nullptr;
};

class RandomConditions : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomConditions, AgreeWithSqliteRowByRowAndAfterOptimisation) {
    init_ustdio_pointers();
    // Declared before everything that refers to it: the columns in each condition point into these
    // rows and must not outlive them.
    Rows rows;
    Sqlite sqlite(rows);
    // The seed alone determines the conditions. The generators reduce the raw numbers with % and
    // avoid the standard distributions, whose results differ between library implementations.
    std::mt19937 rng(GetParam());
    for (int round = 0; round < 60; ++round) {
        Condition c = Random(rng, rows, 1 + static_cast<int>(rng() % 4));
        std::vector<ETruthValue> expected = sqlite.Truths(c.sql, rows.size());
        std::vector<RecID> where = sqlite.Where(c.sql);
        std::vector<RecID> selected;
        for (RecID id = 0; id < rows.size(); ++id) {
            ETruthValue ours = Eval(*c.node, id);
            // Comparing all three truth values is stricter than comparing selected rows, since a
            // FALSE in place of an UNKNOWN would select the same rows until a NOT is put above it.
            ASSERT_EQ(ours, expected[id]) << c.sql << " on row " << id;
            if (ours == T) selected.push_back(id);
        }
        ASSERT_EQ(selected, where) << c.sql;
        // The optimised condition answers the same.
        if (smart_ptr<I_ENode> r = c.node->OptimiseSelf()) c.node = r;
        // Evaluated again even when no replacement came back, because optimisation may have
        // changed the operands in place. The answers are held against SQLite's earlier result, so
        // the condition must keep its unknown rows as well as its true ones.
        for (RecID id = 0; id < rows.size(); ++id)
            ASSERT_EQ(Eval(*c.node, id), expected[id]) << "optimised " << c.sql << " on row " << id;
    }
}

// The end of the range is excluded, so the seeds are 1 to 20. At 60 rounds each that makes 1200
// conditions, each checked on 64 rows before and after optimisation.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomConditions, ::testing::Range(1u, 21u),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace orx
