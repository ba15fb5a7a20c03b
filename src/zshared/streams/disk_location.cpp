#include "zshared/streams/disk_location.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "zshared/streams/file_system_ops.h"

namespace orx {

namespace {

// The path without trailing slashes (the root stays "/").
std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

Disk_Location::Disk_Location(std::string path) : mPath(Trimmed(std::move(path))) {}

void* Disk_Location::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Disk_Location*>(this);
    switch (iid) {
        case I_Location::kIID: return static_cast<I_Location*>(self);
        case I_Disk_Location::kIID: return static_cast<I_Disk_Location*>(self);
        default: return nullptr;
    }
}

String Disk_Location::get_FileName() const {
    std::size_t slash = mPath.rfind('/');
    if (slash == std::string::npos) return String::fromUtf8(mPath);
    return String::fromUtf8(std::string_view(mPath).substr(slash + 1));
}

smart_ptr<I_Disk_Location> Disk_Location::get_Parent() const {
    std::size_t slash = mPath.rfind('/');
    if (slash == std::string::npos) return smart_ptr<I_Disk_Location>(new Disk_Location("."));
    if (slash == 0) return smart_ptr<I_Disk_Location>(new Disk_Location("/"));
    return smart_ptr<I_Disk_Location>(new Disk_Location(mPath.substr(0, slash)));
}

smart_ptr<I_Disk_Location> Disk_Location::get_ChildLocation(String const& name) const {
    std::string child = mPath == "/" ? "/" : mPath + "/";
    return smart_ptr<I_Disk_Location>(new Disk_Location(child + name.toUtf8()));
}

bool Disk_Location::get_Exists() const {
    return gpFileSystemOps->stat(mPath.c_str(), nullptr, nullptr) == 0;
}

bool Disk_Location::get_IsFolder() const {
    bool folder = false;
    return gpFileSystemOps->stat(mPath.c_str(), nullptr, &folder) == 0 && folder;
}

// Creates the file only when no file of the path exists: the name is then
// this caller's, whatever other threads and processes pick at the same time.
static bool ReserveName(std::string const& path) {
    int fd = gpFileSystemOps->open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    gpFileSystemOps->close(fd);
    return true;
}

smart_ptr<I_Disk_Location> Disk_Location::GetTempFile(String const& name) const {
    static std::atomic<std::uint32_t> sCounter{0};
    char const* tmp = std::getenv("TMPDIR");
    std::string folder = Trimmed(tmp && *tmp ? tmp : "/tmp");
    std::string base = folder + "/" + name.toUtf8();
    std::string candidate = base;
    // The plain name when it is free, else one carrying the process id and a
    // counter; bounded, and the last candidate is answered even unreserved.
    std::string const unique = base + "_" + std::to_string(::getpid()) + "_";
    for (int i = 0; i < 1000 && !ReserveName(candidate); ++i)
        candidate = unique + std::to_string(sCounter.fetch_add(1));
    return smart_ptr<I_Disk_Location>(new Disk_Location(candidate));
}

smart_ptr<I_Disk_Location> CreateDiskLocation(String const& path) {
    return smart_ptr<I_Disk_Location>(new Disk_Location(path.toUtf8()));
}

}  // namespace orx
