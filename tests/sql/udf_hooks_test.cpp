// The SQL layer's routines behind a database's own SQL functions: every
// call prepares a fresh copy of the cached body in its own environment and
// runs it; RETURN with a value answers that expression, RETURN without one
// is refused, a body without RETURN answers none; unknown names and
// databases without the SQL face are refused; the expression node reaches
// them through the hooks an SQL database sets; a database that reads its
// schema registers its functions' names and prepares every procedure,
// logging those that do not prepare and opening all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/create_database.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/functions/enode_func_udf.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "schema/i_stored_procedure.h"
#include "sql/sql_database.h"
#include "sql/sql_environment.h"
#include "sql/sql_test_support.h"
#include "sql/udf_hooks.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"

namespace orx::zsql::test {
namespace {

// A code of 0 means nothing was thrown, so a test that expects a nonzero code also fails when the
// call simply returns.
struct Thrown {
    std::uint32_t code = 0;
    std::string arg;
};
// Only an xException is turned into a Thrown; an exception of an unrelated type passes through and
// fails the test that called f.
Thrown ThrownBy(std::function<void()> const& f) {
    Thrown t;
    try {
        f();
    } catch (xException const& e) {
        t.code = e.get_ErrorCode();
        // An exception may carry no argument: the pointer is then null and arg stays empty, so no
        // String is built from null.
        if (char16_t const* a = e.get_Arg(0)) t.arg = String(a).toUtf8();
    }
    return t;
}

// A body: what it does when run, and what happened to it and its copies.
struct BodyLog {
    int copies = 0;
    int prepared = 0;  // copies prepared
    int originalPrepared = 0;
    int runs = 0;
    // Not owned and not kept alive by the log: count the entries, but do not dereference them once
    // the call is over.
    std::vector<SqlEnvironment*> environments;
};

class Body : public SqlNode {
public:
    enum Kind { kReturnValue, kReturnNothing, kEnd, kFail };
    Body(Kind kind, BodyLog& log, bool original = true) : mKind(kind), mLog(log), mOriginal(original) {}
    // A copy of a copy is no original either: the flag is set to false here, not taken from other.
    Body(Body const& other) : SqlNode(other), mKind(other.mKind), mLog(other.mLog), mOriginal(false) {}
    smart_ptr<I_Node> Clone() override {
        ++mLog.copies;
        return smart_ptr<I_Node>(new Body(*this));
    }
    void PreprocessSql(SqlEnvironment& env) override {
        // The conditional picks one of the two counters and the increment applies to that one.
        ++(mOriginal ? mLog.originalPrepared : mLog.prepared);
        mLog.environments.push_back(&env);
    }
    void ExecuteSql(SqlEnvironment&, Node_Explain*) override {
        ++mLog.runs;
        switch (mKind) {
            // A returned value travels as a thrown node, not as a result. runs is raised first and
            // shared by all copies, so the first run answers 40 + 1 = 41 and the second 42, which
            // tells a new run from a remembered answer.
            case kReturnValue: throw smart_ptr<ENode>(new ENode_Int(40 + mLog.runs));
            case kReturnNothing: throw xReturnIssued();
            case kFail: throw xException(0x70503);
            case kEnd: break;
        }
    }

private:
    Kind mKind;
    BodyLog& mLog;
    bool mOriginal;
};

class SqlFunctions : public SqlTest {
protected:
    I_DatabaseEx* DbEx() const { return static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID)); }
    // The body is handed over ready-made, so what the function does comes from kind and not from
    // the text beside it.
    void Function(char const* name, Body::Kind kind, bool isUDF = true) {
        smart_ptr<I_StoredProcedure> p = DbEx()->CreateStoredProcedure(
            String(name), String("CREATE FUNCTION ") << name, smart_ptr<I_Node>(new Body(kind, log)));
        p->put_IsUDF(isUDF);
    }
    smart_ptr<I_ENode> Execute(char const* name) {
        String n(name);
        return UDF_Execute(DbEx(), n, nullptr);
    }
    // One log serves every function a test defines, so its counts are sums over all their bodies.
    BodyLog log;
};

