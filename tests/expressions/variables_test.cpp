// Parameters, variables and the indirect value holder: typed IN parameters,
// per-client user variables, values that refer to the variable itself,
// variables assigned from each other, lookup by name, dumps and copies.
#include <gtest/gtest.h>

#include <thread>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/field_nodes/enode_indirect.h"
#include "expressions/environment.h"
#include "expressions/expression_fixture.h"
#include "expressions/name_lists.h"
#include "expressions/parameter_def.h"
#include "expressions/test_operators.h"
#include "kernel/process/client_context.h"
#include "kernel/objects/schema_object_lists.h"
#include "kernel/objects/sql_variables.h"
#include "kernel/process/startup.h"

namespace orx::test {
namespace {

// Exercises named values in expressions: parameter definitions, per-client user variables and the
// ENode_Indirect holder. Variables are reached by name through Get_Param, and one node then
// answers for whichever client key the calling thread carries, so StClient scopes decide which
// value a read sees. A recurring case is an assigned expression that mentions its own target,
// which has to be worked out and stored at the assignment. The holder tests at the end run without
// the kernel fixture.
smart_ptr<ENode_TypeDef> TypeOf(std::uint32_t dataType, std::uint32_t length = 0) {
    smart_ptr<ENode_TypeDef> t(new ENode_TypeDef);
    t->mDataType = dataType;
    t->mLength = length;
    return t;
}

smart_ptr<I_ENode> Int(long long v) { return smart_ptr<I_ENode>(new ENode_Int(v)); }
smart_ptr<I_ENode> Dbl(double v) { return smart_ptr<I_ENode>(new ENode_Double(v)); }
smart_ptr<I_ENode> Str(char const* s) { return smart_ptr<I_ENode>(new ENode_Str(String(s))); }
smart_ptr<I_ENode> Op(std::uint32_t kind, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    return smart_ptr<I_ENode>(new TestOper(kind, ArgList(a.get(), b.get())));
}

// The calling thread works for the client for the scope.
class StClient {
public:
    explicit StClient(std::uintptr_t key) : mWas(GetClientContext()->mClientKey) { GetClientContext()->mClientKey = key; }
    // Putting back the former key, rather than zero, lets scopes nest.
    ~StClient() { GetClientContext()->mClientKey = mWas; }

private:
    std::uintptr_t mWas;
};

class Variables : public ::testing::Test {
protected:
    // The kernel starts and stops around each test, so the tests can count gUserVariables from an
    // empty list.
    void SetUp() override { ZephrineInit(4 << 20); }
    void TearDown() override { ZephrineShutDown(); }

    // "@v" as an expression names it: the definition itself.
    smart_ptr<I_ENode> Var(char const* name) { return Get_Param(&env, String(name)); }
    static std::string Read(I_ENode& n) {
        // The value has to be read first, since is_null reports on the latest read.
        long long v = n.llong_val(0);
        return n.is_null() ? "NULL" : std::to_string(v);
    }

