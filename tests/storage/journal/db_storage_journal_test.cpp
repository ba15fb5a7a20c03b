// The journal over a database storage on disk: a process that writes back
// and grows embedded files of the data volume and then dies, before or
// after a second commit, reopens to the state of the last commit, at every
// write, truncate and sync of the faulted part, in two volume layouts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "storage/journal/db_storage_journal.h"
#include "storage/volume/caches.h"
#include "storage/volume/i_file_iterator.h"
#include "storage/volume/make_file_iterator.h"
#include "storage/volume/volume.h"
#include "support/temp_folder.h"
#include "zshared/streams/db_file_names.h"
#include "zshared/streams/disk_location.h"
#include "support/file_system_faults.h"

namespace orx {
namespace {

namespace fs = std::filesystem;

std::string Pattern(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

FaultPlan CountOnly() {
    FaultPlan p;
    p.fakeSync = true;
    return p;
}

struct Db {
    smart_ptr<DbStorage> storage;
    std::unique_ptr<VolumeJournalOwner> owner;
    smart_ptr<RollbackJournal> journal;

    Db(std::string const& path, std::uint16_t mode, bool create) {
        storage = new DbStorage(nullptr, kStorage_Disk);
        storage->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        if (create) {
            storage->put_Mode(mode);
            storage->Create();
        } else {
            storage->Open();
        }
        owner = std::make_unique<VolumeJournalOwner>(storage->get_Location());
        AttachStorageVolumes(*owner, *storage);
    }
    smart_ptr<I_File> File(std::uint64_t name, bool create) {
        smart_ptr<I_File> f = storage->get_Volume(1)->MakeNewEmbeddedFile(name);
        if (create) f->Create(); else f->Open();
        return f;
    }
    void Write(std::uint64_t name, std::string const& data, bool create) {
        auto f = File(name, create);
        auto it = MakeNewFileIterator(f, 1);
        it->Write(data.data(), static_cast<std::uint32_t>(data.size()));
        it = nullptr;
    }
    std::string Read(std::uint64_t name) {
        auto f = storage->get_Volume(1)->MakeNewEmbeddedFile(name);
        if (!f->get_Exists()) return "<none>";
        f->Open();
        std::string s(f->get_Length(), '\0');
        auto it = MakeNewFileIterator(f, 1);
        it->Read(s.data(), static_cast<std::uint32_t>(s.size()));
        return s;
    }
    void Commit() { CommitDbStorage(*storage, journal.get(), *owner); }
};

// State 1: file 1 of 30,000 bytes, file 2 of 9,000. State 2: file 1 grown
// and rewritten, file 2 cut to 100 bytes, file 3 new.
void Workload(std::string const& path, std::uint16_t mode, FaultPlan const& plan, std::string const& countFile) {
    InstallFaultInjection(CountOnly());
    Db db(path, mode, true);
    db.journal = Create_RB_Journal(*db.owner);
    db.Write(1, Pattern(30000, 1), true);
    db.Write(2, Pattern(9000, 2), true);
    db.Commit();
    InstallFaultInjection(plan);
    db.Write(1, Pattern(70000, 3), false);
    db.File(2, false)->put_Length(100, true);
    db.Write(3, Pattern(5000, 4), true);
    db.Commit();
    if (!countFile.empty()) std::ofstream(countFile) << GetFaultCallCount();
    db.Write(1, Pattern(1000, 5), false);
    gCache->Flush(false);  // written back, never committed
    ::_exit(0);
}

int RunChild(std::string const& path, std::uint16_t mode, FaultPlan const& plan, std::string const& countFile) {
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            Workload(path, mode, plan, countFile);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DbStorageJournal : public ::testing::TestWithParam<std::uint16_t> {
protected:
    void SetUp() override {
        // Temporary volumes of killed children stay behind; keep them in the
        // test's own folder so that they go with it.
        if (char const* old = std::getenv("TMPDIR")) mOldTmpDir = old;
        ::setenv("TMPDIR", tmp.str().c_str(), 1);
        CreateCaches(1);
        SetDefaultExtentions();
    }
    void TearDown() override {
        DestroyCaches();
        if (mOldTmpDir.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", mOldTmpDir.c_str(), 1);
        }
    }
    std::string mOldTmpDir;

    // Reopens; answers 1 or 2 for the state found, 0 for neither.
    int Reopen(std::string const& path, std::uint64_t n) {
        InstallFaultInjection(CountOnly());
        int state = 0;
        {
            Db db(path, GetParam(), false);
            bool restored = false;
            db.journal = Open_RB_Journal(*db.owner, restored);
            EXPECT_TRUE(db.journal);
            if (restored) db.storage->DoAfterRollback();
            std::string f1 = db.Read(1), f2 = db.Read(2), f3 = db.Read(3);
            if (f1 == Pattern(30000, 1) && f2 == Pattern(9000, 2) && f3 == "<none>") state = 1;
            std::string grown = Pattern(70000, 3);
            if (f1 == grown && f2 == Pattern(9000, 2).substr(0, 100) && f3 == Pattern(5000, 4)) state = 2;
            EXPECT_TRUE(db.storage->Diagnose(nullptr, EVerboseLevel{})) << "n " << n;
            Close_RB_Journal(db.journal.get(), *db.owner);
            db.storage->Close();
        }
        RemoveFaultInjection();
        return state;
    }
    void Clean() {
        for (auto const& e : fs::directory_iterator(tmp.path())) fs::remove_all(e.path());
    }
    test::TempFolder tmp;
};

TEST_P(DbStorageJournal, EveryKillPointReopensToACommittedState) {
    std::string path = tmp.str() + "/shop.vdb";
    std::string countFile = tmp.str() + "/count.txt";
    ASSERT_EQ(RunChild(path, GetParam(), CountOnly(), countFile), 0);
    std::uint64_t commitEnd = 0;
    std::ifstream(countFile) >> commitEnd;
    ASSERT_GT(commitEnd, 10u);
    EXPECT_EQ(Reopen(path, 0), 2);
#ifdef ZK_SANITIZED
    std::uint64_t const step = 4;
#else
    std::uint64_t const step = 1;
#endif
    bool finished = false;
    for (std::uint64_t n = 1; n < 2000 && !finished; n += step) {
        Clean();
        FaultPlan plan = CountOnly();
        plan.failAt = n;
        int code = RunChild(path, GetParam(), plan, std::string());
        ASSERT_TRUE(code == 86 || code == 0) << "n " << n << " exit " << code;
        finished = code == 0;
        // The commit ends with the empty header's write and its sync: a
        // crash at the sync finds the header written.
        int want = n + 1 > commitEnd ? 2 : 1;
        ASSERT_EQ(Reopen(path, n), want) << "crash at call " << n;
    }
    EXPECT_TRUE(finished);
}

TEST_P(DbStorageJournal, JournallingSwitchesOffAndOn) {
    std::string path = tmp.str() + "/shop.vdb";
    Db db(path, GetParam(), true);
    db.journal = Create_RB_Journal(*db.owner);
    fs::path journalFile = tmp.path() / "shop.vdb.journal";
    ASSERT_TRUE(fs::exists(journalFile));
    EXPECT_EQ(db.storage->get_Volume(0)->Get_RB_Journal(), db.journal.get());
    db.Write(1, Pattern(10000, 1), true);
    Put_Journaled(*db.storage, *db.owner, db.journal, false);
    EXPECT_FALSE(db.journal);
    EXPECT_FALSE(fs::exists(journalFile));
    EXPECT_EQ(db.storage->get_Volume(0)->Get_RB_Journal(), nullptr);
    EXPECT_TRUE(db.Read(1) == Pattern(10000, 1));
    Put_Journaled(*db.storage, *db.owner, db.journal, true);
    ASSERT_TRUE(db.journal);
    EXPECT_TRUE(fs::exists(journalFile));
    EXPECT_EQ(db.storage->get_Volume(1)->Get_RB_Journal(), db.journal.get());
    Close_RB_Journal(db.journal.get(), *db.owner);
    db.storage->Close();
}

// A commit of changed pages of one volume syncs four times, whatever the
// layout: the journal's pages and then its header before the pages go back,
// the one volume written, and the journal's reset. Volumes nothing was written to since their last sync
// are not synced, and a commit with nothing changed touches no file at all:
// the journal is empty on disk already.
TEST_P(DbStorageJournal, CommitSyncsOnlyFilesWrittenSinceTheirLastSync) {
    std::string path = tmp.str() + "/shop.vdb";
    Db db(path, GetParam(), true);
    db.journal = Create_RB_Journal(*db.owner);
    db.Write(1, Pattern(30000, 1), true);
    db.Commit();
    InstallFaultInjection(CountOnly());
    db.Write(1, Pattern(20000, 2), false);  // in place: no growth, no map change
    db.Commit();
    std::uint64_t changed = GetFaultSyncCount();
    std::uint64_t callsBefore = GetFaultCallCount();
    db.Commit();
    std::uint64_t unchanged = GetFaultSyncCount() - changed;
    std::uint64_t unchangedCalls = GetFaultCallCount() - callsBefore;
    RemoveFaultInjection();
    EXPECT_EQ(changed, 4u);
    EXPECT_EQ(unchanged, 0u);
    EXPECT_EQ(unchangedCalls, 0u);
    EXPECT_TRUE(db.Read(1).substr(0, 20000) == Pattern(20000, 2));
    Close_RB_Journal(db.journal.get(), *db.owner);
    db.storage->Close();
}

// Pages added to a volume since the last commit had no old bytes: the
// journal keeps the volume's old length for them, not copies, and a process
// that dies before the next commit reopens to that length and contents.
TEST_P(DbStorageJournal, PagesAddedSinceTheLastCommitKeepOnlyTheLength) {
    std::string path = tmp.str() + "/shop.vdb";
    std::string facts = tmp.str() + "/facts.txt";
    auto dataFile = [](Db& db) -> I_File& {
        return dynamic_cast<VolumeOnFile&>(*db.storage->get_Volume(1)).get_OSFile();
    };
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            Db db(path, GetParam(), true);
            db.journal = Create_RB_Journal(*db.owner);
            db.Write(1, Pattern(30000, 1), true);
            db.Commit();
            std::uint64_t committed = dataFile(db).get_Length();
            db.Write(3, Pattern(400000, 3), true);
            gCache->Flush(false);  // written back, never committed
            std::ofstream(facts) << committed << " " << dataFile(db).get_Length() << " "
                                 << db.journal->get_PageCount();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::uint64_t committed = 0, grown = 0, journalPages = 0;
    std::ifstream(facts) >> committed >> grown >> journalPages;
    ASSERT_GE(grown, committed + 400000);
    // The volume's header, map and files table, with their service pages.
    EXPECT_LE(journalPages, 12u);
    Db db(path, GetParam(), false);
    bool restored = false;
    db.journal = Open_RB_Journal(*db.owner, restored);
    EXPECT_TRUE(restored);
    db.storage->DoAfterRollback();
    EXPECT_EQ(dataFile(db).get_Length(), committed);
    EXPECT_TRUE(db.Read(1) == Pattern(30000, 1));
    EXPECT_EQ(db.Read(3), "<none>");
    EXPECT_TRUE(db.storage->Diagnose(nullptr, EVerboseLevel{}));
    Close_RB_Journal(db.journal.get(), *db.owner);
    db.storage->Close();
}

// Mode 1 keeps all in one file; mode 4 gives data, BLOBs and indexes files
// of their own.
INSTANTIATE_TEST_SUITE_P(Modes, DbStorageJournal, ::testing::Values(std::uint16_t{1}, std::uint16_t{4}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace orx
