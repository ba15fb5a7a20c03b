// The fault-injecting OS table: counting, failing the n-th changing call by
// exit, by error from then on or by one error, and what a simulated power
// cut leaves behind.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"
#include "support/file_system_faults.h"
#include "zshared/streams/file_system_ops.h"

namespace orx {
namespace {

// Runs real files in a temporary folder under an installed FaultPlan, then checks the counters or
// the bytes left behind. Each test reaches its file through DiskFile and mostly reads the result
// with ReadAll once the table is gone. The table is installed for the process, not for one file,
// so tests that go on running hold a FaultScope, while those whose plan ends the process install
// it inside EXPECT_EXIT's child.
smart_ptr<I_File> DiskFile(std::string const& path) {
    return CreateFile(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path))));
}

// Sizes the buffer from get_Length and reads it in one call; the 32-bit size is ample for the few
// kilobytes written here.
std::string ReadAll(std::string const& path) {
    auto f = DiskFile(path);
    f->Open();
    std::string out(f->get_Length(), '\0');
    f->Read(out.data(), 0, static_cast<std::uint32_t>(out.size()));
    f->Close();
    return out;
}

// Removes the table whatever the test does.
struct FaultScope {
    explicit FaultScope(FaultPlan const& plan) { InstallFaultInjection(plan); }
    // Also runs after tests that already removed the table themselves, so a second removal has to
    // be harmless.
    ~FaultScope() { RemoveFaultInjection(); }
};

TEST(FaultInjection, CountsWritesTruncatesAndSyncsOnly) {
    test::TempFolder tmp;
    FaultScope scope(FaultPlan{});
    EXPECT_TRUE(IsFaultInjectionInstalled());
    auto f = DiskFile(tmp.str() + "/a.bin");
    f->Create();
    f->Write("abc", 0, 3);
    f->Write("def", 3, 3);
    char buf[6];
    f->Read(buf, 0, 6);
    f->put_Length(4, true);
    f->Flush();
    f->Close();
    // Two writes, one truncation and one sync make four; the create, read and close add nothing.
    EXPECT_EQ(GetFaultCallCount(), 4u);
    EXPECT_EQ(GetFaultSyncCount(), 1u);
    // Bytes are summed by the ending of the file name, and the cut to length 4 does not lower the
    // sum of 3 + 3.
    EXPECT_EQ(GetFaultBytesWritten(".bin"), 6u);
    EXPECT_EQ(GetFaultBytesWritten(".journal"), 0u);
}

// The error action fails the n-th call and every later one; the fail-once
// action the n-th alone, and later calls reach the file.
TEST(FaultInjection, ErrorActionsFailTheNthCallAndThenEveryOrNoLaterOne) {
    struct Case {
        EFaultAction action;
        bool laterFail;
        char const* left;
    };
    for (Case c : {Case{EFaultAction::kError, true, "abc"}, Case{EFaultAction::kFailOnce, false, "abcghi"}}) {
        test::TempFolder tmp;
        FaultPlan plan;
        plan.failAt = 2;
        plan.action = c.action;
        FaultScope scope(plan);
        auto f = DiskFile(tmp.str() + "/a.bin");
        f->Create();
        f->Write("abc", 0, 3);
        EXPECT_THROW(f->Write("def", 3, 3), xOSFileError);
        if (c.laterFail) {
            EXPECT_THROW(f->Write("ghi", 3, 3), xOSFileError);
            EXPECT_THROW(f->Flush(), xOSFileError);
        } else {
            f->Write("ghi", 3, 3);
            f->Flush();
        }
        f->Close();
        // Failed calls count too: three writes and one flush give four under either action.
        EXPECT_EQ(GetFaultCallCount(), 4u);
        RemoveFaultInjection();
        EXPECT_EQ(ReadAll(tmp.str() + "/a.bin"), c.left);
    }
}

