// What every link shares: renaming with its refusals, the rules in 1 to 4,
// the changes that persist and those a read-only database refuses, a link
// without a database, and finding a link by name.
#include "links/link_fixture.h"
#include "links/link_imp.h"
#include "links/link_on_values.h"

namespace orx::test {
namespace {

// Tests the link calls on a link on values named KP, from K.id to P.ptr, which SetUp creates anew
// for each test with 3 for both rules. Tests of lasting changes look at the live objects first and
// then reopen the database. After a reopen the link is looked up by name again, because the member
// still refers to the link of the closed database. Refusals are compared by error code, and the
// state is read afterwards to show that a refused call changed nothing.
class LinkBase : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        MakeKeyAndPointer();
        link = LinkOnValues("KP", Table("K")->get_Field(String("id")), Table("P")->get_Field(String("ptr")), 3, 3);
        ASSERT_NE(link, nullptr);
    }
    void TearDown() override {
        // The reference is given up before the base class closes the database the link belongs to.
        link = nullptr;
        LinkTest::TearDown();
    }
    smart_ptr<I_Link> link;
};

TEST_F(LinkBase, RenamesAreCheckedAndReachEveryIndex) {
    struct Case {
        char const* name;
        std::uint32_t error;
        char const* after;
    } cases[] = {
        {"9lives", 0x81507, "KP"},
        {"P", 0x81501, "KP"},     // a table's name
        {"kp", 0, "KP"},          // only the case differs: nothing changes
        {"Orders", 0, "Orders"},
    };
    // The cases run on one link and build on each other: the two refused names must leave KP in
    // place for the case-only rename to meet it, and the last case sets the name that the lookups
    // below expect.
    for (auto const& c : cases) {
        EXPECT_EQ(ErrorOf([&] { link->put_LinkName(String(c.name)); }), c.error) << c.name;
        EXPECT_EQ(link->get_LinkName(), String(c.after)) << c.name;
    }
    // Lookup by name ignores case, and the old name must be gone from the database as well as from
    // the tables.
    EXPECT_EQ(db->get_Link(String("orders")), link);
    EXPECT_EQ(db->get_Link(String("KP")), nullptr);
    EXPECT_EQ(Table("K")->get_Link(String("Orders")), link);
    EXPECT_EQ(Table("P")->get_Link(String("Orders")), link);
    EXPECT_EQ(Table("P")->get_Link(String("KP")), nullptr);
    Reopen();
    EXPECT_NE(db->get_Link(String("Orders")), nullptr);
    EXPECT_EQ(db->get_Link(String("KP")), nullptr);
}

TEST_F(LinkBase, RulesLieInOneToFourAndPersist) {
    struct Case {
        bool deletion;
        std::uint32_t rule;
        std::uint32_t error;
    } cases[] = {{true, 0, 0x81522}, {true, 5, 0x81522}, {true, 2, 0}, {false, 9, 0x81523}, {false, 4, 0}};
    // Refused values come before the accepted one for each rule, and 0 and 5 lie just outside the
    // range. The getters below therefore show the accepted 2 and 4, and deletion and update each
    // have their own error code.
    for (auto const& c : cases) {
        std::uint32_t error = ErrorOf([&] {
            if (c.deletion)
                link->put_OnDelete(static_cast<EOnDeletion>(c.rule));
            else
                link->put_OnUpdate(static_cast<EOnUpdate>(c.rule));
        });
        EXPECT_EQ(error, c.error) << c.deletion << " " << c.rule;
    }
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(link->get_OnUpdate(), kOnUpdate_SetDefault);
    Reopen();
    smart_ptr<I_Link> again = db->get_Link(String("KP"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(again->get_OnUpdate(), kOnUpdate_SetDefault);
}

TEST_F(LinkBase, AReadOnlyDatabaseRefusesChangesFirst) {
    db->Close();
    db = NewDatabase();
    // The flag is set before Open, on a new database object over the files just closed.
    db->put_IsReadOnly(true);
    db->Open();
    smart_ptr<I_Link> stored = db->get_Link(String("KP"));
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->get_IsReadOnly());
    // The new name and the rule would both be valid, so the error can only come from the read-only
    // state.
    EXPECT_EQ(ErrorOf([&] { stored->put_LinkName(String("Other")); }), 0x51503u);
    EXPECT_EQ(ErrorOf([&] { stored->put_OnDelete(kOnDelete_Cascade); }), 0x51503u);
    EXPECT_EQ(stored->get_LinkName(), String("KP"));
    // Restrict is the 3 that SetUp passed.
    EXPECT_EQ(stored->get_OnDelete(), kOnDelete_Restrict);
    EXPECT_EQ(ErrorOf([&] { stored->put_IsReadOnly(false); }), 0xA000u);
}

TEST_F(LinkBase, ALinkWithoutADatabase) {
    // Built by its constructor instead of CreateLink, with a null database as the first argument.
    smart_ptr<I_Link> loose(new Link_On_Values(nullptr, 7, String("Loose"), Table("K")->get_Field(String("id")),
                                               Table("P")->get_Field(String("ptr")), kOnDelete_Restrict,
                                               kOnUpdate_Restrict, false, true));
    EXPECT_EQ(loose->get_Database(), nullptr);
    // With no database to ask, the question fails instead of answering false.
    EXPECT_EQ(ErrorOf([&] { loose->get_IsReadOnly(); }), 0xA000u);
    // Not registered: the tables do not know it.
    EXPECT_EQ(Table("K")->get_Link(String("Loose")), nullptr);
    EXPECT_EQ(loose->get_Size(), 0u);
}

TEST_F(LinkBase, FindLinkByName) {
    std::vector<smart_ptr<I_Link>> none;
    EXPECT_EQ(FindLink(none, String("KP")), nullptr);
    std::vector<smart_ptr<I_Link>> links{link};
    EXPECT_EQ(FindLink(links, String("kP")), link.get());
    // The whole name has to match; a name that merely begins with KP finds nothing.
    EXPECT_EQ(FindLink(links, String("KPX")), nullptr);
}

TEST_F(LinkBase, DroppingALinkLeavesNoTraceInTablesOrSchema) {
    db->DropLink(link);
    EXPECT_EQ(db->get_Link(String("KP")), nullptr);
    // The tables keep lists of their own, so both are checked before the reopen, while a stale
    // entry would still be in memory.
    EXPECT_EQ(Table("K")->get_LinkCount(), 0u);
    EXPECT_EQ(Table("P")->get_LinkCount(), 0u);
    link = nullptr;
    Reopen();
    EXPECT_EQ(db->get_Link(String("KP")), nullptr);
    EXPECT_EQ(Table("P")->get_LinkCount(), 0u);
}

}  // namespace
}  // namespace orx::test
