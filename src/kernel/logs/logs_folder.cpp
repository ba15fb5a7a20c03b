/*
 * Keeps one process-wide folder path as UTF-8 text; every access holds the same recursive lock,
 * and readers get their own copy of it.
 */
#include "kernel/logs/logs_folder.h"

#include <mutex>

#include "zshared/streams/app_location.h"
#include "zshared/system/kernel_mode.h"
#include "zshared/threads/log_locks.h"

namespace orx {

namespace {

// Guarded by GetLogFolderCreationLock().
std::string& LogsFolder() {
    // The string is never deleted, so code that runs during static destruction still finds it
    // alive.
    static auto* path = new std::string;
    return *path;
}

}  // namespace

void SetLogsCatalogLocation(String const& path) {
    std::lock_guard<std::recursive_mutex> lock(GetLogFolderCreationLock());
    if (gKernelInServerMode.load()) return;
    LogsFolder() = path.toUtf8();
}

void SetLogsCatalogLocationForServer(std::string path) {
    std::lock_guard<std::recursive_mutex> lock(GetLogFolderCreationLock());
    LogsFolder() = std::move(path);
}

void PrepareLogsCatalogLocation() {
    std::lock_guard<std::recursive_mutex> lock(GetLogFolderCreationLock());
    if (gKernelInServerMode.load() || LogsFolder().empty()) return;
    // If preparation throws, the assignment does not happen and the stored path stays as it was
    // for a later call.
    LogsFolder() = PrepareAppRelativeFolderPath(LogsFolder());
}

std::string GetLogsCatalogLocation() {
    std::lock_guard<std::recursive_mutex> lock(GetLogFolderCreationLock());
    return LogsFolder();
}

void ClearLogsCatalogLocation() {
    std::lock_guard<std::recursive_mutex> lock(GetLogFolderCreationLock());
    LogsFolder().clear();
}

}  // namespace orx
