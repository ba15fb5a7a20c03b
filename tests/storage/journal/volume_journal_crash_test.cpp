// Crash and power-loss tests of a journalled, cached disk volume: a seeded
// workload creates, grows, rewrites, shrinks and deletes embedded files with
// a commit every few steps; a child process runs it under the
// fault-injecting OS table, which stops it at the n-th write, truncate or
// sync. The parent reopens (restoring from the journal) and compares every
// file with the model kept at the last commit; the volume's diagnosis must
// pass and no rollback may be left pending.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "storage/journal/journalled_disk_volume.h"
#include "storage/volume/i_file_iterator.h"
#include "storage/volume/make_file_iterator.h"
#include "support/child_process.h"
#include "support/crash_points.h"
#include "support/temp_folder.h"

namespace orx {
namespace {

using Model = std::map<std::uint64_t, std::string>;
constexpr std::uint64_t kNames = 4;
constexpr int kSteps = 30;
constexpr int kCommitEvery = 5;

using test::CountOnlyFaults;

struct Volume : test::JournalledDiskVolume {
    explicit Volume(std::string const& path) : JournalledDiskVolume(path, 64, 4096) {}
};

// A 4096-byte segment map describes 512 segments; a file of this many
// segments leaves the map a few short of full.
constexpr std::uint32_t kNearlyFullMap = 500 * 4096;
// Appended to file 1 at the second step when the map starts nearly full, so
// the map grows (and moves the segment after it) between commits.
constexpr std::uint32_t kGrowth = 12 * 4096;

class Workload {
public:
    Workload(std::string const& path, std::uint64_t seed, bool nearlyFullMap = false)
        : mV(path), mRng(seed), mNearlyFullMap(nearlyFullMap) {}

    // Creates the volume with two files and commits; the state every crash
    // test starts from.
    void Begin() {
        mV.volume->Create();
        mV.journal = Create_RB_Journal(mV.owner);
        for (std::uint64_t name : {1u, 2u}) {
            Open(name, true);
            Write(name, 0, 6000);
        }
        if (mNearlyFullMap) {
            mFiles[1]->put_Length(kNearlyFullMap, true);
            mModel[1].resize(kNearlyFullMap);
        }
        Commit();
    }

    std::uint64_t get_VolumeLength() const { return mV.volume->get_OSFile().get_Length(); }

    void Run(std::vector<Model>* models, std::vector<std::uint64_t>* commitEnds,
             std::vector<std::uint64_t>* lengths = nullptr) {
        for (int step = 1; step <= kSteps; ++step) {
            if (mNearlyFullMap && step == 2 && mFiles.count(1)) Write(1, mModel[1].size(), kGrowth);
            Step();
            if (step % kCommitEvery == 0) {
                Commit();
                if (models) models->push_back(mModel);
                if (commitEnds) commitEnds->push_back(GetFaultCallCount());
                if (lengths) lengths->push_back(get_VolumeLength());
            }
        }
    }

    Model const& get_Model() const { return mModel; }

private:
    void Open(std::uint64_t name, bool create) {
        auto f = mV.volume->MakeNewEmbeddedFile(name);
        if (create) f->Create(); else f->Open();
        mFiles[name] = f;
        if (create) mModel[name] = std::string();
    }

    void Write(std::uint64_t name, std::uint64_t pos, std::uint32_t n) {
        std::string bytes(n, '\0');
        for (auto& c : bytes) c = static_cast<char>(mRng());
        auto it = MakeNewFileIterator(mFiles[name], 1);
        it->put_Pos(pos);
        it->Write(bytes.data(), n);
        it = nullptr;
        std::string& m = mModel[name];
        if (m.size() < pos + n) m.resize(pos + n);
        m.replace(pos, n, bytes);
    }

    void Step() {
        std::uint64_t name = 1 + mRng() % kNames;
        unsigned kind = mRng() % 10;
        if (!mFiles.count(name)) {
            Open(name, true);
            kind = 0;
        }
        std::uint64_t length = mModel[name].size();
        if (kind < 5) {
            Write(name, mRng() % (length + 1), 1 + static_cast<std::uint32_t>(mRng() % 9000));
        } else if (kind < 7) {
            std::uint64_t cut = length ? mRng() % length : 0;
            mFiles[name]->put_Length(cut, true);
            mModel[name].resize(cut);
        } else if (kind < 8) {
            mFiles[name]->ThrowOut();
            mFiles.erase(name);
            mModel.erase(name);
        } else {
            // Write-back before the commit, as an eviction would.
            mV.cache.Flush(false);
        }
    }

    void Commit() {
        mV.cache.Flush(false);
        mV.volume->Flush();
        Commit_RB_Journal(mV.journal.get(), mV.owner);
    }

