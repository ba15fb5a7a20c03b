// Files of the volumes that no object of the schema owns: a field file of a
// field the table does not have, an index file of a field without an index, a file of a table the schema does not have;
// the files of every table and field are owned, also right after an open,
// before any field has made its files; right after an open a table not yet
// used owns every file of its own.
#include <algorithm>

#include "database/database_fixture.h"
#include "database/schema/schema_file_owners.h"
#include "support/error_of.h"
#include "storage/i_database_storage.h"
#include "storage/tables/i_table_storage.h"
#include "storage/tables/table_storage.h"
#include "storage/volume/i_volume.h"

namespace orx::test {
namespace {

class SchemaFileOwners : public DatabaseTest {
protected:
    static std::vector<std::uint64_t> Found(smart_ptr<I_Database> const& db) {
        std::vector<std::uint64_t> names;
        for (UnownedFile const& f : FindUnownedFiles(Imp(db))) {
            EXPECT_EQ(f.slot, static_cast<std::uint32_t>(kSlotData));
            names.push_back(f.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SchemaFileOwners, FilesOfNoSchemaObjectAreFoundAndOwnedOnesAreNot) {
    std::vector<std::uint64_t> strays;
    std::uint64_t noTable = 0;
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        std::vector<smart_ptr<I_TableEx>> tables;
        for (int t = 1; t <= 3; ++t) {
            smart_ptr<I_TableEx> table = db->CreateTable(String("T") << t);
            for (int f = 1; f <= 4; ++f)
                AddField(table.get(), ("f" + std::to_string(f)).c_str(), f % 2 ? kTypeLong : kTypeVarChar,
                         kFieldNullable);
            tables.push_back(table);
        }
        EXPECT_TRUE(Found(db).empty());
        std::uint32_t t2 = tables[1]->get_ID();
        std::uint16_t lastField = tables[1]->get_FieldEx(tables[1]->get_FieldCount())->get_ID();
        strays = {TableFileName(t2, kEmbeded_Values, static_cast<std::uint16_t>(lastField + 1)),
                  TableFileName(t2, kEmbeded_Nulls, 0x0777),
                  TableFileName(t2, kEmbeded_Index, tables[1]->get_FieldEx(1)->get_ID()),
                  TableFileName(tables[2]->get_ID() + 100, kEmbeded_Values, 1)};
        noTable = strays.back();
        smart_ptr<I_Volume> volume = Imp(db).get_Storage()->get_Volume(kSlotData, false);
        for (std::uint64_t name : strays) {
            smart_ptr<I_File> file = volume->MakeNewEmbeddedFile(name);
            file->Create();
            file->Close();
        }
        std::sort(strays.begin(), strays.end());
        EXPECT_EQ(Found(db), strays);
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    // Right after the open the tables wait for their first use: only the
    // file of no table is found; a field's strays once its table is read.
    EXPECT_EQ(Found(db), std::vector<std::uint64_t>{noTable});
    for (std::uint32_t i = 1; i <= db->get_TableCount(); ++i) EXPECT_TRUE(db->get_TableEx(i));
    EXPECT_EQ(Found(db), strays);
    db->Close();
    // An open that reads every table finds them all at once.
    Imp(db).put_DefersTableReads(false);
    db->Open();
    EXPECT_EQ(Found(db), strays);
    db->Close();
}

// A table a host makes with the system kind keeps its files on the
// description and index volumes: dropped, also after a reopen before its
// first use, it leaves none of them; a temporary field on it keeps its
// files (its index too) on the temporary volume, which no item names.
TEST_F(SchemaFileOwners, ASystemKindTableAndItsTemporaryFieldLeaveNoFiles) {
    for (bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "after a reopen" : "in the session");
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("s"), kTableKindSystem);
        AddField(t.get(), "a", kTypeLong, kFieldIndexed);
        AddField(t.get(), "tmp", kTypeULLong, kFieldUnique | kFieldTemporary);
        t->SetBlank(kValueAccessNew);
        Put(t.get(), "a", "1");
        t->AddRecord();
        db->Flush();
        EXPECT_TRUE(FindUnownedFiles(Imp(db)).empty());
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
        if (reopen) {
            t = nullptr;
            db->Close();
            db->Open();
            t = db->get_Table(String("s"));
            ASSERT_TRUE(t);
        }
        db->DropTable(t);
        t = nullptr;
        db->Flush();
        EXPECT_TRUE(FindUnownedFiles(Imp(db)).empty());
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
        db->Close();
        db->Open();
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
        db->ThrowOut();
    }
}

// A table declared with the other kind than the file's (a user table over
// a system table of its name) would look for its files on other volumes:
// the open refuses it, as it refuses a declared field the file lacks.
TEST_F(SchemaFileOwners, AnOpenRefusesATableDeclaredWithAnotherKindThanTheFiles) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    db->CreateTable(String("a"), kTableKindSystem);
    db->Close();
    db = NewDatabase();
    db->CreateTable(String("a"), kTableKindUser);
    EXPECT_EQ(ErrorOf([&] { db->Open(); }), 0x70509u);
    db = NewDatabase();
    db->Open();
    smart_ptr<I_TableEx> a = db->get_Table(String("a"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->get_IsSystem());
    db->DropTable(a);
    a = nullptr;
    EXPECT_TRUE(FindUnownedFiles(Imp(db)).empty());
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
    db->Close();
}

}  // namespace
}  // namespace orx::test
