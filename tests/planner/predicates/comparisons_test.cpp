// Comparisons: the typed class the factory picks for two operands, their
// answers with NULLs and NaN, the deferred comparison, the outer-join
// markers and the three-way comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/expression_fixture.h"
#include "expressions/node_builders.h"
#include "kernel/errors/error_codes.h"
#include "kernel/text/string_routines_icu.h"
#include "planner/predicates/enode_pred_typed.h"

namespace orx {
namespace {

using test::Node;
using test::Probe;

smart_ptr<I_ENode> Typed(std::uint32_t type, long long value = 0, bool null = false) {
    auto* p = new Probe(type, value, null);
    p->dbl = static_cast<double>(value);
    return Node(p);
}
smart_ptr<I_ENode> Dbl(double value, bool null = false) {
    auto* p = new Probe(I_ENode::kDouble, 0, null);
    p->dbl = value;
    return Node(p);
}

std::string NameOf(smart_ptr<I_ENode> const& node) {
    auto* f = dynamic_cast<ENode_Func*>(node.get());
    return f ? f->get_NodeName() : "<none>";
}

TEST(ComparisonFactory, PicksTheClassByTheOperandsTypes) {
    struct Case {
        std::uint32_t left, right, kind;
        char const* name;
    } const cases[] = {
        {I_ENode::kInt, I_ENode::kInt, kPredEqual, "Equal_Int"},
        // An integer that may pass 2^53 meets a real by exact value.
        {I_ENode::kInt, I_ENode::kDouble, kPredLess, "Less_Number"},
        {I_ENode::kDouble, I_ENode::kInt, kPredGreater, "Greater_Number"},
        {I_ENode::kMoney, I_ENode::kInt, kPredNotEqual, "NotEqual_Double"},
        {I_ENode::kDate, I_ENode::kDate, kPredLessEqual, "LessEqual_Int"},
        {I_ENode::kDate, I_ENode::kTime, kPredGreaterEqual, "GreaterEqual_DateTime"},
        {I_ENode::kDateTime, I_ENode::kDate, kPredEqual, "Equal_DateTime"},
        {I_ENode::kInt, I_ENode::kDate, kPredEqual, "Equal_Int"},
        {7, I_ENode::kInt, kPredEqual, "CmpOp_Desc"},
        {I_ENode::kInt, 0, kPredLess, "CmpOp_Desc"},
        {I_ENode::kInt, I_ENode::kInt, kPredStarEqual, "*="},
        {I_ENode::kInt, I_ENode::kInt, kPredEqualStar, "*="},
        {I_ENode::kInt, I_ENode::kInt, kPredStarEqualStar, "*=*"},
        {I_ENode::kInt, I_ENode::kInt, kPredIn, "PREDICATE"},
        {I_ENode::kString, 8, kPredEqual, "Equal_Enum"},
        {8, I_ENode::kString, kPredGreater, "Greater_Enum"},
        {8, 8, kPredLess, "Less_Int"},
        {10, 10, kPredEqual, "Equal_Array"},
        {10, 10, kPredLessEqual, "LessEqual_Array"},
        {10, I_ENode::kInt, kPredEqual, "CmpOp_Desc"},
        {I_ENode::kInt, 10, kPredEqual, "CmpOp_Desc"},
        {I_ENode::kString, I_ENode::kDate, kPredEqual, "Equal_DateTime"},
    };
    for (Case const& c : cases) {
        smart_ptr<I_ENode> made = make_enode_pred_cmp(Typed(c.left), c.kind, Typed(c.right));
        EXPECT_EQ(NameOf(made), c.name) << c.left << " vs " << c.right << " kind " << c.kind;
        auto* pred = dynamic_cast<ENode_Pred*>(made.get());
        ASSERT_NE(pred, nullptr);
        EXPECT_EQ(pred->get_PredType(), c.kind == kPredIn ? 0u : c.kind) << c.name;
    }
    // Unresolved types give nothing when the caller asks so.
    EXPECT_FALSE(ENode_Pred_CmpOp::New_Pred_CmpOp(Typed(7), Typed(I_ENode::kInt), kPredEqual, true));
}

TEST(ComparisonEvaluation, RelationsOverIntegersDoublesAndNulls) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Operand {
        bool isDouble;
        double v;
        bool null;
    };
    struct Case {
        char const* what;
        Operand l, r;
        // <, <=, <>, >=, >, = ; -1 unknown.
        int expected[6];
    } const cases[] = {
        {"1 ? 2", {false, 1, false}, {false, 2, false}, {1, 1, 1, 0, 0, 0}},
        {"2 ? 2", {false, 2, false}, {false, 2, false}, {0, 1, 0, 1, 0, 1}},
        {"3 ? 2", {false, 3, false}, {false, 2, false}, {0, 0, 1, 1, 1, 0}},
        {"-5 ? 4294967296", {false, -5, false}, {false, 4294967296.0, false}, {1, 1, 1, 0, 0, 0}},
        {"NULL ? 2", {false, 0, true}, {false, 2, false}, {-1, -1, -1, -1, -1, -1}},
        {"2 ? NULL", {false, 2, false}, {false, 0, true}, {-1, -1, -1, -1, -1, -1}},
        {"1 ? 1.5", {false, 1, false}, {true, 1.5, false}, {1, 1, 1, 0, 0, 0}},
        {"1.5 ? 1.5", {true, 1.5, false}, {true, 1.5, false}, {0, 1, 0, 1, 0, 1}},
        {"NaN ? 1", {true, nan, false}, {false, 1, false}, {0, 0, 1, 0, 0, 0}},
        {"NaN ? NaN", {true, nan, false}, {true, nan, false}, {0, 0, 1, 0, 0, 0}},
        {"NULL ? NaN", {false, 0, true}, {true, nan, false}, {-1, -1, -1, -1, -1, -1}},
    };
    auto make = [](Operand const& o) {
        return o.isDouble ? Dbl(o.v, o.null) : Typed(I_ENode::kInt, static_cast<long long>(o.v), o.null);
    };
    for (Case const& c : cases)
        for (std::uint32_t kind = 1; kind <= 6; ++kind) {
            smart_ptr<I_ENode> cmp = make_enode_pred_cmp(make(c.l), kind, make(c.r));
            int v = cmp->long_val(1);
            int got = cmp->is_null() ? -1 : v;
            EXPECT_EQ(got, c.expected[kind - 1]) << c.what << " kind " << kind << " " << NameOf(cmp);
            EXPECT_EQ(cmp->llong_val(1), v);
            EXPECT_EQ(cmp->double_val(1), static_cast<double>(v));
        }
}

TEST(ComparisonEvaluation, TextsCompareByCollationWithNullsUnknown) {
    init_ustdio_pointers();
    // Bounded operands (each as long as its text) get the buffered form,
    // operands whose length varies per record the whole-text form: the two
    // answer alike.
    bool perRecord = false;
    auto text = [&perRecord](char const* t) {
        auto* p = new Probe(I_ENode::kString, 0, t == nullptr);
        if (t) p->text = String(t);
        p->length = static_cast<std::uint32_t>(p->text.length());
        p->perRecord = perRecord;
        return Node(p);
    };
    struct Case {
        char const* l;
        char const* r;
        // <, <=, <>, >=, >, = ; -1 unknown.
        int expected[6];
    } const cases[] = {
        {"apple", "banana", {1, 1, 1, 0, 0, 0}},
        {"banana", "apple", {0, 0, 1, 1, 1, 0}},
        {"same", "same", {0, 1, 0, 1, 0, 1}},
        {"", "a", {1, 1, 1, 0, 0, 0}},
        // Longer than any short buffer: compared in full.
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxa",
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxb", {1, 1, 1, 0, 0, 0}},
        {nullptr, "a", {-1, -1, -1, -1, -1, -1}},
        {"a", nullptr, {-1, -1, -1, -1, -1, -1}},
    };
    for (bool varying : {false, true}) {
        perRecord = varying;
        std::string const suffix = varying ? "_Text" : "_Str";
        for (Case const& c : cases)
            for (std::uint32_t kind = 1; kind <= 6; ++kind) {
                smart_ptr<I_ENode> cmp = make_enode_pred_cmp(text(c.l), kind, text(c.r));
                std::string const name = NameOf(cmp);
                ASSERT_EQ(name.substr(name.size() - suffix.size()), suffix);
                for (int round = 0; round < 2; ++round) {
                    int v = cmp->long_val(1);
                    EXPECT_EQ(cmp->is_null() ? -1 : v, c.expected[kind - 1])
                        << (c.l ? c.l : "NULL") << " vs " << (c.r ? c.r : "NULL") << " kind " << kind << " " << name;
                }
            }
    }
    // A number against a text compares as doubles.
    EXPECT_EQ(NameOf(make_enode_pred_cmp(Typed(I_ENode::kInt), kPredEqual, text("1"))), "Equal_Double");
}

TEST(ComparisonEvaluation, ANullLeftOperandLeavesTheRightUnread) {
    auto* right = new Probe(I_ENode::kInt, 1);
    smart_ptr<I_ENode> cmp = make_enode_pred_cmp(Typed(I_ENode::kInt, 0, true), kPredEqual, Node(right));
    EXPECT_EQ(cmp->long_val(1), 0);
    EXPECT_TRUE(cmp->is_null());
    EXPECT_EQ(right->reads, 0);
}

TEST(ComparisonEvaluation, DatesAndTimesCompareAsDateTimes) {
    // A date sorts after any time of the day before it.
    smart_ptr<I_ENode> date = Typed(I_ENode::kDate, 7);
    smart_ptr<I_ENode> time = Typed(I_ENode::kTime, 0x7FFFFFFF);
    EXPECT_EQ(datetime_val(date.get(), 0), 7LL << 32);
    EXPECT_EQ(datetime_val(Typed(I_ENode::kTime, 7).get(), 0), 7);
    EXPECT_EQ(datetime_val(Typed(I_ENode::kDateTime, 123456789012LL).get(), 0), 123456789012LL);
    EXPECT_EQ(make_enode_pred_cmp(date, kPredGreater, time)->long_val(0), 1);
    EXPECT_EQ(make_enode_pred_cmp(time, kPredLess, date)->long_val(0), 1);
}

TEST(ComparisonEvaluation, ThreeWayComparisonsSortNullAboveEveryValue) {
    struct Case {
        char const* what;
        std::uint32_t type;
        smart_ptr<I_ENode> l, r;
        std::uint32_t expected;
    } const cases[] = {
        {"NULL vs 5", 1, Typed(I_ENode::kInt, 0, true), Typed(I_ENode::kInt, 5), kCmpGreater},
        {"5 vs NULL", 1, Typed(I_ENode::kInt, 5), Typed(I_ENode::kInt, 0, true), kCmpLess},
        {"NULL vs NULL", 1, Typed(I_ENode::kInt, 0, true), Typed(I_ENode::kInt, 0, true), kCmpEqual},
        {"3 vs 5", 1, Typed(I_ENode::kInt, 3), Typed(I_ENode::kInt, 5), kCmpLess},
        {"2.5 vs 1.5", 2, Dbl(2.5), Dbl(1.5), kCmpGreater},
        {"money 1.5 vs 1.5", 9, Dbl(1.5), Dbl(1.5), kCmpEqual},
        {"date-times", 4, Typed(I_ENode::kDate, 1), Typed(I_ENode::kTime, 1), kCmpGreater},
        {"time type", 6, Typed(I_ENode::kTime, 1), Typed(I_ENode::kTime, 1), kCmpNotComparable},
    };
    for (Case const& c : cases) EXPECT_EQ(cmp_val(0, c.type, c.l.get(), c.r.get()), c.expected) << c.what;
}

TEST(DeferredComparison, ComparisonWithTheNullConstantIsRefusedOnPreparation) {
    smart_ptr<I_ENode> xNull = make_enode_pred_cmp(Typed(I_ENode::kInt, 1), kPredEqual, Node(new ENode_Null));
    ASSERT_EQ(NameOf(xNull), "CmpOp_Desc");
    EXPECT_EQ(test::ThrownBy([&] { xNull->Preprocess(nullptr); }).code, 0x1501u);
    smart_ptr<I_ENode> less = make_enode_pred_cmp(Typed(I_ENode::kInt, 1), kPredLess, Node(new ENode_Null));
    EXPECT_EQ(test::ThrownBy([&] { less->Preprocess(nullptr); }).code, 0x1501u);

    // NULL = NULL is no comparison with the NULL constant: it prepares into
    // another deferred comparison, which holds for no record.
    smart_ptr<I_ENode> both = make_enode_pred_cmp(Node(new ENode_Null), kPredEqual, Node(new ENode_Null));
    smart_ptr<I_ENode> prepared = both->Preprocess(nullptr);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(NameOf(prepared), "CmpOp_Desc");
    EXPECT_EQ(prepared->long_val(3), 0);
}

TEST(DeferredComparison, OperandsThatBecomeComparableGiveTheTypedComparison) {
    // A pointer-typed operand leaves the comparison deferred; once the
    // operand reads as an integer, evaluation and preparation type it.
    struct TypeProbe : Probe {
        using Probe::Probe;
        void SetType(std::uint32_t type) { put_ResultType(type); }
    };
    auto* left = new TypeProbe(7, 4);
    smart_ptr<I_ENode> cmp = make_enode_pred_cmp(Node(left), kPredGreater, Typed(I_ENode::kInt, 3));
    ASSERT_EQ(NameOf(cmp), "CmpOp_Desc");
    // The deferred comparison keeps the typed one it made while the
    // operand's type stays, and makes another when the type changes: each
    // record is read in the type the operand has at that record.
    struct Step {
        std::uint32_t type;
        long long value;
        double dbl;
        int expected;
    } const steps[] = {
        {7, 4, 0, 0},                    // no comparable type: holds for no record
        {I_ENode::kInt, 4, 0, 1},        // 4 > 3
        {I_ENode::kInt, 2, 0, 0},        // the same type, another value
        {I_ENode::kDouble, 0, 3.5, 1},   // read as a real now, not as its integer 0
        {I_ENode::kDouble, 9, 2.5, 0},   // and not as its integer 9
        {7, 9, 9, 0},                    // back to no comparable type
        {I_ENode::kInt, 9, 0, 1},
    };
    for (Step const& step : steps) {
        left->SetType(step.type);
        left->value = step.value;
        left->dbl = step.dbl;
        EXPECT_EQ(cmp->long_val(0), step.expected) << "type " << step.type << " value " << step.value;
    }
    left->SetType(I_ENode::kInt);
    left->value = 4;
    smart_ptr<I_ENode> prepared = cmp->Preprocess(nullptr);
    EXPECT_EQ(NameOf(prepared), "Greater_Int");
    EXPECT_EQ(prepared->long_val(0), 1);
}

TEST(JoinMarkers, HoldForNoRecord) {
    for (std::uint32_t kind : {kPredStarEqual, kPredEqualStar, kPredStarEqualStar}) {
        smart_ptr<I_ENode> m = make_enode_pred_cmp(Typed(I_ENode::kInt, 1), kind, Typed(I_ENode::kInt, 1));
        EXPECT_EQ(m->long_val(0), 0) << kind;
        auto* f = dynamic_cast<ENode_Func*>(m.get());
        EXPECT_EQ(f->get_MinArgsCount(), 2);
        EXPECT_EQ(f->get_ArgumentsDesc().toUtf8(), "arg1, arg2");
    }
}

}  // namespace
}  // namespace orx