    Volume mV;
    std::mt19937_64 mRng;
    bool mNearlyFullMap;
    std::map<std::uint64_t, smart_ptr<I_File>> mFiles;
    Model mModel;
};

struct Reference {
    std::vector<Model> models;  // [0] after Begin
    std::vector<std::uint64_t> commitEnds;
    std::vector<std::uint64_t> lengths;  // of the volume file at each commit
    std::uint64_t totalCalls = 0;
};

Reference MakeReference(std::string const& path, std::uint64_t seed, bool nearlyFullMap) {
    Reference ref;
    InstallFaultInjection(CountOnlyFaults());
    {
        Workload w(path, seed, nearlyFullMap);
        w.Begin();
        ref.models.push_back(w.get_Model());
        ref.lengths.push_back(w.get_VolumeLength());
        InstallFaultInjection(CountOnlyFaults());  // counts from here, as in the children
        w.Run(&ref.models, &ref.commitEnds, &ref.lengths);
        ref.totalCalls = GetFaultCallCount();
    }
    RemoveFaultInjection();
    return ref;
}

int RunChild(std::string const& path, std::uint64_t seed, bool nearlyFullMap, FaultPlan const& plan) {
    return test::RunInChild([&] {
        InstallFaultInjection(CountOnlyFaults());
        Workload w(path, seed, nearlyFullMap);
        w.Begin();
        InstallFaultInjection(plan);
        w.Run(nullptr, nullptr);
    });
}

// Reopens as the next start would and answers whether the files match.
bool Matches(Volume& v, Model const& model) {
    for (std::uint64_t name = 1; name <= kNames; ++name) {
        auto f = v.volume->MakeNewEmbeddedFile(name);
        auto m = model.find(name);
        if (m == model.end()) {
            if (f->get_Exists()) return false;
            continue;
        }
        if (!f->get_Exists()) return false;
        f->Open();
        std::string back(f->get_Length(), '\0');
        auto it = MakeNewFileIterator(f, 1);
        it->Read(back.data(), static_cast<std::uint32_t>(back.size()));
        it = nullptr;
        f->Close();
        if (back != m->second) return false;
    }
    return true;
}

void CheckAt(std::string const& folder, Reference const& ref, std::uint64_t seed, std::uint64_t n,
             bool power, bool nearlyFullMap) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    std::string path = folder + "/db";
    int code = RunChild(path, seed, nearlyFullMap, test::CrashAtCall(n, power, seed * 7919 + n));
    ASSERT_TRUE(test::IsCrashExit(code, n, ref.totalCalls)) << "n " << n << " exit " << code;

    std::vector<std::size_t> acceptable = test::AcceptableCommits(ref.commitEnds, n, power);

    InstallFaultInjection(CountOnlyFaults());
    {
        Volume v(path);
        // As a database opens: a volume caught between commits may fail its
        // checks until the journal puts it back.
        v.volume->put_HoldOpenFailure(true);
        v.volume->Open();
        bool restored = false;
        v.journal = Open_RB_Journal(v.owner, restored);
        ASSERT_TRUE(v.journal);
        if (restored) v.owner.DoAfterRollback();
        else v.volume->ThrowHeldOpenFailure();
        bool matched = false;
        // The volume is cut back to its committed length too.
        for (std::size_t i : acceptable)
            matched = matched || (Matches(v, ref.models[i]) &&
                                  v.volume->get_OSFile().get_Length() == ref.lengths[i]);
        EXPECT_TRUE(matched) << "crash at call " << n << (power ? " with power loss" : "");
        EXPECT_TRUE(v.volume->Diagnose(nullptr, 0)) << "crash at call " << n;
        Close_RB_Journal(v.journal.get(), v.owner);
        v.volume->Close();
        EXPECT_FALSE(CheckRollback(v.owner));
    }
    RemoveFaultInjection();
}

void Sweep(std::uint64_t seed, bool power, std::uint64_t stride, std::uint64_t first, bool nearlyFullMap = false) {
    test::TempFolder tmp;
    Reference ref = MakeReference(tmp.str() + "/ref", seed, nearlyFullMap);
    ASSERT_EQ(ref.commitEnds.size(), static_cast<std::size_t>(kSteps / kCommitEvery));
    if (nearlyFullMap) {
        // The map grew during the run: the files table's first segment moved.
        Volume v(tmp.str() + "/ref");
        v.volume->Open();
        ASSERT_GT(v.volume->get_MapSize(), 1u);
        v.volume->Close();
    }
    for (std::uint64_t n = first; n <= ref.totalCalls + 1; n += stride * test::kCrashStride) {
        CheckAt(tmp.str() + "/run", ref, seed, n, power, nearlyFullMap);
        if (::testing::Test::HasFailure()) return;
    }
}

// Every kill point, split so that ctest runs the parts side by side.
TEST(VolumeJournalCrash, EveryKillPointPartA) { Sweep(3, false, 2, 1); }
TEST(VolumeJournalCrash, EveryKillPointPartB) { Sweep(3, false, 2, 2); }
TEST(VolumeJournalCrash, PowerCutsReopenToACommittedStateA) { Sweep(4, true, 3, 1); }
TEST(VolumeJournalCrash, PowerCutsReopenToACommittedStateB) { Sweep(5, true, 3, 2); }
// Growths of the map between commits: the segment after the map moves to the
// end of the volume with no sync of its own; the journal alone guards it.
TEST(VolumeJournalCrash, MapGrowthsKilledAnywhereReopenToTheLastCommit) { Sweep(6, false, 4, 1, true); }
TEST(VolumeJournalCrash, MapGrowthsUnderPowerCutsReopenToACommittedState) { Sweep(7, true, 5, 2, true); }

}  // namespace
}  // namespace orx
