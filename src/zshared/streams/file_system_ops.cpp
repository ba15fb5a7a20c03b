/*
 * Backs the file system table with plain POSIX calls: each wrapper fits one system call to the
 * table's types, and gpFileSystemOps points at this table from the start.
 */
#include "zshared/streams/file_system_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orx {

namespace {

int PosixOpen(char const* path, int flags, unsigned int mode) {
    // O_CLOEXEC joins the caller's flags, so a program started by exec does not inherit the
    // descriptor.
    return ::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
}
int PosixClose(int fd) { return ::close(fd); }
long long PosixPread(int fd, void* buffer, std::size_t n, std::uint64_t pos) {
    return ::pread(fd, buffer, n, static_cast<off_t>(pos));
}
long long PosixPwrite(int fd, void const* buffer, std::size_t n, std::uint64_t pos) {
    return ::pwrite(fd, buffer, n, static_cast<off_t>(pos));
}
int PosixFtruncate(int fd, std::uint64_t length) { return ::ftruncate(fd, static_cast<off_t>(length)); }
int PosixFdatasync(int fd) { return ::fdatasync(fd); }
int PosixFsize(int fd, std::uint64_t* length) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    *length = static_cast<std::uint64_t>(st.st_size);
    return 0;
}
int PosixStat(char const* path, std::uint64_t* length, bool* isFolder) {
    struct stat st {};
    if (::stat(path, &st) != 0) return -1;
    // Reached only on success; either pointer may be null when the caller wants just the other
    // answer.
    if (length) *length = static_cast<std::uint64_t>(st.st_size);
    if (isFolder) *isFolder = S_ISDIR(st.st_mode);
    return 0;
}
int PosixUnlink(char const* path) { return ::unlink(path); }
int PosixStartWriteBack(int fd, std::uint64_t pos, std::uint64_t n) {
    // A count of 0 means from pos to the end of the file, not an empty range.
    return ::sync_file_range(fd, static_cast<off_t>(pos), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
}

// Filled by position, so the order must follow the struct: PosixClose and PosixFdatasync share a
// signature, and swapping them would still compile.
constexpr FileSystemOps kPosixOps = {PosixOpen,      PosixClose,     PosixPread,
                                     PosixPwrite,    PosixFtruncate, PosixFdatasync,
                                     PosixFsize,     PosixStat,      PosixUnlink,
                                     PosixStartWriteBack};

}  // namespace

FileSystemOps const& GetPosixFileSystemOps() { return kPosixOps; }

FileSystemOps const* gpFileSystemOps = &kPosixOps;

}  // namespace orx
