// AND: SQL's three-valued answers, constant folding, flattening of nested
// ANDs, and the folding of comparisons on one field into the comparisons of
// the intersection of their ranges, checked record by record (and under
// NOT) against the condition as written, over a real table with NULLs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "expressions/constants/enode_numbers.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/expression_fixture.h"
#include "expressions/node_builders.h"
#include "expressions/table_fixture.h"
#include "planner/predicates/enode_pred_and.h"
#include "planner/predicates/enode_pred_expr.h"
#include "planner/predicates/enode_pred_not.h"
#include "planner/predicates/enode_truth_value.h"
#include "planner/predicates/make_cmp_op_by_range.h"
#include "zshared/values/field_types.h"

namespace orx {
namespace {

using test::Node;
using test::Probe;

constexpr ETruthValue T = kTruthTrue, F = kTruthFalse, U = kTruthUnknown;
ETruthValue const kAll[] = {T, F, U};

smart_ptr<I_ENode> Leaf(ETruthValue v) { return Node(new ENode_Pred_TruthValue(Node(new ENode_Truth_Value(v)))); }

smart_ptr<I_ENode> And(std::vector<smart_ptr<I_ENode>> const& operands) {
    smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
    for (auto const& o : operands) list->AddItem(o);
    return zsql::make_enode_pred_and(list);
}

ETruthValue SqlAnd(ETruthValue a, ETruthValue b) {
    if (a == F || b == F) return F;
    return a == U || b == U ? U : T;
}

std::string NameOf(I_ENode* node) {
    auto* f = dynamic_cast<ENode_Func*>(node);
    return f ? f->get_NodeName() : "<none>";
}

TEST(AndPredicate, AnswersFollowSqlForTwoAndThreeOperands) {
    for (ETruthValue a : kAll)
        for (ETruthValue b : kAll) {
            EXPECT_EQ(TruthOf(*And({Leaf(a), Leaf(b)}), 1), SqlAnd(a, b)) << a << " AND " << b;
            for (ETruthValue c : kAll)
                EXPECT_EQ(TruthOf(*And({Leaf(a), Leaf(b), Leaf(c)}), 1), SqlAnd(SqlAnd(a, b), c));
        }
    // No operands: true.
    smart_ptr<ENode_Pred_And> empty(new ENode_Pred_And);
    EXPECT_EQ(TruthOf(*empty, 1), T);
    EXPECT_EQ(NameOf(empty.get()), "AND");
    EXPECT_EQ(empty->get_PredType(), 10u);
}

TEST(AndPredicate, StopsAtTheFirstFalseOperandAndClearsTheNullFlagAfterwards) {
    auto* second = new Probe(I_ENode::kInt, 1);
    auto* first = new Probe(I_ENode::kInt, 0);
    smart_ptr<I_ENode> cond = And({Node(new ENode_Pred_Expr(Node(first))), Node(new ENode_Pred_Expr(Node(second)))});
    EXPECT_EQ(TruthOf(*cond, 1), F);
    EXPECT_EQ(second->reads, 0);
    first->null = true;
    EXPECT_EQ(TruthOf(*cond, 1), U);
    EXPECT_EQ(second->reads, 1);
    second->value = 0;
    EXPECT_EQ(TruthOf(*cond, 1), F);
    first->null = false;
    first->value = 4;
    second->value = 9;
    EXPECT_EQ(TruthOf(*cond, 1), T);
    EXPECT_FALSE(cond->is_null());
}

TEST(AndOptimisation, ConstantOperandsFold) {
    auto var = [] { return make_enode_pred_cmp(Node(new Probe(I_ENode::kInt, 1)), kPredEqual, Node(new ENode_Int(1))); };
    struct Case {
        char const* what;
        std::vector<smart_ptr<I_ENode>> operands;
        char const* answer;  // the replacement's name, "" for the node itself
        std::uint32_t count;
    } const cases[] = {
        {"a false constant", {var(), Leaf(F), var()}, "ENode_Int", 0},
        {"only true constants", {Leaf(T), Leaf(T)}, "ENode_Int", 0},
        {"one operand left", {Leaf(T), var()}, "operand", 0},
        {"unknown constants: one is kept", {Leaf(U), var(), Leaf(U)}, "", 2},
    };
    for (Case const& c : cases) {
        smart_ptr<I_ENode> cond = And(c.operands);
        smart_ptr<I_ENode> r = cond->OptimiseSelf();
        if (std::string(c.answer) == "ENode_Int") {
            EXPECT_NE(dynamic_cast<ENode_Int*>(r.get()), nullptr) << c.what;
        } else if (*c.answer) {
            EXPECT_EQ(NameOf(r.get()), "Equal_Int") << c.what;
        } else {
            EXPECT_FALSE(r) << c.what;
            EXPECT_EQ(cond->get_ChildCount(), c.count) << c.what;
        }
    }
    EXPECT_EQ(And({Leaf(T), Leaf(F)})->OptimiseSelf()->long_val(0), 0);
    EXPECT_EQ(And({Leaf(T), Leaf(T)})->OptimiseSelf()->long_val(0), 1);
    // An unknown constant keeps the AND unknown where the rest holds.
    smart_ptr<I_ENode> unknown = And({Leaf(U), Leaf(T), var()});
    if (smart_ptr<I_ENode> r = unknown->OptimiseSelf()) unknown = r;
    EXPECT_EQ(TruthOf(*unknown, 1), U);
}

TEST(AndOptimisation, NestedAndsMoveUpToTheEndInOrder) {
    std::vector<smart_ptr<I_ENode>> leaves;
    for (int i = 0; i < 5; ++i)
        leaves.push_back(make_enode_pred_cmp(Node(new Probe(I_ENode::kInt, i)), kPredEqual, Node(new ENode_Int(i))));
    // a, (b AND (c AND e)), d  ->  a, d, b, c, e
    smart_ptr<I_ENode> cond = And({leaves[0], And({leaves[1], And({leaves[2], leaves[4]})}), leaves[3]});
    EXPECT_FALSE(cond->OptimiseSelf());
    std::vector<I_ENode*> order;
    for (std::uint32_t i = 1; i <= cond->get_ChildCount(); ++i) order.push_back(cond->get_Child(i).get());
    std::vector<I_ENode*> const expected = {leaves[0].get(), leaves[3].get(), leaves[1].get(), leaves[2].get(),
                                            leaves[4].get()};
    EXPECT_EQ(order, expected);
}

// ---- range folding over a real table ------------------------------------------------------

class AndRangeFolding : public test::ExpressionTableTest {
protected:
    void SetUp() override {
        ExpressionTableTest::SetUp();
        t = NewTable("t");
        t->CreateField(String("x"), kTypeLLong, kFieldNullable, nullptr);
        t->CreateField(String("y"), kTypeLLong, kFieldNullable, nullptr);
        t->CreateField(String("n"), kTypeLLong, 0, nullptr);
        t->CreateField(String("d"), kTypeDouble, kFieldNullable, nullptr);
        // x over -1..12 and NULL, beyond 32 bits too; y and d follow x.
        std::vector<std::optional<long long>> xs;
        for (long long v = -1; v <= 12; ++v) xs.push_back(v);
        xs.push_back(std::nullopt);
        xs.push_back(5000000000LL);
        xs.push_back(5000000001LL);
        for (std::size_t r = 0; r < xs.size(); ++r)
            AddRecord(t, [&] {
                if (xs[r]) SetNumber(t, "x", *xs[r]);
                if (r % 3) SetNumber(t, "y", static_cast<long long>(r % 4));
                SetNumber(t, "n", static_cast<long long>(r) - 2);
                if (r % 5) Set(t, "d", [&](I_Value& v) { v.put_Double(static_cast<double>(r) / 2); });
            });
        count = static_cast<RecID>(xs.size());
    }

