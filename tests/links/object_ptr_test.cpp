// ObjectPtr fields: a field whose values are RecIDs of a target table and
// which is at once the link between the two tables: linking and unlinking
// pairs, the deletion rules, pointers checked on add and update, counts and
// searches, the link's name and registration, and its return at open.
#include "links/link_fixture.h"

namespace orx::test {
namespace {

// The tests lean on fixed RecIDs: MakeTables fills T with records 1 to 3 and leaves O empty, so
// the first record a test adds to O is 1, and 9 names no target.
class ObjectPtrTest : public LinkTest {
protected:
    // T(name) and O(ref -> T, note).
    I_FieldEx* MakeTables(long long onDelete = 1, std::uint16_t flags = kFieldNullable, char const* linkName = nullptr) {
        // T comes first because the Target property of O.ref carries the table object itself, not
        // its name.
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "name", kTypeString, kFieldNullable, MaxLength(20));
        smart_ptr<I_TableEx> o = db->CreateTable(String("O"));
        smart_ptr<PropertyContainer> props = Props({{"Target", t.get()}}, {{"OnDeletion", onDelete}});
        // Without a name the property is left out altogether, and the link then gets a name made
        // from its ID.
        if (linkName) props->Add(new Prop_Simple(String("LINK_NAME"), String(linkName)));
        I_FieldEx* ref = AddField(o.get(), "ref", kTypeObjectPtr, flags, smart_ptr<I_PropertyContainer>(props.get()));
        AddField(o.get(), "note", kTypeString, kFieldNullable, MaxLength(20));
        for (int i = 0; i < 3; ++i) Add(t.get(), {{"name", "t" + std::to_string(i + 1)}});
        return ref;
    }
    // The IID asked for and the type cast to have to name the same interface, since a static_cast
    // checks nothing at run time.
    static I_Link* LinkOf(I_FieldEx* field) { return static_cast<I_Link*>(field->QueryInterface(I_Link::kIID)); }
    static I_FldObjectPtr* PointerOf(I_FieldEx* field) {
        return static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kIID));
    }
};

TEST_F(ObjectPtrTest, IsALinkOfItsTwoTables) {
    I_FieldEx* ref = MakeTables();
    I_Link* link = LinkOf(ref);
    ASSERT_NE(link, nullptr);
    // The smart_ptr from Table() ends with this statement, so the raw pointer is usable only while
    // another owner keeps the table.
    I_TableEx* t = Table("T").get();
    I_TableEx* o = Table("O").get();
    EXPECT_EQ(link->get_Kind(), 0u);
    // Table 1 is the target and table 2 the one that has the field. The pairs given to LinkRecords
    // and UnlinkRecords follow the same order: {target, owner}.
    EXPECT_EQ(link->get_Table(1), t);
    EXPECT_EQ(link->get_Table(2), o);
    EXPECT_EQ(link->get_Owner(), t);
    EXPECT_TRUE(ref->get_Indexed());
    // An empty link name is made from the link's ID.
    EXPECT_EQ(link->get_LinkName(), String("Link_") << static_cast<int>(link->get_ID()));
    EXPECT_EQ(db->get_Link(link->get_LinkName()).get(), link);
    EXPECT_EQ(t->get_LinkCount(), 1u);
    EXPECT_EQ(o->get_LinkCount(), 1u);
    EXPECT_EQ(ErrorOf([&] { link->put_Owner(o); }), 0x81506u);
    EXPECT_EQ(PointerOf(ref)->get_Target(), t);
}