TEST_F(SqlFunctions, EachCallRunsAFreshPreparedCopyAndAnswersItsReturn) {
    Function("f", Body::kReturnValue);
    for (long long expected : {41, 42}) {
        smart_ptr<I_ENode> r = Execute("f");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->llong_val(0), expected);
    }
    EXPECT_EQ(log.copies, 2);
    EXPECT_EQ(log.prepared, 2);
    EXPECT_EQ(log.originalPrepared, 0) << "the cached body is never prepared";
    // Only the number is checked, as the second environment may lie at the address the first one
    // had.
    ASSERT_EQ(log.environments.size(), 2u);
}

TEST_F(SqlFunctions, ReturnWithoutAValueEndWithoutReturnAndOtherErrors) {
    Function("none", Body::kReturnNothing);
    Function("ends", Body::kEnd);
    Function("fails", Body::kFail);
    Thrown t = ThrownBy([&] { Execute("none"); });
    EXPECT_EQ(t.code, 0x55502u);
    EXPECT_EQ(t.arg, "RETURN no-value");
    // Falling off the end is no error: the answer is a null pointer, and a throw here would fail
    // the test.
    EXPECT_FALSE(Execute("ends"));
    EXPECT_EQ(ThrownBy([&] { Execute("fails"); }).code, 0x70503u) << "passes unchanged";
    t = ThrownBy([&] { Execute("nosuch"); });
    EXPECT_EQ(t.code, 0x92501u);
    EXPECT_EQ(t.arg, "nosuch");
}

TEST_F(SqlFunctions, ADatabaseWithoutTheSqlFaceHasNoFunctionToRun) {
    smart_ptr<I_Database> plain = CreateDatabase(kStorage_RAM, false);
    auto* ex = static_cast<I_DatabaseEx*>(plain->QueryInterface(I_DatabaseEx::kIID));
    // The plain database does have the extended interface, so the refusal below is not due to a
    // null ex.
    ASSERT_TRUE(ex);
    String name("f");
    Thrown t = ThrownBy([&] { UDF_Execute(ex, name, nullptr); });
    EXPECT_EQ(t.code, 0x92501u);
    EXPECT_EQ(t.arg, "f");
    Function("g", Body::kReturnValue);
    // The procedure has a cached body that could be prepared; what is lacking is the SQL face of
    // the database passed with it. The call returns quietly, where UDF_Execute throws.
    UDF_Prepare(ex, DbEx()->get_StoredProcedure(String("g")).get());
    EXPECT_EQ(log.prepared, 0) << "nothing is prepared for a database without the SQL face";
}

TEST_F(SqlFunctions, PreparingACachedBodyPreparesACopyAndTextsWithoutOneAreRefused) {
    Function("f", Body::kReturnValue);
    UDF_Prepare(DbEx(), DbEx()->get_StoredProcedure(String("f")).get());
    EXPECT_EQ(log.prepared, 1);
    EXPECT_EQ(log.runs, 0);
    // Procedures read from the schema have no cached body: the text is parsed.
    smart_ptr<I_StoredProcedure> empty =
        DbEx()->CreateStoredProcedure(String("blank"), String("-- nothing"), nullptr);
    Thrown t = ThrownBy([&] { UDF_Prepare(DbEx(), empty.get()); });
    EXPECT_EQ(t.code, 0x55503u);
    EXPECT_EQ(t.arg, "blank");
    smart_ptr<I_StoredProcedure> other = DbEx()->CreateStoredProcedure(String("other"), String("LOG x"), nullptr);
    EXPECT_EQ(ThrownBy([&] { UDF_Prepare(DbEx(), other.get()); }).code, 0x55503u) << "no definition, no body";
}