    smart_ptr<I_ENode> Field(char const* name) { return smart_ptr<I_ENode>(NodeOf(t, name).get()); }
    smart_ptr<I_ENode> Cmp(char const* field, std::uint32_t kind, long long v) {
        return make_enode_pred_cmp(Field(field), kind, Node(new ENode_Int(v)));
    }
    smart_ptr<I_ENode> CmpD(char const* field, std::uint32_t kind, double v) {
        return make_enode_pred_cmp(Field(field), kind, Node(new ENode_Double(v)));
    }

    // The truth of the condition, and of its NOT, on every record.
    std::vector<ETruthValue> Truths(I_ENode& cond) {
        std::vector<ETruthValue> out;
        smart_ptr<I_ENode> self(&cond);
        smart_ptr<I_ENode> negated(new ENode_Pred_Not(self));
        for (RecID id = 1; id <= count; ++id) {
            out.push_back(TruthOf(cond, id));
            out.push_back(TruthOf(*negated, id));
        }
        return out;
    }

    // Optimises a fresh condition from `make` and checks it answers as the
    // unoptimised one on every record; gives the optimised form.
    smart_ptr<I_ENode> FoldAndCheck(std::function<smart_ptr<I_ENode>()> const& make) {
        smart_ptr<I_ENode> written = make();
        smart_ptr<I_ENode> folded = make();
        if (smart_ptr<I_ENode> r = folded->OptimiseSelf()) folded = r;
        EXPECT_EQ(Truths(*folded), Truths(*written));
        return folded;
    }

