// Files of the disk benchmarks: one temporary folder per run, and disk
// files whose pages go through a page cache, as the files of a database do.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/volume/file_aspect_cached.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"

namespace orx::bench {

// Made on first use; the benchmark removes it when it is done.
inline std::string TempDir() {
    static std::string const dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zk_bench_XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

// A database's files at the path, as a run left them or a crash would.
inline void RemoveDatabaseFiles(std::string const& path) {
    for (char const* suffix : {"", ".dat", ".blb", ".ind", ".journal", "-journal"})
        std::filesystem::remove(path + suffix);
}

inline smart_ptr<I_File> CachedDiskFile(std::string const& path, Cache* cache) {
    smart_ptr<I_File> file = CreateFile(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path)).get()));
    new File_Aspect_Cached(file, cache);
    return file;
}

}  // namespace orx::bench