    // As a fixture member it is built before ZephrineInit runs and destroyed after
    // ZephrineShutDown.
    Environment env;
};

TEST_F(Variables, AnInParameterIsATypedConstantAndOtherDirectionsHoldIndirectly) {
    smart_ptr<ENode_ParameterDef> x(new ENode_ParameterDef(String("x"), TypeOf(8), kParamIn, nullptr));
    x->Preprocess(&env);
    smart_ptr<I_ENode> value = x->get_Param();
    ASSERT_TRUE(value);
    // An IN parameter hands out a separate node, not its definition, and that node starts as 0
    // rather than NULL.
    EXPECT_NE(value.get(), static_cast<I_ENode*>(x.get()));
    EXPECT_FALSE(value->is_indirect());
    EXPECT_EQ(value->long_val(0), 0);
    EXPECT_FALSE(value->is_null());
    x->Assign(Str("42"));
    EXPECT_EQ(x->get_Param()->long_val(0), 42) << "the typed holder converts";
    for (EProcedureParamInOut direction : {kParamNone, kParamOut, kParamInOut}) {
        smart_ptr<ENode_ParameterDef> p(new ENode_ParameterDef(String("p"), TypeOf(8), direction, nullptr));
        p->Preprocess(&env);
        EXPECT_TRUE(p->get_Param()->is_indirect()) << direction;
    }
}

// One node serves the whole test; only the thread's client key changes. Client 101 stores 5 and
// client 202 stores 9, and coming back to 101 must still show 5.
TEST_F(Variables, EachClientSeesItsOwnUserVariable) {
    smart_ptr<I_ENode> v = Var("@v");
    ASSERT_TRUE(v);
    EXPECT_TRUE(dynamic_cast<ENode_ParameterDef*>(v.get())) << "get_Param of @v is the definition";
    {
        StClient a(101);
        v->Assign(Int(5));
        EXPECT_EQ(Read(*v), "5");
    }
    {
        StClient b(202);
        EXPECT_EQ(Read(*v), "NULL");
        v->Assign(Int(9));
    }
    {
        StClient a(101);
        EXPECT_EQ(Read(*v), "5");
    }
    // The end of client 101 drops its value; back, it starts afresh.
    OnClientDestroy(101);
    {
        StClient a(101);
        EXPECT_EQ(Read(*v), "NULL");
    }
    {
        StClient b(202);
        EXPECT_EQ(Read(*v), "9");
    }
    // Without a client every caller shares one value, never a client's.
    StClient none(0);
    // Key 0 starts as NULL although client 202 still holds 9, so the shared value is separate from
    // the clients' values.
    EXPECT_EQ(Read(*v), "NULL");
    v->Assign(Int(3));
    EXPECT_EQ(Read(*Var("@v")), "3");
    // Looked up again the same definition answers.
    EXPECT_EQ(Var("@v").get(), v.get());
    // Two clients and the shared value have used @v, yet the list has one entry: it holds
    // definitions, and the values per client hang below them.
    EXPECT_EQ(gUserVariables->get_Count(), 1u);
}

// SET sequences of one variable; every read terminates.
TEST_F(Variables, AValueThatReadsTheVariableIsEvaluatedOnceAndStored) {
    struct Case {
        char const* what;
        std::function<void(smart_ptr<I_ENode> const&)> run;
        char const* expected;
    } const cases[] = {
        {"@x = 1; @x = @x + 1", [](auto const& x) {
             x->Assign(Int(1));
             // The right side contains x itself. It is evaluated with the old value, 1 + 1, and
             // the result 2 is stored; keeping the expression would make a read of x ask for x
             // again.
             x->Assign(Op(kOperPlus, x, Int(1)));
         }, "2"},
        {"@x = 1; @x = @x + 1; @x = @x + 1", [](auto const& x) {
             x->Assign(Int(1));
             x->Assign(Op(kOperPlus, x, Int(1)));
             // Each assignment starts from the result of the one before: 1, then 2, then 3.
             x->Assign(Op(kOperPlus, x, Int(1)));
         }, "3"},
        {"@y = (@y + 1) * 2 first", [](auto const& y) {
             // Nothing was assigned to y yet, so it reads as NULL, and TestOper passes that NULL
             // up through the sum and the product.
             y->Assign(Op(kOperMultiply, Op(kOperPlus, y, Int(1)), Int(2)));
         }, "NULL"},
        {"@y = 3; @y = (@y + 1) * 2", [](auto const& y) {
             y->Assign(Int(3));
             // Worked out as (3 + 1) * 2 = 8.
             y->Assign(Op(kOperMultiply, Op(kOperPlus, y, Int(1)), Int(2)));
         }, "8"},
        {"@x = 1; @x = (@x + 1) * 2.5 changes type", [](auto const& x) {
             x->Assign(Int(1));
             // Here (1 + 1) * 2.5 = 5.0, so an integer variable has to take on the type double.
             // Read shows it as "5" because it asks for an integer; the type is checked after the
             // loop.
             x->Assign(Op(kOperMultiply, Op(kOperPlus, x, Int(1)), Dbl(2.5)));
         }, "5"},
    };
    int n = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // A name of its own for each case, @s1 to @s5, keeps values from carrying over.
        std::string name = "@s" + std::to_string(++n);
        smart_ptr<I_ENode> x = Var(name.c_str());
        c.run(x);
        EXPECT_EQ(Read(*x), c.expected);
        // The second read must not advance the value: the first case stays at 2 and does not
        // become 3.
        EXPECT_EQ(Read(*x), c.expected) << "stored, not evaluated again";
    }
    // The fifth case left its double under this name.
    smart_ptr<I_ENode> x = Var("@s5");
    EXPECT_EQ(x->get_ResultType(), I_ENode::kDouble);
    EXPECT_DOUBLE_EQ(x->double_val(0), 5.0);
}

// Unlike the test before, neither expression names its own target; the cycle closes only through
// the other variable.
TEST_F(Variables, VariablesAssignedFromEachOtherReadWithoutRecursion) {
    smart_ptr<I_ENode> a = Var("@a");
    smart_ptr<I_ENode> b = Var("@b");
    a->Assign(Op(kOperPlus, b, Int(1)));  // @a holds the expression @b + 1
    b->Assign(Op(kOperPlus, a, Int(1)));  // @b holds @a + 1, which reads @b
    // Every read and query ends; the cycle reads as NULL somewhere.
    EXPECT_EQ(Read(*a), "NULL");
    EXPECT_EQ(Read(*b), "NULL");
    // These calls have no expected result. They only have to return, as unbounded recursion would
    // exhaust the stack.
    a->get_ResultType();
    a->max_length(0);
    a->is_fieldDependent();
    a->DependOn(nullptr);
    // In the String form a NULL comes back as a null pointer, not as an empty text.
    EXPECT_EQ(a->str_val(0, -1), nullptr);
}

TEST_F(Variables, ParameterNamesResolveByTheIdentifierRuleAndThroughParents) {
    smart_ptr<ParameterDefList> params(new ParameterDefList(4, kOwnItems));
    // Two definitions share the name "p"; the order in which they join the list decides which one
    // the lookup returns.
    smart_ptr<ENode_ParameterDef> first(new ENode_ParameterDef(String("p")));
    smart_ptr<ENode_ParameterDef> second(new ENode_ParameterDef(String("p")));
    smart_ptr<ENode_ParameterDef> at(new ENode_ParameterDef(String("@x")));
    for (auto const& p : {first, second, at}) {
        p->Preprocess(&env);
        params->AddItem(p);
    }
    Environment parent;
    parent.put_Params(params);
    Environment child;
    // The child has no parameters of its own, so each "p" below is found by going up to the
    // parent.
    child.put_Parent(&parent);
    EXPECT_EQ(Get_Param(&child, String("p")).get(), second->get_Param().get()) << "the last of a name wins";
    EXPECT_EQ(Get_Param(&child, String("P")).get(), second->get_Param().get()) << "no database: case-insensitive";
    // With true as the third argument the lookup tells upper from lower case, so "P" does not
    // match "p".
    EXPECT_FALSE(Get_Param(params, String("P"), true));
    // An "@" name is the process's variable, not the list's item.
    smart_ptr<I_ENode> userX = Get_Param(&child, String("@x"));
    // The list holds an item "@x" too, but the lookup passes it by and enters a new variable in
    // gUserVariables.
    EXPECT_NE(userX.get(), static_cast<I_ENode*>(at.get()));
    EXPECT_EQ(gUserVariables->get_Count(), 1u);
    // Two at signs lead to the other list: gSysVariables gains an entry and gUserVariables stays
    // at one.
    EXPECT_TRUE(Get_Param(&child, String("@@LastErrorNumber")));
    EXPECT_EQ(gSysVariables->get_Count(), 1u);
    EXPECT_EQ(gUserVariables->get_Count(), 1u);
    // A single lookup answers an empty or unknown name with a null pointer, whereas Get_Params
    // below throws for a name it cannot find.
    EXPECT_FALSE(Get_Param(&child, String("")));
    EXPECT_FALSE(Get_Param(&child, String("q")));

    smart_ptr<VariableName_List> names(new VariableName_List);
    // No names give an empty list, not a null pointer.
    EXPECT_EQ(Get_Params(&child, names)->get_Count(), 0u);
    names->Add(String("p"));
    names->Add(String("@x"));
    EXPECT_EQ(Get_Params(&child, names)->get_Count(), 2u);
    names->Add(String("missing"));
    // "p" and "@x" still resolve, so the third name alone makes the call fail, and the error
    // carries that name as its first argument.
    Thrown e = ThrownBy([&] { Get_Params(&child, names); });
    EXPECT_EQ(e.code, 0x51500u);
    EXPECT_EQ(e.args[0], "missing");
    // A name twice in the process list is refused.
    EXPECT_EQ(ThrownBy([&] { AddUserVariable(smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(String("@x")))); })
                  .code,
              0x93501u);
}

