// Crash and power-loss tests of a VarChar file on a journalled, cached disk
// volume: a seeded workload grows the record count, rewrites strings so that
// pages split, and cuts records from the end, with a commit every few steps.
// A child process runs it under the fault-injecting OS table, which stops it
// at the n-th write, truncate or sync; the parent reopens (restoring from the
// journal) and compares every record with the model of the last commit, and
// the VarChar, page-file and volume diagnoses must pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "storage/journal/journalled_disk_volume.h"
#include "storage/varchar/varchar_fixture.h"
#include "support/child_process.h"
#include "support/crash_points.h"
#include "support/temp_folder.h"

namespace orx {
namespace {

using Model = std::vector<std::string>;

// Sixteen steps with a commit after each fourth one give four commits, so a reference run ends up
// with five models, counting the one taken after Begin. Step 16 commits too, so Run leaves no step
// uncommitted.
constexpr int kSteps = 16;
constexpr int kCommitEvery = 4;
constexpr std::uint64_t kDataName = 31;
constexpr std::uint64_t kRefName = 32;

using test::CountOnlyFaults;

// A volume with its journal owner, and the VarChar file of one field.
struct Store : test::JournalledDiskVolume {
    smart_ptr<VarCharFile> file;
    smart_ptr<I_LogicalFile> ref;

    Store(std::string const& path, bool bigEndian) : JournalledDiskVolume(path, 10, 4096, bigEndian) {}
    // The volume must already be created or open, since both embedded files and the swap flag are
    // taken from it here.
    void AttachFiles(bool create) {
        test::VarCharFiles f = test::OpenVarCharFiles(volume->MakeNewEmbeddedFile(kDataName),
                                                      volume->MakeNewEmbeddedFile(kRefName), volume->get_NeedSwap(),
                                                      create);
        file = f.file;
        ref = f.ref;
    }
    void CloseFiles() {
        file->Close();
        ref->Close();
        file = nullptr;
        ref = nullptr;
    }
};

// All choices come from one seeded generator and none depends on what the file returns, so two
// runs with the same seed take the same steps. The model is changed beside the file and holds
// record id at index id - 1.
class Workload {
public:
    Workload(std::string const& path, std::uint64_t seed, bool bigEndian) : mS(path, bigEndian), mRng(seed) {}

    void Begin() {
        mS.volume->Create();
        mS.journal = Create_RB_Journal(mS.owner);
        mS.AttachFiles(true);
        SetCount(120);
        // Ids 1, 4 and so on up to 118 get 40 random strings; the records between them stay empty
        // in the model.
        for (RecID id = 1; id <= 120; id += 3) Write(id, 40);
        Commit();
    }

    void Run(std::vector<Model>* models, std::vector<std::uint64_t>* commitEnds) {
        for (int step = 1; step <= kSteps; ++step) {
            Step();
            if (step % kCommitEvery == 0) {
                Commit();
                if (models) models->push_back(mModel);
                // Read after the commit, so the number includes the commit's own calls.
                if (commitEnds) commitEnds->push_back(GetFaultCallCount());
            }
        }
    }

    Model const& get_Model() const { return mModel; }

private:
    void SetCount(std::uint32_t count) {
        mS.file->SetRecordCount(count);
        mModel.resize(count);
    }
    void Write(RecID id, std::uint32_t maxLength) {
        // Lengths run from 0 to maxLength inclusive. The bytes can take any value, zero included,
        // so a string's end is known only by its length.
        std::string s(mRng() % (maxLength + 1), '\0');
        for (char& c : s) c = static_cast<char>(mRng());
        mS.file->WriteRecord(id, s.data(), static_cast<std::uint32_t>(s.size()));
        if (id > mModel.size()) mModel.resize(id);
        mModel[id - 1] = s;
    }
    void Step() {
        unsigned kind = mRng() % 10;
        std::uint32_t n = static_cast<std::uint32_t>(mModel.size());
        // With no records there is no id to draw and the modulus would be zero, so kinds 0 to 5
        // then fall through to growing the count.
        if (kind < 6 && n != 0) {
            // Growing strings split pages; shrinking ones move the later strings.
            for (int i = 0; i < 30; ++i) Write(1 + mRng() % n, kind < 3 ? 400 : 30);
        } else if (kind < 8) {
            SetCount(n + 1 + mRng() % 150);
        } else if (kind < 9) {
            // Keeps between half of the records and all of them: 120 become 60 to 120, and a
            // single record becomes none.
            SetCount(n / 2 + mRng() % (n / 2 + 1));
        } else {
            // Write-back before the commit, as an eviction would.
            mS.cache.Flush(false);
        }
    }
    // The files are flushed before the cache and the cache before the volume, so that the journal
    // commit comes after every change of the steps before it.
    void Commit() {
        mS.file->Flush();
        mS.ref->Flush();
        mS.cache.Flush(false);
        mS.volume->Flush();
        Commit_RB_Journal(mS.journal.get(), mS.owner);
    }

