// Foreign keys: a pointer field of one table tied to the key of another
// through a link on values. Pointers without a key are refused, the rules
// follow deletions and key changes of the referenced records, a referenced
// key cannot be dropped, and a foreign key comes back from its link at open.
#include "links/link_fixture.h"

namespace orx::test {
namespace {

// Ties a pointer field to a key through a foreign key, then adds, changes and deletes records and
// reads back the error code and the pointer column. The rule test runs once per row of kFkRules;
// the others each follow one case, such as a self reference or a reopened database. MakeTables has
// to run before F can find Parent and Child, which are looked up by name on each call, so the same
// calls work after Reopen. Constraints reaches the drop and lookup functions through
// QueryInterface and uses the result at once, so it is for tables that offer I_Constrainable.
I_Constrainable& Constraints(I_TableEx* t) {
    return *static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID));
}

class ForeignKeyTest : public LinkTest {
protected:
    // Parent(id primary key, code unique) and Child(pid, note).
    void MakeTables() {
        // The primary key goes on while Parent is still empty. code is unique as well, which gives
        // a second field that a foreign key can name as its key.
        smart_ptr<I_TableEx> parent = db->CreateTable(String("Parent"));
        I_FieldEx* id = AddField(parent.get(), "id", kTypeLong, kFieldNullable);
        AddField(parent.get(), "code", kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique);
        parent->CreateConstraint(String("pk"), kConstraint_PrimaryKey, false,
                                 smart_ptr<I_PropertyContainer const>(Props({{"PrimaryKey", id}}).get()));
        smart_ptr<I_TableEx> child = db->CreateTable(String("Child"));
        AddField(child.get(), "pid", kTypeLong, kFieldNullable);
        AddField(child.get(), "note", kTypeString, kFieldNullable, MaxLength(20));
        // Adds (1, 101), (2, 102) and (3, 103). The ids match the record numbers, and tests that
        // delete or update parent 1 or 2 by record number count on that.
        for (char const* v : {"1", "2", "3"}) Add(parent.get(), {{"id", v}, {"code", std::string("10") + v}});
    }
    I_FieldEx* F(char const* table, char const* field) { return Table(table)->get_Field(String(field)); }
};

// The rule numbers, as the rows show: 1 sets NULL, 2 cascades, 3 restricts, 4 sets the default.
// The rule for the event not under test is 3 in every row, so a mix-up of the two rules would show
// as a refusal or as a missing one.
struct FkRuleCase {
    char const* name;
    long long onDelete, onUpdate;
    bool deletion;  // else the key of parent 1 becomes 7
    std::uint32_t error;
    // The pid column afterwards, as record:value. A record that is gone is left out, so "3:2
    // 4:<null>" means that children 1 and 2 were deleted.
    char const* pointers;
};

// Child: 1 and 2 refer to parent 1, 3 to parent 2, 4 to none.
FkRuleCase const kFkRules[] = {
    {"DeleteSetNull", 1, 3, true, 0, "1:<null> 2:<null> 3:2 4:<null>"},
    {"DeleteCascade", 2, 3, true, 0, "3:2 4:<null>"},
    {"DeleteRestrict", 3, 3, true, 0x23502, "1:1 2:1 3:2 4:<null>"},
    // No default: its NULL, where the children were left naming the parent gone.
    {"DeleteSetDefault", 4, 3, true, 0, "1:<null> 2:<null> 3:2 4:<null>"},
    {"UpdateSetNull", 3, 1, false, 0, "1:<null> 2:<null> 3:2 4:<null>"},
    {"UpdateCascade", 3, 2, false, 0, "1:7 2:7 3:2 4:<null>"},
    {"UpdateRestrict", 3, 3, false, 0x23502, "1:1 2:1 3:2 4:<null>"},
    {"UpdateSetDefault", 3, 4, false, 0, "1:<null> 2:<null> 3:2 4:<null>"},
};

class ForeignKeyRules : public ForeignKeyTest, public ::testing::WithParamInterface<FkRuleCase> {};

