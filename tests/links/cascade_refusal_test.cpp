// A deletion or key change that a rule refuses, somewhere in what its
// cascades reach, leaves the whole database as it was: every record, field
// index, link pair, pointer and key-value pair, before and after a reopen.
// The graphs mix links on values, foreign keys, binary links and ObjectPtr
// fields, with the refusing rule at the end of a chain, beside a set null
// that would have cleared pointers first, on a table linked to itself, and
// on the bulk ways. Also: a RecID that holds no record reaches no rule, and
// NULL pointers never hold a key table's records back.
#include <functional>

#include "links/binary_link_fixture.h"
#include "kernel/encryption/encryptable_imp.h"
#include "links/database_state.h"
#include "schema/i_key_value_ex.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

class CascadeTest : public BinaryLinkTest {
public:
    using BinaryLinkTest::Add;
    using BinaryLinkTest::AddField;
    using BinaryLinkTest::LinkPair;
    using BinaryLinkTest::Put;
    using BinaryLinkTest::Table;
    using BinaryLinkTest::Update;

    // A table with a unique key "id" and nullable indexed pointer fields.
    I_TableEx* KeyTable(char const* name, std::vector<char const*> pointers = {}, bool nullable = true) {
        smart_ptr<I_TableEx> t = db->CreateTable(String(name));
        AddField(t.get(), "id", kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique);
        for (char const* p : pointers)
            AddField(t.get(), p, kTypeLong, static_cast<std::uint16_t>(kFieldIndexed | (nullable ? kFieldNullable : 0)));
        return t.get();
    }
    I_FieldEx* F(char const* table, char const* field) { return Table(table)->get_Field(String(field)); }
    // Values link from key.id to ptr.field.
    void Values(char const* name, char const* key, char const* ptr, char const* field, long long onDelete,
                long long onUpdate = 3) {
        ASSERT_NE(LinkOnValues(name, F(key, "id"), F(ptr, field), onDelete, onUpdate), nullptr) << name;
    }
    void Foreign(char const* name, char const* key, char const* ptr, char const* field, long long onDelete,
                 long long onUpdate = 3) {
        ASSERT_NE(ForeignKey(name, F(key, "id"), F(ptr, field), onDelete, onUpdate), nullptr) << name;
    }
    // One-to-many binary link owned by its left table.
    I_Link* OneToMany(char const* name, char const* left, char const* right, long long onDelete) {
        smart_ptr<I_Link> link = MakeLink(AllKinds()[4], onDelete, name, left, right);
        return link.get();
    }
    I_FieldEx* Pointer(char const* owner, char const* field, char const* target, long long onDelete) {
        smart_ptr<PropertyContainer> props = Props({{"Target", Table(target).get()}}, {{"OnDeletion", onDelete}});
        props->Add(new Prop_Simple(String("LINK_NAME"), String(owner) << field));
        return AddField(Table(owner).get(), field, kTypeObjectPtr, kFieldNullable,
                        smart_ptr<I_PropertyContainer>(props.get()));
    }
    RecID Row(char const* table, Row const& row) { return Add(Table(table).get(), row); }
    // Pairs in the table's store keyed by each of its records' RecIDs.
    void StoreOf(char const* table) {
        I_TableEx* t = Table(table).get();
        smart_ptr<I_KeyValue> store = t->CreateKeyValue(String("kv"), 0);
        auto* kv = static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID));
        smart_ptr<I_Value> v(new Value_string(kTypeString, 20, nullptr, false));
        v->put_String(String("x"));
        for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r)
            if (t->get_RecordExists(r)) kv->Insert(String() << static_cast<unsigned>(r) << ".k", smart_ptr<I_Value const>(v.get()));
    }
    void LinkStore(I_Link* link) {
        auto* binary = Binary(link);
        smart_ptr<I_KeyValue> store = binary->CreateKeyValue(String("pairs"), 0);
        auto* kv = static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID));
        smart_ptr<I_Value> v(new Value_string(kTypeString, 20, nullptr, false));
        v->put_String(String("p"));
        for (auto [l, r] : PairsOf(link))
            kv->Insert(String() << static_cast<unsigned>(l) << "." << static_cast<unsigned>(r) << ".k",
                       smart_ptr<I_Value const>(v.get()));
    }
};

struct RefusalCase {
    char const* name;
    std::function<void(CascadeTest&)> build;
    std::function<void(CascadeTest&)> change;
    std::uint32_t error;
};

