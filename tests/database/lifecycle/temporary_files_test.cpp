// The temporary volume's file: a name reserved in the process's temporary
// folder for the making of the file alone, gone once the file is open, so
// that nothing is left after a close, a failed create or a failed open,
// nor by a process that ends without closing (killed, crashed, or leaving
// by _exit), however often a database opens and whether its plain name is
// taken by a file of another.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

TEST_F(TemporaryFiles, NoNameStaysWhileOpenNorAfterTheClose) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    EXPECT_TRUE(TmpFiles().empty());
    db->Close();
    EXPECT_TRUE(TmpFiles().empty());
    for (int round = 0; round < 5; ++round) {
        db->Open();
        EXPECT_TRUE(TmpFiles().empty()) << round;
        // A temporary table lives in it, through the open file alone.
        smart_ptr<I_TableEx> t = db->CreateTable(String("tmp"), kTableKindTemporary);
        AddField(t.get(), "n", kTypeLong);
        for (int i = 0; i < 2000; ++i) t->AddRecord();
        EXPECT_EQ(t->get_RecordCount(), 2000u) << round;
        EXPECT_TRUE(TmpFiles().empty()) << round;
        db->Close();
        EXPECT_TRUE(TmpFiles().empty()) << round;
    }
}

// A file of another that holds the plain name is left as it is, both
// while the database is open and after its close.
TEST_F(TemporaryFiles, ATakenNameIsLeftToItsOwner) {
    std::filesystem::path taken = folder.tmp() / "db.tmp";
    std::ofstream(taken) << "not ours";
    std::filesystem::path other = folder.MakeFolder("other");
    smart_ptr<I_Database> first = NewDatabase();
    first->Create();
    smart_ptr<I_Database> second = NewDatabaseIn(other);
    second->Create();
    EXPECT_EQ(TmpFiles(), std::vector<std::string>{"db.tmp"});
    second->Close();
    for (int round = 0; round < 3; ++round) {
        second->Open();
        EXPECT_EQ(TmpFiles(), std::vector<std::string>{"db.tmp"}) << round;
        second->Close();
    }
    first->Close();
    EXPECT_EQ(TmpFiles(), std::vector<std::string>{"db.tmp"});
    std::ifstream in(taken);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "not ours");
}

// A process that ends with its databases open (by _exit, or killed)
// leaves no temporary file behind.
TEST_F(TemporaryFiles, AProcessEndingWithoutCloseLeavesNone) {
    struct Case {
        char const* what;
        int signal;  // 0: the child leaves by _exit
    } const cases[] = {{"_exit", 0}, {"SIGKILL", SIGKILL}, {"SIGABRT", SIGABRT}};
    for (Case const& c : cases) {
        pid_t pid = ::fork();
        if (pid == 0) {
            try {
                for (char const* name : {"db", "db2"}) {
                    smart_ptr<I_Database> db = NewDatabase(name);
                    db->Create();
                    smart_ptr<I_TableEx> t = db->CreateTable(String("tmp"), kTableKindTemporary);
                    AddField(t.get(), "n", kTypeLong);
                    t->AddRecord();
                    db->AddRef();  // kept open past the end
                }
            } catch (...) {
                ::_exit(2);
            }
            if (c.signal) ::signal(c.signal, SIG_DFL), ::raise(c.signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid) << c.what;
        if (c.signal)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.what;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
        EXPECT_TRUE(TmpFiles("db").empty()) << c.what;
        for (char const* name : {"db", "db2"}) std::filesystem::remove(Path(name));
        for (auto const& e : std::filesystem::directory_iterator(folder.path()))
            if (e.path().filename().string().rfind("db", 0) == 0) std::filesystem::remove(e.path());
    }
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
