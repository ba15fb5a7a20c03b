#include "database/lifecycle/files_kept_aside.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"

namespace orx {

namespace fs = std::filesystem;

namespace {

constexpr char kManifest[] = "manifest";
constexpr char kLock[] = "lock";

[[noreturn]] void Fail(fs::path const& what, char const* doing, int error) {
    throw xOSFileError(kErrFileError, String::fromUtf8(what.string() + ": " + doing + ": " + std::strerror(error)));
}

// What is synced is on the disk before anything that depends on it.
void Sync(fs::path const& p, bool folder) {
    int fd = ::open(p.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) Fail(p, "open", errno);
    int const rc = ::fsync(fd);
    int const error = errno;
    ::close(fd);
    if (rc != 0) Fail(p, "sync", error);
}

void CopyInto(fs::path const& from, fs::path const& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) Fail(from, "copy", ec.value());
    Sync(to, false);
}

struct Manifest {
    std::vector<fs::path> keep;
    std::vector<fs::path> drop;
};

bool ReadManifest(fs::path const& p, Manifest& m) {
    std::ifstream in(p);
    if (!in) return false;
    std::string line;
    bool ended = false;
    while (std::getline(in, line)) {
        if (line == "end") {
            ended = true;
            break;
        }
        if (line.size() < 6 || line[4] != '\t') return false;
        std::string const kind = line.substr(0, 4);
        fs::path const path = line.substr(5);
        if (kind == "keep")
            m.keep.push_back(path);
        else if (kind == "drop")
            m.drop.push_back(path);
        else
            return false;
    }
    // A manifest cut short is no manifest: the rename makes that unlikely,
    // the last line makes it certain.
    return ended && !m.keep.empty();
}

// The copy of the i-th file kept.
fs::path CopyPath(fs::path const& folder, std::size_t i) { return folder / ("file_" + std::to_string(i)); }

void PutBack(fs::path const& folder, Manifest const& m) {
    for (std::size_t i = 0; i < m.keep.size(); ++i) CopyInto(CopyPath(folder, i), m.keep[i]);
    std::error_code ec;
    for (fs::path const& f : m.drop) fs::remove(f, ec);
    Sync(m.keep.front().parent_path(), true);
}

}  // namespace

FilesKeptAside::FilesKeptAside(std::vector<fs::path> files, std::vector<fs::path> dropOnRestore)
    : mFiles(std::move(files)), mDrop(std::move(dropOnRestore)) {
    if (mFiles.empty()) throw xOSFileError(kErrFileError, String("no files to keep"));
    static std::atomic<unsigned> counter{0};
    fs::path const beside = mFiles.front().parent_path();
    mFolder = beside / (std::string(kFolderPrefix) + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::error_code ec;
    fs::remove_all(mFolder, ec);
    fs::create_directories(mFolder, ec);
    if (ec) Fail(mFolder, "create", ec.value());
    try {
        // Held from the first copy to the last removal: an open that can
        // take it knows the keeper is gone.
        fs::path const lock = mFolder / kLock;
        mLock = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (mLock < 0 || ::flock(mLock, LOCK_EX | LOCK_NB) != 0) Fail(lock, "lock", errno);
        for (std::size_t i = 0; i < mFiles.size(); ++i) CopyInto(mFiles[i], CopyPath(mFolder, i));
        // The manifest is written aside and renamed into place once whole.
        fs::path const draft = mFolder / "manifest.draft";
        {
            std::ofstream out(draft, std::ios::trunc);
            for (fs::path const& f : mFiles) out << "keep\t" << fs::absolute(f).lexically_normal().string() << '\n';
            for (fs::path const& f : mDrop) out << "drop\t" << fs::absolute(f).lexically_normal().string() << '\n';
            out << "end\n";
            if (!out.flush()) Fail(draft, "write", errno);
        }
        Sync(draft, false);
        fs::rename(draft, mFolder / kManifest, ec);
        if (ec) Fail(draft, "rename", ec.value());
        Sync(mFolder, true);
        Sync(beside, true);
    } catch (...) {
        fs::remove_all(mFolder, ec);
        if (mLock >= 0) ::close(mLock);
        mLock = -1;
        throw;
    }
}

FilesKeptAside::~FilesKeptAside() {
    // The manifest goes first: from then on a crash leaves a folder that
    // only goes away.
    std::error_code ec;
    fs::remove(mFolder / kManifest, ec);
    fs::remove_all(mFolder, ec);
    if (mLock >= 0) ::close(mLock);
}

void FilesKeptAside::Restore() {
    Manifest m;
    for (fs::path const& f : mFiles) m.keep.push_back(f);
    m.drop = mDrop;
    PutBack(mFolder, m);
}

bool FilesKeptAside::RestoreLeftBehind(fs::path const& file) {
    std::error_code ec;
    fs::path const beside = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    bool restored = false;
    // Every open looks: the names are matched as the folder lists them,
    // and only a kept-aside folder costs a path or a status.
    std::vector<fs::path> folders;
    if (DIR* dir = ::opendir(beside.c_str())) {
        std::size_t const prefix = std::strlen(kFolderPrefix);
        while (dirent const* entry = ::readdir(dir)) {
            if (std::strncmp(entry->d_name, kFolderPrefix, prefix) != 0) continue;
            if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
            fs::path path = beside / entry->d_name;
            if (fs::is_directory(path, ec)) folders.push_back(std::move(path));
        }
        ::closedir(dir);
    }
    if (folders.empty()) return false;
    fs::path const target = fs::absolute(file, ec).lexically_normal();
    for (fs::path const& folder : folders) {
        int lock = ::open((folder / kLock).c_str(), O_RDWR | O_CLOEXEC);
        // No lock file: cut short before anything was kept (a leftover of no
        // use to anyone, left alone); a lock held: its keeper still runs and
        // the change is its to finish or undo.
        if (lock < 0) continue;
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock);
            continue;
        }
        Manifest m;
        if (!fs::exists(folder / kManifest, ec)) {
            // Cut short before its change began: the files are as they were.
            fs::remove_all(folder, ec);
        } else if (!ReadManifest(folder / kManifest, m)) {
            // Damaged, not cut short (the manifest comes whole by a rename):
            // the copies stay for whoever looks at them.
        } else {
            bool ours = false;
            for (fs::path const& f : m.keep) ours = ours || f == target;
            if (ours) {
                PutBack(folder, m);
                fs::remove(folder / kManifest, ec);
                fs::remove_all(folder, ec);
                restored = true;
            }
        }
        ::close(lock);
    }
    return restored;
}

}  // namespace orx
