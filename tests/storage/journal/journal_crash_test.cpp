// Crash and power-loss tests of the rollback journal. A child process runs a
// seeded workload of page changes, write-backs, growth and shrinking of
// three volume files with a commit every few steps, and the fault-injecting
// OS table ends it at the n-th write, truncate or sync. The parent reopens
// and compares the volumes byte for byte with the state of the last commit.
// For this small workload every n is tried.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "storage/journal/rollback_journal_ops.h"
#include "storage/journal/journal_fixture.h"
#include "support/child_process.h"
#include "support/crash_points.h"

namespace orx {
namespace {

using test::JournalTestDb;
using test::ReadFileBytes;

// What a child answers when its plan's crash point was reached; 0 means the body ran to its end
// before that call.
constexpr int kExitCrash = 86;
constexpr std::uint32_t kPage = 4096;

using Snapshot = std::array<std::string, 3>;

// Reads the files by path, not through the volume objects, so a snapshot holds what reached the
// files and not pages still waiting in mDirty.
Snapshot Take(JournalTestDb const& db) {
    return {ReadFileBytes(db.VolumePath(0)), ReadFileBytes(db.VolumePath(1)),
            ReadFileBytes(db.VolumePath(2))};
}

// Gives each volume three pages of 'A', 'B' or 'C'. The workload writes lower-case letters, so a
// differing byte shows whether it is initial or changed data. Reference and crash runs must both
// start from this state, or their snapshots cannot be compared.
void PrepareVolumes(std::string const& folder) {
    JournalTestDb db(folder);
    db.OpenVolumes();
    for (int v = 0; v < 3; ++v) {
        std::string init(3 * kPage, static_cast<char>('A' + v));
        db.Volume(v).Write(init.data(), 0, static_cast<std::uint32_t>(init.size()));
        db.Volume(v).Flush();
    }
    db.CloseVolumes();
}

// Call counts at the end of each commit (the invalid header's write and
// its sync are the last two calls).
struct Reference {
    // states[i] is the state after i commits, so it pairs with commitEnds[i - 1]: 36 steps with a
    // commit every 6 give six ends and seven states.
    std::vector<Snapshot> states;  // [0] before the workload
    std::vector<std::uint64_t> commitEnds;
    std::uint64_t totalCalls = 0;
};

// The page cache in miniature: first change saves the on-disk page through
// the cache seam; write-back flushes all journals first and records a
// volume's length before it grows.
class Workload {
public:
    // The seed fixes the whole sequence of steps. This is what lets call n, counted in the
    // reference run, name the same moment in a child run with the same seed.
    Workload(std::string const& folder, std::uint64_t seed) : mDb(folder), mRng(seed) {}

    // Of ten draws about six change a page, two write back and two cut a volume. The journal is
    // left open at the end; with `ref` set, each commit records its call count and snapshot.
    void Run(int steps, int commitEvery, Reference* ref) {
        mDb.OpenVolumes();
        bool restored = false;
        mJournal = Open_RB_Journal(mDb, restored);
        if (!mJournal) ::_exit(3);
        for (int step = 1; step <= steps; ++step) {
            unsigned kind = mRng() % 10;
            if (kind < 6)
                Modify(step);
            else if (kind < 8)
                WriteBack();
            else
                Shrink();
            if (step % commitEvery == 0) {
                Commit();
                if (ref) {
                    ref->commitEnds.push_back(GetFaultCallCount());
                    ref->states.push_back(Take(mDb));
                }
            }
        }
    }

private:
    std::uint64_t Length(int v) { return mDb.Volume(v).get_Length(); }

    // Picks one of pages 1 to 6, so page 0 keeps its initial bytes. In a volume of three pages, 1
    // and 2 exist already and 3 to 6 will make it grow.
    void Modify(int step) {
        int v = static_cast<int>(mRng() % 3);
        std::uint64_t offset = (1 + mRng() % 6) * kPage;
        auto key = std::make_pair(v, offset);
        // A page past the end has no old bytes to save; the length recorded at write-back undoes
        // it. Since a write-back empties mDirty, a page changed again before the commit is handed
        // to the journal again.
        if (!mDirty.count(key) && offset < Length(v)) {
            std::string old(kPage, '\0');
            mDb.Volume(v).Read(old.data(), offset, kPage);
            mJournal->AddPage(&mDb.Volume(v), offset, old.data());
        }
        mDirty[key] = std::string(kPage, static_cast<char>('a' + step % 26));
    }

    void WriteBack() {
        if (mDirty.empty()) return;
        // The old bytes must be on disk before the loop overwrites them in the volumes, or a crash
        // between the two would leave nothing to restore from.
        FlushAllRBJournals_alg_impl();
        for (auto& [key, bytes] : mDirty) {
            auto [v, offset] = key;
            // The length is read anew for each page, as an earlier write may have moved the end.
            // With length 12288 and dirty offsets 16384 and 20480, the first records 12288 and
            // grows the file to 20480; the second then records 20480.
            if (offset >= Length(v)) Add_SizeType_Page_To_RBJournal(mJournal.get(), v, Length(v));
            mDb.Volume(v).Write(bytes.data(), offset, kPage);
        }
        mDirty.clear();
    }

