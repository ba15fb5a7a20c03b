// The key-value stores of a binary link, the mirror checks of its two
// sides, the factory's cases, and files of format 25 turned into columns.
#include "indexes/index_factory.h"
#include "links/binary_link_fixture.h"
#include "schema/i_key_value.h"
#include "schema/i_key_value_ex.h"
#include "storage/i_database_storage.h"
#include "storage/volume/i_volume.h"
#include "zshared/streams/string_stream.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

// ---- key-value stores ----------------------------------------------------------------------

I_KeyValueEx* Entries(I_KeyValue* store) { return static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)); }

TEST_F(BinaryLinkTest, StoresOfAPersistentLink) {
    MakeTables(6);
    smart_ptr<I_Link> link = MakeLink(AllKinds()[0]);
    Binary_Link_Imp* binary = Binary(link.get());
    EXPECT_EQ(binary->CreateKeyValue(String("a"), 0)->get_ID(), 1);
    EXPECT_EQ(binary->CreateKeyValue(String("b"), kKeyValueFlag_Compressed)->get_ID(), 2);
    struct Refusal {
        char const* name;
        std::uint64_t flags;
        char const* failure;
    };
    for (Refusal const& r : {Refusal{"A", 0, "0x69506 A"}, Refusal{"", 0, "0x69501 "},
                             Refusal{"t", kKeyValueFlag_Temporary, "0xa000 Create tmp KeyValue for persistent link"}})
        EXPECT_EQ(Failure([&] { binary->CreateKeyValue(String(r.name), r.flags); }), r.failure) << r.name;
    smart_ptr<I_KeyValue> memory = binary->CreateKeyValue(String("m"), kKeyValueFlag_InMemory);
    EXPECT_EQ(link->get_KeyValueCount(), 3u);
    EXPECT_EQ(link->get_KeyValue(String("B")), binary->GetKeyValueByID(2));
    EXPECT_EQ(link->get_KeyValue(4), nullptr);

    // Unlinking a pair takes exactly the entries whose keys begin with it.
    LinkPair(link.get(), 3, 5);
    LinkPair(link.get(), 3, 6);
    LinkPair(link.get(), 4, 5);
    I_KeyValueEx* a = Entries(link->get_KeyValue(String("a")));
    smart_ptr<I_Value const> value(new Value_string(kTypeString, 20, nullptr, false));
    for (char const* key : {"3.5.x", "3.5.y", "3.6.x", "4.5.x"}) a->Insert(String(key), value);
    EXPECT_EQ(Failure([&] { a->Insert(String("1.1.x"), value); }), "0x81517 lk 1 1");
    UnlinkPair(link.get(), 3, 5);
    EXPECT_EQ(a->get_PairCount(), 2u);
    EXPECT_EQ(a->Get(String("3.5.x")), nullptr);
    EXPECT_NE(a->Get(String("3.6.x")), nullptr);
    EXPECT_NE(a->Get(String("4.5.x")), nullptr);
    // A record that goes takes its pairs' entries.
    Table("L")->DeleteRecord(4);
    EXPECT_EQ(a->get_PairCount(), 1u);

    // The persistent stores come back, in memory ones do not; ids go on.
    Reopen();
    link = db->get_Link(String("lk"));
    binary = Binary(link.get());
    ASSERT_EQ(link->get_KeyValueCount(), 2u);
    EXPECT_EQ(link->get_KeyValue(String("m")), nullptr);
    EXPECT_EQ(Entries(link->get_KeyValue(String("a")))->get_PairCount(), 1u);
    EXPECT_EQ(binary->CreateKeyValue(String("c"), 0)->get_ID(), 3);
    binary->DropKeyValue(link->get_KeyValue(String("a")));
    EXPECT_EQ(link->get_KeyValueCount(), 2u);
    Reopen();
    link = db->get_Link(String("lk"));
    EXPECT_EQ(link->get_KeyValue(String("a")), nullptr);
    EXPECT_NE(link->get_KeyValue(String("c")), nullptr);

    // The whole link emptied: every store emptied with it.
    Entries(link->get_KeyValue(String("c")))->Insert(String("3.6.z"), value);
    link->DeleteAllLinkedRecords(Table("L").get(), true, kFromParentToChild);
    EXPECT_EQ(link->get_Count(), 0u);
    EXPECT_EQ(Entries(link->get_KeyValue(String("c")))->get_PairCount(), 0u);
    link->RemoveAllKeyValues();
    EXPECT_EQ(link->get_KeyValueCount(), 0u);
}

