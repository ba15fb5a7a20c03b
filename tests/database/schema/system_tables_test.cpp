// The item-kind catalogue and the two system tables: the descriptions of a
// new file, the repair of a file that lacks some (and the parents of every
// property description), and a read-only open that changes nothing.
#include <set>

#include "database/database_fixture.h"
#include "database/schema/sys_item_catalogue.h"

namespace orx::test {
namespace {

class SystemTables : public DatabaseTest {
protected:
    I_TableEx* Descriptions(smart_ptr<I_Database> const& db) { return Imp(db).get_SysTable(1).get(); }

    static long long Number(I_TableEx* t, RecID id, char const* field) {
        smart_ptr<I_Value> v = t->get_Field(String(field))->get_Value()->Clone(false);
        t->get_Field(String(field))->ReadValue(id, v.get());
        return v->get_String().parseLLong();
    }

    // The description RecID of each code in the table.
    static std::map<long long, RecID> ByCode(I_TableEx* t) {
        std::map<long long, RecID> m;
        for (RecID id = 1; id <= t->get_PhysicalRecordCount(); ++id)
            if (t->get_RecordExists(id)) m[Number(t, id, "Kind")] = id;
        return m;
    }

    // Deletes the descriptions of the catalogue entries at these positions.
    void DropDescriptions(std::vector<std::uint32_t> const& positions, char const* name = "db") {
        smart_ptr<I_Database> db = NewDatabase(name);
        db->Create();
        I_TableEx* t = Descriptions(db);
        for (std::uint32_t p : positions) t->DeleteRecord(p + 1);
        db->Close();
    }
};

TEST_F(SystemTables, NewFileHoldsTheCatalogueInOrder) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    I_TableEx* t = Descriptions(db);
    ASSERT_EQ(t->get_Name(), String("sysItemDescription"));
    EXPECT_EQ(Imp(db).get_SysTable(2)->get_Name(), String("sysItem"));
    ASSERT_EQ(t->get_RecordCount(), kSysItemCount);
    for (std::uint32_t i = 0; i < kSysItemCount; ++i) {
        EXPECT_EQ(Number(t, i + 1, "Kind"), sSysItemValues[i].code) << i;
        EXPECT_EQ(Number(t, i + 1, "ParentPtr"), sSysItemValues[i].owner) << i;
    }
    EXPECT_EQ(Number(t, 1, "Kind"), -1);
    EXPECT_EQ(Number(t, 187, "Kind"), -2105);
    for (RecID id = 183; id <= 187; ++id) EXPECT_EQ(Number(t, id, "ParentPtr"), 20) << id;
    // The database's own item is the first one ever made.
    I_TableEx* items = Imp(db).get_SysTable(2).get();
    EXPECT_TRUE(items->get_RecordExists(1));
    EXPECT_EQ(Number(items, 1, "ItemDescrPtr"), 1);
    EXPECT_EQ(Number(items, 1, "ParentPtr"), 0);
}

TEST_F(SystemTables, WritableOpenRestoresMissingDescriptionsWithTheirParents) {
    // An object kind, two properties of the Field block, one KeyValue
    // property and the last entry.
    std::vector<std::uint32_t> dropped{16, 67, 80, 183, 186};
    DropDescriptions(dropped);
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    I_TableEx* t = Descriptions(db);
    EXPECT_EQ(t->get_RecordCount(), kSysItemCount);
    std::map<long long, RecID> byCode = ByCode(t);
    ASSERT_EQ(byCode.size(), kSysItemCount);
    for (std::uint32_t i = kSysObjectKindCount; i < kSysItemCount; ++i) {
        SysItemValue const& v = sSysItemValues[i];
        RecID owner = byCode.at(sSysItemValues[v.owner - 1].code);
        EXPECT_EQ(Number(t, byCode.at(v.code), "ParentPtr"), owner) << v.name;
    }
    // A table made now gets its item although its kind was missing before.
    smart_ptr<I_TableEx> table = db->CreateTable(String("T"));
    AddField(table.get(), "f", kTypeLong);
    db->Close();
    db->Open();
    EXPECT_TRUE(db->get_Table(String("T")));
}

// An open learns where each kind's description lies from one pass over the
// "Kind" column, not from an index search for each catalogue entry (five
// of them an entry, as the checks of a writable open searched again).
TEST_F(SystemTables, AnOpenReadsTheKindsInOnePass) {
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        char const* name = readOnly ? "ro" : "rw";
        DropDescriptions({}, name);
        smart_ptr<I_Database> db = NewDatabase(name);
        db->put_IsReadOnly(readOnly);
        db->Open();
        auto* kind = dynamic_cast<I_FieldEx*>(Descriptions(db)->get_Field(String("Kind")));
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->get_Statistics().counters[Field_Statistics::kReads], kSysItemCount);
        db->Close();
    }
    // The kinds found so name the items: a table made now reads back.
    smart_ptr<I_Database> db = NewDatabase("rw");
    db->Open();
    AddField(db->CreateTable(String("T")).get(), "f", kTypeLong);
    db->Close();
    db->Open();
    EXPECT_TRUE(db->get_Table(String("T")));
}

// A property description whose parent is not its owner's (a NULL, a
// record that is no description, another description) gets its owner's
// back at a writable open; the others stay as they are.
TEST_F(SystemTables, WritableOpenPutsBackADescriptionsOwner) {
    DropDescriptions({});
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Open();
        I_TableEx* t = Descriptions(db);
        I_FieldEx* parent = t->get_Field(String("ParentPtr"));
        struct Wrong {
            std::uint32_t position;
            long long parent;  // -1: NULL
        };
        for (Wrong w : {Wrong{kSysObjectKindCount, -1}, Wrong{67, 100000}, Wrong{kSysItemCount - 1, 2}}) {
            RecID id = w.position + 1;
            t->put_RecID(id);
            if (w.parent < 0) {
                parent->put_IsNull(true, kValueAccessUpdate);
            } else {
                parent->get_Value(kValueAccessUpdate)->put_ULong(static_cast<std::uint32_t>(w.parent));
                parent->put_IsNull(false, kValueAccessUpdate);
            }
            parent->put_IsDirty(true);
            t->UpdateRecord(id);
        }
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    I_TableEx* t = Descriptions(db);
    for (std::uint32_t i = 0; i < kSysItemCount; ++i)
        EXPECT_EQ(Number(t, i + 1, "ParentPtr"), sSysItemValues[i].owner) << sSysItemValues[i].name;
}

TEST_F(SystemTables, ReadOnlyOpenAddsNothing) {
    DropDescriptions({3, 100});
    smart_ptr<I_Database> db = NewDatabase();
    db->put_IsReadOnly(true);
    db->Open();
    EXPECT_EQ(Descriptions(db)->get_RecordCount(), kSysItemCount - 2);
    db->Close();
    // The next writable open repairs the file.
    db = NewDatabase();
    db->Open();
    EXPECT_EQ(Descriptions(db)->get_RecordCount(), kSysItemCount);
}

}  // namespace
}  // namespace orx::test
