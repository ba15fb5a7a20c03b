// The one seam between the file classes and the operating system. Every OS
// call the disk files and disk locations make goes through the table that
// gpFileSystemOps points to, so tests can put a fault-injecting table in its
// place. Calls answer like their POSIX namesakes (-1 and errno on failure).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orx {

struct FileSystemOps {
    int (*open)(char const* path, int flags, unsigned int mode);
    int (*close)(int fd);
    long long (*pread)(int fd, void* buffer, std::size_t n, std::uint64_t pos);
    long long (*pwrite)(int fd, void const* buffer, std::size_t n, std::uint64_t pos);
    int (*ftruncate)(int fd, std::uint64_t length);
    int (*fdatasync)(int fd);
    // Length of an open file.
    int (*fsize)(int fd, std::uint64_t* length);
    // Length and kind of a path; -1 when it does not exist.
    int (*stat)(char const* path, std::uint64_t* length, bool* isFolder);
    int (*unlink)(char const* path);
    // Asks the system to start writing the range back now, without waiting
    // for it and without making it durable (a later fdatasync does that).
    int (*startWriteBack)(int fd, std::uint64_t pos, std::uint64_t n);
};

// The plain POSIX table.
FileSystemOps const& GetPosixFileSystemOps();

// The table in use; never null.
extern FileSystemOps const* gpFileSystemOps;

}  // namespace orx