std::ostream& operator<<(std::ostream& out, RefusalCase const& c) { return out << c.name; }

// A <- B <- C (cascades; B and C two records each), D -> C2 restricts.
void Chain(CascadeTest& f, bool foreign) {
    f.KeyTable("A");
    f.KeyTable("B", {"a"});
    f.KeyTable("C", {"b"});
    f.KeyTable("D", {"c"});
    auto link = [&](char const* n, char const* k, char const* p, char const* fld, long long rule) {
        if (foreign)
            f.Foreign(n, k, p, fld, rule);
        else
            f.Values(n, k, p, fld, rule);
    };
    link("AB", "A", "B", "a", 2);
    link("BC", "B", "C", "b", 2);
    link("CD", "C", "D", "c", 3);
    f.Row("A", {{"id", "1"}});
    f.Row("A", {{"id", "2"}});
    f.Row("B", {{"id", "10"}, {"a", "1"}});
    f.Row("B", {{"id", "11"}, {"a", "1"}});
    f.Row("B", {{"id", "12"}, {"a", "2"}});
    f.Row("C", {{"id", "20"}, {"b", "10"}});
    f.Row("C", {{"id", "21"}, {"b", "11"}});
    f.Row("D", {{"id", "30"}, {"c", "21"}});
    f.StoreOf("B");
    f.StoreOf("C");
}

// L -1:M-> R -1:M-> S: cascade, then restrict, with stores on the pairs.
void Binaries(CascadeTest& f) {
    for (char const* t : {"L", "R", "S"}) f.KeyTable(t);
    for (int i = 1; i <= 3; ++i)
        for (char const* t : {"L", "R", "S"}) f.Row(t, {{"id", std::to_string(i)}});
    I_Link* lr = f.OneToMany("LR", "L", "R", 2);
    I_Link* rs = f.OneToMany("RS", "R", "S", 3);
    CascadeTest::LinkPair(lr, 1, 1);
    CascadeTest::LinkPair(lr, 1, 2);
    CascadeTest::LinkPair(lr, 2, 3);
    CascadeTest::LinkPair(rs, 2, 1);
    f.LinkStore(lr);
    f.LinkStore(rs);
    f.StoreOf("R");
}

// T <- O (ObjectPtr, cascade) <- Q (ObjectPtr, restrict).
void Pointers(CascadeTest& f) {
    for (char const* t : {"T", "O", "Q"}) f.KeyTable(t);
    f.Pointer("O", "t", "T", 2);
    f.Pointer("Q", "o", "O", 3);
    f.Row("T", {{"id", "1"}});
    f.Row("O", {{"id", "1"}, {"t", "1"}});
    f.Row("O", {{"id", "2"}, {"t", "1"}});
    f.Row("Q", {{"id", "1"}, {"o", "2"}});
}

// K with keys 1..n; N (on update set null) points to every key, P (on
// update restrict) to the last. The set null link is asked first: the
// table asks its links from the last to the first, a key its foreign keys
// in the order they came.
void KeyAndTwoPointers(CascadeTest& f, bool foreign, int keys) {
    f.KeyTable("K");
    f.KeyTable("P", {"k"});
    f.KeyTable("N", {"k"});
    if (foreign) {
        f.Foreign("KN", "K", "N", "k", 3, 1);
        f.Foreign("KP", "K", "P", "k", 3, 3);
    } else {
        f.Values("KP", "K", "P", "k", 3, 3);
        f.Values("KN", "K", "N", "k", 3, 1);
    }
    for (int i = 1; i <= keys; ++i) {
        f.Row("K", {{"id", std::to_string(i)}});
        f.Row("N", {{"id", std::to_string(i)}, {"k", std::to_string(i)}});
    }
    f.Row("P", {{"id", "1"}, {"k", std::to_string(keys)}});
}