    // Cuts the last page but leaves at least two.
    void Shrink() {
        int v = static_cast<int>(mRng() % 3);
        std::uint64_t length = Length(v);
        if (length <= 2 * kPage) return;
        std::uint64_t cut = length - kPage;
        // Dirty pages at or past the cut go too; otherwise the next write-back would write them
        // and grow the volume again.
        for (auto it = mDirty.begin(); it != mDirty.end();)
            it = (it->first.first == v && it->first.second >= cut) ? mDirty.erase(it) : std::next(it);
        // The page must be read and journalled before the cut, after which its bytes are gone from
        // the file.
        std::string old(kPage, '\0');
        mDb.Volume(v).Read(old.data(), cut, kPage);
        Add_DataType_Pages_To_RBJournal(mJournal.get(), v, old.data(), cut, kPage, true);
        mDb.Volume(v).put_Length(cut, true);
    }

    void Commit() {
        // The journal knows nothing of mDirty, so pending pages must reach the volumes before the
        // commit makes their state the one to keep.
        WriteBack();
        Commit_RB_Journal(mJournal.get(), mDb);
    }

    JournalTestDb mDb;
    std::mt19937_64 mRng;
    // Declared after mDb, so it is released before the volumes it refers to.
    smart_ptr<RollbackJournal> mJournal;
    // Keyed by volume and byte offset, and thus written back in ascending offset order within each
    // volume.
    std::map<std::pair<int, std::uint64_t>, std::string> mDirty;
};

// A multiple of kCommitEvery, so the last step commits and no change is left outside the last
// state.
constexpr int kSteps = 36;
constexpr int kCommitEvery = 6;

Reference MakeReference(std::string const& folder, std::uint64_t seed) {
    PrepareVolumes(folder);
    Reference ref;
    JournalTestDb db(folder);
    ref.states.push_back(Take(db));
    // Counting starts after the volumes are prepared, as it does in the children, so call 1 is the
    // workload's own first call in both.
    InstallFaultInjection(test::CountOnlyFaults());
    {
        // The scope ends the workload before the total is read, so calls made while it is
        // destroyed count as well.
        Workload w(folder, seed);
        w.Run(kSteps, kCommitEvery, &ref);
    }
    ref.totalCalls = GetFaultCallCount();
    RemoveFaultInjection();
    return ref;
}

// Runs `body` in a child under the plan; answers the child's exit code.
template <class F>
int InChild(FaultPlan const& plan, F&& body) {
    return test::RunInChild([&] {
        // Installed inside the child's body, so the parent's later reopening runs without the
        // plan.
        InstallFaultInjection(plan);
        body();
    });
}

// Reopens as the next start would and answers the volumes' state.
Snapshot Reopen(std::string const& folder, bool* pendingAfter = nullptr) {
    JournalTestDb db(folder);
    db.OpenVolumes();
    bool restored = false;
    auto journal = Open_RB_Journal(db, restored);
    EXPECT_TRUE(journal);
    // Taken before the journal is closed, so it shows the result of the restore itself.
    Snapshot s = Take(db);
    Close_RB_Journal(journal.get(), db);
    if (pendingAfter) *pendingAfter = CheckRollback(db);
    db.CloseVolumes();
    return s;
}

// Answers indexes into ref.states.
std::vector<std::size_t> Acceptable(Reference const& ref, std::uint64_t n, bool powerLoss) {
    return test::AcceptableCommits(ref.commitEnds, n, powerLoss);
}

void CopyFolder(std::string const& from, std::string const& to) {
    // Files left from an earlier round, such as a journal, must not mix with the copy.
    std::filesystem::remove_all(to);
    std::filesystem::copy(from, to);
}

// `seed` must be the one `ref` was made with. It also varies the power loss by call while keeping
// it repeatable: seed 23 at call 7 gives 23007.
void CheckCrashAt(std::string const& base, Reference const& ref, std::uint64_t n, bool powerLoss,
                  std::uint64_t seed) {
    std::string folder = base + "/run";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    PrepareVolumes(folder);
    FaultPlan plan = test::CrashAtCall(n, powerLoss, seed * 1000 + n);
    int code = InChild(plan, [&] { Workload(folder, seed).Run(kSteps, kCommitEvery, nullptr); });
    ASSERT_TRUE(test::IsCrashExit(code, n, ref.totalCalls)) << "n " << n << " exit " << code;
    bool pending = true;
    Snapshot after = Reopen(folder, &pending);
    EXPECT_FALSE(pending) << "n " << n;
    bool matched = false;
    for (std::size_t i : Acceptable(ref, n, powerLoss)) matched = matched || after == ref.states[i];
    EXPECT_TRUE(matched) << "crash at call " << n << (powerLoss ? " with power loss" : "");
    if (!matched) {
        // Reached on a mismatch, to report where each volume first departs from the first
        // acceptable state.
        Snapshot const& want = ref.states[Acceptable(ref, n, powerLoss).front()];
        for (int v = 0; v < 3; ++v)
            if (after[v] != want[v]) {
                std::size_t at = 0;
                while (at < after[v].size() && at < want[v].size() && after[v][at] == want[v][at]) ++at;
                ADD_FAILURE() << "volume " << v << " length " << after[v].size() << " want "
                              << want[v].size() << " first difference at " << at;
            }
    }
}

class JournalCrash : public ::testing::Test {
protected:
    test::TempFolder tmp;
};

TEST_F(JournalCrash, EveryKillPointReopensToTheLastCommit) {
    std::string refFolder = tmp.str() + "/ref";
    std::filesystem::create_directory(refFolder);
    Reference ref = MakeReference(refFolder, 11);
    ASSERT_EQ(ref.commitEnds.size(), static_cast<std::size_t>(kSteps / kCommitEvery));
    // Guards against a run with hardly any counted calls, in which the loop below would prove
    // little.
    ASSERT_GT(ref.totalCalls, 40u);
    // One past the total lets the last child finish, if the stride lands there.
    for (std::uint64_t n = 1; n <= ref.totalCalls + 1; n += test::kCrashStride) {
        CheckCrashAt(tmp.str(), ref, n, false, 11);
        // An ASSERT in CheckCrashAt leaves just that function, so the loop has to stop itself.
        if (HasFailure()) return;
    }
}

TEST_F(JournalCrash, EveryPowerCutReopensToACommittedState) {
    std::string refFolder = tmp.str() + "/ref";
    std::filesystem::create_directory(refFolder);
    Reference ref = MakeReference(refFolder, 23);
    for (std::uint64_t n = 1; n <= ref.totalCalls + 1; n += test::kCrashStride) {
        CheckCrashAt(tmp.str(), ref, n, true, 23);
        if (HasFailure()) return;
    }
}

TEST_F(JournalCrash, PowerCutsWithOtherSeedsReopenToACommittedState) {
    for (std::uint64_t seed : {5u, 6u, 7u}) {
        std::string refFolder = tmp.str() + "/ref" + std::to_string(seed);
        std::filesystem::create_directory(refFolder);
        Reference ref = MakeReference(refFolder, seed);
        for (std::uint64_t n = 1; n <= ref.totalCalls + 1; n += 3 * test::kCrashStride) {
            CheckCrashAt(tmp.str(), ref, n, true, seed);
            if (HasFailure()) return;
        }
    }
}

// A crash while the restore itself runs leaves a journal that the next open
// restores to the same state.
TEST_F(JournalCrash, CrashDuringTheRestoreReachesTheSameState) {
    std::string refFolder = tmp.str() + "/ref";
    std::filesystem::create_directory(refFolder);
    Reference ref = MakeReference(refFolder, 31);
    std::string crashed = tmp.str() + "/crashed";
    std::string again = tmp.str() + "/again";
    int restoresTried = 0;
    for (std::uint64_t n = 5; n <= ref.totalCalls && restoresTried < 6; n += 7 * test::kCrashStride) {
        CheckCrashAt(tmp.str(), ref, n, false, 31);
        // CheckCrashAt reopened a copy; crash the workload again and keep it.
        std::filesystem::remove_all(crashed);
        std::filesystem::create_directory(crashed);
        PrepareVolumes(crashed);
        FaultPlan plan = test::CrashAtCall(n, false, 1);
        ASSERT_EQ(InChild(plan, [&] { Workload(crashed, 31).Run(kSteps, kCommitEvery, nullptr); }),
                  kExitCrash);
        std::size_t expected = Acceptable(ref, n, false).front();
        // Moves the crash through the restore call by call, until a restore finishes before
        // reaching call m.
        for (std::uint64_t m = 1; m < 200; ++m) {
            CopyFolder(crashed, again);
            for (bool power : {false, true}) {
                // The previous pass has already restored `again`, so each needs a fresh copy of
                // the crashed folder.
                CopyFolder(crashed, again);
                int code = InChild(test::CrashAtCall(m, power, m), [&] { Reopen(again); });
                ASSERT_TRUE(code == kExitCrash || code == 0) << code;
                // This second reopening runs in the parent without faults and must complete what
                // the child left half done.
                EXPECT_TRUE(Reopen(again) == ref.states[expected])
                    << "workload crash " << n << ", restore crash " << m << (power ? " power" : "");
                if (HasFailure()) return;
                // The restore has fewer than m calls, so later crash points would not be reached;
                // this ends the loop over m.
                if (code == 0) m = 200;
            }
        }
        ++restoresTried;
    }
}

}  // namespace
}  // namespace orx
