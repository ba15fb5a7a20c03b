// Names in statements resolved to schema objects: literal names and names
// of variables holding them, the refusals with their codes and arguments,
// closed databases, tables and views, and the database list lookup.
#include <gtest/gtest.h>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/constants/enode_text.h"
#include "expressions/parameter_def.h"
#include "fields/i_field_ex.h"
#include "sql/i_sql_database.h"
#include "sql/name_resolution.h"
#include "sql/sql_environment.h"
#include "sql/sql_test_support.h"
#include "support/error_of.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::zsql::test {
namespace {

using orx::test::ErrorOf;

// Code 0 with no arguments stands for a call that threw nothing, so a missing refusal fails the
// comparison of codes.
struct Refusal {
    std::uint32_t code = 0;
    std::vector<std::string> args;
};

// Only an xException becomes a Refusal; anything else goes on to the test framework. A null
// argument is kept as an empty text, so the number and the places of the arguments stay right.
Refusal RefusalOf(std::function<void()> const& f) {
    Refusal r;
    try {
        f();
    } catch (xException const& e) {
        r.code = e.get_ErrorCode();
        for (int i = 0; i < e.get_ArgCount(); ++i) {
            char16_t const* a = e.get_Arg(i);
            r.args.push_back(a ? String(a).toUtf8() : std::string());
        }
    }
    return r;
}

class NameResolution : public SqlTest {
protected:
    void SetUp() override {
        SqlTest::SetUp();
        // The environment is built on the database's extended interface, and the resolvers take
        // the base database beneath it. If that database has no extended interface, base stays
        // null.
        auto* ex = static_cast<I_SqlDatabaseEx*>(db->QueryInterface(I_SqlDatabaseEx::kIID));
        env = std::make_unique<SqlEnvironment>(ex, String("x"), nullptr);
        base = db->get_BaseDatabase()->QueryInterface(I_DatabaseEx::kIID) ? ex->get_BaseDatabaseEx() : nullptr;
    }
    void TearDown() override {
        // Both were obtained from db, so they are let go before the base fixture takes its own
        // things down.
        env.reset();
        base = nullptr;
        SqlTest::TearDown();
    }

    void SetUserVariable(char const* name, char const* text) {
        // The node is assigned in place, so the resolvers see the new value through the same
        // environment. A null text stores a NULL, not an empty text; the casts give both branches
        // of the conditional one type.
        smart_ptr<I_ENode> v = GetUserVariable(env.get(), String(name));
        v->Assign(text ? smart_ptr<I_ENode>(new ENode_Str(String(text))) : smart_ptr<I_ENode>(new ENode_Null));
    }

