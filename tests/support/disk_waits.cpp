/*
 * Counts syncs and length changes by pointing gpFileSystemOps at a copy of the POSIX table whose
 * fdatasync and ftruncate count a call before passing it on. Calls are told apart by the path
 * behind the descriptor, journals by their suffix. The counters are globals that the constructor
 * clears, so a second DiskWaits would wipe the first one's counts; the destructor puts the saved
 * table back.
 */
#include "support/disk_waits.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>

#include "zshared/streams/file_system_ops.h"

namespace orx::test {

namespace {

int gJournalSyncs = 0;
bool gCounting = false;
std::map<std::string, int> gVolumeSyncs;
std::map<std::string, int> gLengthChanges;
FileSystemOps const* gSaved = nullptr;
// The volumes' files are flushed on several threads at once.
std::mutex gCountsMutex;

bool IsJournal(std::string const& name) {
    std::string const end = ".journal";
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

int CountingSync(int fd) {
    // The count is taken before the call, so a sync that fails counts too.
    if (gCounting) {
        std::string const name = PathOfDescriptor(fd);
        std::lock_guard<std::mutex> lock(gCountsMutex);
        if (IsJournal(name)) ++gJournalSyncs;
        else ++gVolumeSyncs[name];
    }
    return GetPosixFileSystemOps().fdatasync(fd);
}

int CountingTruncate(int fd, std::uint64_t length) {
    if (gCounting) {
        std::string const name = PathOfDescriptor(fd);
        std::lock_guard<std::mutex> lock(gCountsMutex);
        // Length changes of a journal are passed on but not counted anywhere.
        if (!IsJournal(name)) ++gLengthChanges[name];
    }
    return GetPosixFileSystemOps().ftruncate(fd, length);
}

FileSystemOps const& CountingOps() {
    static FileSystemOps const ops = [] {
        FileSystemOps o = GetPosixFileSystemOps();
        o.fdatasync = &CountingSync;
        o.ftruncate = &CountingTruncate;
        return o;
    }();
    return ops;
}

}  // namespace

std::string PathOfDescriptor(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t const n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

DiskWaits::DiskWaits() {
    gSaved = gpFileSystemOps;
    gpFileSystemOps = &CountingOps();
    gJournalSyncs = 0;
    gVolumeSyncs.clear();
    gLengthChanges.clear();
    // Counting is switched on last, when the counters are already cleared.
    gCounting = true;
}

DiskWaits::~DiskWaits() {
    gCounting = false;
    gpFileSystemOps = gSaved;
}

int DiskWaits::get_JournalSyncs() const {
    std::lock_guard<std::mutex> lock(gCountsMutex);
    return gJournalSyncs;
}
std::map<std::string, int> DiskWaits::get_VolumeSyncs() const {
    std::lock_guard<std::mutex> lock(gCountsMutex);
    return gVolumeSyncs;
}
std::map<std::string, int> DiskWaits::get_LengthChanges() const {
    std::lock_guard<std::mutex> lock(gCountsMutex);
    return gLengthChanges;
}

}  // namespace orx::test
