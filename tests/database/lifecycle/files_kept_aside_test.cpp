// Files kept aside for an all-or-nothing change: a keeper that dies leaves
// them for the next open to put back; a keeper that runs is left alone; a
// folder cut short before its manifest puts nothing back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "database/lifecycle/files_kept_aside.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace orx::test {
namespace {

namespace fs = std::filesystem;

// The temporary stream is destroyed at the end of the statement, which closes the file. The text
// therefore leaves the stream's buffer before the next step, which matters in CrashMidway: _exit
// there flushes no streams.
void Write(fs::path const& p, std::string const& text) { std::ofstream(p, std::ios::trunc) << text; }

// A file that is missing reads as an empty string, so comparing with the expected text also shows
// that the file exists.
std::string Read(fs::path const& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts entries of either kind, plain files included, whose name starts with the prefix: rfind
// with position 0 can match only at the start of the name.
int FoldersKept(fs::path const& dir) {
    int n = 0;
    for (auto const& e : fs::directory_iterator(dir))
        n += e.path().filename().string().rfind(FilesKeptAside::kFolderPrefix, 0) == 0;
    return n;
}

class FilesKeptAsideTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write(description, "description before");
        Write(data, "data before");
    }
    // A change that dies half-way: the files changed, a journal written.
    void CrashMidway() {
        // The change runs in a child because _exit ends the process without running the destructor
        // of kept, so the folder of copies stays behind with no live keeper. Leaving the scope
        // normally would remove it.
        int const rc = RunInChild([&] {
            FilesKeptAside kept({description, data}, {journal});
            Write(description, "description half changed");
            Write(journal, "pages of the change");
            ::_exit(9);
        });
        // The status 9 shows that the child got past both writes. A failed ASSERT here returns
        // from this helper only; the calling test goes on.
        ASSERT_EQ(rc, 9);
    }
    // Must stay the first member: dir is built from it and the other paths from dir, in order of
    // declaration.
    TempFolder temp;
    fs::path dir{temp.str()};
    fs::path description = dir / "db";
    fs::path data = dir / "db.dat";
    // SetUp does not create this file, so putting things back means removing it, not restoring a
    // text.
    fs::path journal = dir / "db.journal";
};

TEST_F(FilesKeptAsideTest, AKeeperThatDiedIsUndoneOnce) {
    CrashMidway();
    EXPECT_EQ(FoldersKept(dir), 1);
    EXPECT_EQ(Read(description), "description half changed");
    EXPECT_TRUE(FilesKeptAside::RestoreLeftBehind(description));
    EXPECT_EQ(Read(description), "description before");
    EXPECT_EQ(Read(data), "data before");
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(FoldersKept(dir), 0);
    // The first call used up the kept folder, so a second one finds nothing to do and answers
    // false.
    EXPECT_FALSE(FilesKeptAside::RestoreLeftBehind(description));
}

TEST_F(FilesKeptAsideTest, OnlyTheFilesOfTheOpenedDatabaseAreTouched) {
    CrashMidway();
    Write(dir / "other", "other");
    EXPECT_FALSE(FilesKeptAside::RestoreLeftBehind(dir / "other"));
    EXPECT_EQ(Read(description), "description half changed");
    EXPECT_EQ(FoldersKept(dir), 1);
    // Naming either kept file is enough to find the folder; the refusal above left it intact for
    // this call.
    EXPECT_TRUE(FilesKeptAside::RestoreLeftBehind(data));
}

TEST_F(FilesKeptAsideTest, AKeeperThatRunsIsLeftAlone) {
    {
        // The inner block ends the keeper's life before the folders are counted below.
        FilesKeptAside kept({description, data}, {journal});
        Write(description, "description changing");
        EXPECT_FALSE(FilesKeptAside::RestoreLeftBehind(description));
        EXPECT_EQ(Read(description), "description changing");
        kept.Restore();
        EXPECT_EQ(Read(description), "description before");
    }
    // Done with, the copies go.
    EXPECT_EQ(FoldersKept(dir), 0);
}

TEST_F(FilesKeptAsideTest, AFolderCutShortBeforeItsManifestPutsNothingBack) {
    CrashMidway();
    fs::path folder;
    for (auto const& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(FilesKeptAside::kFolderPrefix, 0) == 0) folder = e.path();
    ASSERT_FALSE(folder.empty());
    fs::remove(folder / "manifest");
    Write(folder / "manifest.draft", "keep\t" + description.string() + "\n");
    // False means only that nothing was put back: the folder is still cleared away, as the count
    // of 0 shows. With a damaged manifest, in the next test, it stays.
    EXPECT_FALSE(FilesKeptAside::RestoreLeftBehind(description));
    EXPECT_EQ(Read(description), "description half changed");
    EXPECT_EQ(FoldersKept(dir), 0);
}

TEST_F(FilesKeptAsideTest, ADamagedManifestLeavesItsCopiesAlone) {
    CrashMidway();
    for (auto const& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind(FilesKeptAside::kFolderPrefix, 0) != 0) continue;
        std::string m = Read(e.path() / "manifest");
        // Cuts the manifest just before the first "end", so it is present but incomplete.
        Write(e.path() / "manifest", m.substr(0, m.find("end")));
    }
    EXPECT_FALSE(FilesKeptAside::RestoreLeftBehind(description));
    EXPECT_EQ(Read(description), "description half changed");
    EXPECT_EQ(FoldersKept(dir), 1);
}

// Each open lists the folder beside the database: a file that bears the
// folders' name is no kept folder, and a kept folder reached through a
// link is one.
TEST_F(FilesKeptAsideTest, AFileOfTheFoldersNameIsPassedAndALinkedFolderIsUndone) {
    fs::path const file = dir / (std::string(FilesKeptAside::kFolderPrefix) + "file");
    Write(file, "not a folder");
    EXPECT_FALSE(FilesKeptAside::RestoreLeftBehind(description));
    CrashMidway();
    fs::path folder;
    // The plain file made above bears the prefix too, so the directory check keeps it from being
    // taken for the kept folder.
    for (auto const& e : fs::directory_iterator(dir))
        if (e.is_directory() && e.path().filename().string().rfind(FilesKeptAside::kFolderPrefix, 0) == 0)
            folder = e.path();
    ASSERT_FALSE(folder.empty());
    fs::path const away = dir / "elsewhere";
    // The new name lacks the prefix, so the copies can be found only through the link that takes
    // over the old name.
    fs::rename(folder, away);
    fs::create_directory_symlink(away, folder);
    EXPECT_TRUE(FilesKeptAside::RestoreLeftBehind(description));
    EXPECT_EQ(Read(description), "description before");
    EXPECT_EQ(Read(data), "data before");
    EXPECT_EQ(Read(file), "not a folder");
}

}  // namespace
}  // namespace orx::test
