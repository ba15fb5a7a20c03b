/*
 * Keeps appended bytes in one temporary file, made at the first Append and reached only through
 * mFd. Append returns the offset where its bytes start, and Read takes such an offset back. Both
 * loop until all n bytes have moved, and a failed open, write or read ends in Refuse, which
 * throws. Close resets the length, so offsets handed out before it no longer hold.
 */
#include "tables/changes/change_spill.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "kernel/errors/exceptions.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_system_ops.h"

namespace orx {

namespace {

[[noreturn]] void Refuse(std::uint32_t code, std::string const& path, char const* what, int error) {
    throw xOSFileError(code, String::fromUtf8(path.empty() ? std::string("the transaction's undo file") : path),
                       String(what) << ": " << String::fromUtf8(std::strerror(error)));
}

}  // namespace

ChangeSpill::~ChangeSpill() { Close(); }

void ChangeSpill::OpenFile() {
    // One name a file of the process: free, so the name keeps its ending.
    static std::atomic<std::uint32_t> sFiles{0};
    std::string const name = "zkernel-" + std::to_string(::getpid()) + "-" + std::to_string(sFiles.fetch_add(1)) + ".undo";
    smart_ptr<I_Disk_Location> location = CreateDiskLocation(String("."))->GetTempFile(String::fromUtf8(name));
    mPath = location ? location->get_Path().toUtf8() : std::string();
    int const fd = mPath.empty() ? -1 : gpFileSystemOps->open(mPath.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Saved first, since the unlink below may set errno itself.
        int const error = errno;
        if (!mPath.empty()) gpFileSystemOps->unlink(mPath.c_str());
        Refuse(0x59506, mPath, "the transaction's undo file cannot be made", error);
    }
    // Only this descriptor reaches it from now on: it goes when closed, or
    // with the process.
    gpFileSystemOps->unlink(mPath.c_str());
    // Set only after the open has succeeded: a throw above leaves the spill closed, and the next
    // Append tries again under a new name.
    mFd = fd;
    mLength = 0;
}

std::uint64_t ChangeSpill::Append(void const* bytes, std::size_t n) {
    if (mFd < 0) OpenFile();
    std::uint64_t const at = mLength;
    auto const* p = static_cast<char const*>(bytes);
    std::size_t done = 0;
    while (done < n) {
        long long const wrote = gpFileSystemOps->pwrite(mFd, p + done, n - done, at + done);
        if (wrote < 0 && errno == EINTR) continue;
        // A return of 0 sets no errno, so EIO is reported for it.
        if (wrote <= 0) Refuse(0x59506, mPath, "the transaction's undo cannot be written", wrote < 0 ? errno : EIO);
        // A short write goes on where it stopped: with at 100 and n 10, a write of 6 leaves 4
        // bytes for offset 106.
        done += static_cast<std::size_t>(wrote);
    }
    // Only a whole write counts: a failed one is written over next time.
    mLength = at + n;
    return at;
}

void ChangeSpill::Read(std::uint64_t at, void* bytes, std::size_t n) const {
    auto* p = static_cast<char*>(bytes);
    std::size_t done = 0;
    while (done < n) {
        long long const got = mFd < 0 || at + n > mLength ? -1 : gpFileSystemOps->pread(mFd, p + done, n - done, at + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) Refuse(0x59501, mPath, "the transaction's undo cannot be read", got < 0 ? errno : EIO);
        done += static_cast<std::size_t>(got);
    }
}

void ChangeSpill::Close() {
    if (mFd >= 0) gpFileSystemOps->close(mFd);
    // Lets a second Close, such as the destructor's, pass over a descriptor number the process may
    // have given out again.
    mFd = -1;
    mLength = 0;
}

}  // namespace orx