TEST_F(Variables, DumpAndCopyOfADefinition) {
    smart_ptr<ENode_ParameterDef> p(new ENode_ParameterDef(String("p"), TypeOf(20, 10), kParamOut, nullptr));
    std::string dump = DumpOf(*p);
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "ParameterDef");
    EXPECT_NE(dump.find("\tp\n"), std::string::npos);
    EXPECT_EQ(dump.substr(dump.size() - 3), "\t2\n");
    // A copy of a per-client variable keeps the client but none of the values.
    smart_ptr<ENode_ParameterDef> v(new ENode_ParameterDef(String("@v")));
    v->Preprocess(&env);
    {
        StClient a(7);
        v->Assign(Int(1));
    }
    smart_ptr<I_ENode> copy = smart_ptr<I_ENode>(v.get())->CloneORX();
    auto* c = dynamic_cast<ENode_ParameterDef*>(copy.get());
    ASSERT_TRUE(c);
    // The copy was made after the scope of client 7 had ended, so the 7 comes from the definition
    // and not from the thread.
    EXPECT_EQ(c->get_CurrentClient(), 7u);
    StClient a(7);
    EXPECT_EQ(Read(*copy), "NULL");
    // Copying must leave the original's value for client 7 in place.
    EXPECT_EQ(Read(*v), "1");
}

