// The node builders: which request each operator form accepts, the seams
// through which the operator and predicate classes plug in (a class not
// plugged in is a coded refusal), the checks of the IN builder, the field
// reference builders, and the upsert's VALUE source.
#include "expressions/constants/enode_numbers.h"
#include "expressions/field_nodes/enode_data_provider.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/expression_fixture.h"
#include "expressions/node_builders.h"
#include "expressions/table_fixture.h"
#include "expressions/test_operators.h"
#include "kernel/errors/error_codes.h"

namespace orx::test {
namespace {

// A node that records the request and operands it was made with.
class Made : public ENode {
public:
    Made(std::uint32_t request, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, smart_ptr<I_ENode> c)
        : ENode(4), request(request), a(std::move(a)), b(std::move(b)), c(std::move(c)) {}
    std::uint32_t request;
    smart_ptr<I_ENode> a, b, c;
};

// A maker receives only the operands, not the request it was called for, so the number is baked
// into the function through R. Each instantiation can then tell the test which slot it was
// registered in.
template <std::uint32_t R>
ENode* MakeMade(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, smart_ptr<I_ENode> c) {
    return new Made(R, std::move(a), std::move(b), std::move(c));
}

// Plugs a recording maker into every request for the test's scope.
class StAllMakers {
public:
    StAllMakers() {
        // R has to be a compile-time constant, so the nineteen requests are walked by template
        // recursion from 1 rather than by a loop.
        Register<1>();
    }
    ~StAllMakers() {
        // Runs on every way out of the test, a failed ASSERT included, so the recording makers
        // cannot leak into later tests. Requests that had no maker get their null back.
        for (std::uint32_t r = 1; r <= 19; ++r) RegisterOperatorMaker(r, mSaved[r]);
    }

private:
    template <std::uint32_t R>
    void Register() {
        // The old maker has to be read before the next call overwrites it; the destructor has no
        // other source for it.
        mSaved[R] = GetOperatorMaker(R);
        RegisterOperatorMaker(R, &MakeMade<R>);
        // With a plain if, Register<20>, Register<21> and so on would still be instantiated
        // without end; if constexpr drops the call at 19.
        if constexpr (R < 19) Register<R + 1>();
    }
    // Indexed by request number, so slot 0 stays unused and slots 1 to 19 hold the saved makers.
    OperatorMaker mSaved[20] = {};
};

smart_ptr<I_ENode> Int(long long v) { return smart_ptr<I_ENode>(new ENode_Int(v)); }

TEST(NodeBuilders, EachRequestIsAcceptedOnlyWithItsOperandCount) {
    StAllMakers makers;
    smart_ptr<I_ENode> a = Int(1), b = Int(2), c = Int(3);
    // Runs one past each end of the registered range 1 to 19, so 0 and 20 go through the same
    // checks as the real requests.
    for (std::uint32_t r = 0; r <= 20; ++r) {
        SCOPED_TRACE(r);
        // OperandCount is the yardstick: a request with n operands must give a node from the
        // n-operand call and a null pointer from the other two. For n = 2, only `two` may be set.
        std::uint32_t n = OperandCount(r);
        smart_ptr<I_ENode> one = make_enode(r, a);
        smart_ptr<I_ENode> two = make_enode(r, a, b);
        smart_ptr<I_ENode> three = make_enode(r, a, b, c);
        EXPECT_EQ(bool(one), n == 1);
        EXPECT_EQ(bool(two), n == 2);
        EXPECT_EQ(bool(three), n == 3);
        smart_ptr<I_ENode> made = one ? one : two ? two : three;
        // A request that no form accepted has no node to look into.
        if (!made) continue;
        auto* m = dynamic_cast<Made*>(made.get());
        ASSERT_TRUE(m);
        EXPECT_EQ(m->request, r);
        // Pointers are compared, not values: a builder that cloned its operands would pass a
        // comparison of values but fail here.
        EXPECT_EQ(m->a.get(), a.get()) << "operands are shared, in order";
        if (n >= 2) { EXPECT_EQ(m->b.get(), b.get()); }
    }
    // The unary requests, the SUBSTRING forms.
    EXPECT_TRUE(make_enode(kENode_Neg, a));
    EXPECT_FALSE(make_enode(kENode_Neg, a, b));
    EXPECT_FALSE(make_enode(kENode_Locate, a));
    EXPECT_FALSE(make_enode(kENode_SubStr, a));
    // The plain two-operand call is refused for SUBSTRING. Its short form goes through the
    // three-operand call with a null third operand, as the next step shows.
    EXPECT_FALSE(make_enode(kENode_SubStr, a, b));
    // The made node is held while it is looked at: the builder hands over its only reference.
    smart_ptr<I_ENode> sub2Node = make_enode(kENode_SubStr, a, b, nullptr);
    auto* sub2 = dynamic_cast<Made*>(sub2Node.get());
    ASSERT_TRUE(sub2);
    EXPECT_FALSE(sub2->c) << "the two-operand form";
    // Nothing is computed by the builder: 1 + 2 stays a node over both.
    smart_ptr<I_ENode> plusNode = make_enode(kENode_Plus, a, b);
    auto* plus = dynamic_cast<Made*>(plusNode.get());
    ASSERT_TRUE(plus);
    // Compared with the number itself and not the constant, so a renumbering of kENode_Plus shows
    // up here.
    EXPECT_EQ(plus->request, 3u);
}

TEST(NodeBuilders, AClassNotPluggedInIsRefusedWithItsName) {
    OperatorMaker saved = GetOperatorMaker(kENode_Concat);
    RegisterOperatorMaker(kENode_Concat, nullptr);
    Thrown e = ThrownBy([] { make_enode(kENode_Concat, Int(1), Int(2)); });
    // ThrownBy hands the error back as a value, so this line is reached after the refusal and the
    // registry is whole again before anything is checked.
    RegisterOperatorMaker(kENode_Concat, saved);
    EXPECT_EQ(e.code, kErrFeatureNotSupported);
    EXPECT_EQ(e.args[0], "ENode_Func_Concat");
    // Numbers outside 1 to 19 are refused by a false return, not by an error.
    EXPECT_FALSE(RegisterOperatorMaker(0, &MakeMade<0>));
    EXPECT_FALSE(RegisterOperatorMaker(20, &MakeMade<20>));
}

TEST(NodeBuilders, PredicatesGoThroughTheirMakersAndInChecksItsOperandsFirst) {
    PredicateMakers saved = get_PredicateMakers();
    // The makers are lambdas without captures, so they can only reach a variable of static
    // storage. Being static, it also keeps its content when the test is repeated in one process,
    // hence the clear.
    static std::vector<std::string> calls;
    calls.clear();
    // Only mCmp and mIn are filled in below. The IS NULL maker is left out on purpose, since the
    // last case needs it absent.
    PredicateMakers makers;
    makers.mCmp = [](smart_ptr<I_ENode>, smart_ptr<I_ENode>, std::uint32_t kind, bool) -> ENode* {
        calls.push_back("cmp" + std::to_string(kind));
        return new ENode(4);
    };
    makers.mIn = [](smart_ptr<I_ENode>, smart_ptr<ENodeList> list, bool negated) -> ENode* {
        calls.push_back("in" + std::to_string(list->get_Count()) + (negated ? "!" : ""));
        return new ENode(4);
    };
    put_PredicateMakers(makers);
    smart_ptr<ENodeList> list(new ENodeList(2, kOwnItems));
    list->AddItem(Int(1));
    // A code of 0 means that nothing is thrown. The order of the rows counts, because the recorded
    // calls are compared in sequence. With both the operand and the list missing, the operand's
    // code wins, which shows it is checked first.
    struct Case {
        char const* what;
        std::function<void()> call;
        std::uint32_t code;
    } const cases[] = {
        {"in without operand", [&] { make_enode_pred_in(nullptr, list, false); }, 0x90502},
        {"in without list", [&] { make_enode_pred_in(Int(1), nullptr, false); }, 0x90503},
        {"in without either", [&] { make_enode_pred_in(nullptr, nullptr, false); }, 0x90502},
        {"in", [&] { make_enode_pred_in(Int(1), list, true); }, 0},
        {"cmp", [&] { make_enode_pred_cmp(Int(1), 5, Int(2)); }, 0},
        {"is null not plugged in", [&] { make_enode_pred_isnull(Int(1), true); }, kErrFeatureNotSupported},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Thrown e = ThrownBy(c.call);
        EXPECT_EQ(e.code, c.code);
        if (c.code == 0x90502 || c.code == 0x90503) { EXPECT_EQ(e.args[0], "In"); }
    }
    // The loop above uses only EXPECT, so this restore is always reached; an ASSERT there could
    // return early and leave the test's makers in place.
    put_PredicateMakers(saved);
    // The refused IN calls left no entry, so the checks come before the maker. "in1!" is a list of
    // one item, negated; "cmp5" shows the comparison kind passed through unchanged.
    EXPECT_EQ(calls, (std::vector<std::string>{"in1!", "cmp5"}));
}

TEST(NodeBuilders, FieldReferenceBuildersFillTheReference) {
    smart_ptr<ENode_Field_Desc> byIndex = make_field_by_index(3);
    EXPECT_EQ(byIndex->get_ColumnPosition(), 3u);
    // A second smart_ptr is made from the raw pointer here and below. That works because the
    // reference count lives in the node; two separate counts would free it twice.
    EXPECT_EQ(DumpOf(smart_ptr<I_ENode>(byIndex.get())), "3\n");
    EXPECT_EQ(make_field_trigger(String("x"), true)->get_TriggerReferencing(), kTriggerRefNew);
    smart_ptr<ENode_Field_Desc> old = make_field_trigger(String("x"), false);
    EXPECT_EQ(old->get_TriggerReferencing(), kTriggerRefOld);
    EXPECT_EQ(DumpOf(smart_ptr<I_ENode>(old.get())), "x\nTriggerReferencing - OLD\n");
    // The array owns its strings, so the ones allocated here need no delete.
    smart_ptr<ArrayOfPtrs<String*>> chain(new ArrayOfPtrs<String*>(2, kOwnItems));
    chain->AddItem(new String("b"));
    chain->AddItem(new String("c"));
    smart_ptr<ENode_Field_Desc> pointed = make_field_pointed(String("t"), String("a"), chain, 0);
    EXPECT_EQ(pointed->get_Chain().get(), chain.get()) << "the chain is shared";
    EXPECT_TRUE(pointed->get_IsPointedFldName());
    pointed->put_RollupIndex(2);
    EXPECT_EQ(DumpOf(smart_ptr<I_ENode>(pointed.get())), "t.a->b->c mRollupIndex = 2\n");
    // A copy owns its own chain strings.
    smart_ptr<I_ENode> copy = smart_ptr<I_ENode>(pointed.get())->CloneORX();
    *chain->get_ItemAt(1) = String("z");
    // The original's chain was just changed to hold "z", yet the copy still prints b and c; a copy
    // sharing the chain would print the new text.
    EXPECT_EQ(DumpOf(copy), "t.a->b->c mRollupIndex = 2\n");
    EXPECT_EQ(make_field_pointed(String("a"), chain, 1)->get_PointedAsterisks(), 1u);
    // The type of the second argument picks the form: a node makes it the index expression of
    // field f, while a String makes the first argument the table and the second the field.
    EXPECT_TRUE(make_field(String("f"), Int(1))->get_IndexExpression());
    EXPECT_EQ(make_field(String("t"), String("f"))->get_ShownTableName().toUtf8(), "t");
}

// ---- the upsert's VALUE source ---------------------------------------------------------------

class UpsertSource : public ExpressionTableTest {};

TEST_F(UpsertSource, BindsLoadsPerRowAndRefusesBlobLikeFields) {
    I_TableEx* t = NewTable("T");
    t->CreateField(String("qty"), kTypeLong, kFieldNullable, nullptr);
    t->CreateField(String("note"), kTypeText, kFieldNullable, nullptr);
    t->CreateField(String("blob"), kTypeBLOB, kFieldNullable, nullptr);
    t->CreateField(String("pic"), kTypePicture, kFieldNullable, nullptr);
    smart_ptr<ENode_DataProvider_Field_ForUpsert> qty = make_data_provider_field(String("qty"));
    EXPECT_EQ(qty->get_Type(), 6u);
    EXPECT_EQ(DumpOf(smart_ptr<I_ENode>(qty.get())), "qty\n");
    // Unbound, or bound but not loaded: refused with its name.
    EXPECT_EQ(ThrownBy([&] { qty->LoadFieldData(); }).code, 0x51500u);
    qty->PreprocessLite(t);
    // Binding alone gives no value; reading before LoadFieldData is an error that names the field.
    Thrown e = ThrownBy([&] { qty->long_val(0); });
    EXPECT_EQ(e.code, 0x51500u);
    EXPECT_EQ(e.args[0], "qty");
    // Two different values in turn show that each load reads the buffer afresh; a value kept from
    // the first pass would give 5 again where 8 is due.
    for (int row : {5, 8}) {
        t->SetBlank(kValueAccessNew);
        SetNumber(t, "qty", row);
        qty->LoadFieldData();
        EXPECT_EQ(qty->long_val(0), row);
    }
    SetNull(t, "qty");
    qty->LoadFieldData();
    EXPECT_TRUE(qty->toValue()->get_IsNull());
    // A copy has to be bound and loaded again.
    smart_ptr<I_ENode> copy = smart_ptr<I_ENode>(qty.get())->CloneORX();
    EXPECT_EQ(ThrownBy([&] { copy->long_val(0); }).code, 0x51500u);
    // No expectation is needed: a text field must bind, and an error thrown here would fail the
    // test.
    make_data_provider_field(String("note"))->PreprocessLite(t);
    for (char const* name : {"blob", "pic"}) {
        // The refusal comes at binding, before any row is loaded.
        Thrown b = ThrownBy([&] { make_data_provider_field(String(name))->PreprocessLite(t); });
        EXPECT_EQ(b.code, kErrFeatureNotSupported);
        EXPECT_EQ(b.args[0], "BLOB-like field for upsert");
    }
    // A name the table lacks gives the same code as an unbound source.
    EXPECT_EQ(ThrownBy([&] { make_data_provider_field(String("none"))->PreprocessLite(t); }).code, 0x51500u);
}

}  // namespace
}  // namespace orx::test