    Store mS;
    std::mt19937_64 mRng;
    Model mModel;
};

struct Reference {
    std::vector<Model> models;  // [0] after Begin
    std::vector<std::uint64_t> commitEnds;
    std::uint64_t totalCalls = 0;
};

Reference MakeReference(std::string const& path, std::uint64_t seed, bool bigEndian) {
    Reference ref;
    InstallFaultInjection(CountOnlyFaults());
    {
        Workload w(path, seed, bigEndian);
        w.Begin();
        ref.models.push_back(w.get_Model());
        InstallFaultInjection(CountOnlyFaults());  // counts from here, as in the children
        w.Run(&ref.models, &ref.commitEnds);
        // Read while the workload still exists, so that calls made by its destruction are not
        // counted.
        ref.totalCalls = GetFaultCallCount();
    }
    RemoveFaultInjection();
    return ref;
}

int RunChild(std::string const& path, std::uint64_t seed, bool bigEndian, FaultPlan const& plan) {
    return test::RunInChild([&] {
        InstallFaultInjection(CountOnlyFaults());
        Workload w(path, seed, bigEndian);
        w.Begin();
        // The plan goes in only after Begin, so a crash always finds one committed state, and call
        // n here is call n of the reference run.
        InstallFaultInjection(plan);
        w.Run(nullptr, nullptr);
    });
}

// The buffer is reused between records, so only the first n bytes count. The workload writes at
// most 400 bytes a record, well within 4096.
bool Matches(Store& s, Model const& model) {
    std::string buffer(4096, '\0');
    if (s.file->get_RecordCount() != model.size()) return false;
    for (RecID id = 1; id <= model.size(); ++id) {
        std::uint32_t n = s.file->ReadRecord(id, buffer.data(), 4096);
        if (buffer.compare(0, n, model[id - 1]) != 0 || n != model[id - 1].size()) return false;
    }
    return true;
}

void CheckAt(std::string const& folder, Reference const& ref, std::uint64_t seed, bool bigEndian,
             std::uint64_t n, bool power) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    std::string path = folder + "/db";
    int code = RunChild(path, seed, bigEndian, test::CrashAtCall(n, power, seed * 7919 + n));
    ASSERT_TRUE(test::IsCrashExit(code, n, ref.totalCalls)) << "n " << n << " exit " << code;

    // The values index ref.models, where 0 is the state after Begin and i + 1 the state after
    // commitEnds[i].
    std::vector<std::size_t> acceptable = test::AcceptableCommits(ref.commitEnds, n, power);

    InstallFaultInjection(CountOnlyFaults());
    {
        Store s(path, bigEndian);
        s.volume->Open();
        bool restored = false;
        s.journal = Open_RB_Journal(s.owner, restored);
        ASSERT_TRUE(s.journal);
        // The volume was opened before the journal put old contents back, so this has to run
        // before the files are attached and read.
        if (restored) s.owner.DoAfterRollback();
        s.AttachFiles(false);
        bool matched = false;
        for (std::size_t i : acceptable) matched = matched || Matches(s, ref.models[i]);
        EXPECT_TRUE(matched) << "crash at call " << n << (power ? " with power loss" : "");
        EXPECT_TRUE(s.file->DiagnoseVarCharFile(nullptr, kVerbose_None, nullptr, 4090)) << "crash at call " << n;
        EXPECT_TRUE(s.file->Diagnose(nullptr, kVerbose_None)) << "crash at call " << n;
        s.CloseFiles();
        EXPECT_TRUE(s.volume->Diagnose(nullptr, 0)) << "crash at call " << n;
        Close_RB_Journal(s.journal.get(), s.owner);
        s.volume->Close();
    }
    RemoveFaultInjection();
}

void Sweep(std::uint64_t seed, bool bigEndian, bool power, std::uint64_t stride, std::uint64_t first) {
    test::TempFolder tmp;
    Reference ref = MakeReference(tmp.str() + "/ref", seed, bigEndian);
    ASSERT_EQ(ref.commitEnds.size(), static_cast<std::size_t>(kSteps / kCommitEvery));
    // The bound is one past the last counted call, a point at which Run itself finishes
    // undisturbed.
    for (std::uint64_t n = first; n <= ref.totalCalls + 1; n += stride * test::kCrashStride) {
        CheckAt(tmp.str() + "/run", ref, seed, bigEndian, n, power);
        // An ASSERT in CheckAt leaves only that function, so the sweep checks here and stops at
        // the first bad crash point.
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(VarCharJournalCrash, EveryKillPointReopensToTheLastCommit) { Sweep(7, false, false, 1, 1); }
TEST(VarCharJournalCrash, KillPointsOnABigEndianVolume) { Sweep(8, true, false, 2, 1); }
// Starting at 2 with stride 2 tries even call numbers, where the big-endian sweep starts at 1.
TEST(VarCharJournalCrash, PowerCutsReopenToACommittedState) { Sweep(9, false, true, 2, 2); }

}  // namespace
}  // namespace orx
