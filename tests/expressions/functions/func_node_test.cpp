// The function-node base: argument limits, result typing, join index, base
// table, used field and collator, dumps, child edits, copies, depth.
#include <gtest/gtest.h>

#include <unicode/ucol.h>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func.h"
#include "expressions/environment.h"
#include "expressions/expression_depth.h"
#include "expressions/expression_fixture.h"
#include "kernel/text/collator_icu.h"

namespace orx {
namespace {

using test::DumpOf;
using test::Node;
using test::ThrownBy;

// A function with chosen limits that answers the sum of its arguments.
class SumFunc : public ENode_Func {
public:
    SumFunc(std::uint16_t minimum = 0, std::uint16_t maximum = kNoMaxArgs) {
        put_Name("upper");
        put_ArgLimits(minimum, maximum);
    }
    SumFunc(smart_ptr<I_ENode> a) : ENode_Func(std::move(a)) { put_Name("sum"); }
    SumFunc(SumFunc const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new SumFunc(*this)); }
    long long llong_val(RecID id) override {
        long long s = 0;
        mIsNull = false;
        for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
            s += Arg(i)->llong_val(id);
            if (Arg(i)->is_null()) mIsNull = true;
        }
        return s;
    }
};

// A leaf that reads a joined table's column, or is a constant there.
class JoinLeaf : public ENode {
public:
    JoinLeaf(std::uint32_t column, bool constant, std::uint32_t resultType = kInt, I_Collator* collator = nullptr)
        : ENode(9), mColumn(column), mConstant(constant) {
        mResultType = resultType;
        mCollator = collator;
    }
    std::uint32_t get_JoinColumnIndex() const override { return mColumn; }
    bool is_const() const override { return mConstant; }

private:
    std::uint32_t mColumn;
    bool mConstant;
};

smart_ptr<ArgumentList> Args(std::initializer_list<smart_ptr<I_ENode>> nodes) {
    smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
    for (auto const& n : nodes) list->AddItem(n);
    return list;
}

TEST(FuncNode, RefusesArgumentCountsOutsideItsLimits) {
    smart_ptr<SumFunc> f(new SumFunc(1, 2));
    auto tooMany = ThrownBy([&] { f->AssignArgs(Args({Node(new ENode_Int(1)), Node(new ENode_Int(2)), Node(new ENode_Int(3))})); });
    EXPECT_EQ(tooMany.code, 0x9050Du);
    EXPECT_EQ(tooMany.args[0], "upper");
    EXPECT_EQ(tooMany.args[1], "2");
    auto tooFew = ThrownBy([&] { f->AssignArgs(Args({})); });
    EXPECT_EQ(tooFew.code, 0x9050Cu);
    EXPECT_EQ(tooFew.args[1], "1");
    // A node built with fixed arguments is checked again when prepared.
    smart_ptr<SumFunc> fixed(new SumFunc(1, 2));
    for (int i = 0; i < 3; ++i) fixed->AddChild(Node(new ENode_Int(i)));
    EXPECT_EQ(ThrownBy([&] { fixed->Preprocess(nullptr); }).code, 0x9050Du);
}

TEST(FuncNode, SettlesItsResultTypeFromTheArguments) {
    struct Case {
        std::vector<std::uint32_t> args;
        std::uint32_t result;
    } const cases[] = {{{}, 1},          {{3, 2}, 2},     {{9, 2}, 9},  {{5, 1}, 5},  {{2, 3}, 3},
                       {{0, 7, 8, 10}, 1}, {{1, 11}, 1},  {{2, 4}, 4},  {{6, 2}, 2}, {{3, 9}, 9}};
    for (auto const& c : cases) {
        smart_ptr<SumFunc> f(new SumFunc);
        for (std::uint32_t t : c.args) f->AddChild(Node(new JoinLeaf(0, true, t)));
        EXPECT_EQ(f->get_ResultType(), c.result);
    }
}

// A leaf that stands for a text until it is prepared (a name that turns
// into a field, say).
class BecomesText : public ENode {
public:
    BecomesText() : ENode(9) { mResultType = kInt; }
    smart_ptr<I_ENode> Preprocess(Environment*) override { return smart_ptr<I_ENode>(new ENode_Str("x")); }
};

