// Calls of a database's own SQL functions through the SQL layer's hook: the
// hook gets the database, the name and the argument nodes positioned on the
// record, once per accessor call; its RETURN expression is read and its
// NULL flag taken; no hook or no RETURN reads NULL; copies start
// unprepared; the result length comes from the stored procedure.
#include <vector>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/functions/enode_func_udf.h"
#include "expressions/environment.h"
#include "expressions/expression_fixture.h"
#include "expressions/table_fixture.h"
#include "schema/i_stored_procedure.h"
#include "zshared/values/i_value_variant.h"

namespace orx::test {
namespace {

// An argument that records the records it was positioned on.
class Positioned : public ENode {
public:
    Positioned() : ENode(9) { mResultType = kInt; }
    void put_CurrentRecID(RecID id) override { seen.push_back(id); }
    long long llong_val(RecID id) override { return static_cast<long long>(id ? id : seen.empty() ? 0 : seen.back()); }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    std::vector<RecID> seen;
};

// The hook of a test: records each call and answers what the test set.
struct Calls {
    struct Call {
        I_DatabaseEx* db;
        std::string name;
        std::vector<long long> args;
    };
    static inline std::vector<Call> made;
    static inline std::vector<smart_ptr<I_ENode>> answers;  // in turn; none: NULL
    static smart_ptr<I_ENode> Execute(I_DatabaseEx* db, String& name, smart_ptr<UDFArguments> args) {
        Call c{db, name.toUtf8(), {}};
        for (std::uint32_t i = 1; args && i <= args->get_Count(); ++i) c.args.push_back(args->get_ItemAt(i)->llong_val(0));
        made.push_back(c);
        if (answers.empty()) return nullptr;
        smart_ptr<I_ENode> a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

class StHook {
public:
    StHook() : mSaved(pUDF_Execute) {
        pUDF_Execute = &Calls::Execute;
        Calls::made.clear();
        Calls::answers.clear();
    }
    ~StHook() { pUDF_Execute = mSaved; }

private:
    UDF_ExecuteFn mSaved;
};

smart_ptr<ENode_Func_UDF> Udf(std::uint32_t type, char const* name, std::vector<smart_ptr<I_ENode>> args) {
    smart_ptr<ENode_Func_UDF> f(static_cast<ENode_Func_UDF*>(type == I_ENode::kString ? make_user_defined_func_str()
                                                                                     : make_user_defined_func_int()));
    f->put_NodeName(String(name));
    for (auto const& a : args) f->AddChild(a);
    return f;
}

TEST(UserFunctions, EachAccessorCallsTheHookWithTheArgumentsOnTheRecord) {
    StHook hook;
    smart_ptr<Positioned> arg(new Positioned);
    smart_ptr<ENode_Func_UDF> f = Udf(I_ENode::kInt, "Twice", {Node(arg.get()), Node(new ENode_Int(7))});
    Environment env;
    f->Preprocess(&env);
    EXPECT_FALSE(f->get_IsStandard());
    Calls::answers = {Node(new ENode_Int(10)), Node(new ENode_Int(20))};
    EXPECT_EQ(f->llong_val(3), 10);
    EXPECT_FALSE(f->is_null());
    EXPECT_EQ(f->long_val(5), 20);
    ASSERT_EQ(Calls::made.size(), 2u) << "nothing is kept between calls";
    EXPECT_EQ(Calls::made[0].name, "Twice");
    EXPECT_EQ(Calls::made[0].db, nullptr);
    EXPECT_EQ(Calls::made[0].args, (std::vector<long long>{3, 7}));
    EXPECT_EQ(Calls::made[1].args, (std::vector<long long>{5, 7}));
    EXPECT_EQ(arg->seen, (std::vector<RecID>{3, 5}));
    // No RETURN: NULL for every accessor; a later result is taken afresh.
    EXPECT_EQ(f->llong_val(1), 0);
    EXPECT_TRUE(f->is_null());
    EXPECT_DOUBLE_EQ(f->double_val(1), 0.0);
    EXPECT_FALSE(f->str_val(1, -1));
    EXPECT_FALSE(f->array_val(1));
    EXPECT_FALSE(f->variant_val(1));
    Calls::answers = {Node(new ENode_Double(2.5))};
    EXPECT_DOUBLE_EQ(f->double_val(2), 2.5);
    EXPECT_FALSE(f->is_null());
    // A NULL RETURN expression reads NULL.
    Calls::answers = {Node(new ENode_Null)};
    f->llong_val(2);
    EXPECT_TRUE(f->is_null());
}

TEST(UserFunctions, TextsComeWithinTheCallersRoom) {
    StHook hook;
    smart_ptr<ENode_Func_UDF> f = Udf(I_ENode::kString, "greet", {});
    Environment env;
    f->Preprocess(&env);
    EXPECT_EQ(f->get_ResultType(), I_ENode::kString);
    Calls::answers = {Node(new ENode_Str(String("hello"))), Node(new ENode_Str(String("hello")))};
    EXPECT_EQ(TextOf(*f), "hello");
    char16_t buffer[4];
    char16_t* end = f->str_val(0, buffer, 4);
    EXPECT_EQ(String(buffer, static_cast<int>(end - buffer)).toUtf8(), "hel");
    Calls::answers = {Node(new ENode_Null)};
    EXPECT_EQ(TextOf(*f), "<null>");
    EXPECT_EQ(Calls::made.size(), 3u);
}

TEST(UserFunctions, WithoutTheHookEveryCallIsNull) {
    UDF_ExecuteFn saved = pUDF_Execute;
    pUDF_Execute = nullptr;
    smart_ptr<ENode_Func_UDF> f = Udf(I_ENode::kInt, "f", {Node(new ENode_Int(1))});
    Environment env;
    f->Preprocess(&env);
    EXPECT_EQ(f->llong_val(1), 0);
    EXPECT_TRUE(f->is_null());
    EXPECT_EQ(TextOf(*f), "<null>");
    pUDF_Execute = saved;
}

class UserFunctionLengths : public ExpressionTableTest {};

TEST_F(UserFunctionLengths, TheResultLengthComesFromTheProcedureOnce) {
    smart_ptr<ENode_Func_UDF> f = Udf(I_ENode::kString, "named", {});
    EXPECT_EQ(f->define_length(0), 0u) << "not prepared: nothing looked up";
    smart_ptr<I_StoredProcedure> p = Ex()->CreateStoredProcedure(String("named"), String("RETURN 'x'"), nullptr);
    if (!p) GTEST_SKIP() << "no procedures in this database";
    p->put_IsUDF(true);
    p->put_ReturnLength(12);
    Environment env(Ex());
    f->Preprocess(&env);
    EXPECT_EQ(f->define_length(0), 12u);
    p->put_ReturnLength(30);
    EXPECT_EQ(f->define_length(0), 12u) << "looked up once";
    // A copy keeps the length and is prepared again.
    smart_ptr<I_ENode> copy = smart_ptr<I_ENode>(f.get())->CloneORX();
    EXPECT_EQ(copy->define_length(0), 12u);
    smart_ptr<ENode_Func_UDF> unknown = Udf(I_ENode::kString, "nosuch", {});
    unknown->Preprocess(&env);
    Thrown e = ThrownBy([&] { unknown->define_length(0); });
    EXPECT_EQ(e.code, 0x92501u);
    EXPECT_EQ(e.args[0], "nosuch");
}

}  // namespace
}  // namespace orx::test