    std::unique_ptr<SqlEnvironment> env;
    smart_ptr<I_DatabaseEx> base;
};

TEST_F(NameResolution, ATableIsFoundByItsNameOrByAVariableHoldingIt) {
    EXPECT_TRUE(ResolveTableName(*env, *base, String("T")));
    EXPECT_TRUE(ResolveTableName(*env, *base, String("t")));  // the database's case rule
    Refusal r = RefusalOf([&] { ResolveTableName(*env, *base, String("Persons")); });
    EXPECT_EQ(r.code, 0x70503u);
    EXPECT_EQ(r.args, std::vector<std::string>{"Persons"});
    SetUserVariable("@tab", "T");
    EXPECT_TRUE(ResolveTableName(*env, *base, String("@tab")));
    // The refusal names the text the variable holds and not the variable: "Persons", not "@tab".
    SetUserVariable("@tab", "Persons");
    r = RefusalOf([&] { ResolveTableName(*env, *base, String("@tab")); });
    EXPECT_EQ(r.args, std::vector<std::string>{"Persons"});
    // A NULL variable: its own name is the name looked up.
    SetUserVariable("@tab", nullptr);
    r = RefusalOf([&] { ResolveTableName(*env, *base, String("@tab")); });
    EXPECT_EQ(r.code, 0x70503u);
    EXPECT_EQ(r.args, std::vector<std::string>{"@tab"});
}

TEST_F(NameResolution, EachResolverRefusesWithItsOwnCodeAndAClosedDatabaseFirst) {
    // The database is a parameter, so one list serves twice: on the open database, where each
    // resolver has its code and names what it looked for, and on the closed one. Index styles and
    // indexes share a code.
    struct Case {
        char const* what;
        std::function<void(I_DatabaseEx&)> resolve;
        std::uint32_t code;
    } const cases[] = {
        {"table", [&](I_DatabaseEx& d) { ResolveTableName(*env, d, String("none")); }, 0x70503},
        {"link", [&](I_DatabaseEx& d) { ResolveLinkName(*env, d, String("none")); }, 0x81502},
        {"procedure", [&](I_DatabaseEx& d) { ResolveSPName(*env, d, String("none")); }, 0x92501},
        {"trigger", [&](I_DatabaseEx& d) { ResolveTriggerName(*env, d, String("none")); }, 0x91501},
        {"index style", [&](I_DatabaseEx& d) { ResolveIndexStyleName(*env, d, String("none")); }, 0x83507},
        {"index", [&](I_DatabaseEx& d) { ResolveIndexName(*env, d, String("none")); }, 0x83507},
        {"sequence", [&](I_DatabaseEx& d) { ResolveSequenceName(*env, d, String("none")); }, 0x52501},
        {"type", [&](I_DatabaseEx& d) { ResolveTypeName(*env, d, String("none")); }, 0x96501},
    };
    for (Case const& c : cases) {
        Refusal r = RefusalOf([&] { c.resolve(*base); });
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.args, std::vector<std::string>{"none"}) << c.what;
    }
    // From here the state of the database is checked before the name, so all the resolvers give
    // one code, and its argument holds the database's file name instead of "none". The object
    // itself lives on through base.
    db->get_BaseDatabase()->Close();
    for (Case const& c : cases) {
        Refusal r = RefusalOf([&] { c.resolve(*base); });
        EXPECT_EQ(r.code, 0x59505u) << c.what;
        ASSERT_EQ(r.args.size(), 1u) << c.what;
        EXPECT_NE(r.args[0].find("main.zdb"), std::string::npos) << r.args[0];
    }
}

TEST_F(NameResolution, DatabasesByNameAndTheEnvironmentsOwn) {
    // An empty name means the environment's own database, compared here by identity. The bare
    // environment has none, so the same empty name is refused, with the empty text as its
    // argument.
    EXPECT_EQ(ResolveDatabaseName(*env, String()).get(), base.get());
    SqlEnvironment bare(nullptr, String("x"), nullptr);
    Refusal r = RefusalOf([&] { ResolveDatabaseName(bare, String()); });
    EXPECT_EQ(r.code, 0x51504u);
    EXPECT_EQ(r.args, std::vector<std::string>{""});
    r = RefusalOf([&] { ResolveDatabaseName(*env, String("no such database")); });
    EXPECT_EQ(r.code, 0x51504u);
    EXPECT_EQ(r.args, std::vector<std::string>{"no such database"});
}

TEST_F(NameResolution, AConstraintRefusalNamesTheTableAndTheConstraint) {
    // The table is fetched directly, so only the constraint's name is left to resolve. The table
    // comes first among the arguments.
    smart_ptr<I_TableEx> t = base->get_Table(String("T"));
    Refusal r = RefusalOf([&] { ResolveConstraintName(*env, *t, String("pk")); });
    EXPECT_EQ(r.code, 0x2350Cu);
    EXPECT_EQ(r.args, (std::vector<std::string>{"T", "pk"}));
}

TEST_F(NameResolution, TablesAndViewsJoinTheUsedObjectsOnce) {
    I_TableEx* table = nullptr;
    I_View* view = nullptr;
    GetTableOrView(*env, String("T"), &table, &view);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(view, nullptr);
    // A table joins the used objects when it has the goods face, and only
    // once (the list is made with its first).
    auto usedCount = [&] { return env->get_Goods() ? env->get_Goods()->get_Count() : 0u; };
    std::uint32_t used = usedCount();
    EXPECT_LE(used, 1u);
    // The other spelling must give the same object and leave the count alone, since the object is
    // already listed if it can be.
    I_TableEx* again = nullptr;
    ResolveTableOrViewName(*env, String("t"), &again, &view);
    EXPECT_EQ(again, table);
    EXPECT_EQ(usedCount(), used);
    // The pointer still holds T from the first lookup, so the null below shows that a failed
    // search clears it. An unknown name is no error here, unlike in the single resolvers, and adds
    // nothing to the list.
    GetTableOrView(*env, String("nothing"), &table, &view);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(usedCount(), used);
}