TEST(FuncNode, SettlesItsTypeAgainAfterItsArgumentsAreReplaced) {
    smart_ptr<SumFunc> f(new SumFunc);
    f->AddChild(Node(new BecomesText));
    EXPECT_EQ(f->get_ResultType(), I_ENode::kInt);
    f->Preprocess(nullptr);
    EXPECT_EQ(f->get_Child(1)->get_Type(), I_ENode::kNodeString);
    EXPECT_EQ(f->get_ResultType(), I_ENode::kString);
}

TEST(FuncNode, JoinColumnIsTheOneAllVariableArgumentsShare) {
    struct Case {
        std::vector<std::pair<std::uint32_t, bool>> args;  // column, constant
        std::uint32_t index;
    } const cases[] = {
        {{{2, false}, {0, true}}, 2}, {{{2, false}, {2, false}}, 2}, {{{2, false}, {3, false}}, 0},
        {{{0, false}, {2, false}}, 0}, {{{0, true}, {0, true}}, 0},  {{{0, true}, {4, false}}, 4},
    };
    for (auto const& c : cases) {
        smart_ptr<SumFunc> f(new SumFunc);
        for (auto [column, constant] : c.args) f->AddChild(Node(new JoinLeaf(column, constant)));
        EXPECT_EQ(f->get_JoinColumnIndex(), c.index);
    }
    smart_ptr<SumFunc> f(new SumFunc);
    f->AddChild(Node(new ENode_Int(1)));
    f->AddChild(Node(new ENode_Int(2)));
    EXPECT_EQ(DumpOf(f), "upper {join_index = 0}\n\tENode_Int( 1 )\n\tENode_Int( 2 )\n");
}

TEST(FuncNode, KeepsACollatorOnlyWhileVariableArgumentsAgree) {
    UErrorCode status = U_ZERO_ERROR;
    Collator_ICU en(ucol_open("en", &status));
    Collator_ICU de(ucol_open("de@collation=phonebook", &status));
    ASSERT_TRUE(U_SUCCESS(status));
    {
        smart_ptr<SumFunc> f(new SumFunc);
        f->AddChild(Node(new JoinLeaf(1, false, 3, &en)));
        f->AddChild(Node(new JoinLeaf(1, false, 3, nullptr)));
        // A variable argument without one (a CASE of constants) has none to
        // oppose: the field's rule holds.
        EXPECT_EQ(f->DefineUsedCollator(), &en);
    }
    {
        smart_ptr<SumFunc> f(new SumFunc);
        f->AddChild(Node(new JoinLeaf(1, false, 3, nullptr)));
        f->AddChild(Node(new JoinLeaf(1, false, 3, &en)));
        EXPECT_EQ(f->DefineUsedCollator(), &en);
    }
    {
        smart_ptr<SumFunc> f(new SumFunc);
        f->AddChild(Node(new JoinLeaf(1, false, 3, &en)));
        f->AddChild(Node(new JoinLeaf(0, true, 3, nullptr)));  // constants do not count
        EXPECT_EQ(f->DefineUsedCollator(), &en);
    }
    {
        smart_ptr<SumFunc> f(new SumFunc);
        f->AddChild(Node(new JoinLeaf(1, false, 3, &en)));
        f->AddChild(Node(new JoinLeaf(1, false, 3, &de)));
        EXPECT_EQ(f->DefineUsedCollator(), nullptr);
    }
    {
        // Without a collator of its own, preparation takes the environment's.
        smart_ptr<SumFunc> f(new SumFunc);
        f->AddChild(Node(new ENode_Int(1)));
        Environment env;
        env.put_Collator(&de);
        f->Preprocess(&env);
        EXPECT_EQ(f->get_Collator(), &de);
        // ... to compare with; its value carries no field's rule.
        EXPECT_EQ(f->DefineUsedCollator(), nullptr);
    }
}

TEST(FuncNode, EditsItsChildrenByPosition) {
    smart_ptr<SumFunc> f(new SumFunc);
    smart_ptr<I_ENode> a = Node(new ENode_Int(1)), b = Node(new ENode_Int(2)), c = Node(new ENode_Int(3));
    for (auto const& n : {a, b, c}) f->AddChild(n);
    f->AddChild(nullptr);  // a placeholder, never an empty slot
    EXPECT_EQ(f->get_ChildCount(), 4u);
    EXPECT_EQ(f->get_Child(4)->get_Type(), 0u);
    EXPECT_EQ(f->FindChild(b.get()), 2u);
    f->RemoveChild(0u);
    f->RemoveChild(Node(new ENode_Int(2)).get());
    EXPECT_EQ(f->get_ChildCount(), 4u);
    f->RemoveChild(b.get());
    EXPECT_EQ(f->get_ChildCount(), 3u);
    EXPECT_EQ(f->get_Child(2).get(), c.get());
    f->ReplaceChild(1, Node(new ENode_Int(10)));
    f->RemoveChild(3u);
    EXPECT_EQ(f->llong_val(0), 13);
}

