// Counts, through the OS seam, the waits a statement and its commit make on
// the disk: every sync of the journal, and every other sync and change of
// length by file. Counting runs while a DiskWaits lives; one at a time.
#pragma once

#include <map>
#include <string>

namespace orx::test {

// The path of an open file descriptor ("" when it has none).
std::string PathOfDescriptor(int fd);

class DiskWaits {
public:
    DiskWaits();
    ~DiskWaits();
    DiskWaits(DiskWaits const&) = delete;
    DiskWaits& operator=(DiskWaits const&) = delete;

    int get_JournalSyncs() const;
    // By the file's path: the syncs of each file but the journal.
    std::map<std::string, int> get_VolumeSyncs() const;
    // By the file's path: the changes of length of each file but the journal.
    std::map<std::string, int> get_LengthChanges() const;
};

}  // namespace orx::test