TEST_F(BinaryLinkTest, StoresOfATemporaryLinkCountDown) {
    MakeTables(3);
    smart_ptr<I_Link> link = MakeLink(AllKinds()[4], 1, "tmp", "L", "R", true);
    Binary_Link_Imp* binary = Binary(link.get());
    EXPECT_EQ(binary->CreateKeyValue(String("t1"), kKeyValueFlag_Temporary)->get_ID(), -1);
    EXPECT_EQ(binary->CreateKeyValue(String("t2"), kKeyValueFlag_Temporary)->get_ID(), -2);
    EXPECT_EQ(Failure([&] { binary->CreateKeyValue(String("p"), 0); }),
              "0xa000 Create persistent KeyValue for tmp link");
}

// ---- mirror checks -------------------------------------------------------------------------

struct Defect {
    char const* name;
    KindCase kind;
    std::vector<std::pair<RecID, RecID>> pairs;
    std::function<void(Binary_Link_Imp&)> seed;
    // The check that must report it (as the link's Diagnose runs it).
    std::function<bool(Binary_Link_Imp&, smart_ptr<I_OStream> const&, EVerboseLevel)> check;
    char const* message;
};

std::ostream& operator<<(std::ostream& out, Defect const& d) { return out << d.name; }

class MirrorChecks : public BinaryLinkTest, public ::testing::WithParamInterface<Defect> {};

TEST_P(MirrorChecks, EachDefectGivesItsMessage) {
    Defect const& d = GetParam();
    MakeTables(10);
    smart_ptr<I_Link> link = MakeLink(d.kind);
    Binary_Link_Imp& binary = *Binary(link.get());
    for (auto [l, r] : d.pairs) LinkPair(link.get(), l, r);
    ASSERT_TRUE(Sound(link.get()));
    d.seed(binary);
    smart_ptr<String_Stream> out(new String_Stream);
    EXPECT_FALSE(d.check(binary, smart_ptr<I_OStream>(out.get()), kVerbose_Low));
    std::string text = out->get_String().toUtf8();
    EXPECT_EQ(text.substr(0, text.find("==========>")), d.message);
    // Nothing written at level 0, but still unsound.
    smart_ptr<String_Stream> quiet(new String_Stream);
    EXPECT_FALSE(d.check(binary, smart_ptr<I_OStream>(quiet.get()), kVerbose_None));
    EXPECT_EQ(quiet->get_String().toUtf8(), "");
    EXPECT_FALSE(Sound(link.get()));
}

using Check = std::function<bool(Binary_Link_Imp&, smart_ptr<I_OStream> const&, EVerboseLevel)>;