TEST_F(ObjectPtrTest, PairsAreLinkedAndUnlinkedWithTheirRefusals) {
    // The unique flag allows one record of O per target, which is what makes the case {2, 2} fail
    // while record 1 points to 2.
    I_FieldEx* ref = MakeTables(1, kFieldNullable | kFieldUnique, "Owns");
    I_Link* link = LinkOf(ref);
    EXPECT_EQ(link->get_LinkName(), String("Owns"));
    I_TableEx* o = Table("O").get();
    Add(o, {{"note", "a"}});
    Add(o, {{"note", "b"}});
    struct Case {
        char const* what;
        RecID t, o;
        bool link;
        std::uint32_t error;
    } cases[] = {
        {"link", 2, 1, true, 0},
        {"again", 2, 1, true, 0x81518},
        {"missing target record", 9, 1, true, 0x70504},
        {"missing owner record", 1, 9, true, 0x70504},
        {"unique field already points there", 2, 2, true, 0x23503},
        {"not linked", 3, 2, false, 0x81517},
        {"unlink", 2, 1, false, 0},
        {"link again", 3, 2, true, 0},
    };
    // The cases run in order on the same two records, each starting from what the earlier ones
    // left. Record 1 points to 2 until "unlink" sets it to null, so "again" and the unique case
    // are refused in between; the last case points record 2 to 3.
    for (auto const& c : cases) {
        RecID pair[2] = {c.t, c.o};
        std::uint32_t error = ErrorOf([&] { c.link ? link->LinkRecords(pair) : link->UnlinkRecords(pair); });
        EXPECT_EQ(error, c.error) << c.what << std::hex << " " << error;
    }
    EXPECT_EQ(Column(o, "ref"), "1:<null> 2:3");
    EXPECT_EQ(link->get_Count(), 1u);
}

TEST_F(ObjectPtrTest, UnlinkingANotNullFieldLeavesZeroInCellAndIndex) {
    // Flags of 0 leave out kFieldNullable, so unlinking can't write null and the cell gets 0
    // instead.
    I_FieldEx* ref = MakeTables(1, 0);
    I_Link* link = LinkOf(ref);
    I_TableEx* o = Table("O").get();
    Add(o, {{"ref", "2"}});
    Add(o, {{"ref", "2"}});
    RecID pair[2] = {2, 1};
    link->UnlinkRecords(pair);
    EXPECT_EQ(Column(o, "ref"), "1:0 2:2");
    // The index holds the 0 the cell holds: the record can change again.
    smart_ptr<I_Value> zero = ref->get_Value()->Clone(false);
    // The 0 goes into a clone, so the search value is built without writing to the field's own
    // value object.
    zero->put_Long(0);
    smart_ptr<BitSet> zeros = ref->FindValue(smart_ptr<I_Value const>(zero), nullptr);
    ASSERT_NE(zeros, nullptr);
    EXPECT_TRUE(zeros->Contains(1));
    // Record 2 still points to 2. The 0 in record 1 is not counted as a pair.
    EXPECT_EQ(link->get_Count(), 1u);
    Update(o, 1, {{"ref", "3"}});
    EXPECT_EQ(Column(o, "ref"), "1:3 2:2");
    EXPECT_EQ(link->CountLinked(3, Table("T").get(), o, kFromParentToChild), 1u);
    EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_None));
}

// One deletion rule with what DeleteRecord(2) on T reports and leaves. In the owners text each
// record of O stands as RecID:value and a deleted one is missing, as 1 and 2 are under Cascade.
struct DeletionCase {
    char const* name;
    long long rule;
    std::uint32_t error;
    char const* owners;  // O.ref afterwards
};

// O: 1 and 2 point to target 2, 3 to target 1, 4 nowhere; target 2 goes.
DeletionCase const kDeletions[] = {
    {"SetNull", 1, 0, "1:<null> 2:<null> 3:1 4:<null>"},
    {"Cascade", 2, 0, "3:1 4:<null>"},
    {"Restrict", 3, 0x81521, "1:2 2:2 3:1 4:<null>"},
    // Set default would leave pointers to a RecID a later record takes:
    // it acts as set null.
    {"SetDefaultActsAsSetNull", 4, 0, "1:<null> 2:<null> 3:1 4:<null>"},
};

class ObjectPtrDeletion : public ObjectPtrTest, public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(ObjectPtrDeletion, TargetRecordGoes) {
    DeletionCase const& c = GetParam();
    I_FieldEx* ref = MakeTables(c.rule);
    I_TableEx* t = Table("T").get();
    I_TableEx* o = Table("O").get();
    Add(o, {{"ref", "2"}});
    Add(o, {{"ref", "2"}});
    Add(o, {{"ref", "1"}});
    Add(o, {{"note", "none"}});
    EXPECT_EQ(ErrorOf([&] { t->DeleteRecord(2); }), c.error);
    EXPECT_EQ(Column(o, "ref"), c.owners);
    // A refused deletion keeps all three targets; under the other rules 1 and 3 remain.
    EXPECT_EQ(t->get_RecordCount(), c.error ? 3u : 2u);
    // The index agrees with the cells.
    EXPECT_TRUE(LinkOf(ref)->Diagnose(nullptr, kVerbose_None));
    smart_ptr<ArraySet> linked = LinkOf(ref)->FindLinked(2, t, o, kFromParentToChild);
    // A null set is read as no linked records. Under Restrict the pointers of records 1 and 2 are
    // still there, which gives 2.
    EXPECT_EQ(linked ? linked->get_Count() : 0u, c.error ? 2u : 0u);
}

