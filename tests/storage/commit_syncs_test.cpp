// The syncs of a commit: the volumes it wrote wait on the disk together,
// and every one of them is durable before the journal's header is emptied
// (so a crash after that header finds the volumes whole); the journal
// syncs once for its copies and once to be emptied.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "database/database_fixture.h"
#include "support/disk_waits.h"
#include "zshared/streams/file_system_ops.h"

namespace orx::test {
namespace {

// What the seam saw while recording.
struct Seen {
    std::mutex mutex;
    std::condition_variable arrived;
    bool recording = false;
    int volumeSyncsInFlight = 0;
    int mostVolumeSyncsInFlight = 0;
    int volumeSyncsDone = 0;
    // The volume syncs done when the journal's header was last written.
    int volumeSyncsDoneAtLastHeader = -1;
    int journalSyncs = 0;
};
Seen gSeen;

bool EndsWith(std::string const& s, std::string const& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

int Sync(int fd) {
    std::string const path = PathOfDescriptor(fd);
    if (gSeen.recording && EndsWith(path, ".journal")) {
        std::lock_guard lock(gSeen.mutex);
        ++gSeen.journalSyncs;
    }
    if (!gSeen.recording || !(EndsWith(path, ".dat") || EndsWith(path, ".ind")))
        return GetPosixFileSystemOps().fdatasync(fd);
    {
        std::unique_lock lock(gSeen.mutex);
        ++gSeen.volumeSyncsInFlight;
        gSeen.mostVolumeSyncsInFlight = std::max(gSeen.mostVolumeSyncsInFlight, gSeen.volumeSyncsInFlight);
        gSeen.arrived.notify_all();
        // The other volume's sync comes while this one waits, unless the
        // two run one after the other.
        gSeen.arrived.wait_for(lock, std::chrono::seconds(2), [] { return gSeen.volumeSyncsInFlight >= 2; });
    }
    int const r = GetPosixFileSystemOps().fdatasync(fd);
    std::lock_guard lock(gSeen.mutex);
    --gSeen.volumeSyncsInFlight;
    ++gSeen.volumeSyncsDone;
    return r;
}

long long Write(int fd, void const* bytes, std::size_t n, std::uint64_t pos) {
    if (gSeen.recording && pos == 0 && EndsWith(PathOfDescriptor(fd), ".journal")) {
        std::lock_guard lock(gSeen.mutex);
        gSeen.volumeSyncsDoneAtLastHeader = gSeen.volumeSyncsDone;
    }
    return GetPosixFileSystemOps().pwrite(fd, bytes, n, pos);
}

TEST_F(DatabaseTest, ACommitSyncsItsVolumesTogetherBeforeItEmptiesTheJournal) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    smart_ptr<I_TableEx> t = db->CreateTable(String("t"));
    AddField(t.get(), "n", kTypeLong, kFieldIndexed);
    db->Flush();

    static FileSystemOps const ops = [] {
        FileSystemOps o = GetPosixFileSystemOps();
        o.fdatasync = &Sync;
        o.pwrite = &Write;
        return o;
    }();
    FileSystemOps const* saved = gpFileSystemOps;
    gpFileSystemOps = &ops;
    gSeen.recording = true;
    t->SetBlank(kValueAccessNew);
    Put(t.get(), "n", "7");
    t->AddRecord();
    db->Flush();
    gSeen.recording = false;
    gpFileSystemOps = saved;

    EXPECT_EQ(gSeen.volumeSyncsDone, 2) << "the data and the index volume";
    EXPECT_EQ(gSeen.mostVolumeSyncsInFlight, 2) << "they wait on the disk together";
    EXPECT_EQ(gSeen.volumeSyncsDoneAtLastHeader, 2) << "the journal is emptied once both are durable";
    // The record is the first of its files: their write-back grows them
    // over bytes of the volume that are on disk. Their old form joins the
    // journal's one flush (its pages, then its header) before the
    // write-backs, and the empty header is synced once.
    EXPECT_EQ(gSeen.journalSyncs, 3) << "one flush of the journal and its emptying";
    t = nullptr;
    db->Close();
    db = NewDatabase();
    db->Open();
    EXPECT_EQ(db->get_Table(String("t"))->get_RecordCount(), 1u);
    db->Close();
}

}  // namespace
}  // namespace orx::test
