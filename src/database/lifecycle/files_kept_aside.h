#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orx {

// Copies of a closed-and-flushed database's files, kept in a folder beside
// them while a long change runs (an SQLite conversion) so that the change is
// all or nothing. A failure calls Restore; a crash leaves the folder, and the
// next open of the database puts the files back (RestoreLeftBehind). The
// folder holds the copies and a manifest written last: a folder without one
// was cut short before the change began and only goes away. The keeper holds
// a lock on the manifest, so an open never restores under a change that is
// still running, whatever process runs it.
class FilesKeptAside {
public:
    // Copies `files` (which must exist) into a new folder beside the first;
    // `dropOnRestore` are files the change may write that did not belong to
    // the state kept (the rollback journal): a restore removes them.
    FilesKeptAside(std::vector<std::filesystem::path> files, std::vector<std::filesystem::path> dropOnRestore);
    // The change went through or was put back: the copies go.
    ~FilesKeptAside();
    FilesKeptAside(FilesKeptAside const&) = delete;
    FilesKeptAside& operator=(FilesKeptAside const&) = delete;

    // With the database closed: every file as it was kept.
    void Restore();

    std::filesystem::path const& get_Folder() const { return mFolder; }

    // Puts back the files of any folder left beside `file` whose manifest
    // names it and whose keeper is gone; returns whether one was restored.
    static bool RestoreLeftBehind(std::filesystem::path const& file);

    static constexpr char kFolderPrefix[] = ".kept_aside_";

private:
    std::vector<std::filesystem::path> mFiles;
    std::vector<std::filesystem::path> mDrop;
    std::filesystem::path mFolder;
    int mLock = -1;
};

}  // namespace orx
