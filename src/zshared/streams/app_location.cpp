/*
 * Answers the application's folder, which is either an override set at run time or the folder of
 * the running executable, and creates folders below it on request. The override is shared by all
 * threads and is read and written under one mutex.
 */
#include "zshared/streams/app_location.h"

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "zshared/errors/exception.h"

namespace orx {

namespace {

std::mutex& AppLocationMutex() {
    // Allocated once and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static auto* m = new std::mutex;
    return *m;
}

std::string& AppLocationOverride() {
    static auto* path = new std::string;
    return *path;
}

std::string ExecutableFolder() {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string file(buf.data(), static_cast<std::size_t>(n));
    std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

}  // namespace

std::string GetAppLocationPath() {
    {
        std::lock_guard<std::mutex> lock(AppLocationMutex());
        if (!AppLocationOverride().empty()) return AppLocationOverride();
    }
    // Worked out at the first call that finds no override, then kept for the life of the process.
    static std::string const exeFolder = ExecutableFolder();
    return exeFolder;
}

void SetAppLocationPath(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::lock_guard<std::mutex> lock(AppLocationMutex());
    AppLocationOverride() = std::move(path);
}

std::string JoinPath(std::string const& folder, std::string const& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string PrepareAppRelativeFolderPath(std::string const& path) {
    std::string full = (!path.empty() && path.front() == '/') ? path : JoinPath(GetAppLocationPath(), path);
    std::error_code ec;
    std::filesystem::create_directories(full, ec);
    // This test decides, not the error code above: an existing folder passes, while a plain file
    // of that name throws.
    if (!std::filesystem::is_directory(full, ec)) throw xException(kErrFolderNotAvailable, full.c_str());
    return full;
}

}  // namespace orx
