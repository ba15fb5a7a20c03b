/*
 * Holds the components folder as a process-wide string behind a mutex, where the empty string
 * means not known. The first request looks it up, from the environment or else from where this
 * library was loaded, and later ones reuse it until it is set or cleared.
 */
#include "kernel/process/components_folder.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace orx {

namespace {

std::mutex gComponentsMutex;
std::string gComponentsPath;  // empty: not known yet

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The folder of the shared object that holds this function.
std::string LibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return ".";
    std::string file = info.dli_fname;
    std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    // A file directly under the root gives "/", since an empty result would read as not known.
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

std::string LookUp() {
    if (char const* env = std::getenv(kComponentsFolderEnv); env && *env)
        return WithoutTrailingSlash(env);
    return LibraryFolder();
}

}  // namespace

void FindZComponents() {
    std::lock_guard<std::mutex> lock(gComponentsMutex);
    if (gComponentsPath.empty()) gComponentsPath = LookUp();
}

std::string GetComponentsPath() {
    // Called before locking, because FindZComponents takes the same mutex and one thread can't
    // lock a std::mutex twice.
    FindZComponents();
    std::lock_guard<std::mutex> lock(gComponentsMutex);
    return gComponentsPath;
}

void SetComponentsPath(std::string path) {
    std::lock_guard<std::mutex> lock(gComponentsMutex);
    gComponentsPath = path.empty() ? std::string() : WithoutTrailingSlash(std::move(path));
}

void ClearComponentsPath() { SetComponentsPath(std::string()); }

std::string ComponentsRelativePath(std::string const& relative) {
    std::string base = GetComponentsPath();
    // Avoids a doubled slash, as in "//zresources", when the base is the root.
    if (base == "/" && !relative.empty() && relative.front() == '/') return relative;
    return base + relative;
}

}  // namespace orx