Check ColumnToIndex(bool right, bool leftTable) {
    return [=](Binary_Link_Imp& b, smart_ptr<I_OStream> const& s, EVerboseLevel v) {
        return right ? b.DiagnoseColumnCorrespondsToIndex(b.get_RightSide(), leftTable, b.get_LeftSide(), s, v)
                     : b.DiagnoseColumnCorrespondsToIndex(b.get_LeftSide(), leftTable, b.get_RightSide(), s, v);
    };
}
Check IndexToColumn(bool left, bool leftTable) {
    return [=](Binary_Link_Imp& b, smart_ptr<I_OStream> const& s, EVerboseLevel v) {
        return left ? b.DiagnoseIndexCorrespondsToColumn(b.get_LeftSide(), leftTable, b.get_RightSide(), s, v)
                    : b.DiagnoseIndexCorrespondsToColumn(b.get_RightSide(), leftTable, b.get_LeftSide(), s, v);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Seeded, MirrorChecks,
    ::testing::Values(
        Defect{"CellWithoutIndexEntry", AllKinds()[4], {{1, 2}},
               [](Binary_Link_Imp& b) { b.get_RightSide().WriteCell(5, 2); }, IndexToColumn(true, false),
               "Column [key,value] [5,2] is not found in Index.\n"},
        // The last cell is checked too.
        Defect{"LastCellDiffers", AllKinds()[4], {{1, 10}},
               [](Binary_Link_Imp& b) { b.get_RightSide().WriteCell(10, 3); }, ColumnToIndex(true, true),
               "Index [key,value] [10,1] differs from Column [key, value] [10,3].\n"},
        Defect{"LastCellNotInIndex", AllKinds()[4], {{1, 10}},
               [](Binary_Link_Imp& b) { b.get_RightSide().WriteCell(10, 3); }, IndexToColumn(true, false),
               "Column [key,value] [10,3] is not found in Index.\n"},
        Defect{"ColumnLength", AllKinds()[4], {{1, 10}},
               [](Binary_Link_Imp& b) { b.get_RightSide().get_Column()->put_Length(41, true); },
               ColumnToIndex(true, true), "Column length 41 not multiple of RecID size.\n"},
        Defect{"UnknownRecord", AllKinds()[4], {{1, 2}},
               [](Binary_Link_Imp& b) {
                   b.get_LeftSide().Add(99, 5);
                   b.get_RightSide().WriteCell(5, 99);
               },
               ColumnToIndex(true, true), "No RecID 99 in table L for [5,99] column pair.\n"},
        Defect{"EmptyIndexFullColumn", AllKinds()[2], {{1, 2}},
               [](Binary_Link_Imp& b) { b.get_RightSide().Remove(2, 1); }, ColumnToIndex(false, false),
               "Index is empty, but column contains [key, value] [1,2].\n"},
        Defect{"IndexEntryWithoutMirror", AllKinds()[0], {{1, 2}},
               [](Binary_Link_Imp& b) { b.get_LeftSide().Add(2, 7); },
               [](Binary_Link_Imp& b, smart_ptr<I_OStream> const& s, EVerboseLevel v) {
                   return b.DiagnoseIndexCorrespondsToIndex(b.get_RightSide(), true, b.get_LeftSide(), s, v);
               },
               "Etalon [key,value] [7,2] is not found in checked index.\n"},
        Defect{"CheckedIndexNotEmpty", AllKinds()[0], {},
               [](Binary_Link_Imp& b) { b.get_RightSide().Add(2, 7); },
               [](Binary_Link_Imp& b, smart_ptr<I_OStream> const& s, EVerboseLevel v) {
                   return b.DiagnoseIndexCorrespondsToIndex(b.get_RightSide(), true, b.get_LeftSide(), s, v);
               },
               "Checked index is not empty.\n"},
        Defect{"CellsDisagree", AllKinds()[6], {{1, 8}},
               [](Binary_Link_Imp& b) { b.get_LeftSide().WriteCell(4, 6); },
               [](Binary_Link_Imp& b, smart_ptr<I_OStream> const& s, EVerboseLevel v) {
                   return b.DiagnoseColumnCorrespondsToColumn(b.get_RightSide(), true, b.get_LeftSide(), s, v);
               },
               "Etalon [key,value] [4,6] differs from checked [key, value] [6,0].\n"},
        Defect{"EtalonBeyondChecked", AllKinds()[6], {{1, 2}},
               [](Binary_Link_Imp& b) { b.get_LeftSide().WriteCell(3, 9); },
               [](Binary_Link_Imp& b, smart_ptr<I_OStream> const& s, EVerboseLevel v) {
                   return b.DiagnoseColumnCorrespondsToColumn(b.get_RightSide(), true, b.get_LeftSide(), s, v);
               },
               "Etalon column key 9 bigger then checked column length 8.\n"}),
    [](auto const& info) { return std::string(info.param.name); });

// ---- the factory ---------------------------------------------------------------------------

struct FactoryCase {
    char const* name;
    std::uint32_t kind;
    std::vector<std::pair<char const*, long long>> numbers;
    bool withLeft, withRight;
    char const* failure;
    char const* made;  // "null", or the link's kind, side types and deletion rule
};

std::ostream& operator<<(std::ostream& out, FactoryCase const& c) { return out << c.name; }

class Factory : public BinaryLinkTest, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(Factory, PropertiesMakeTheLink) {
    FactoryCase const& c = GetParam();
    MakeTables(2);
    smart_ptr<PropertyContainer> props = Props({}, c.numbers);
    if (c.withLeft) props->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(Table("L").get())));
    if (c.withRight) props->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(Table("R").get())));
    smart_ptr<I_Link> link;
    EXPECT_EQ(Failure([&] {
                  link = db->CreateLink(String("f"), static_cast<ELinkKind>(c.kind),
                                        smart_ptr<I_PropertyContainer const>(props.get()), false, true);
              }),
              c.failure);
    std::string made = "null";
    if (link) {
        I_Link2* two = Two(link.get());
        made = std::to_string(link->get_Kind()) + " " + std::to_string(two->get_LeftType()) + ":" +
               std::to_string(two->get_RightType()) + " rule " + std::to_string(link->get_OnDelete()) +
               (link->QueryInterface(I_Link2_WithOrder::kIID) ? " ordered" : "");
    }
    EXPECT_EQ(made, c.made);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Factory,
    ::testing::Values(
        FactoryCase{"OneToMany", 2, {{"LeftType", 1}, {"StorageType", 1}}, true, true, "0", "2 1:0 rule 3"},
        FactoryCase{"OrderedIsKindTwo", 5, {{"LeftType", 1}, {"StorageType", 1}}, true, true, "0",
                    "2 1:0 rule 3 ordered"},
        FactoryCase{"KindOneMakesNone", 1, {{"StorageType", 1}}, true, true, "0x23507 Kind 1", "null"},
        FactoryCase{"KindFourMakesNone", 4, {{"StorageType", 1}}, true, true, "0x23507 Kind 4", "null"},
        FactoryCase{"RuleOutsideIsRestrict", 2, {{"OnDeletion", 7}, {"StorageType", 1}}, true, true, "0",
                    "2 0:0 rule 3"},
        FactoryCase{"RuleKept", 2, {{"OnDeletion", 1}, {"RightType", 1}, {"StorageType", 1}}, true, true, "0",
                    "2 0:1 rule 1"},
        FactoryCase{"SideTypeTwoIsMany", 2, {{"LeftType", 2}, {"RightType", 1}, {"StorageType", 1}}, true, true,
                    "0", "2 0:1 rule 3"},
        FactoryCase{"NoLeftTable", 2, {{"StorageType", 1}}, false, true, "0x23507 LeftTable and(or) RightTable",
                    "null"},
        FactoryCase{"NoRightTable", 2, {{"StorageType", 1}}, true, false, "0x23507 LeftTable and(or) RightTable",
                    "null"},
        FactoryCase{"NoStorageType", 2, {}, true, true, "0x23507 StorageType", "null"},
        FactoryCase{"NoOrderedOneToOne", 5, {{"LeftType", 1}, {"RightType", 1}, {"StorageType", 1}}, true, true,
                    "0x81540 f", "null"},
        FactoryCase{"NoCascadeBetweenManySides", 2, {{"OnDeletion", 2}, {"StorageType", 1}}, true, true,
                    "0x81522 f", "null"}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(BinaryLinkTest, FactoryRefusesTemporaryTablesAndSeesNoTableInAField) {
    MakeTables(2);
    smart_ptr<I_TableEx> tmp = db->CreateTable(String("T"), kTableKindTemporary);
    smart_ptr<PropertyContainer> props =
        Props({{"LeftTable", Table("L").get()}, {"RightTable", tmp.get()}}, {{"StorageType", 1}});
    EXPECT_EQ(Failure([&] {
                  db->CreateLink(String("tl"), kLink_Binary, smart_ptr<I_PropertyContainer const>(props.get()), false,
                                 true);
              }),
              "0x81536 tl");
    I_FieldEx* field = Table("L")->get_Field(String("n"));
    props = Props({{"LeftTable", field}, {"RightTable", Table("R").get()}}, {{"StorageType", 1}});
    // The factory makes no link of a field in a table's place; the database
    // says which property it lacks, and registers nothing.
    EXPECT_EQ(Failure([&] {
                  db->CreateLink(String("tl"), kLink_Binary, smart_ptr<I_PropertyContainer const>(props.get()), false,
                                 true);
              }),
              "0x23507 LeftTable and(or) RightTable");
    EXPECT_EQ(db->get_LinkCount(), 0u);
}

// ---- files of format 25 ------------------------------------------------------------------------

struct OldFormat {
    KindCase kind;
    // The old unique indexes: part number and (key, record) entries.
    std::vector<std::pair<std::uint16_t, std::vector<std::pair<RecID, RecID>>>> indexes;
    Pairs pairs;
};

std::ostream& operator<<(std::ostream& out, OldFormat const& c) { return out << c.kind.name; }

class Format25 : public BinaryLinkTest, public ::testing::WithParamInterface<OldFormat> {
protected:
    smart_ptr<I_File> OldFile(I_Link* link, std::uint16_t part) {
        smart_ptr<I_Volume> volume = Imp(db).get_Storage()->get_Volume(kSlotData, false);
        return volume->MakeNewEmbeddedFile(BinaryLinkFileName(link->get_ID(), part));
    }
};

TEST_P(Format25, OldIndexesBecomeColumns) {
    OldFormat const& c = GetParam();
    MakeTables(10);
    smart_ptr<I_Link> link = MakeLink(c.kind);
    // Today's index side held the pairs then as well; the columns were
    // indexes of their own.
    for (auto [l, r] : c.pairs) LinkPair(link.get(), l, r);
    for (LinkSide* side : {&Binary(link.get())->get_LeftSide(), &Binary(link.get())->get_RightSide()})
        if (side->get_IsColumn()) side->get_Column()->put_Length(0, true);
    for (auto const& [part, entries] : c.indexes) {
        smart_ptr<I_Index> old = CreateIndex(kIndexKindUnique, nullptr, smart_ptr<I_Value const>(new Value_ulong),
                                             OldFile(link.get(), part), 900 + part, String("old"), nullptr, nullptr);
        old->Create();
        for (auto [key, record] : entries) {
            Value_ulong k;
            k.put_ULong(key);
            old->AddPair(&k, record);
        }
        old->Close();
    }
    link->Convert_25_26();
    EXPECT_EQ(PairsOf(link.get()), c.pairs);
    EXPECT_TRUE(Sound(link.get()));
    for (auto const& entry : c.indexes) EXPECT_FALSE(OldFile(link.get(), entry.first)->get_Exists());
    Reopen();
    EXPECT_EQ(PairsOf(db->get_Link(String("lk")).get()), c.pairs);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Format25,
    ::testing::Values(
        // many-to-one: the left side was an index of part 0
        OldFormat{AllKinds()[2], {{0, {{4, 9}, {5, 9}}}}, {{4, 9}, {5, 9}}},
        // one-to-many: the right side was an index of part 1
        OldFormat{AllKinds()[4], {{1, {{7, 3}, {8, 3}}}}, {{3, 7}, {3, 8}}},
        // one-to-one: both sides
        OldFormat{AllKinds()[6], {{0, {{2, 6}}}, {1, {{6, 2}}}}, {{2, 6}}}),
    [](auto const& info) { return std::string(info.param.kind.name); });

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

// Store IDs stay unique: once the persistent ones are spent, a new store
// is refused instead of taking ID 0 like every store after it.
TEST_F(BinaryLinkTest, SpentStoreIDsRefuseNewStores) {
    MakeTables(2);
    smart_ptr<I_Link> link = MakeLink(AllKinds()[0]);
    smart_ptr<I_KeyValue> store = Binary(link.get())->CreateKeyValue(String("a"), 0);
    auto* storable = static_cast<I_SchemaStorable*>(store->QueryInterface(I_SchemaStorable::kIID));
    ASSERT_NE(storable, nullptr);
    // The stored ID as if 65533 stores had come before it.
    Imp(db).get_Schema()->SetProperty(storable->get_SchemaObjectID(), kProp_KeyValueID, 65534LL, true);
    store = nullptr;
    Reopen();
    link = db->get_Link(String("lk"));
    Binary_Link_Imp* binary = Binary(link.get());
    EXPECT_EQ(binary->get_MaxKeyValueID(), 65535);
    EXPECT_EQ(Failure([&] { binary->CreateKeyValue(String("b"), 0); }).substr(0, 7), "0x69509");
    EXPECT_EQ(link->get_KeyValue(String("b")), nullptr);
    EXPECT_EQ(Failure([&] { binary->CreateKeyValue(String("m"), kKeyValueFlag_InMemory); }).substr(0, 7), "0x69509");
    EXPECT_EQ(link->get_KeyValueCount(), 1u);
}

}  // namespace
}  // namespace orx::test