TEST(FuncNode, ACopyKeepsASharedArgumentShared) {
    smart_ptr<I_ENode> shared = Node(new ENode_Int(5));
    smart_ptr<SumFunc> f(new SumFunc);
    f->AddChild(shared);
    f->AddChild(shared);
    smart_ptr<I_ENode> copy = f->CloneORX();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_Child(1).get(), copy->get_Child(2).get());
    EXPECT_NE(copy->get_Child(1).get(), shared.get());
    EXPECT_EQ(copy->llong_val(0), 10);
    EXPECT_TRUE(copy->is_immutable());
    EXPECT_STREQ(static_cast<ENode_Func*>(copy.get())->get_NodeName(), "upper");
    // A name given by the registry lives in the copy's own storage.
    f->put_NodeName(String("abs"));
    smart_ptr<I_ENode> named = f->CloneORX();
    f->put_NodeName(String("zzz"));
    EXPECT_STREQ(static_cast<ENode_Func*>(named.get())->get_NodeName(), "abs");
}

// A function class without a copy of its own.
class NoCopy : public ENode_Func {};

TEST(FuncNode, ACopyOfAnArgumentThatCannotCopyItselfIsRefused) {
    smart_ptr<SumFunc> f(new SumFunc);
    f->AddChild(Node(new NoCopy));
    EXPECT_EQ(ThrownBy([&] { f->CloneORX(); }).code, 0xA000u);
}

TEST(FuncNode, ValueFollowsTheResultType) {
    smart_ptr<SumFunc> f(new SumFunc);
    f->AddChild(Node(new ENode_Int(2)));
    f->AddChild(Node(new ENode_Int(3)));
    smart_ptr<I_Value> v = f->toValue();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->get_Type(), 10u);
    EXPECT_EQ(v->get_LLong(), 5);
    f->AddChild(Node(new ENode_Null));
    EXPECT_TRUE(f->toValue()->get_IsNull());
}

// Trees deeper than the limit are refused wherever they are built, and a
// deep tree made by appending below an attached node is refused when it is
// prepared or copied, and freed without recursion.
TEST(ExpressionDepth, DeepTreesAreRefusedNeverOverflowTheStack) {
    smart_ptr<I_ENode> chain = Node(new ENode_Int(1));
    std::uint32_t built = 1;
    auto thrown = ThrownBy([&] {
        for (int i = 0; i < 100000; ++i) {
            chain = Node(new SumFunc(chain));
            ++built;
        }
    });
    EXPECT_EQ(thrown.code, kErrExpressionTooDeep);
    EXPECT_EQ(built, kMaxExpressionDepth);
    EXPECT_EQ(chain->get_Depth(), kMaxExpressionDepth);
    EXPECT_EQ(chain->llong_val(0), 1);
    EXPECT_EQ(ThrownBy([&] { chain->Preprocess(nullptr); }).code, 0u);

    smart_ptr<SumFunc> root(new SumFunc);
    SumFunc* last = root.get();
    for (int i = 0; i < 100000; ++i) {
        smart_ptr<SumFunc> next(new SumFunc);
        last->AddChild(next);
        last = next.get();
    }
    EXPECT_EQ(ThrownBy([&] { root->Preprocess(nullptr); }).code, kErrExpressionTooDeep);
    EXPECT_EQ(ThrownBy([&] { root->CloneORX(); }).code, kErrExpressionTooDeep);
    // Nothing is left counting after the refusals.
    smart_ptr<SumFunc> small(new SumFunc);
    small->AddChild(Node(new ENode_Int(4)));
    EXPECT_EQ(DumpOf(small), "upper {join_index = 0}\n\tENode_Int( 4 )\n");
    root = nullptr;  // frees 100000 levels
}

}  // namespace
}  // namespace orx
