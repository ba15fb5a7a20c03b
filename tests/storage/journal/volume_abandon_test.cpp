// A volume let go of after a failed write (Abandon) writes nothing more:
// a growth that was still held in memory does not reach the file, even
// when every change of the disk now fails, and the next open puts the
// last commit back from the journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "storage/journal/journalled_disk_volume.h"
#include "storage/volume/i_file_iterator.h"
#include "storage/volume/make_file_iterator.h"
#include "support/file_system_faults.h"
#include "support/temp_folder.h"

namespace orx {
namespace {

struct Disk : test::JournalledDiskVolume {
    explicit Disk(std::string const& path) : JournalledDiskVolume(path, 256, 8192) {}
    void Write(std::uint64_t name, std::string const& data) {
        smart_ptr<I_File> f = volume->MakeNewEmbeddedFile(name);
        f->Create();
        smart_ptr<I_FileIterator> it = MakeNewFileIterator(f, 1);
        it->Write(data.data(), static_cast<std::uint32_t>(data.size()));
        it->Flush();
        it = nullptr;
        f->Close();
    }
};

struct AbandonCase {
    char const* what;
    friend void PrintTo(AbandonCase const& c, std::ostream* os) { *os << c.what; }
    EFaultAction action;  // of every changing call after the growth
    bool failing;
};

class VolumeAbandon : public ::testing::TestWithParam<AbandonCase> {
protected:
    void TearDown() override { RemoveFaultInjection(); }
};

TEST_P(VolumeAbandon, AGrowthHeldInMemoryNeverReachesTheFile) {
    AbandonCase const& c = GetParam();
    test::TempFolder tmp;
    std::string const path = tmp.str() + "/db";
    std::uintmax_t committed = 0;
    {
        Disk disk(path);
        disk.volume->Create();
        disk.journal = Create_RB_Journal(disk.owner);
        disk.Write(7, std::string(20000, 'a'));
        disk.volume->Flush();
        Commit_RB_Journal(disk.journal.get(), disk.owner);
        committed = std::filesystem::file_size(path);
        // New files take new segments past the volume's end.
        for (std::uint64_t name = 8; name < 12; ++name) disk.Write(name, std::string(30000, 'b'));
        std::uintmax_t const onDisk = std::filesystem::file_size(path);
        ASSERT_GT(disk.volume->get_OSFile().get_Length(), onDisk);
        if (c.failing) {
            FaultPlan plan;
            plan.failAt = 1;
            plan.action = c.action;
            InstallFaultInjection(plan);
        }
        EXPECT_NO_THROW(disk.volume->Abandon()) << c.what;
        RemoveFaultInjection();
        EXPECT_FALSE(disk.volume->get_IsOpen()) << c.what;
        EXPECT_EQ(std::filesystem::file_size(path), onDisk) << c.what;
        Close_RB_Journal(disk.journal.get(), disk.owner, true);
    }
    Disk disk(path);
    disk.volume->Open();
    bool restored = false;
    disk.journal = Open_RB_Journal(disk.owner, restored);
    ASSERT_TRUE(disk.journal);
    if (restored) disk.owner.DoAfterRollback();
    EXPECT_EQ(disk.volume->get_OSFile().get_Length(), committed) << c.what;
    EXPECT_TRUE(disk.volume->Diagnose(nullptr, 0)) << c.what;
    Close_RB_Journal(disk.journal.get(), disk.owner);
    disk.volume->Close();
}

INSTANTIATE_TEST_SUITE_P(Disks, VolumeAbandon,
                         ::testing::Values(AbandonCase{"a sound disk", EFaultAction::kError, false},
                                           AbandonCase{"every change failing", EFaultAction::kError, true},
                                           AbandonCase{"the next change failing", EFaultAction::kFailOnce, true}),
                         [](::testing::TestParamInfo<AbandonCase> const& info) {
                             return "Case" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace orx
