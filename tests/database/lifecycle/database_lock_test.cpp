// Two opens of one database: a writable open holds its files for itself, so
// a second open, a create over it or a delete of it, in this process or in
// another one, is refused with 0x59504 and the path, and leaves every file
// of the database as it was. A
// read-only open is refused beside a writer and shares with other readers;
// the files are free again once the holder closes or its process ends.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "database/database_fixture.h"
#include "support/child_process.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

class DatabaseLock : public DatabaseTest {
protected:
    // Every file of the folder with its bytes.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (auto const& e : std::filesystem::directory_iterator(folder.path())) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }

    // A database with one table of `n` records, flushed and left open.
    smart_ptr<I_Database> MakeOpen(int n) {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "n", kTypeLong, kFieldIndexed);
        for (int r = 1; r <= n; ++r) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "n", std::to_string(r));
            t->AddRecord();
        }
        db->Flush();
        return db;
    }

    // What a second open (in the calling process) answers: the error code
    // and whether its message names the database file.
    std::pair<std::uint32_t, bool> SecondOpen(bool readOnly, int action) {
        smart_ptr<I_Database> other = NewDatabase();
        if (readOnly) other->put_IsReadOnly(true);
        try {
            if (action == 1)
                other->Create();
            else if (action == 2)
                other->ThrowOut();
            else
                other->Open();
        } catch (xException const& e) {
            bool named = e.get_ErrorString().toUtf8().find(Path()) != std::string::npos;
            return {e.get_ErrorCode(), named};
        }
        if (action != 2) other->Close();
        return {0, false};
    }

    // The same in a child process: its code, or 0 when it opened, or 1 when
    // the message did not name the file.
    int SecondOpenInChild(bool readOnly, int action) {
        return RunInChild([&] {
            auto [code, named] = SecondOpen(readOnly, action);
            ::_exit(code == 0 ? 0 : code != 0x59504 ? 3 : named ? 4 : 1);
        });
    }
};

struct SecondOpenCase {
    char const* name;
    bool readOnly;
    int action;  // 0 open, 1 create, 2 delete
};

constexpr SecondOpenCase kSecondOpens[] = {
    {"writable open", false, 0},
    {"read-only open", true, 0},
    {"create over it", false, 1},
    {"delete", false, 2},
};

TEST_F(DatabaseLock, ASecondOpenBesideAWriterIsRefusedAndWritesNothing) {
    smart_ptr<I_Database> db = MakeOpen(30);
    for (bool inChild : {false, true}) {
        for (SecondOpenCase const& c : kSecondOpens) {
            SCOPED_TRACE(std::string(c.name) + (inChild ? " in another process" : " in this process"));
            std::map<std::string, std::string> before = Files();
            if (inChild) {
                EXPECT_EQ(SecondOpenInChild(c.readOnly, c.action), 4);
            } else {
                auto [code, named] = SecondOpen(c.readOnly, c.action);
                EXPECT_EQ(code, 0x59504u);
                EXPECT_TRUE(named);
            }
            EXPECT_TRUE(Files() == before) << "a refused open changed a file";
        }
    }
    // The holder works on and its data is whole.
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    t->SetBlank(kValueAccessNew);
    Put(t.get(), "n", "31");
    t->AddRecord();
    db->Close();
    db = NewDatabase();
    db->Open();
    t = db->get_Table(String("T"));
    EXPECT_EQ(t->get_RecordCount(), 31u);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    db->Close();
}

TEST_F(DatabaseLock, ReadersShareAndKeepWritersOut) {
    MakeOpen(5)->Close();
    smart_ptr<I_Database> reader = NewDatabase();
    reader->put_IsReadOnly(true);
    reader->Open();
    EXPECT_EQ(SecondOpenInChild(true, 0), 0) << "a second reader";
    EXPECT_EQ(SecondOpen(true, 0).first, 0u) << "a second reader here";
    EXPECT_EQ(SecondOpenInChild(false, 0), 4) << "a writer beside readers";
    EXPECT_EQ(SecondOpen(false, 0).first, 0x59504u);
    EXPECT_EQ(SecondOpen(false, 2).first, 0x59504u) << "a delete beside readers";
    EXPECT_EQ(reader->get_Table(String("T"))->get_RecordCount(), 5u);
    reader->Close();
    EXPECT_EQ(SecondOpenInChild(false, 0), 0) << "the reader closed";
}

TEST_F(DatabaseLock, TheFilesAreFreeOnceTheHolderClosesOrItsProcessEnds) {
    MakeOpen(3)->Close();
    // A child holds it open and writes; the parent cannot open it meanwhile.
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        smart_ptr<I_Database> db = NewDatabase();
        char c = 'x';
        try {
            db->Open();
            smart_ptr<I_TableEx> t = db->get_Table(String("T"));
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "n", "4");
            t->AddRecord();
            db->Flush();
            c = 'o';
        } catch (...) {
        }
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);
        // Ends without a close: the system drops the locks with the process.
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'o');
    EXPECT_EQ(SecondOpen(false, 0).first, 0x59504u);
    EXPECT_EQ(SecondOpen(true, 0).first, 0x59504u);
    (void)!::write(toChild[1], &c, 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);

    smart_ptr<I_Database> db = NewDatabase();
    ASSERT_NO_THROW(db->Open());
    EXPECT_EQ(db->get_Table(String("T"))->get_RecordCount(), 4u);
    db->Close();
    // And after a close in this process; then it can go.
    EXPECT_EQ(SecondOpen(false, 0).first, 0u);
    EXPECT_EQ(SecondOpen(false, 2).first, 0u);
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

}  // namespace
}  // namespace orx::test
