// Backups: every volume file of each storage mode goes into a folder named
// by the local time, inside "Backup" beside the database or a folder given;
// the copy opens with the same contents; two backups in one second get
// folders of their own; a folder that does not exist is refused.
#include <filesystem>
#include <regex>

#include "database/cloning/database_backuper.h"
#include "database/database_fixture.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

// Builds a small database in a chosen storage mode, runs a DatabaseBackuper on it and checks the
// folder it leaves. Made fills one table with 50 records, Contents turns the records into one
// string, and Files lists a folder's names. A copy is judged by opening it from the backup folder
// and comparing its string with the one taken from the source beforehand. The source has to be
// open when a backup runs.
class DatabaseBackup : public DatabaseTest {
protected:
    smart_ptr<I_Database> Made(std::uint16_t mode) {
        smart_ptr<I_Database> db = NewDatabase();
        db->put_Mode(mode);
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "k", kTypeLong, kFieldIndexed);
        AddField(t.get(), "s", kTypeVarChar);
        for (int i = 0; i < 50; ++i) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "k", std::to_string(i));
            Put(t.get(), "s", "text " + std::to_string(i));
            t->AddRecord();
        }
        return db;
    }
    static std::string Contents(I_Database& db) {
        smart_ptr<I_TableEx> t = db.get_Table(String("T"));
        std::string out;
        // Counting from 1 to the record count reaches every record because Made deletes none; a
        // hole in the RecIDs would break this walk.
        for (RecID r = 1; r <= t->get_RecordCount(); ++r) {
            t->put_RecID(r);
            out += Get(t.get(), "k") + "=" + Get(t.get(), "s") + ";";
        }
        return out;
    }
    static std::vector<std::string> Files(std::filesystem::path const& folder) {
        std::vector<std::string> names;
        for (auto const& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
        // A directory is iterated in no set order, so the names are sorted.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(DatabaseBackup, EachModeCopiesItsFilesAndTheCopyOpensEqual) {
    struct Case {
        // Pairs a storage mode with the number of files its backup must hold: mode 4 gives four,
        // mode 5 two.
        std::uint16_t mode;
        std::size_t files;
    } const cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 2}, {6, 3}, {7, 2}, {8, 3}};
    for (Case c : cases) {
        SCOPED_TRACE(c.mode);
        smart_ptr<I_Database> db = Made(c.mode);
        std::string before = Contents(*db);
        DatabaseBackuper backup(&Imp(db), String());
        backup.Execute();
        std::filesystem::path made(backup.get_BackupFolder()->get_Path().toUtf8());
        EXPECT_EQ(made.parent_path(), folder.path() / "Backup");
        // Accepts 20261205_101500 and, with the optional counter, 20261205_101500_1.
        EXPECT_TRUE(std::regex_match(made.filename().string(), std::regex("[0-9]{8}_[0-9]{6}(_[0-9]+)?")))
            << made.filename();
        std::vector<std::string> files = Files(made);
        EXPECT_EQ(files.size(), c.files);
        db->ThrowOut();
        smart_ptr<I_Database> copy = CreateDatabase(kStorage_Default);
        copy->put_Location(CreateDiskLocation(String::fromUtf8((made / "db").string())));
        copy->Open();
        EXPECT_EQ(Contents(*copy), before);
        EXPECT_TRUE(copy->Diagnose(nullptr, kVerbose_Low));
        copy->Close();
        // The copy is closed by now, and the next mode starts without a Backup folder.
        std::filesystem::remove_all(folder.path() / "Backup");
    }
}

TEST_F(DatabaseBackup, BackupsOfOneSecondGetFoldersOfTheirOwn) {
    smart_ptr<I_Database> db = Made(4);
    std::filesystem::path parent = folder.path() / "keep";
    std::filesystem::create_directory(parent);
    std::set<std::string> made;
    // Quick runs tend to share a second; the set would shrink if two used one folder.
    for (int i = 0; i < 3; ++i) {
        DatabaseBackuper backup(&Imp(db), String::fromUtf8(parent.string()));
        backup.Execute();
        made.insert(backup.get_BackupFolder()->get_Path().toUtf8());
    }
    EXPECT_EQ(made.size(), 3u);
    for (auto const& m : made) EXPECT_EQ(Files(m).size(), 4u);
}

TEST_F(DatabaseBackup, AFolderThatDoesNotExistIsRefusedAndNothingIsMade) {
    smart_ptr<I_Database> db = Made(4);
    std::string missing = (folder.path() / "nowhere").string();
    DatabaseBackuper backup(&Imp(db), String::fromUtf8(missing));
    EXPECT_EQ(ErrorOf([&] { backup.Execute(); }), 0x59502u);
    EXPECT_FALSE(std::filesystem::exists(missing));
    // A closed database is refused too, with a code of its own.
    db->Close();
    DatabaseBackuper closed(&Imp(db), String());
    EXPECT_EQ(ErrorOf([&] { closed.Execute(); }), 0x59505u);
}

}  // namespace
}  // namespace orx::test
