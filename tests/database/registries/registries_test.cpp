// The table and link registries and the names of objects: generated names,
// the name space that tables and links share (refused both ways), ID
// counters, RAM and local temporary tables, lookups, renames and drops.
#include "database/database_fixture.h"
#include "kernel/process/client_context.h"
#include "kernel/objects/name_checks.h"
#include "support/error_of.h"
#include "support/open_storage.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

// A link as the registry sees it: a name, an ID and nothing on disk.
class NamedLink : public OpenStorage<I_Link> {
    ORX_IMPLEMENT_REFCOUNT
public:
    NamedLink(char const* name, std::int32_t id) : mName(name), mID(id) {}
    // Answers for I_Link alone and gives null for other interfaces. The cast to I_Link comes
    // before the conversion to void pointer, so the caller may cast the result straight back to
    // I_Link.
    void* QueryInterface(unsigned int iid) const override {
        return iid == I_Link::kIID ? static_cast<I_Link*>(const_cast<NamedLink*>(this)) : nullptr;
    }
    bool get_IsStatic() const override { return false; }
    String get_LinkName() const override { return mName; }
    std::int32_t get_ID() const override { return mID; }

private:
    String mName;
    std::int32_t mID;
};

class Registries : public DatabaseTest {
protected:
    // The base fixture goes first, then the database is created, so a test body starts with an
    // open database that has no user tables.
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
    }
    void TearDown() override {
        // The database is let go before the base fixture tears down what it set up.
        db = nullptr;
        DatabaseTest::TearDown();
    }
    smart_ptr<I_Database> db;
};

TEST_F(Registries, EmptyNamesAreGeneratedFromTheNextIDs) {
    smart_ptr<I_TableEx> first = db->CreateTable(String());
    EXPECT_EQ(first->get_Name(), String("table_3"));  // IDs 1 and 2 are the system tables'
    EXPECT_EQ(first->get_ID(), 3u);
    // Temporary tables count on their own, downwards: the second has ID -2 and its name takes the
    // number without the sign. They use up none of the positive IDs, so the next table below gets
    // 4.
    smart_ptr<I_TableEx> tmp1 = db->CreateTable(String(), kTableKindTemporary);
    smart_ptr<I_TableEx> tmp2 = db->CreateTable(String(), kTableKindTemporary);
    EXPECT_EQ(tmp1->get_Name(), String("tmp_table_1"));
    EXPECT_EQ(tmp2->get_Name(), String("tmp_table_2"));
    EXPECT_EQ(static_cast<std::int32_t>(tmp2->get_ID()), -2);
    // A taken candidate gets the number once more.
    db->CreateTable(String("table_5"));  // ID 4: the next is 5
    // The next ID is 5, but the table with ID 4 already has the name table_5. The number is
    // appended again, which gives table_55.
    EXPECT_EQ(db->CreateTable(String())->get_Name(), String("table_55"));
    EXPECT_EQ(ChooseUniqueLinkName(&Imp(db), 7), String("Link_7"));
}

TEST_F(Registries, TablesAndLinksShareOneNameSpace) {
    db->CreateTable(String("People"));
    // The double goes straight into the registry, so the name Owns is taken without CreateLink
    // having run.
    Imp(db).AddLink(smart_ptr<I_Link>(new NamedLink("Owns", 1)));
    // Empty but not null: the link cases that pass it are refused for their names, while the
    // NoProps case passes null and gets a code of its own.
    smart_ptr<I_PropertyContainer const> props(new PropertyContainer);
    struct Case {
        std::function<void()> make;
        std::uint32_t code;
    } cases[] = {
        {[&] { db->CreateTable(String("Owns")); }, 0x70506},
        {[&] { db->CreateTable(String("people")); }, 0x70506},  // identifiers ignore case
        {[&] { db->CreateLink(String("People"), kLink_Binary, props, false, false); }, 0x81501},
        {[&] { db->CreateLink(String("OWNS"), kLink_Binary, props, false, false); }, 0x81501},
        {[&] { db->CreateTable(String("9lives")); }, 0x70502},
        {[&] { db->CreateLink(String("#x"), kLink_Binary, props, false, false); }, 0x81507},
        {[&] { db->CreateLink(String("NoProps"), kLink_Binary, nullptr, false, false); }, 0x99513},
    };
    // A case that raises nothing is recorded as a failure and the loop goes on, so one run shows
    // the result of the whole table.
    for (auto const& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << std::hex << c.code << " not raised";
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), c.code);
        }
    }
    // Still only People and Owns: a refused name must leave nothing in either registry.
    EXPECT_EQ(db->get_TableCount(), 1u);
    EXPECT_EQ(db->get_LinkCount(), 1u);
    // No link class makes a link of this kind: refused, nothing registered.
    EXPECT_EQ(ErrorOf([&] { db->CreateLink(String("Free"), kLink_ObjectsPtr, props, false, false); }), 0x23507u);
    EXPECT_EQ(db->get_LinkCount(), 1u);
    EXPECT_TRUE(db->get_Link(String("owns")));
    EXPECT_TRUE(db->GetLinkByID(1));
    // An integer given to get_Link is a position counted from 1, and there is one link.
    EXPECT_FALSE(db->get_Link(2));
}