RefusalCase const kRefusals[] = {
    {"ValuesChainMeetsRestrictAtItsEnd", [](CascadeTest& f) { Chain(f, false); },
     [](CascadeTest& f) { f.Table("A")->DeleteRecord(1); }, 0x81521},
    {"ForeignKeyChainMeetsRestrictAtItsEnd", [](CascadeTest& f) { Chain(f, true); },
     [](CascadeTest& f) { f.Table("A")->DeleteRecord(1); }, 0x23502},
    {"ChainWithASetNullThatWouldClearFirst",
     [](CascadeTest& f) {
         Chain(f, false);
         // Asked before the cascade: its pointers would be cleared first.
         f.KeyTable("N", {"a"});
         f.Values("AN", "A", "N", "a", 1);
         f.Row("N", {{"id", "40"}, {"a", "1"}});
     },
     [](CascadeTest& f) { f.Table("A")->DeleteRecord(1); }, 0x81521},
    {"BinaryCascadeThenRestrict", Binaries, [](CascadeTest& f) { f.Table("L")->DeleteRecord(1); }, 0x81521},
    {"ObjectPtrCascadeThenRestrict", Pointers, [](CascadeTest& f) { f.Table("T")->DeleteRecord(1); }, 0x81521},
    {"ATableTheCascadeReachesIsLockedByItsKey",
     [](CascadeTest& f) {
         // A1's cascades reach B first (the table asks its last link first),
         // then C, whose records need an encryption key nobody gave.
         f.KeyTable("A");
         f.KeyTable("C", {"a"});
         f.KeyTable("B", {"a"});
         f.Values("AC", "A", "C", "a", 2);
         f.Values("AB", "A", "B", "a", 2);
         f.Row("A", {{"id", "1"}});
         f.Row("B", {{"id", "1"}, {"a", "1"}});
         f.Row("C", {{"id", "1"}, {"a", "1"}});
         dynamic_cast<Encryptable_Imp&>(*f.Table("C")).put_RequiresEncryptionKey(true);
     },
     [](CascadeTest& f) { f.Table("A")->DeleteRecord(1); }, 0x61502},
    {"MixedKindsInOneChain",
     [](CascadeTest& f) {
         // L -1:M-> R, R.id <- V.r (values), V <- W.v (ObjectPtr, restrict).
         for (char const* t : {"L", "R"}) f.KeyTable(t);
         for (int i = 1; i <= 2; ++i)
             for (char const* t : {"L", "R"}) f.Row(t, {{"id", std::to_string(i)}});
         I_Link* lr = f.OneToMany("LR", "L", "R", 2);
         CascadeTest::LinkPair(lr, 1, 1);
         CascadeTest::LinkPair(lr, 1, 2);
         f.LinkStore(lr);
         f.KeyTable("V", {"r"});
         f.Values("RV", "R", "V", "r", 2);
         f.Row("V", {{"id", "1"}, {"r", "1"}});
         f.Row("V", {{"id", "2"}, {"r", "2"}});
         f.StoreOf("V");
         f.KeyTable("W");
         f.Pointer("W", "v", "V", 3);
         f.Row("W", {{"id", "1"}, {"v", "2"}});
     },
     [](CascadeTest& f) { f.Table("L")->DeleteRecord(1); }, 0x81521},
    {"SelfLinkedTreeWithARestrictingLeaf",
     [](CascadeTest& f) {
         f.KeyTable("A");
         f.KeyTable("T", {"up", "a"});
         f.Values("AT", "A", "T", "a", 2);
         f.Values("tree", "T", "T", "up", 2);
         f.KeyTable("X", {"t"});
         f.Values("TX", "T", "X", "t", 3);
         f.Row("A", {{"id", "1"}});
         f.Row("T", {{"id", "1"}, {"a", "1"}});
         f.Row("T", {{"id", "2"}, {"up", "1"}});
         f.Row("T", {{"id", "3"}, {"up", "2"}});
         f.Row("T", {{"id", "4"}, {"up", "2"}});
         f.Row("X", {{"id", "1"}, {"t", "4"}});
     },
     [](CascadeTest& f) { f.Table("A")->DeleteRecord(1); }, 0x81521},
    {"EmptyingATableMeetsRestrictDown", [](CascadeTest& f) { Chain(f, false); },
     [](CascadeTest& f) { f.Table("A")->DeleteAllRecords(nullptr); }, 0x81521},
    {"ASubsetMeetsRestrictDown", [](CascadeTest& f) { Chain(f, false); },
     [](CascadeTest& f) {
         smart_ptr<BitSet> set = f.Table("B")->SelectNoneRecords();
         set->Include(2);
         set->Include(3);
         f.Table("B")->DeleteAllRecords(smart_ptr<Set>(set.get()));
     },
     0x81521},
    {"EmptyingABinaryLeftMeetsRestrictDown", Binaries,
     [](CascadeTest& f) { f.Table("L")->DeleteAllRecords(nullptr); }, 0x81521},
    {"EmptyingAnObjectPtrTargetMeetsRestrictDown", Pointers,
     [](CascadeTest& f) { f.Table("T")->DeleteAllRecords(nullptr); }, 0x81521},
    // A key set to NULL passes the restrict check and is refused by the rule:
    // the set null link, asked first, must not have cleared its pointers.
    {"KeyToNullAfterASetNullLink", [](CascadeTest& f) { KeyAndTwoPointers(f, false, 1); },
     [](CascadeTest& f) { CascadeTest::Update(f.Table("K").get(), 1, {{"id", "<null>"}}); }, 0x23506},
    {"KeyToNullOfForeignKeysAfterASetNull", [](CascadeTest& f) { KeyAndTwoPointers(f, true, 1); },
     [](CascadeTest& f) { CascadeTest::Update(f.Table("K").get(), 1, {{"id", "<null>"}}); }, 0x23506},
    {"KeyToNullOfASetAfterASetNullLink", [](CascadeTest& f) { KeyAndTwoPointers(f, false, 2); },
     [](CascadeTest& f) {
         I_TableEx* k = f.Table("K").get();
         CascadeTest::Put(k, "id", "<null>");
         k->UpdateAllRecords(nullptr);
     },
     0x23506},
};