    static std::vector<std::string> Shape(I_ENode& cond) {
        std::vector<std::string> out;
        for (std::uint32_t i = 1; i <= cond.get_ChildCount(); ++i) {
            smart_ptr<I_ENode> c = cond.get_Child(i);
            std::string s = NameOf(c.get());
            if (smart_ptr<I_ENode::RangeList> r = c->toRange()) s += " " + r->get_ItemAt(1)->get_String().toUtf8();
            out.push_back(s);
        }
        return out;
    }

    I_TableEx* t = nullptr;
    RecID count = 0;
};

TEST_F(AndRangeFolding, ComparisonsOfOneFieldBecomeTheirIntersection) {
    smart_ptr<I_ENode> a = FoldAndCheck([&] {
        return And({Cmp("x", kPredGreater, 5), Cmp("y", kPredEqual, 1), Cmp("x", kPredLessEqual, 10)});
    });
    EXPECT_EQ(Shape(*a), (std::vector<std::string>{"Equal_Int [1, 1]", "Greater_Int (5, +inf)",
                                                   "LessEqual_Int (-inf, 10]"}));
    smart_ptr<I_ENode> b = FoldAndCheck([&] {
        return And({Cmp("x", kPredGreater, 5), Cmp("x", kPredLessEqual, 10), Cmp("x", kPredGreater, 7)});
    });
    EXPECT_EQ(Shape(*b), (std::vector<std::string>{"Greater_Int (7, +inf)", "LessEqual_Int (-inf, 10]"}));
    // One value left: the equality alone stands for the AND.
    smart_ptr<I_ENode> c = FoldAndCheck([&] { return And({Cmp("x", kPredEqual, 5), Cmp("x", kPredGreaterEqual, 5)}); });
    EXPECT_EQ(NameOf(c.get()), "Equal_Int");
    // Bounds past 32 bits keep their value.
    smart_ptr<I_ENode> d = FoldAndCheck([&] {
        return And({Cmp("x", kPredGreaterEqual, 5000000000LL), Cmp("x", kPredLess, 6000000000LL),
                    Cmp("x", kPredGreater, 4999999999LL)});
    });
    EXPECT_EQ(Shape(*d), (std::vector<std::string>{"GreaterEqual_Int [5000000000, +inf)",
                                                   "Less_Int (-inf, 6000000000)"}));
    // Doubles fold as doubles.
    smart_ptr<I_ENode> e = FoldAndCheck([&] { return And({CmpD("d", kPredGreater, 1.5), CmpD("d", kPredLess, 4.5),
                                                          CmpD("d", kPredGreater, 2.25)}); });
    EXPECT_EQ(Shape(*e), (std::vector<std::string>{"Greater_Double (2.25, +inf)", "Less_Double (-inf, 4.5)"}));
}

TEST_F(AndRangeFolding, AnEmptyIntersectionIsFalseOnlyWhereTheFieldHasNoNulls) {
    smart_ptr<I_ENode> notNull = FoldAndCheck([&] { return And({Cmp("n", kPredGreater, 5), Cmp("n", kPredLess, 3)}); });
    EXPECT_NE(dynamic_cast<ENode_Int*>(notNull.get()), nullptr);
    EXPECT_EQ(notNull->long_val(0), 0);
    // On a NULL x both operands are unknown, so NOT of the AND must not hold.
    smart_ptr<I_ENode> nullable =
        FoldAndCheck([&] { return And({Cmp("x", kPredGreater, 5), Cmp("x", kPredLess, 3)}); });
    EXPECT_EQ(nullable->get_ChildCount(), 2u);
}

TEST_F(AndRangeFolding, WhatCannotBeSaidAsOneRangeStaysAsWritten) {
    struct Case {
        char const* what;
        std::function<smart_ptr<I_ENode>()> make;
        std::uint32_t operands;
    } const cases[] = {
        // Two ranges (below and above 5) are their union, not an AND.
        {"<> with >", [&] { return And({Cmp("x", kPredNotEqual, 5), Cmp("x", kPredGreater, 1)}); }, 2},
        // The constant on the left: the relation reads the other way.
        {"constant first",
         [&] { return And({make_enode_pred_cmp(Node(new ENode_Int(5)), kPredLess, Field("x")), Cmp("x", kPredLess, 8)}); },
         2},
        {"integer and double bounds", [&] { return And({Cmp("x", kPredGreater, 1), CmpD("x", kPredLess, 7.5)}); }, 2},
        {"field against field", [&] { return And({make_enode_pred_cmp(Field("x"), kPredLess, Field("y")),
                                                  Cmp("x", kPredGreater, 2)}); }, 2},
        {"other fields only", [&] { return And({Cmp("x", kPredGreater, 1), Cmp("y", kPredLess, 2)}); }, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<I_ENode> folded = FoldAndCheck(c.make);
        EXPECT_EQ(folded->get_ChildCount(), c.operands);
    }
}

TEST_F(AndRangeFolding, RandomConjunctionsAnswerAsWrittenUnderNotToo) {
    std::uint32_t const kinds[] = {kPredLess, kPredLessEqual, kPredNotEqual, kPredGreaterEqual, kPredGreater, kPredEqual};
    long long const values[] = {-1, 0, 3, 5, 7, 12, 5000000000LL};
    char const* const fields[] = {"x", "y", "n"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        struct Op {
            char const* field;
            std::uint32_t kind;
            long long v;
        };
        std::vector<Op> ops(2 + rng() % 4);
        for (Op& op : ops) op = {fields[rng() % 3], kinds[rng() % 6], values[rng() % 7]};
        SCOPED_TRACE(seed);
        FoldAndCheck([&] {
            std::vector<smart_ptr<I_ENode>> operands;
            for (Op const& op : ops) operands.push_back(Cmp(op.field, op.kind, op.v));
            return And(operands);
        });
    }
}

TEST(RangeComparisons, EachRangeGivesTheComparisonsItStandsFor) {
    auto value = [](long long v) {
        smart_ptr<I_ENode> c(new ENode_Int(v));
        smart_ptr<I_Value> x = c->toValue();
        return smart_ptr<I_Value const>(x.get());
    };
    smart_ptr<I_Value const> const none;
    struct Case {
        Range range;
        std::vector<std::string> shapes;
    };
    smart_ptr<I_ENode> expr(new Probe(I_ENode::kInt));
    Case const cases[] = {
        {Range(true, value(3), value(7), false), {"GreaterEqual_Int [3, +inf)", "Less_Int (-inf, 7)"}},
        {Range(false, value(3), none, false), {"Greater_Int (3, +inf)"}},
        {Range(false, none, value(7), false), {"Less_Int (-inf, 7)"}},
        {Range(true, value(3), none, false), {"GreaterEqual_Int [3, +inf)"}},
        {Range(false, none, value(7), true), {"LessEqual_Int (-inf, 7]"}},
        {Range(true, value(4), value(4), true), {"Equal_Int [4, 4]"}},
    };
    for (Case const& c : cases) {
        smart_ptr<ENodeList> made = MakeCmpOpByRange(c.range, expr);
        ASSERT_TRUE(made);
        std::vector<std::string> shapes;
        for (std::uint32_t i = 1; i <= made->get_Count(); ++i) {
            I_ENode* cmp = made->get_ItemAt(i).get();
            shapes.push_back(NameOf(cmp) + " " + cmp->toRange()->get_ItemAt(1)->get_String().toUtf8());
        }
        EXPECT_EQ(shapes, c.shapes) << c.range.get_String().toUtf8();
    }
    EXPECT_FALSE(MakeCmpOpByRange(Range(false, value(4), value(4), true), expr));
    RangeList const list = {smart_ptr<Range const>(new Range(false, none, value(2), false)),
                            smart_ptr<Range const>(new Range(false, value(4), value(4), false)),
                            smart_ptr<Range const>(new Range(false, value(9), none, false))};
    EXPECT_EQ(MakeCmpOpByRange(list, expr)->get_Count(), 2u);
}

}  // namespace
}  // namespace orx