TEST(FaultInjection, ExitActionEndsTheProcessBeforeTheCallReachesTheFile) {
    test::TempFolder tmp;
    std::string path = tmp.str() + "/a.bin";
    // The plan is installed in the child process only, so the parent needs no FaultScope and can
    // read the file normally afterwards.
    EXPECT_EXIT(
        {
            FaultPlan plan;
            plan.failAt = 3;
            InstallFaultInjection(plan);
            auto f = DiskFile(path);
            f->Create();
            f->Write("abc", 0, 3);
            f->Write("def", 3, 3);
            f->Write("ghi", 6, 3);
        },
        ::testing::ExitedWithCode(86), "");
    // Create is not counted, so the third call is the write of "ghi", and the two writes before it
    // remain.
    EXPECT_EQ(ReadAll(path), "abcdef");
}

TEST(FaultInjection, PowerCutKeepsSyncedImageAndSomeSectorsOfLaterWrites) {
    test::TempFolder tmp;
    std::string path = tmp.str() + "/a.bin";
    std::set<char> seen;
    bool torn = false;
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        FaultPlan plan;
        plan.powerLoss = true;
        FaultScope scope(plan);
        auto f = DiskFile(path);
        f->Create();
        std::string a(4096, 'a');
        f->Write(a.data(), 0, 4096);
        f->Flush();
        std::string b(4096, 'b');
        f->Write(b.data(), 0, 4096);
        std::string c(4096, 'c');
        f->Write(c.data(), 4096, 4096);  // growth never synced
        f->Close();
        // The cut comes after the close but before the table is removed, and the file is read only
        // after both.
        SimulatePowerCut(seed);
        RemoveFaultInjection();

        std::string after = ReadAll(path);
        ASSERT_EQ(after.size(), 4096u) << "seed " << seed;
        std::set<char> sectors;
        // The 4096 bytes form eight sectors of 512; each must be wholly old or wholly new, never a
        // mix.
        for (std::size_t s = 0; s < 4096; s += 512) {
            std::string sector = after.substr(s, 512);
            ASSERT_TRUE(sector == std::string(512, 'a') || sector == std::string(512, 'b'));
            sectors.insert(sector[0]);
        }
        seen.insert(sectors.begin(), sectors.end());
        // Two letters in one image mean that some sectors of the second write survived and others
        // did not.
        torn = torn || sectors.size() == 2;
    }
    // Checked over all 24 seeds together, since a single seed may keep or lose every sector.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(torn);
}

TEST(FaultInjection, PowerCutDropsUnsyncedTruncationAndKeepsSyncedOne) {
    test::TempFolder tmp;
    std::string path = tmp.str() + "/a.bin";
    FaultPlan plan;
    plan.powerLoss = true;
    FaultScope scope(plan);
    auto f = DiskFile(path);
    f->Create();
    std::string a(3000, 'a');
    f->Write(a.data(), 0, 3000);
    f->put_Length(2000, true);
    f->Flush();
    f->put_Length(10, true);
    f->Close();
    SimulatePowerCut(7);
    RemoveFaultInjection();
    // The cut to 2000 was flushed and holds; the later one to 10 was not, so the length returns to
    // 2000.
    EXPECT_EQ(ReadAll(path), std::string(2000, 'a'));
}

TEST(FaultInjection, PowerLossExitLeavesTheCutImages) {
    test::TempFolder tmp;
    std::string path = tmp.str() + "/a.bin";
    EXPECT_EXIT(
        {
            FaultPlan plan;
            plan.powerLoss = true;
            plan.failAt = 4;
            InstallFaultInjection(plan);
            auto f = DiskFile(path);
            f->Create();
            f->Write("abc", 0, 3);
            f->Flush();
            f->Write("def", 3, 3);  // past the synced length: lost
            f->Write("xyz", 0, 3);  // the failing call
        },
        ::testing::ExitedWithCode(86), "");
    // The flush counts as call two, which makes "xyz" the fourth call; it never lands, so the
    // synced "abc" is unchanged.
    EXPECT_EQ(ReadAll(path), "abc");
}

}  // namespace
}  // namespace orx