class Refusals : public CascadeTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, LeaveTheDatabaseAsItWas) {
    RefusalCase const& c = GetParam();
    c.build(*this);
    if (HasFatalFailure()) return;
    std::string before = DatabaseState(*db);
    EXPECT_EQ(ErrorOf([&] { c.change(*this); }), c.error);
    EXPECT_EQ(DatabaseState(*db), before);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    Reopen();
    EXPECT_EQ(DatabaseState(*db), before) << "after reopening";
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

INSTANTIATE_TEST_SUITE_P(Graphs, Refusals, ::testing::ValuesIn(kRefusals),
                         [](auto const& info) { return std::string(info.param.name); });

// A cascade of a table linked to itself deletes its records as they are:
// a pointer that takes no NULL is not emptied first (which refused the
// deletion, 0x23501), so the tree that hangs on the record deleted goes
// whole, records that point to themselves with it.
TEST_F(CascadeTest, SelfLinkedCascadeOverAPointerThatTakesNoNullDeletesTheTree) {
    KeyTable("A");
    KeyTable("T", {"a"});
    AddField(Table("T").get(), "up", kTypeLong, kFieldIndexed);
    Values("AT", "A", "T", "a", 2);
    Values("tree", "T", "T", "up", 2);
    // T1 and T2 hang on A1 and point to themselves; T3 is T2's child; T4
    // hangs on nothing and stays.
    Row("A", {{"id", "1"}});
    Row("T", {{"id", "1"}, {"a", "1"}, {"up", "1"}});
    Row("T", {{"id", "2"}, {"a", "1"}, {"up", "2"}});
    Row("T", {{"id", "3"}, {"up", "2"}});
    Row("T", {{"id", "4"}, {"up", "4"}});
    Table("A")->DeleteRecord(1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "after reopening" : "");
        EXPECT_EQ(Table("A")->get_RecordCount(), 0u);
        EXPECT_EQ(Column(Table("T").get(), "id"), "4:4");
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
        Reopen();
    }
}

// ---- RecIDs that name no record ------------------------------------------------------------

struct MissingCase {
    char const* name;
    bool deletion;  // else an update
    std::function<RecID(I_TableEx&)> id;
};

std::ostream& operator<<(std::ostream& out, MissingCase const& c) { return out << c.name; }

MissingCase const kMissing[] = {
    {"DeleteWithoutCurrentRecord", true, [](I_TableEx& k) { return k.put_RecID(0), RecID{0}; }},
    {"DeleteOnePastTheEnd", true, [](I_TableEx& k) { return k.get_PhysicalRecordCount() + 1; }},
    {"Delete99", true, [](I_TableEx&) { return RecID{99}; }},
    {"DeleteAllOnes", true, [](I_TableEx&) { return RecID{0xFFFFFFFF}; }},
    {"DeleteADeletedRecord", true, [](I_TableEx&) { return RecID{3}; }},
    {"UpdateWithoutCurrentRecord", false, [](I_TableEx& k) { return k.put_RecID(0), RecID{0}; }},
    {"UpdateOnePastTheEnd", false, [](I_TableEx& k) { return k.get_PhysicalRecordCount() + 1; }},
    {"UpdateAllOnes", false, [](I_TableEx&) { return RecID{0xFFFFFFFF}; }},
    {"UpdateADeletedRecord", false, [](I_TableEx&) { return RecID{3}; }},
};

class MissingRecords : public CascadeTest, public ::testing::WithParamInterface<MissingCase> {};