TEST_F(Registries, LookupsByPositionNameAndID) {
    smart_ptr<I_TableEx> a = db->CreateTable(String("A"));
    smart_ptr<I_TableEx> b = db->CreateTable(String("B"));
    // Positions run from 1 to the count in the order of creation; 0 and 3 lie just outside and
    // give null.
    EXPECT_EQ(db->get_TableEx(1), a);
    EXPECT_EQ(db->get_TableEx(2), b);
    EXPECT_FALSE(db->get_TableEx(0));
    EXPECT_FALSE(db->get_TableEx(3));
    EXPECT_EQ(db->get_Table(String("b")), b);
    EXPECT_EQ(db->GetTableByID(static_cast<std::int32_t>(a->get_ID())), a);
    EXPECT_FALSE(db->GetTableByID(99));
    // The system tables are found by name but not counted.
    EXPECT_TRUE(db->get_Table(String("sysItem")));
    EXPECT_EQ(db->get_TableCount(), 2u);
    // A rename must move the name in the lookup too: the old name finds nothing and the new one
    // finds the same object.
    a->put_Name(String("A2"));
    EXPECT_FALSE(db->get_Table(String("A")));
    EXPECT_EQ(db->get_Table(String("A2")), a);
}

TEST_F(Registries, MemoryTablesAreTemporaryAndLeaveNoItem) {
    // The kind asked for is the ordinary user kind; the RAM storage alone makes the table
    // temporary and gives it a negative ID.
    smart_ptr<I_TableEx> ram = db->CreateTable(String("Ram"), kTableKindUser, kStorage_RAM);
    EXPECT_TRUE(ram->get_IsTemporary());
    EXPECT_LT(static_cast<std::int32_t>(ram->get_ID()), 0);
    auto* s = static_cast<I_SchemaStorable*>(ram->QueryInterface(I_SchemaStorable::kIID));
    // A schema object ID of 0 means that the table has no item in the schema, which is why the
    // reopen below cannot bring it back.
    EXPECT_EQ(s->get_SchemaObjectID(), 0u);
    db->Close();
    db->Open();
    EXPECT_FALSE(db->get_Table(String("Ram")));
}

TEST_F(Registries, LocalTemporaryTablesBelongToTheirClient) {
    // The client context is shared state that outlives the test, so it is copied whole here and
    // put back at the end.
    ClientContext saved = *GetClientContext();
    GetClientContext()->mClientKey = 42;
    smart_ptr<I_TableEx> mine = db->CreateTable(String("#scratch"));
    // The real name is the visible one plus the client key, so two clients can each have a
    // #scratch.
    EXPECT_EQ(mine->get_Name(), String("#scratch_42"));
    EXPECT_TRUE(mine->get_IsTemporary());
    EXPECT_EQ(db->get_Table(String("#scratch")), mine);
    String visible = mine->get_Name();
    // The function edits its argument in place and returns true only when the suffix is the
    // current client's key: with key 42, #scratch_42 becomes #scratch.
    EXPECT_TRUE(Build_VisibleName_From_RealName_For_LocalTmpTable(visible));
    EXPECT_EQ(visible, String("#scratch"));
    GetClientContext()->mClientKey = 43;
    // The lookup adds the current key, now 43, so the first client's table is not found and the
    // same visible name can be used again.
    EXPECT_FALSE(db->get_Table(String("#scratch")));
    smart_ptr<I_TableEx> theirs = db->CreateTable(String("#scratch"));
    EXPECT_NE(theirs, mine);
    String other = mine->get_Name();
    // The suffix 42 does not match key 43: the result is false and the name keeps its suffix.
    EXPECT_FALSE(Build_VisibleName_From_RealName_For_LocalTmpTable(other));
    EXPECT_EQ(other, String("#scratch_42"));
    *GetClientContext() = saved;
}

TEST_F(Registries, DroppedTablesLeaveNothingAndIDsContinueAfterTheLargest) {
    smart_ptr<I_TableEx> keep = db->CreateTable(String("Keep"));   // 3
    smart_ptr<I_TableEx> gone = db->CreateTable(String("Gone"));   // 4
    db->CreateTable(String("Last"));                              // 5
    // The field gives the table something below it in the schema, so the drop has more than the
    // table itself to remove.
    AddField(gone.get(), "v", kTypeLong);
    db->DropTable(gone);
    EXPECT_FALSE(db->get_Table(String("Gone")));
    EXPECT_EQ(db->get_TableCount(), 2u);
    db->DropTable(db->get_Table(String("Last")));
    db->Close();
    db->Open();
    EXPECT_EQ(db->get_TableCount(), 1u);
    EXPECT_FALSE(db->get_Table(String("Gone")));
    // The largest ID in the file is 3: tables 4 and 5 were made and dropped.
    EXPECT_EQ(db->CreateTable(String("Next"))->get_ID(), 4u);
}

TEST_F(Registries, ReadOnlyDatabaseRefusesSchemaChanges) {
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    // Set after T is made, so that there is a table whose drop and new field can be refused.
    db->put_IsReadOnly(true);
    EXPECT_THROW(db->CreateTable(String("U")), xDBError);
    EXPECT_THROW(db->DropTable(t), xDBError);
    EXPECT_THROW(AddField(t.get(), "f", kTypeLong), xDBError);
    // Temporary and memory tables are still made.
    EXPECT_TRUE(db->CreateTable(String("R"), kTableKindUser, kStorage_RAM));
    EXPECT_EQ(db->get_Table(String("T")), t);
}

}  // namespace
}  // namespace orx::test