TEST_P(ForeignKeyRules, ReferencedRecordGoesOrChangesItsKey) {
    FkRuleCase const& c = GetParam();
    MakeTables();
    ASSERT_NE(ForeignKey("fk", F("Parent", "id"), F("Child", "pid"), c.onDelete, c.onUpdate), nullptr);
    I_TableEx* child = Table("Child").get();
    // These become child records 1 to 4. The last two must come through every rule unchanged,
    // since they do not refer to parent 1.
    for (char const* v : {"1", "1", "2", "<null>"}) Add(child, {{"pid", v}});
    std::uint32_t error = ErrorOf([&] {
        if (c.deletion)
            Table("Parent")->DeleteRecord(1);
        else
            Update(Table("Parent").get(), 1, {{"id", "7"}});
    });
    EXPECT_EQ(error, c.error) << std::hex << error;
    // Read after a refusal too: under the restrict rules the children must still name parent 1.
    // With the update cascade the parent's new key 7 appears in children 1 and 2.
    EXPECT_EQ(Column(child, "pid"), c.pointers);
}

INSTANTIATE_TEST_SUITE_P(All, ForeignKeyRules, ::testing::ValuesIn(kFkRules),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(ForeignKeyTest, PointersWithoutAKeyAreRefused) {
    MakeTables();
    ForeignKey("fk", F("Parent", "id"), F("Child", "pid"), 3, 3);
    I_TableEx* child = Table("Child").get();
    // pid was created without an index; making the foreign key gave it one.
    EXPECT_TRUE(F("Child", "pid")->get_Indexed());
    struct Case {
        char const* pid;
        std::uint32_t error;
    } cases[] = {{"1", 0}, {"<null>", 0}, {"9", 0x23502}};
    for (auto const& c : cases) EXPECT_EQ(ErrorOf([&] { Add(child, {{"pid", c.pid}}); }), c.error) << c.pid;
    // The parents have the keys 1 to 3, so 8 is refused on update just as 9 was on add.
    EXPECT_EQ(ErrorOf([&] { Update(child, 1, {{"pid", "8"}}); }), 0x23502u);
    // An update that leaves the pointer alone is not checked.
    EXPECT_EQ(ErrorOf([&] { Update(child, 1, {{"note", "x"}}); }), 0u);
    // The refused add left no third record, and the refused update left record 1 with its old
    // pointer.
    EXPECT_EQ(Column(child, "pid"), "1:1 2:<null>");
}

TEST_F(ForeignKeyTest, TheReferencedKeyIsThePrimaryKeyAndCannotBeDropped) {
    MakeTables();
    // "Key" names the unique field; the primary key is the one referenced.
    ForeignKey("fk", F("Parent", "code"), F("Child", "pid"), 3, 3);
    // The foreign key was asked for over code, yet it is pk that may not go.
    EXPECT_EQ(ErrorOf([&] { Constraints(Table("Parent").get()).DropConstraint(String("pk")); }), 0x2350Fu);
    // Dropping the foreign key also removes its link, and with it the hold on the primary key, so
    // the same drop succeeds below.
    Constraints(Table("Child").get()).DropConstraint(String("fk"));
    EXPECT_EQ(db->get_Link(String("fk")), nullptr);
    EXPECT_EQ(ErrorOf([&] { Constraints(Table("Parent").get()).DropConstraint(String("pk")); }), 0u);
}

TEST_F(ForeignKeyTest, NoSingleFieldKeyNoForeignKey) {
    smart_ptr<I_TableEx> parent = db->CreateTable(String("Parent"));
    // An index alone does not make a key: id is neither unique nor a primary key, so the foreign
    // key is refused.
    I_FieldEx* id = AddField(parent.get(), "id", kTypeLong, kFieldNullable | kFieldIndexed);
    smart_ptr<I_TableEx> child = db->CreateTable(String("Child"));
    I_FieldEx* pid = AddField(child.get(), "pid", kTypeLong, kFieldNullable);
    EXPECT_EQ(ErrorOf([&] { ForeignKey("fk", id, pid, 3, 3); }), 0x23508u);
    // The index that the refused attempt put on the pointer field stays.
    EXPECT_TRUE(pid->get_Indexed());
    // Here the key is a table object instead of a field, which is refused with a different code.
    smart_ptr<PropertyContainer> noField = Props({{"Key", parent.get()}, {"Ptr", pid}});
    EXPECT_EQ(ErrorOf([&] {
                  child->CreateConstraint(String("fk"), kConstraint_ForeignKey, false,
                                          smart_ptr<I_PropertyContainer const>(noField.get()));
              }),
              0x2350Du);
}

TEST_F(ForeignKeyTest, ASelfReferenceDoesNotBlockItsOwnDeletion) {
    smart_ptr<I_TableEx> t = db->CreateTable(String("Node"));
    I_FieldEx* id = AddField(t.get(), "id", kTypeLong, kFieldNullable);
    I_FieldEx* up = AddField(t.get(), "up", kTypeLong, kFieldNullable);
    t->CreateConstraint(String("pk"), kConstraint_PrimaryKey, false,
                        smart_ptr<I_PropertyContainer const>(Props({{"PrimaryKey", id}}).get()));
    ForeignKey("fk", id, up, 3, 3);
    Add(t.get(), {{"id", "1"}, {"up", "<null>"}});
    // The record is added with NULL first and points to itself only once key 1 is stored.
    Update(t.get(), 1, {{"up", "1"}});
    Add(t.get(), {{"id", "2"}, {"up", "1"}});
    // Record 2 still refers to record 1, so the restrict rule holds. Once record 2 is gone, the
    // one reference left is record 1's own, and that does not count.
    EXPECT_EQ(ErrorOf([&] { t->DeleteRecord(1); }), 0x23502u);
    EXPECT_EQ(ErrorOf([&] { t->DeleteRecord(2); }), 0u);
    EXPECT_EQ(ErrorOf([&] { t->DeleteRecord(1); }), 0u);
}

TEST_F(ForeignKeyTest, StoredPointersWithoutAKeyRefuseTheForeignKey) {
    MakeTables();
    I_TableEx* child = Table("Child").get();
    Add(child, {{"pid", "2"}});
    // No parent has key 9. A stored pointer like this is reported with another code than a bad
    // pointer on add or update.
    Add(child, {{"pid", "9"}});
    EXPECT_EQ(ErrorOf([&] { ForeignKey("fk", F("Parent", "id"), F("Child", "pid"), 3, 3); }), 0x81524u);
    EXPECT_EQ(Constraints(child).get_Constraint(String("fk")), nullptr);
    EXPECT_EQ(db->get_Link(String("fk")), nullptr);
    // With the pointer moved to the existing key 3, the same call under the same name succeeds, so
    // the failed attempt did not keep the name taken.
    Update(child, 2, {{"pid", "3"}});
    EXPECT_EQ(ErrorOf([&] { ForeignKey("fk", F("Parent", "id"), F("Child", "pid"), 3, 3); }), 0u);
}

TEST_F(ForeignKeyTest, ComesBackFromItsLinkAtOpen) {
    MakeTables();
    // Delete rule 2 is the cascade; the link must still carry it after the database is opened
    // again.
    ForeignKey("fk", F("Parent", "id"), F("Child", "pid"), 2, 3);
    Add(Table("Child").get(), {{"pid", "2"}});
    Reopen();
    smart_ptr<I_Constraint> fk = Constraints(Table("Child").get()).get_Constraint(String("fk"));
    ASSERT_NE(fk, nullptr);
    EXPECT_EQ(fk->get_Kind(), kConstraint_ForeignKey);
    EXPECT_EQ(fk->get_Level(), 0u);
    smart_ptr<I_Link> link = db->get_Link(String("fk"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Cascade);
    // Finding the constraint is not enough: it must also check new pointers again and keep the
    // referenced primary key from being dropped.
    EXPECT_EQ(ErrorOf([&] { Add(Table("Child").get(), {{"pid", "9"}}); }), 0x23502u);
    EXPECT_EQ(ErrorOf([&] { Constraints(Table("Parent").get()).DropConstraint(String("pk")); }), 0x2350Fu);
    Table("Parent")->DeleteRecord(2);
    // The refused pointer 9 was never stored, so the child of parent 2 was the one record, and the
    // cascade took it.
    EXPECT_EQ(Table("Child")->get_RecordCount(), 0u);
}

}  // namespace
}  // namespace orx::test