TEST_F(Variables, ThreadsOfTwoClientsKeepTheirOwnValues) {
    smart_ptr<I_ENode> v = Var("@t");
    auto work = [&](std::uintptr_t key, long long base, bool* ok) {
        // The key belongs to the calling thread's context, so it has to be set inside the thread
        // that assigns and reads.
        StClient client(key);
        for (long long i = 0; i < 2000; ++i) {
            // Both threads use the same node. Their numbers, 1000000 to 1001999 and 2000000 to
            // 2001999, do not overlap, so a value from the other client would show at once.
            v->Assign(Int(base + i));
            if (v->llong_val(0) != base + i) *ok = false;
        }
    };
    // Each thread writes only its own flag, and the flags are read after both joins, so they need
    // no lock.
    bool ok1 = true, ok2 = true;
    std::thread t1(work, 11, 1000000, &ok1);
    std::thread t2(work, 22, 2000000, &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

// ---- the holder ------------------------------------------------------------------------------

TEST(Indirect, TypesAndAssignments) {
    // Without a type and before an assignment the holder reads as NULL.
    smart_ptr<ENode_Indirect> plain(new ENode_Indirect(nullptr));
    EXPECT_EQ(plain->get_ResultType(), I_ENode::kNull);
    plain->long_val(3);
    EXPECT_TRUE(plain->is_null());
    EXPECT_FALSE(plain->is_const()) << "not constant even though its target is";
    // A type definition settles the result type before anything is assigned.
    smart_ptr<ENode_Indirect> text(new ENode_Indirect(TypeOf(20, 10)));
    EXPECT_EQ(text->get_ResultType(), I_ENode::kString);

    smart_ptr<ENode_Indirect> h(new ENode_Indirect(nullptr));
    h->Assign(Int(5));
    // Kept as a raw pointer to compare identity only; it is not dereferenced.
    I_ENode* target = h->get_Target().get();
    h->Assign(Int(7));
    EXPECT_EQ(h->get_Target().get(), target) << "the same type copies into the target";
    EXPECT_EQ(h->long_val(0), 7);
    h->Assign(Str("x"));
    EXPECT_NE(h->get_Target().get(), target) << "another type replaces it";

    smart_ptr<ENode_Indirect> typed(new ENode_Indirect(TypeOf(8)));
    typed->Assign(Int(5));
    // The typed holder keeps its type and converts the text "12" to 12, where the untyped one
    // above took a new target for a text.
    typed->Assign(Str("12"));
    EXPECT_EQ(typed->get_ResultType(), I_ENode::kInt);
    EXPECT_EQ(typed->long_val(0), 12);

    // A value that holds the holder itself is evaluated into the target.
    smart_ptr<ENode_Indirect> self(new ENode_Indirect(nullptr));
    self->Assign(Int(4));
    // Evaluated at once as 4 + 1 = 5. The constant target checked below shows that the result was
    // stored and not the sum, which would refer back to the holder.
    self->Assign(Op(kOperPlus, smart_ptr<I_ENode>(self.get()), Int(1)));
    EXPECT_EQ(self->long_val(0), 5);
    EXPECT_TRUE(self->get_Target()->is_const());

    // Sub-query mode: constant, no join column or used field, one snapshot per read.
    smart_ptr<Probe> probe(new Probe(I_ENode::kInt, 8));
    smart_ptr<ENode_Indirect> sub(new ENode_Indirect(nullptr));
    sub->Assign(smart_ptr<I_ENode>(probe.get()));
    sub->SetSubQueryMode(true);
    EXPECT_TRUE(sub->is_const());
    EXPECT_EQ(sub->get_JoinColumnIndex(), 0u);
    EXPECT_EQ(sub->DefineUsedField(), nullptr);
    // The row number no longer matters in this mode: rows 1 and 2 give the same number.
    EXPECT_EQ(sub->long_val(1), sub->long_val(2));
    EXPECT_EQ(DumpOf(*sub), "ENode_Indirect\n");
}

}  // namespace
}  // namespace orx::test
