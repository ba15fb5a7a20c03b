// A database opened read-only by a fresh database object: every change of
// its records, fields, BLOBs, key-value stores and links is refused with
// 0x51503, and its files keep every byte.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "database/database_fixture.h"
#include "fields/i_fld_blob.h"
#include "indexes/i_index.h"
#include "links/i_link2.h"
#include "schema/i_key_value_ex.h"
#include "support/error_of.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

// The limit given to the value is one more than the text's length: "1" asks for 2, and an empty
// text still asks for 1 instead of 0.
smart_ptr<I_Value> Text(char const* text) {
    String s = String::fromUtf8(text);
    smart_ptr<I_Value> v(new Value_string(kTypeVarChar, static_cast<std::uint32_t>(s.length()) + 1, nullptr, true));
    v->put_String(s);
    return v;
}

std::string TextOf(smart_ptr<I_Value> const& v) { return v ? v->get_String().toUtf8() : "<none>"; }

// Null goes in and null comes out, but the callers here call straight through the result, so the
// store must exist. The cast is unchecked: the type cast to and the kIID asked for must stay the
// same interface.
I_KeyValueEx* Store(I_KeyValue* store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

// The field is used without a null check, so pass one that exists; the test and SetUp use it on
// field b only.
I_FldBlob* Blob(I_FieldEx* f) { return static_cast<I_FldBlob*>(f->QueryInterface(I_FldBlob::kIID)); }

// A many-to-many link on disk between the two tables.
// T(a unique, s, b BLOB) with three records, U(n, ptr) with two; a binary
// link T-U holding (1, 1), a link on values T.a -> U.ptr, a key-value store
// of the database and one of T.
class ReadOnlyOpen : public DatabaseTest {
protected:
    // The values and counts written here are the ones the test compares with at its end, so a
    // change here needs the matching change there.
    void SetUp() override {
        DatabaseTest::SetUp();
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "a", kTypeLong, kFieldIndexed | kFieldUnique);
        AddField(t.get(), "s", kTypeVarChar);
        AddField(t.get(), "b", kTypeBLOB, kFieldNullable);
        // Record i gets a = i, "text i" and "blob i". For i = 2 that is 2, "text 2" and "blob 2",
        // which the test reads back from record 2.
        for (int i = 1; i <= 3; ++i) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "a", std::to_string(i));
            Put(t.get(), "s", "text " + std::to_string(i));
            std::string bytes = "blob " + std::to_string(i);
            // The bytes are written between SetBlank and AddRecord, so that they belong to the
            // record being added.
            Blob(t->get_Field(String("b")))->WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            t->AddRecord();
        }
        smart_ptr<I_TableEx> u = db->CreateTable(String("U"));
        AddField(u.get(), "n", kTypeLong);
        AddField(u.get(), "ptr", kTypeLong, kFieldIndexed | kFieldNullable);
        // The first ptr equals the a of T's first record, so lv starts with one pair that matches;
        // the second is NULL and matches none.
        for (char const* ptr : {"1", "<null>"}) {
            u->SetBlank(kValueAccessNew);
            Put(u.get(), "n", "7");
            Put(u.get(), "ptr", ptr);
            u->AddRecord();
        }
        smart_ptr<I_Link> lk = db->CreateLink(String("lk"), kLink_Binary, BinaryLink(t.get(), u.get()), false, true);
        RecID pair[2] = {1, 1};
        lk->LinkRecords(pair);
        smart_ptr<PropertyContainer> values = new PropertyContainer;
        values->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(t->get_Field(String("a")))));
        values->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(u->get_Field(String("ptr")))));
        // The enum is cast and the number below is written as 1LL, so both properties are built
        // from the same integer type.
        values->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(kOnDelete_SetNull)));
        values->Add(new Prop_Simple(String("OnUpdate"), 1LL));
        db->CreateLink(String("lv"), kLink_OnValues, smart_ptr<I_PropertyContainer const>(values.get()), false, true);
        Store(db->CreateKeyValue(String("kv"), 0).get())->Upsert(String("x"), Text("1"));
        Store(t->CreateKeyValue(String("tkv"), 0).get())->Upsert(String("1.note"), Text("2"));
        // Closed before the test takes its first picture of the files, so nothing of this writing
        // session can show up later as a difference.
        db->Close();
    }

    // Maps each file's bare name to its whole content, held in memory, which suits a database of a
    // few records.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (auto const& entry : std::filesystem::directory_iterator(folder.path())) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            // An empty file inserts nothing and sets the stream's fail bit, yet str() still gives
            // "", so the file keeps its entry in the map.
            bytes << in.rdbuf();
            files[entry.path().filename().string()] = bytes.str();
        }
        return files;
    }
};

