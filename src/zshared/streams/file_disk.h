// File_Disk: a file on a local disk over POSIX calls (through the seam of
// file_system_ops.h). Flush is a data sync: the rollback journal's ordering
// depends on it. A flush with nothing written since the last sync (or since
// the open) syncs nothing: a commit flushes every volume of a database, and
// most of them hold no changed page. CreateFile makes one over a disk location.
//
// A file kept for exclusive use (a database's volume) takes an OS lock when
// it opens: exclusive for writing, shared for reading. The lock belongs to
// the open file, so a second open in this process conflicts as one in
// another process does, and the system drops it on close and on process
// death. A refused open, create or delete changes nothing on disk.
#pragma once

#include "zshared/streams/file.h"

namespace orx {

class File_Disk : public File {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit File_Disk(smart_ptr<I_Location> location);
    ~File_Disk() override;

    bool get_Exists() const override;
    // A new location takes effect at the next Create or Open.
    void put_Location(smart_ptr<I_Location> location) override;
    // From the next Create or Open on: whether the file is locked while it
    // is open. An open the lock refuses raises xOSFileError 0x59504 with the
    // path.
    void put_ExclusiveUse(bool exclusive) { mExclusiveUse = exclusive; }
    bool get_ExclusiveUse() const { return mExclusiveUse; }
    // For a file written from start to end (a dump): each few megabytes
    // written are handed to the system's write-back at once, so the sync at
    // the end waits for the last of them only, not for the whole file.
    void put_WriteBehind(bool on) { mWriteBehind = on; }

protected:
    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override;
    void DoFlush() override;
    bool DoGetFlushPending() const override { return mFd >= 0 && mUnsynced; }
    void DoThrowOut() override;
    std::uint64_t DoGetLengthOfClosed() const override;
    std::uint64_t DoGetLengthOfOpened() const override;
    void DoPutLength(std::uint64_t length) override;
    std::uint32_t DoRead(char* buffer, std::uint64_t pos, std::uint32_t n) override;
    std::uint32_t DoWrite(char const* buffer, std::uint64_t pos, std::uint32_t n) override;
    std::uint32_t DoWritePieces(BytePiece const* pieces, std::uint32_t count, std::uint64_t pos,
                                std::uint32_t n) override;

private:
    // Asks the system to start writing back what the bytes up to pos + n
    // completed (see put_WriteBehind).
    void WroteBehind(std::uint64_t pos, std::uint32_t n);
    [[noreturn]] void Fail(std::uint32_t code, char const* operation, int err) const;
    // Takes the lock of an exclusive-use file on fd; closes fd and raises
    // when another open holds it.
    void LockOrFail(int fd, bool exclusive) const;

    std::string mPathUtf8;
    int mFd = -1;
    // Set by every change of the medium, cleared by a sync that succeeded.
    bool mUnsynced = false;
    bool mExclusiveUse = false;
    bool mWriteBehind = false;
    // Where the bytes not yet handed to the write-back start.
    std::uint64_t mBehindFrom = 0;
};

// A disk file over the location (not yet created or opened).
smart_ptr<I_File> CreateFile(smart_ptr<I_Location> location);

}  // namespace orx
