#include "zshared/streams/file_disk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/uio.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "zshared/errors/error_raiser.h"
#include "zshared/streams/file_system_ops.h"

namespace orx {

namespace {
constexpr std::uint32_t kErrFile = 0x59501;
constexpr std::uint32_t kErrFileOpen = 0x59504;
constexpr std::uint32_t kErrFileWrite = 0x59506;
// What a file written behind collects before its write-back starts.
constexpr std::uint64_t kWriteBehindBytes = 4u << 20;
}  // namespace

File_Disk::File_Disk(smart_ptr<I_Location> location) { put_Location(std::move(location)); }

void File_Disk::put_Location(smart_ptr<I_Location> location) {
    mPathUtf8 = location ? location->get_String().toUtf8() : std::string();
    File::put_Location(std::move(location));
}

File_Disk::~File_Disk() {
    try {
        Close();
    } catch (...) {
        // A destructor has no one to tell; the descriptor is closed below.
    }
    if (mFd >= 0) gpFileSystemOps->close(mFd);
}

void File_Disk::Fail(std::uint32_t code, char const* operation, int err) const {
    String detail(operation);
    detail << ": " << std::strerror(err);
    RaiseError(EErrorKind::kOSFile, code, get_Path(), detail);
}

bool File_Disk::get_Exists() const {
    if (mFd >= 0) return true;
    bool folder = false;
    return !mPathUtf8.empty() && gpFileSystemOps->stat(mPathUtf8.c_str(), nullptr, &folder) == 0 &&
           !folder;
}

void File_Disk::LockOrFail(int fd, bool exclusive) const {
    int r = 0;
    do {
        r = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return;
    int err = errno;
    gpFileSystemOps->close(fd);
    if (err == EWOULDBLOCK) {
        String detail("open: in use by another open of the database");
        RaiseError(EErrorKind::kOSFile, kErrFileOpen, get_Path(), detail);
    }
    Fail(kErrFileOpen, "lock", err);
}

void File_Disk::DoCreate() {
    if (mFd >= 0) DoClose();
    // An exclusive-use file is emptied only once its lock is held: a file
    // another open holds stays as it is.
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mExclusiveUse ? 0 : O_TRUNC);
    int fd = gpFileSystemOps->open(mPathUtf8.c_str(), flags, 0644);
    if (fd < 0) Fail(kErrFileOpen, "create", errno);
    if (mExclusiveUse) {
        LockOrFail(fd, true);
        if (gpFileSystemOps->ftruncate(fd, 0) != 0) {
            int err = errno;
            gpFileSystemOps->close(fd);
            Fail(kErrFileWrite, "create", err);
        }
    }
    mFd = fd;
    mUnsynced = true;
    mBehindFrom = 0;
}

void File_Disk::DoOpen() {
    int flags = (get_IsReadOnly() ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    int fd = gpFileSystemOps->open(mPathUtf8.c_str(), flags, 0);
    if (fd < 0) Fail(kErrFileOpen, "open", errno);
    if (mExclusiveUse) LockOrFail(fd, !get_IsReadOnly());
    mFd = fd;
    // Nothing to sync until something is written through this open: what a
    // crashed writer left unsynced is guarded by its journal, whose restore
    // syncs every volume it writes back, so a close after reads alone syncs
    // nothing.
    mUnsynced = false;
}

void File_Disk::DoClose() {
    if (mFd < 0) return;
    int fd = mFd;
    mFd = -1;
    if (gpFileSystemOps->close(fd) != 0) Fail(kErrFile, "close", errno);
}

void File_Disk::DoFlush() {
    if (mFd < 0 || get_IsReadOnly() || !mUnsynced) return;
    if (gpFileSystemOps->fdatasync(mFd) != 0) Fail(kErrFileWrite, "sync", errno);
    mUnsynced = false;
}

void File_Disk::DoThrowOut() {
    // An exclusive-use file another open holds is not deleted under it.
    int fd = -1;
    if (mExclusiveUse) {
        fd = gpFileSystemOps->open(mPathUtf8.c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (fd >= 0) LockOrFail(fd, true);
    }
    int r = gpFileSystemOps->unlink(mPathUtf8.c_str());
    int err = errno;
    if (fd >= 0) gpFileSystemOps->close(fd);
    if (r != 0 && err != ENOENT) Fail(kErrFile, "delete", err);
}

std::uint64_t File_Disk::DoGetLengthOfClosed() const {
    std::uint64_t length = 0;
    if (gpFileSystemOps->stat(mPathUtf8.c_str(), &length, nullptr) != 0) return 0;
    return length;
}

std::uint64_t File_Disk::DoGetLengthOfOpened() const {
    std::uint64_t length = 0;
    if (gpFileSystemOps->fsize(mFd, &length) != 0) Fail(kErrFile, "length", errno);
    return length;
}

void File_Disk::DoPutLength(std::uint64_t length) {
    mUnsynced = true;
    if (gpFileSystemOps->ftruncate(mFd, length) != 0) Fail(kErrFileWrite, "set length", errno);
}

std::uint32_t File_Disk::DoRead(char* buffer, std::uint64_t pos, std::uint32_t n) {
    std::uint32_t done = 0;
    while (done < n) {
        long long r = gpFileSystemOps->pread(mFd, buffer + done, n - done, pos + done);
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail(kErrFile, "read", errno);
        }
        if (r == 0) break;
        done += static_cast<std::uint32_t>(r);
    }
    return done;
}

std::uint32_t File_Disk::DoWrite(char const* buffer, std::uint64_t pos, std::uint32_t n) {
    // Counted before the call: a failed write may still have changed bytes.
    mUnsynced = true;
    std::uint32_t done = 0;
    while (done < n) {
        long long r = gpFileSystemOps->pwrite(mFd, buffer + done, n - done, pos + done);
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail(kErrFileWrite, "write", errno);
        }
        if (r == 0) Fail(kErrFileWrite, "write", EIO);
        done += static_cast<std::uint32_t>(r);
    }
    WroteBehind(pos, n);
    return done;
}

std::uint32_t File_Disk::DoWritePieces(BytePiece const* pieces, std::uint32_t count, std::uint64_t pos,
                                       std::uint32_t n) {
    // A table a test put in place sees the one write it saw before the
    // pieces were gathered, so that its faults and counts stay as they were.
    if (gpFileSystemOps != &GetPosixFileSystemOps() || count == 1) return File::DoWritePieces(pieces, count, pos, n);
    mUnsynced = true;
    std::vector<iovec> left;
    left.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        if (pieces[i].size) left.push_back({const_cast<char*>(pieces[i].data), pieces[i].size});
    std::size_t first = 0;
    std::uint32_t done = 0;
    while (done < n) {
        int const pending = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
        ssize_t r = ::pwritev(mFd, left.data() + first, pending, static_cast<off_t>(pos + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail(kErrFileWrite, "write", errno);
        }
        if (r == 0) Fail(kErrFileWrite, "write", EIO);
        done += static_cast<std::uint32_t>(r);
        // A short write goes on from the first byte it did not take.
        for (auto taken = static_cast<std::size_t>(r); taken != 0;) {
            if (taken >= left[first].iov_len) {
                taken -= left[first].iov_len;
                ++first;
            } else {
                left[first].iov_base = static_cast<char*>(left[first].iov_base) + taken;
                left[first].iov_len -= taken;
                taken = 0;
            }
        }
    }
    WroteBehind(pos, n);
    return done;
}

void File_Disk::WroteBehind(std::uint64_t pos, std::uint32_t n) {
    if (!mWriteBehind) return;
    std::uint64_t end = pos + n;
    if (pos < mBehindFrom) mBehindFrom = pos;
    // Only a hint: a range it could not start is written by the sync.
    if (end - mBehindFrom >= kWriteBehindBytes) {
        gpFileSystemOps->startWriteBack(mFd, mBehindFrom, end - mBehindFrom);
        mBehindFrom = end;
    }
}

smart_ptr<I_File> CreateFile(smart_ptr<I_Location> location) {
    return smart_ptr<I_File>(new File_Disk(std::move(location)));
}

}  // namespace orx