TEST_F(SqlFunctions, TheFunctionNodeRunsTheBodyThroughTheHooksOfTheSqlDatabase) {
    EXPECT_EQ(pUDF_Execute.load(), &UDF_Execute);
    EXPECT_EQ(pUDF_Prepare.load(), &UDF_Prepare);
    Function("f", Body::kReturnValue);
    Function("bad", Body::kFail);
    // Registered in the database's own factory, where make_func is to find the names through
    // DbEx().
    ASSERT_TRUE(RegisterFunc(String("f"), &make_user_defined_func_int, *DbEx()->get_FuncFactory()));
    ASSERT_TRUE(RegisterFunc(String("bad"), &make_user_defined_func_int, *DbEx()->get_FuncFactory()));
    Environment env(DbEx());
    for (char const* name : {"f", "bad"}) {
        smart_ptr<ENode_Func> node = make_func(name, nullptr, DbEx());
        ASSERT_TRUE(dynamic_cast<ENode_Func_UDF*>(node.get())) << name;
        // Preparing must succeed for "bad" as well: its body fails only when run.
        node->Preprocess(&env);
        if (std::string(name) == "f") {
            // 41 is the answer of the first run, so Preprocess ran nothing; the 42 that follows
            // shows the second read ran the body again.
            EXPECT_EQ(node->long_val(1), 41);
            EXPECT_EQ(node->llong_val(2), 42);
            EXPECT_FALSE(node->is_null());
        } else {
            EXPECT_EQ(ThrownBy([&] { node->long_val(1); }).code, 0x70503u);
        }
    }
}

TEST_F(SqlFunctions, ReadingTheSchemaRegistersFunctionsAndPreparesEveryProcedure) {
    orx::test::TempFolder folder;
    String path = String::fromUtf8((folder.path() / "udf.zdb").string());
    // Each call builds a new database object over the same path, so the second one knows the
    // procedures only from the file. The location has to be set before Create or Open.
    auto open = [&](bool create) {
        smart_ptr<I_SqlDatabase> d = CreateSqlDatabase(kStorage_Disk, false);
        smart_ptr<I_Database> base = d->get_BaseDatabase();
        base->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path).get()));
        if (create)
            base->Create();
        else
            base->Open();
        return d;
    };
    {
        smart_ptr<I_SqlDatabase> d = open(true);
        auto* ex = static_cast<I_DatabaseEx*>(d->QueryInterface(I_DatabaseEx::kIID));
        // Both texts lack a CREATE definition, so neither can be prepared when the schema is read
        // back.
        ex->CreateStoredProcedure(String("twice"), String("LOG a"), nullptr)->put_IsUDF(true);
        ex->CreateStoredProcedure(String("proc"), String("LOG b"), nullptr);
        d->get_BaseDatabase()->Close();
    }
    // Installed before the open, which is when the warnings are written.
    gWarnings = LogArrayPtr(new LogArray(0, kNotOwnItems));
    smart_ptr<I_SqlDatabase> d = open(false);
    LogArrayPtr warnings = gWarnings;
    // Reset before the first assertion, so that a failing ASSERT, which leaves the test at once,
    // cannot leave this log installed for later tests.
    gWarnings = nullptr;
    ASSERT_TRUE(d->get_BaseDatabase()->get_IsOpen()) << "procedures that do not prepare leave the open going";
    auto* ex = static_cast<I_DatabaseEx*>(d->QueryInterface(I_DatabaseEx::kIID));
    // The function's name waits in the database's map with no result type.
    smart_ptr<ENode_Func> made(CreateFunc(String("twice"), *ex->get_FuncFactory()));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_ResultType(), 0u);
    EXPECT_FALSE(smart_ptr<ENode_Func>(CreateFunc(String("proc"), *ex->get_FuncFactory()))) << "a procedure is no function";
    std::vector<std::string> logged;
    // Log items are numbered from 1, so the last index is get_Count() itself.
    for (std::uint32_t i = 1; i <= warnings->get_Count(); ++i) logged.push_back(warnings->get_ItemAt(i).toUtf8());
    auto has = [&](std::string const& text) {
        for (auto const& l : logged)
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    // Finding both names shows that one failed procedure does not keep the other from being tried.
    EXPECT_TRUE(has("twice - not valid.")) << ::testing::PrintToString(logged);
    EXPECT_TRUE(has("proc - not valid.")) << ::testing::PrintToString(logged);
    d->get_BaseDatabase()->Close();
}

}  // namespace
}  // namespace orx::zsql::test
