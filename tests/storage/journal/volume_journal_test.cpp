// The journal wired to a cached volume on disk: a process that dies after
// writing back changed pages of an embedded file, and after growing the
// volume, leaves a journal that the next open restores to the last commit.
// The fault-injecting table stops the process at every write, truncate and
// sync of the uncommitted part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "storage/journal/journalled_disk_volume.h"
#include "storage/volume/i_file_iterator.h"
#include "storage/volume/make_file_iterator.h"
#include "support/child_process.h"
#include "support/crash_points.h"
#include "support/temp_folder.h"

namespace orx {
namespace {

std::string Pattern(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

struct DiskDb : test::JournalledDiskVolume {
    explicit DiskDb(std::string const& path) : JournalledDiskVolume(path, 256, 8192) {}
    void Write(std::uint64_t name, std::string const& data, bool create) {
        auto f = volume->MakeNewEmbeddedFile(name);
        if (create) f->Create(); else f->Open();
        auto it = MakeNewFileIterator(f, 1);
        it->Write(data.data(), static_cast<std::uint32_t>(data.size()));
        it->Flush();
        it = nullptr;
        f->Close();
    }
    std::string Read(std::uint64_t name) {
        auto f = volume->MakeNewEmbeddedFile(name);
        f->Open();
        std::string s(f->get_Length(), '\0');
        auto it = MakeNewFileIterator(f, 1);
        it->Read(s.data(), static_cast<std::uint32_t>(s.size()));
        it = nullptr;
        f->Close();
        return s;
    }
    void Commit() {
        volume->Flush();
        Commit_RB_Journal(journal.get(), owner);
    }
};

using test::CountOnlyFaults;

// The committed part, then changes that reach the disk uncommitted.
void Workload(std::string const& path) {
    InstallFaultInjection(CountOnlyFaults());
    DiskDb db(path);
    db.volume->Create();
    db.journal = Create_RB_Journal(db.owner);
    db.Write(7, Pattern(20000, 1), true);
    db.Write(8, Pattern(5000, 2), true);
    db.Commit();
    InstallFaultInjection([] {
        FaultPlan p = CountOnlyFaults();
        if (char const* n = getenv("ZK_JOURNAL_FAIL_AT")) p.failAt = std::strtoull(n, nullptr, 10);
        if (char const* seed = getenv("ZK_JOURNAL_POWER_SEED")) {
            p.powerLoss = true;
            p.seed = std::strtoull(seed, nullptr, 10);
        }
        return p;
    }());
    db.Write(7, Pattern(60000, 3), false);  // rewrites and grows the volume
    db.Write(8, Pattern(1000, 4), false);
    db.volume->Flush();
    ::_exit(0);  // no commit
}

int RunChild(std::string const& path, std::uint64_t failAt, std::uint64_t powerSeed = 0) {
    return test::RunInChild([&] {
        if (failAt) setenv("ZK_JOURNAL_FAIL_AT", std::to_string(failAt).c_str(), 1);
        if (powerSeed) setenv("ZK_JOURNAL_POWER_SEED", std::to_string(powerSeed).c_str(), 1);
        Workload(path);
    });
}

void ExpectCommittedState(std::string const& path, std::uint64_t failAt) {
    InstallFaultInjection(CountOnlyFaults());
    struct Remove {
        ~Remove() { RemoveFaultInjection(); }
    } remove;
    DiskDb db(path);
    db.volume->Open();
    bool restored = false;
    db.journal = Open_RB_Journal(db.owner, restored);
    ASSERT_TRUE(db.journal);
    if (restored) db.owner.DoAfterRollback();
    EXPECT_TRUE(db.Read(7) == Pattern(20000, 1)) << "fail at " << failAt;
    EXPECT_TRUE(db.Read(8) == Pattern(5000, 2)) << "fail at " << failAt;
    EXPECT_TRUE(db.volume->Diagnose(nullptr, 0)) << "fail at " << failAt;
    Close_RB_Journal(db.journal.get(), db.owner);
    db.volume->Close();
}

TEST(VolumeJournal, UncommittedWriteBackAndGrowthAreRolledBack) {
    test::TempFolder tmp;
    std::string path = tmp.str() + "/db";
    ASSERT_EQ(RunChild(path, 0), 0);
    ExpectCommittedState(path, 0);
}

// Every kill point (powerSeed 0) or power cut after the commit.
void EveryFaultPoint(std::uint64_t powerSeed) {
    test::TempFolder tmp;
    std::string path = tmp.str() + "/db";
    bool finished = false;
    std::uint64_t n = 1;
#ifdef ZK_SANITIZED
    std::uint64_t const step = 3;  // forking is slow under the sanitizers
#else
    std::uint64_t const step = 1;
#endif
    for (; n < 1000 && !finished; n += step) {
        std::filesystem::remove_all(tmp.path() / "db");
        std::filesystem::remove_all(tmp.path() / "db.journal");
        int code = RunChild(path, n, powerSeed ? powerSeed * 1000 + n : 0);
        ASSERT_TRUE(code == 86 || code == 0) << "n " << n << " exit " << code;
        ExpectCommittedState(path, n);
        if (::testing::Test::HasFailure()) return;
        finished = code == 0;
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(n, 10u);
}

TEST(VolumeJournal, EveryKillPointAfterTheCommitReopensToIt) { EveryFaultPoint(0); }

TEST(VolumeJournal, EveryPowerCutAfterTheCommitReopensToIt) { EveryFaultPoint(9); }

}  // namespace
}  // namespace orx