// GoogleTest needs the names to be unique and made of letters and digits, which holds for a new
// entry in kDeletions too.
INSTANTIATE_TEST_SUITE_P(All, ObjectPtrDeletion, ::testing::ValuesIn(kDeletions),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(ObjectPtrTest, DeletionRulesAreOneToFour) {
    I_FieldEx* ref = MakeTables();
    I_FldObjectPtr* pointer = PointerOf(ref);
    struct Case {
        std::uint32_t rule;
        std::uint32_t error;
        EOnDeletion stored;
    } cases[] = {{0, 0x81522, kOnDelete_SetNull}, {2, 0, kOnDelete_Cascade}, {5, 0x81522, kOnDelete_Cascade},
                 {4, 0, kOnDelete_SetNull},       {3, 0, kOnDelete_Restrict}};
    // The pointer keeps its rule from case to case, so a refused value must show the one before
    // it: 5 is refused and Cascade from the second case stays. Rule 4 is accepted but reads back
    // as SetNull.
    for (auto const& c : cases) {
        EXPECT_EQ(ErrorOf([&] { pointer->put_OnDelete(static_cast<EOnDeletion>(c.rule)); }), c.error) << c.rule;
        EXPECT_EQ(pointer->get_OnDelete(), c.stored) << c.rule;
    }
}

TEST_F(ObjectPtrTest, PointersMustNameATargetRecord) {
    MakeTables();
    I_TableEx* o = Table("O").get();
    struct Case {
        char const* ref;
        std::uint32_t error;
    } cases[] = {{"3", 0},          {"<null>", 0},     {"9", 0x81521},    {"Ada", 0x62509}, {"2x", 0x62509},
                 {"-", 0x62509},    {"1.5", 0x62509},  {" 2 ", 0},        {"", 0}};
    Add(o, {{"note", "first"}});
    // Each text is tried as a new record and as an update of record 1. A number without a record
    // (9) and a text that isn't a whole number (1.5) give different errors. The accepted adds
    // become records 2 to 5, so the five refused ones use up no RecID, and record 1 ends with the
    // value of the last case.
    for (auto const& c : cases) {
        EXPECT_EQ(ErrorOf([&] { Add(o, {{"ref", c.ref}}); }), c.error) << "add " << c.ref;
        EXPECT_EQ(ErrorOf([&] { Update(o, 1, {{"ref", c.ref}}); }), c.error) << "update " << c.ref;
    }
    // A text that names no record leaves nothing behind; an empty one names
    // no record (0).
    EXPECT_EQ(Column(o, "ref"), "1:0 2:3 3:<null> 4:2 5:0");
}

TEST_F(ObjectPtrTest, CountsAndSearchesInBothDirections) {
    I_FieldEx* ref = MakeTables();
    I_Link* link = LinkOf(ref);
    I_Link2* two = Two(link);
    I_TableEx* t = Table("T").get();
    I_TableEx* o = Table("O").get();
    Add(o, {{"ref", "1"}});
    Add(o, {{"ref", "3"}});
    Add(o, {{"ref", "1"}});
    Add(o, {{"ref", "<null>"}});
    EXPECT_EQ(link->get_Count(), 3u);
    EXPECT_EQ(link->CountLinked(1, t, o, kFromParentToChild), 2u);
    // The same direction constant serves both ways here: the order of the two tables decides
    // whether the search goes from target to owners or from an owner to its target.
    EXPECT_EQ(link->CountLinked(2, o, t, kFromParentToChild), 1u);
    EXPECT_EQ(link->CountLinked(4, o, t, kFromParentToChild), 0u);
    smart_ptr<ArraySet> up = link->FindLinked(2, o, t, kFromParentToChild);
    ASSERT_NE(up, nullptr);
    // Items of an ArraySet are counted from 1. Record 2 of O points to target 3.
    EXPECT_EQ(up->get_ItemAt(1), 3u);
    smart_ptr<BitSet> targets = link->FindAllLinked(o, t, kFromParentToChild);
    ASSERT_NE(targets, nullptr);
    EXPECT_TRUE(targets->Contains(1) && !targets->Contains(2) && targets->Contains(3));
    EXPECT_EQ(two->get_RightType(), kLinkSide_Many);
    // Unlinking every owner of a target record.
    link->UnlinkRecords(1, t, kFromParentToChild);
    // Records 1 and 3 pointed to target 1 and lose their pointer in one call; record 2 points to 3
    // and is untouched.
    EXPECT_EQ(Column(o, "ref"), "1:<null> 2:3 3:<null> 4:<null>");
    EXPECT_EQ(link->get_Count(), 1u);
}

TEST_F(ObjectPtrTest, ComesBackAtOpenWithItsTargetAndRule) {
    MakeTables(2, kFieldNullable, "Owns");
    Add(Table("O").get(), {{"ref", "2"}});
    Add(Table("O").get(), {{"ref", "3"}});
    Reopen();
    // Tables and link are fetched after Reopen, since pointers taken before it belong to the
    // closed database.
    I_TableEx* t = Table("T").get();
    I_TableEx* o = Table("O").get();
    smart_ptr<I_Link> link = db->get_Link(String("Owns"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->get_Kind(), 0u);
    EXPECT_EQ(link->get_Table(1), t);
    EXPECT_EQ(link->get_Table(2), o);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Cascade);
    // The link is registered as "Owns" but found as "owns": the lookup by name ignores case.
    EXPECT_EQ(t->get_Link(String("owns")), link);
    // The stored rule must be at work, not just readable: deleting target 2 takes record 1 of O
    // with it.
    t->DeleteRecord(2);
    EXPECT_EQ(Column(o, "ref"), "2:3");
    EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_None));
}

