// Lists of a database's persistent schema objects: temporary objects are
// left out, and the Pointers forms follow the dump order.
#include <gtest/gtest.h>

#include "database/database_fixture.h"
#include "kernel/process/client_context.h"
#include "kernel/objects/schema_object_lists.h"

namespace orx::test {
namespace {

// Each test starts from a newly created database, adds objects through the db and ex interfaces,
// and compares the names in the lists with the expected ones. The two pointers are faces of one
// database, taken in SetUp and given up in TearDown. The sort order of the Pointers forms is a
// global that outlives a test, so TearDown sets it back.
class SchemaObjectLists : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
        // QueryInterface hands back an untyped pointer, so the cast must name the same interface
        // as the id asked for.
        ex = smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID)));
    }
    void TearDown() override {
        // Runs even after a failed check, so a test that sorts by name cannot change the order
        // seen by the next one.
        gDumpSortOrder = kDumpSortOrder_Creation;
        ex = nullptr;
        // An open database stays in the process-wide list: close it so it goes.
        if (db) db->Close();
        db = nullptr;
        DatabaseTest::TearDown();
    }
    // Turns a list into plain strings that EXPECT_EQ can compare and print. The caller passes the
    // way to get a name, so one helper serves tables, views, styles and procedures.
    template <class T, class Name>
    static std::vector<std::string> Names(smart_ptr<ArrayOfClasses<T*>> const& list, Name name) {
        std::vector<std::string> out;
        // These lists count from 1, and the last item is at get_Count() itself.
        for (std::uint32_t i = 1; i <= list->get_Count(); ++i) out.push_back(name(list->get_ItemAt(i)).toUtf8());
        return out;
    }
    static std::vector<std::string> TableNames(smart_ptr<TableExList> const& list) {
        return Names(list, [](I_TableEx* t) { return t->get_Name(); });
    }

    smart_ptr<I_Database> db;
    smart_ptr<I_DatabaseEx> ex;
};

TEST_F(SchemaObjectLists, AnEmptyDatabaseGivesEmptyLists) {
    smart_ptr<TableExList> tables = GetPermanentTablesEx(ex);
    EXPECT_EQ(tables->get_Count(), 0u);
    // No room is reserved either when there is nothing to list.
    EXPECT_EQ(tables->get_Capacity(), 0u);
    EXPECT_EQ(GetPermanentSPs(ex)->get_Count(), 0u);
    EXPECT_EQ(GetPermanentLinks(ex)->get_Count(), 0u);
}

// Zeta is made before Alpha, so the expected lists also show that the order is that of creation
// and not of names. A system table is not among the permanent ones; it has its own list and the
// combined one.
TEST_F(SchemaObjectLists, TemporaryObjectsAreLeftOut) {
    db->CreateTable(String("Zeta"));
    db->CreateTable(String("Tmp"), kTableKindTemporary);
    db->CreateTable(String("Alpha"));
    db->CreateTable(String("Sys"), kTableKindSystem);
    // The flag at the end marks the temporary object: Style with false is listed, Mine with true
    // is not. The last argument of CreateView works the same way.
    ex->CreateIndexStyle(String("Style"), false);
    ex->CreateIndexStyle(String("Mine"), true);
    db->CreateView(String("Recent"), String("CREATE VIEW Recent AS SELECT 1"), nullptr, nullptr, false);
    db->CreateView(String("Scratch"), String("CREATE VIEW Scratch AS SELECT 2"), nullptr, nullptr, true);
    EXPECT_EQ(TableNames(GetPermanentTablesEx(ex)), (std::vector<std::string>{"Zeta", "Alpha"}));
    EXPECT_EQ(TableNames(GetSystemTablesEx(ex)), (std::vector<std::string>{"Sys"}));
    EXPECT_EQ(TableNames(GetPermanentAndSystemTablesEx(ex)), (std::vector<std::string>{"Zeta", "Alpha", "Sys"}));
    EXPECT_EQ(Names(GetPermanentIndexStyles(ex), [](I_IndexStyle* s) { return s->get_Name(); }),
              (std::vector<std::string>{"Style"}));
    EXPECT_EQ(Names(GetPermanentViews(ex), [](I_View* v) { return v->get_Name(); }),
              (std::vector<std::string>{"Recent"}));
    EXPECT_EQ(GetPermanentTriggers(ex)->get_Count(), 0u);
}

// Objects are created in reverse alphabetical order so that the two dump orders give different
// lists.
TEST_F(SchemaObjectLists, PointersFollowTheDumpOrder) {
    db->CreateTable(String("Zeta"));
    db->CreateTable(String("Alpha"));
    ex->CreateStoredProcedure(String("b"), String(), nullptr);
    ex->CreateStoredProcedure(String("a"), String(), nullptr);
    db->CreateView(String("vb"), String("CREATE VIEW vb AS SELECT 1"), nullptr, nullptr, false);
    db->CreateView(String("va"), String("CREATE VIEW va AS SELECT 2"), nullptr, nullptr, false);
    auto viewNames = [](I_View* v) { return v->get_Name(); };
    EXPECT_EQ(TableNames(GetPermanentTablesExPointers(ex)), (std::vector<std::string>{"Zeta", "Alpha"}));
    EXPECT_EQ(Names(GetPermanentViewPointers(ex), viewNames), (std::vector<std::string>{"vb", "va"}));
    // The same objects are listed again after the switch, so the order is taken when a list is
    // asked for and not when an object is created.
    gDumpSortOrder = kDumpSortOrder_Name;
    EXPECT_EQ(TableNames(GetPermanentTablesExPointers(ex)), (std::vector<std::string>{"Alpha", "Zeta"}));
    EXPECT_EQ(Names(GetPermanentSPPointers(ex), [](I_StoredProcedure* p) { return p->get_Name(); }),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Names(GetPermanentViewPointers(ex), viewNames), (std::vector<std::string>{"va", "vb"}));
}

TEST_F(SchemaObjectLists, ADepartingClientWithNothingStoredChangesNothing) {
    smart_ptr<I_Sequence> s = ex->CreateSequence(String("s"), false, false, 1, 10, 1, false, 1);
    // The sequence value drawn next belongs to client 5. The departure of 99 leaves it at 1; the
    // departure of 5 drops it, and the current value then reads -1.
    GetClientContext()->mClientKey = 5;
    s->get_NextValue();
    OnClientDestroy(99);
    EXPECT_EQ(s->get_CurrentValue(), 1);
    OnClientDestroy(5);
    EXPECT_EQ(s->get_CurrentValue(), -1);
    // The context outlives the test, so the key goes back to 0 for those that follow.
    GetClientContext()->mClientKey = 0;
}

}  // namespace
}  // namespace orx::test