// K: 1 holds key 0 (what a cell past the end reads), 2 holds key 7, which
// the deleted record 3 held before. P, O and B hang on K by every kind of
// link, under cascade: a rule run for a missing RecID would delete them.
TEST_P(MissingRecords, AreRefusedAndReachNoRule) {
    MissingCase const& c = GetParam();
    KeyTable("K");
    KeyTable("P", {"k"});
    Values("KP", "K", "P", "k", 2, 2);
    Row("K", {{"id", "0"}});
    Row("K", {{"id", "5"}});
    Row("K", {{"id", "7"}});
    I_TableEx* k = Table("K").get();
    k->DeleteRecord(3);
    Update(k, 2, {{"id", "7"}});
    Row("P", {{"id", "1"}, {"k", "0"}});
    Row("P", {{"id", "2"}, {"k", "7"}});
    KeyTable("O");
    Pointer("O", "k", "K", 2);
    Row("O", {{"id", "1"}, {"k", "1"}});
    KeyTable("B");
    Row("B", {{"id", "1"}});
    LinkPair(OneToMany("KB", "K", "B", 2), 2, 1);
    StoreOf("K");
    std::string before = DatabaseState(*db);
    RecID id = c.id(*k);
    if (!c.deletion) Put(k, "id", "9");
    std::string failure = Failure([&] {
        if (c.deletion)
            k->DeleteRecord(id);
        else
            k->UpdateRecord(id);
    });
    RecID named = id ? id : 0;
    EXPECT_EQ(failure, "0x70504 " + std::to_string(named) + " K");
    EXPECT_EQ(DatabaseState(*db), before);
    Reopen();
    EXPECT_EQ(DatabaseState(*db), before) << "after reopening";
}

INSTANTIATE_TEST_SUITE_P(RecIDs, MissingRecords, ::testing::ValuesIn(kMissing),
                         [](auto const& info) { return std::string(info.param.name); });

// ---- NULL pointers ----------------------------------------------------------------------------

struct EmptyingCase {
    char const* name;
    bool foreign;   // a foreign key, else a link on values
    bool selfLink;  // the pointers are in the key table itself
    char const* pointer;  // of the one pointer record: NULL, or a key
    std::uint32_t error;
};

std::ostream& operator<<(std::ostream& out, EmptyingCase const& c) { return out << c.name; }

EmptyingCase const kEmptying[] = {
    {"ValuesNullPointer", false, false, "<null>", 0},
    {"ForeignKeyNullPointer", true, false, "<null>", 0},
    {"SelfLinkNullPointers", false, true, "<null>", 0},
    {"ValuesPointerToAKey", false, false, "2", 0x81521},
    {"ForeignKeyPointerToAKey", true, false, "2", 0x23502},
    {"SelfLinkPointerToAKey", false, true, "2", 0x81521},
};

class EmptyingUnderRestrict : public CascadeTest, public ::testing::WithParamInterface<EmptyingCase> {};

// A NULL pointer holds nothing: the key table empties at once, as it does
// record by record; a real pointer refuses both, changing nothing.
TEST_P(EmptyingUnderRestrict, CountsOnlyPointersThatNameAKey) {
    EmptyingCase const& c = GetParam();
    KeyTable("K", {"up"});
    char const* ptrTable = c.selfLink ? "K" : "P";
    if (!c.selfLink) KeyTable("P", {"k"});
    char const* field = c.selfLink ? "up" : "k";
    if (c.foreign)
        Foreign("fk", "K", ptrTable, field, 3);
    else
        Values("lk", "K", ptrTable, field, 3);
    for (char const* id : {"1", "2", "3"}) Row("K", {{"id", id}});
    if (c.selfLink)
        Update(Table("K").get(), 1, {{"up", c.pointer}});
    else
        Row("P", {{"id", "1"}, {"k", c.pointer}});
    std::string before = DatabaseState(*db);
    EXPECT_EQ(ErrorOf([&] { Table("K")->DeleteAllRecords(nullptr); }), c.error);
    Reopen();
    if (c.error) {
        EXPECT_EQ(DatabaseState(*db), before);
        return;
    }
    EXPECT_EQ(Table("K")->get_RecordCount(), 0u);
    if (!c.selfLink) {
        EXPECT_EQ(Column(Table("P").get(), "k"), "1:<null>");
    }
}

INSTANTIATE_TEST_SUITE_P(Pointers, EmptyingUnderRestrict, ::testing::ValuesIn(kEmptying),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::test