TEST_F(ObjectPtrTest, DroppingTheTargetLeavesTheFieldPointingNowhere) {
    I_FieldEx* ref = MakeTables();
    Add(Table("O").get(), {{"ref", "2"}});
    db->DropTable(Table("T"));
    EXPECT_EQ(PointerOf(ref)->get_Target(), nullptr);
    // The drop takes away the target but not the field, which stays in O as the same object.
    EXPECT_EQ(Table("O")->get_Field(String("ref")), ref);
    // Records of the owner may go while the field points nowhere.
    EXPECT_EQ(ErrorOf([&] { Table("O")->DeleteRecord(1); }), 0u);
}

TEST_F(ObjectPtrTest, DroppingTheFieldDropsItsLink) {
    I_FieldEx* ref = MakeTables(1, kFieldNullable, "Owns");
    Table("O")->DropField(ref);
    EXPECT_EQ(db->get_Link(String("Owns")), nullptr);
    EXPECT_EQ(Table("T")->get_LinkCount(), 0u);
    // The second look after a reopen shows that the drop reached the stored data and not just the
    // objects in memory.
    Reopen();
    EXPECT_EQ(db->get_Link(String("Owns")), nullptr);
}

TEST_F(ObjectPtrTest, SelfPointingCascadeDeletesTheChain) {
    smart_ptr<I_TableEx> t = db->CreateTable(String("Chain"));
    AddField(t.get(), "n", kTypeLong, kFieldNullable);
    // The table is its own target, which works because it exists before the field is added.
    smart_ptr<PropertyContainer> props = Props({{"Target", t.get()}}, {{"OnDeletion", 2}});
    AddField(t.get(), "up", kTypeObjectPtr, kFieldNullable, smart_ptr<I_PropertyContainer>(props.get()));
    Add(t.get(), {{"n", "0"}});
    // Records 2 to 30 each point to the one before, so deleting record 1 has to cascade through 29
    // further deletions, each set off by the last. Record 31, added next, points nowhere and is
    // the one left.
    for (int i = 2; i <= 30; ++i) Add(t.get(), {{"n", std::to_string(i)}, {"up", std::to_string(i - 1)}});
    Add(t.get(), {{"n", "99"}});
    t->DeleteRecord(1);
    EXPECT_EQ(t->get_RecordCount(), 1u);
}

}  // namespace
}  // namespace orx::test