// Read-only is asked for after the location is set, or before it.
class ReadOnlyOpenOrder : public ReadOnlyOpen, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadOnlyOpenOrder, RefusesEveryChangeAndWritesNothing) {
    // Taken before the database is opened, so a write made by the open itself would count as a
    // change too.
    auto before = Files();
    smart_ptr<I_Database> db;
    if (GetParam()) {
        db = CreateDatabase(kStorage_Default);
        db->put_IsReadOnly(true);
        db->put_Location(CreateDiskLocation(String::fromUtf8(Path())));
    } else {
        db = NewDatabase();
        db->put_IsReadOnly(true);
    }
    db->Open();
    // Fatal on purpose: without the flag, the changes below would be run against a writable
    // database.
    ASSERT_TRUE(db->get_IsReadOnly());
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    smart_ptr<I_TableEx> u = db->get_Table(String("U"));
    ASSERT_TRUE(t && u);
    // These raw pointers, like tkv below, are used only while t is still held.
    I_FieldEx* a = t->get_Field(String("a"));
    I_FieldEx* s = t->get_Field(String("s"));
    I_FieldEx* b = t->get_Field(String("b"));
    smart_ptr<I_Link> lk = db->get_Link(String("lk"));
    smart_ptr<I_Link> lv = db->get_Link(String("lv"));
    smart_ptr<I_KeyValue> kv = db->get_KeyValue(String("kv"));
    I_KeyValue* tkv = t->get_KeyValue(String("tkv"));
    ASSERT_TRUE(lk && lv && kv && tkv);
    // The first pair is linked on disk by lk and the second is not, so unlinking the one and
    // linking the other would each be a real change.
    RecID pair11[2] = {1, 1}, pair22[2] = {2, 2};
    // Makes record 2 current and reads its BLOB field, so the BLOB changes work on data that
    // exists.
    auto onRecord2 = [&] {
        t->put_RecID(2);
        b->ReadValue(2);
    };
    struct Change {
        char const* what;
        std::function<void()> run;
    };
    // The entries run in order on one open database and share its objects. Each counts on the ones
    // before it having been refused: "rename field" still uses s after "drop field" was tried on
    // it.
    Change const changes[] = {
        // Records.
        {"add", [&] {
             // 9 is not among the values 1 to 3 of the unique field a, so a duplicate key can't be
             // the reason for the refusal.
             t->SetBlank(kValueAccessNew);
             Put(t.get(), "a", "9");
             t->AddRecord();
         }},
        {"add without statement triggers", [&] { t->AddRecord_WithOut_OnEachStatement_Triggers_ex(); }},
        {"update", [&] {
             t->put_RecID(2);
             Put(t.get(), "a", "20");
             t->UpdateRecord(2);
         }},
        {"delete", [&] { t->DeleteRecord(1); }},
        {"update all", [&] {
             t->put_RecID(2);
             Put(t.get(), "a", "30");
             t->UpdateAllRecords(smart_ptr<Set>(t->SelectAllRecords().get()));
         }},
        {"delete all", [&] { t->DeleteAllRecords(smart_ptr<Set>(t->SelectAllRecords().get())); }},
        {"truncate", [&] { t->Truncate(); }},
        // The table's structure.
        {"rename table", [&] { t->put_Name(String("T2")); }},
        {"create field", [&] { t->CreateField(String("z"), kTypeLong, 0, nullptr); }},
        {"drop field", [&] { t->DropField(s); }},
        {"create compound index", [&] {
             // The array only borrows the table's fields; owning them would tie their lifetime to
             // this short-lived list.
             smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
             fields->AddItem(a);
             fields->AddItem(s);
             t->CreateCompoundIndex(String("as"), fields, false);
         }},
        // Fields: settings and values written straight to the field.
        {"rename field", [&] { s->put_Name(String("s2")); }},
        {"drop index", [&] { a->put_Indexed(false); }},
        {"make nullable", [&] { s->put_Nullable(true); }},
        {"max length", [&] { s->put_MaxLength(50); }},
        {"field value", [&] {
             // Goes past UpdateRecord and writes through the field itself, so the refusal must
             // hold on this path as well.
             t->put_RecID(2);
             Put(t.get(), "s", "changed");
             s->WriteValue(2);
         }},
        // BLOBs.
        {"blob write", [&] {
             onRecord2();
             // 9 is the length of "new bytes" without its terminator.
             Blob(b)->WriteData("new bytes", 9);
         }},
        {"blob delete", [&] {
             // The delete is followed by writing the field's value; a refusal from either call
             // satisfies the test.
             onRecord2();
             Blob(b)->DeleteData();
             b->WriteValue(2);
         }},
        {"blob segment size", [&] { Blob(b)->put_SegmentSize(1024); }},
        {"blob compact", [&] {
             static_cast<I_FldBlobEx*>(b->QueryInterface(I_FldBlobEx::kIID))->Compact(0);
         }},
        // Key-value stores of the database and of the table.
        {"kv insert", [&] { Store(kv.get())->Insert(String("new"), Text("3")); }},
        {"kv upsert", [&] { Store(kv.get())->Upsert(String("x"), Text("4")); }},
        {"kv update", [&] { Store(kv.get())->Update(String("x"), Text("5")); }},
        {"kv delete", [&] { Store(kv.get())->Delete(String("x")); }},
        {"kv delete all", [&] { Store(kv.get())->DeleteAll(); }},
        {"table kv upsert", [&] { Store(tkv)->Upsert(String("1.note"), Text("6")); }},
        {"table kv delete", [&] { Store(tkv)->Delete(String("1.note")); }},
        {"create kv", [&] { db->CreateKeyValue(String("kv2"), 0); }},
        {"drop kv", [&] { db->DropKeyValue(kv); }},
        {"create table kv", [&] { t->CreateKeyValue(String("tkv2"), 0); }},
        {"drop table kv", [&] { t->DropKeyValue(tkv); }},
        // Links.
        {"binary link", [&] { lk->LinkRecords(pair22); }},
        {"binary unlink", [&] { lk->UnlinkRecords(pair11); }},
        {"binary link two", [&] { static_cast<I_Link2*>(lk->QueryInterface(I_Link2::kIID))->LinkRecords2(3, 2); }},
        {"delete linked", [&] { lk->DeleteLinkedRecords(1, t.get(), false, kFromParentToChild); }},
        {"link on values", [&] { lv->LinkRecords(pair22); }},
        {"unlink on values", [&] { lv->UnlinkRecords(pair11); }},
        {"rename link", [&] { lk->put_LinkName(String("lk2")); }},
        {"link rule", [&] { lk->put_OnDelete(kOnDelete_Restrict); }},
        {"create link", [&] { db->CreateLink(String("lk3"), kLink_Binary, BinaryLink(t.get(), u.get()), false, true); }},
        {"drop link", [&] { db->DropLink(lk); }},
        {"create table", [&] { db->CreateTable(String("V")); }},
        {"drop table", [&] { db->DropTable(u); }},
    };
    // A change that gives another code is reported by its name and the loop goes on, so one run
    // lists every entry that was not refused as expected.
    for (auto const& c : changes) {
        std::uint32_t code = ErrorOf(c.run);
        EXPECT_EQ(code, 0x51503u) << c.what << std::hex << " gave 0x" << code;
    }
    EXPECT_EQ(t->get_RecordCount(), 3u);
    EXPECT_EQ(t->get_FieldCount(), 3u);
    // The record is set again because the attempts above put values such as "changed" into the
    // fields; the checks are about what is stored.
    t->put_RecID(2);
    EXPECT_EQ(Get(t.get(), "a"), "2");
    EXPECT_EQ(Get(t.get(), "s"), "text 2");
    // The buffer is sized from the BLOB itself, 6 bytes for "blob 2", so a wrong length fails the
    // comparison below just as wrong bytes do.
    std::string bytes(Blob(b)->get_DataSize(), '\0');
    Blob(b)->ReadData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(bytes, "blob 2");
    u->put_RecID(2);
    EXPECT_EQ(Get(u.get(), "ptr"), "<null>");
    EXPECT_TRUE(lk->get_IsLinked(pair11));
    EXPECT_FALSE(lk->get_IsLinked(pair22));
    EXPECT_EQ(TextOf(Store(kv.get())->Get(String("x"))), "1");
    EXPECT_EQ(TextOf(Store(tkv)->Get(String("1.note"))), "2");
    EXPECT_EQ(db->get_LinkCount(), 2u);
    // Only kv counts here; tkv belongs to the table T.
    EXPECT_EQ(db->get_KeyValueCount(), 1u);
    EXPECT_EQ(db->get_TableCount(), 2u);
    // The references are dropped before the close. The lambdas in the list captured these
    // variables by reference, so they hold none of their own, and must not be run from here on.
    lk = lv = nullptr;
    kv = nullptr;
    t = u = nullptr;
    db->Close();
    db = nullptr;
    // Read after the close and the release of the database, so anything written on the way out is
    // compared too.
    auto after = Files();
    // Equal counts rule out an added file. In the loop below, a name that is gone is looked up as
    // empty content, which differs from any file that held bytes.
    ASSERT_EQ(after.size(), before.size());
    for (auto const& [name, bytes] : before) EXPECT_TRUE(after[name] == bytes) << name << " changed";
}

// Bool() yields false and true, and the name generator turns them into readable suffixes matching
// the branch that GetParam() picks.
INSTANTIATE_TEST_SUITE_P(Order, ReadOnlyOpenOrder, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "BeforeLocation" : "AfterLocation"; });

}  // namespace
}  // namespace orx::test
