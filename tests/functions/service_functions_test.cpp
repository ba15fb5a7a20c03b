// UUID, VERSION, DATABASEVERSION, SCHEMAVERSION, CURRENT_USER_NAME and
// SLEEP: fresh identifiers at every evaluation, the versions of the
// database the call is prepared for (NULL without one), the user of a host
// server's client, and SLEEP's bound, its refusal for a client that may
// not administer the server, and its NULL and negative arguments, all
// through a sleeper that records instead of waiting.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <set>
#include <vector>

#include "database/database_imp.h"
#include "functions/function_test.h"
#include "functions/service/sleep.h"
#include "kernel/process/client_context.h"
#include "kernel/process/fake_client_handler.h"

namespace orx {
namespace {

using namespace test;

class ServiceFunctions : public FunctionTest {};

std::string Utf8(I_ENode& node, RecID id = 0) {
    std::unique_ptr<String> t = node.str_val(id, -1);
    return node.is_null() || !t ? "<null>" : t->toUtf8();
}

TEST_F(ServiceFunctions, EveryUuidIsNewAndInTheStandardLayout) {
    smart_ptr<ENode_Func> node = Call("uuid");
    EXPECT_FALSE(node->is_const());
    EXPECT_EQ(node->max_length(0), 36u);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string u = Utf8(*node, static_cast<RecID>(i % 3));
        ASSERT_EQ(u.size(), 36u) << u;
        for (std::size_t k = 0; k < u.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23) EXPECT_EQ(u[k], '-') << u;
            else EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(u[k])) && !std::isupper(u[k])) << u;
        }
        EXPECT_TRUE(seen.insert(u).second) << "repeated " << u;
    }
    // Two nodes in one row differ too, and a cut read is the start of one.
    EXPECT_NE(Utf8(*Call("uuid")), Utf8(*Call("uuid")));
    std::unique_ptr<String> cut = node->str_val(0, 8);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->length(), 8);
    // A function after it in a concatenation goes on right after its text.
    std::string joined = Eval("concat", {Call("uuid").get(), S("x")});
    EXPECT_EQ(joined.size(), 37u);
    EXPECT_EQ(joined.back(), 'x');
}

TEST_F(ServiceFunctions, VersionsOfTheEngineAndOfThePreparedDatabase) {
    std::string version = Eval("version");
    EXPECT_FALSE(version.empty());
    EXPECT_LE(version.size(), 10u);
    EXPECT_EQ(Eval("version"), version);
    EXPECT_EQ(Eval("version", {I(5)}), "error 0x9050D version 0");

    EXPECT_EQ(Eval("databaseversion"), std::to_string(kCurrentFormatVersion));
    auto& imp = *dynamic_cast<Database_imp*>(Ex());
    imp.put_SchemaVersion(7);
    EXPECT_EQ(Eval("schemaversion"), "7");
    // Argument counts are checked when the call is built, so these take
    // none either.
    EXPECT_EQ(Eval("schemaversion", {I(5)}), "error 0x9050D schemaversion 0");
    EXPECT_EQ(Eval("databaseversion", {I(5)}), "error 0x9050D databaseversion 0");
}

TEST_F(ServiceFunctions, VersionsWithoutADatabaseAreNull) {
    for (char const* name : {"databaseversion", "schemaversion"}) {
        SCOPED_TRACE(name);
        smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
        smart_ptr<ENode_Func> f = make_func(name, list, nullptr);
        Environment none;
        f->Preprocess(&none);
        EXPECT_EQ(TextOf(*f), "<null>");
        char16_t buffer[8] = {u'z'};
        EXPECT_EQ(f->str_val(0, buffer, 8), buffer);
        EXPECT_EQ(buffer[0], 0);
        EXPECT_TRUE(f->is_null());
    }
}

struct UserClient : FakeClientHandler {
    String mUser{u"alice"};
    bool mAdmin = false;
    String get_UserName() const override { return mUser; }
    zsql::I_Server* get_Server() override { return mAdmin ? &mAdminServer : nullptr; }
    FakeServer mAdminServer;
};


TEST_F(ServiceFunctions, CurrentUserNameComesFromTheHostServer) {
    EXPECT_EQ(Eval("current_user_name"), "<null>");
    UserClient client;
    ClientScope scope(&client);
    smart_ptr<ENode_Func> node = Call("current_user_name");
    EXPECT_EQ(TextOf(*node), "alice");
    EXPECT_EQ(node->define_length(0), 5u);
    std::unique_ptr<String> cut = node->str_val(0, 2);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->toUtf8(), "al");
    client.mUser = String(u"bob");
    EXPECT_EQ(TextOf(*node), "bob");
}

// ---- SLEEP --------------------------------------------------------------------------

std::vector<std::int64_t> gSlept;
void RecordSleep(std::int64_t seconds) { gSlept.push_back(seconds); }

class Sleep : public ServiceFunctions {
protected:
    void SetUp() override {
        ServiceFunctions::SetUp();
        gSlept.clear();
        mWas = ENode_Func_Sleep::put_Sleeper(&RecordSleep);
    }
    void TearDown() override {
        ENode_Func_Sleep::put_Sleeper(mWas);
        ServiceFunctions::TearDown();
    }
    ENode_Func_Sleep::Sleeper mWas = nullptr;
};

TEST_F(Sleep, SecondsAreBoundedAndNullOrNegativeNeverWait) {
    struct Case {
        smart_ptr<I_ENode> arg;
        std::string result;
        std::vector<std::int64_t> slept;
    };
    std::vector<Case> cases = {
        {I(1), "1", {1}},
        {I(0), "1", {0}},
        {I(600), "1", {600}},
        {I(900), "1", {600}},
        {I(1LL << 40), "1", {600}},
        {I(-5), "1", {0}},
        {I(-(1LL << 40)), "1", {0}},
        {Null(), "<null>", {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(TextOf(*c.arg));
        gSlept.clear();
        EXPECT_EQ(TextOf(*Call("sleep", {c.arg})), c.result);
        EXPECT_EQ(gSlept, c.slept);
    }
    // The 32-bit read compares its own width.
    gSlept.clear();
    EXPECT_EQ(Call("sleep", {I(900)})->long_val(0), 1);
    EXPECT_EQ(Call("sleep", {I(-3)})->long_val(0), 1);
    EXPECT_EQ(gSlept, (std::vector<std::int64_t>{600, 0}));
    EXPECT_EQ(Eval("sleep"), "error 0x9050C sleep 1");
    EXPECT_EQ(Eval("sleep", {I(1), I(2)}), "error 0x9050D sleep 1");
}

TEST_F(Sleep, UnderAServerOnlyAnAdministratorSleeps) {
    UserClient client;
    ClientScope scope(&client);
    smart_ptr<ENode_Func> node = Call("sleep", {I(3)});
    EXPECT_EQ(node->llong_val(0), 0);
    EXPECT_FALSE(node->is_null());
    EXPECT_TRUE(gSlept.empty());
    client.mAdmin = true;
    EXPECT_EQ(node->llong_val(0), 1);
    EXPECT_EQ(gSlept, (std::vector<std::int64_t>{3}));
}

TEST_F(ServiceFunctions, ARealSleepWaitsItsSeconds) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Call("sleep", {I(1)})->llong_val(0), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(990));
}

}  // namespace
}  // namespace orx