int gPrepared = 0;

TEST_F(NameResolution, AViewIsMadeReadyByTheInstalledPreparer) {
    db->get_BaseDatabase()->CreateView(String("V"), String("CREATE VIEW V AS SELECT 1"), nullptr, nullptr, false);
    I_TableEx* table = nullptr;
    I_View* view = nullptr;
    // No preparer is installed yet: the view is found all the same, and this lookup is not in the
    // count of 1 expected below.
    GetTableOrView(*env, String("V"), &table, &view);
    EXPECT_EQ(table, nullptr);
    ASSERT_NE(view, nullptr);
    SetViewPreparer([](SqlEnvironment&, I_View&) { ++gPrepared; });
    GetTableOrView(*env, String("v"), &table, &view);
    // The preparer is not part of the environment, so it is taken out before the checks; otherwise
    // it would still be called for views looked up later.
    SetViewPreparer(nullptr);
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(gPrepared, 1);
    // A view never takes a table's name: every read of the name would be refused.
    EXPECT_EQ(ErrorOf([&] {
                  db->get_BaseDatabase()->CreateView(String("T"), String("CREATE VIEW T AS SELECT 1"), nullptr, nullptr,
                                                     false);
              }),
              0x88502u);
    EXPECT_FALSE(db->get_BaseDatabase()->get_View(String("T")));
    // After the refused CREATE VIEW the name still leads to the table.
    GetTableOrView(*env, String("T"), &table, &view);
    EXPECT_NE(table, nullptr);
}

TEST_F(NameResolution, DatabaseFilesAreSearchedInLowerCaseWithTheExtension) {
    smart_ptr<I_TableEx> files = db->get_BaseDatabase()->CreateTable(String("Files"));
    smart_ptr<PropertyContainer> len = new PropertyContainer;
    len->Add(new Prop_Simple(String("MaxLen"), 60LL));
    smart_ptr<I_FieldEx> field =
        files->CreateField(String("name"), kTypeString, kFieldNullable, smart_ptr<I_PropertyContainer>(len.get()));
    // The order of insertion fixes the record numbers the cases expect: accounts.zdb is record 1,
    // sales.zdb record 2. Each round blanks the record, fills the field through an updating value
    // and only then adds it.
    for (char const* name : {"accounts.zdb", "sales.zdb"}) {
        files->SetBlank(0);
        smart_ptr<I_Value> v = field->get_Value(kValueAccessUpdate);
        v->put_IsNull(false);
        v->put_String(String(name));
        files->AddRecord();
    }
    // The name is both input and output: it comes back in lower case, but without the extension
    // used for the search. "Sales" finds "sales.zdb" in record 2 and is left as "sales". Record 0
    // means not found, and the name is lowered even then.
    struct Case {
        char const* name;
        std::uint32_t record;
        char const* nameAfter;
    } const cases[] = {
        {"Sales", 2, "sales"},
        {"sales.zdb", 2, "sales.zdb"},
        {"ACCOUNTS", 1, "accounts"},
        {"Other", 0, "other"},
        {"", 0, ""},
    };
    for (Case const& c : cases) {
        String name(c.name);
        smart_ptr<I_Value> value = internal::CreateValue_String(internal::kValueNullable, 60, nullptr, false);
        EXPECT_EQ(FindDatabase(*env, name, *field, *value), c.record) << c.name;
        EXPECT_EQ(name.toUtf8(), c.nameAfter);
    }
    // With a variable, its content is searched for, while the name passed in stays "@db" and is
    // not replaced by what was found.
    SetUserVariable("@db", "sales");
    String name("@db");
    smart_ptr<I_Value> value = internal::CreateValue_String(internal::kValueNullable, 60, nullptr, false);
    EXPECT_EQ(FindDatabase(*env, name, *field, *value), 2u);
    EXPECT_EQ(name.toUtf8(), "@db");
}

}  // namespace
}  // namespace orx::zsql::test
