// The temporary volume's file: one reserved name per open database, in the
// process's temporary folder, and none left after a close, a failed create
// or a failed open, however often a database opens and whether its plain
// name is taken by another open database.
#include <filesystem>

#include "database/database_fixture.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

class TemporaryFiles : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_FALSE(folder.tmp().empty()) << "the test runs with a temporary folder of its own";
    }
    // The temporary files of databases named `name` (its ".tmp" name and
    // the ones with a process number and a counter after it).
    std::vector<std::string> TmpFiles(std::string const& name = "db") const {
        std::vector<std::string> found;
        for (auto const& e : std::filesystem::directory_iterator(folder.tmp())) {
            std::string file = e.path().filename().string();
            if (file.rfind(name + ".tmp", 0) == 0) found.push_back(file);
        }
        return found;
    }
    smart_ptr<I_Database> NewDatabaseIn(std::filesystem::path const& dir, char const* name = "db") {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Default);
        db->put_Location(CreateDiskLocation(String::fromUtf8((dir / name).string())));
        return db;
    }
};

TEST_F(TemporaryFiles, EachOpenReservesOneNameAndItsCloseRemovesIt) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    EXPECT_EQ(TmpFiles().size(), 1u);
    db->Close();
    EXPECT_TRUE(TmpFiles().empty());
    for (int round = 0; round < 5; ++round) {
        db->Open();
        EXPECT_EQ(TmpFiles().size(), 1u) << round;
        // A temporary table lives in it.
        smart_ptr<I_TableEx> t = db->CreateTable(String("tmp"), kTableKindTemporary);
        AddField(t.get(), "n", kTypeLong);
        t->AddRecord();
        db->Close();
        EXPECT_TRUE(TmpFiles().empty()) << round;
    }
}

TEST_F(TemporaryFiles, ATakenNameGivesAnotherThatGoesToo) {
    std::filesystem::path other = folder.MakeFolder("other");
    smart_ptr<I_Database> first = NewDatabase();
    first->Create();
    smart_ptr<I_Database> second = NewDatabaseIn(other);
    second->Create();
    // Both open: the plain name and one carrying the process number.
    EXPECT_EQ(TmpFiles().size(), 2u);
    second->Close();
    for (int round = 0; round < 3; ++round) {
        second->Open();
        EXPECT_EQ(TmpFiles().size(), 2u) << round;
        second->Close();
        EXPECT_EQ(TmpFiles().size(), 1u) << round;
    }
    first->Close();
    EXPECT_TRUE(TmpFiles().empty());
}

TEST_F(TemporaryFiles, AFailedCreateOrOpenLeavesNone) {
    struct Case {
        char const* what;
        std::function<void()> run;
    } const cases[] = {
        {"create in a missing folder", [&] { NewDatabaseIn(folder.path() / "missing")->Create(); }},
        {"open of a missing database", [&] { NewDatabase("absent")->Open(); }},
        {"create over an open database",
         [&] {
             smart_ptr<I_Database> db = NewDatabase("busy");
             db->Create();
             struct Closer {
                 smart_ptr<I_Database> db;
                 ~Closer() { db->Close(); }
             } closer{db};
             NewDatabase("busy")->Create();
         }},
        {"open of a file that is no database",
         [&] {
             folder.Write("junk", std::string(8192, 'x'));
             NewDatabase("junk")->Open();
         }},
    };
    for (Case const& c : cases) {
        EXPECT_NE(ErrorOf(c.run), 0u) << c.what;
        for (char const* name : {"db", "missing", "absent", "busy", "junk"})
            EXPECT_TRUE(TmpFiles(name).empty()) << c.what << ": " << name;
    }
}

}  // namespace
}  // namespace orx::test
