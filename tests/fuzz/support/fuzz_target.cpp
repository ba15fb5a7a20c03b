#include "fuzz/support/fuzz_target.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "kernel/process/startup.h"

namespace orx::fuzz {

std::vector<Target>& Targets() {
    static std::vector<Target> targets;
    return targets;
}

bool RegisterTarget(char const* name, OneInput run) {
    Targets().push_back({name, run});
    return true;
}

void StartKernel() {
    if (IsKernelStarted()) return;
    ZephrineInit(16 << 20);
    // libFuzzer ends with exit(): the workers must stop before the statics they use go.
    static bool const stopAtExit = std::atexit([] { ZephrineShutDown(); }) == 0;
    (void)stopAtExit;
}

namespace {

// Removes the process's scratch folders when it ends normally.
struct ScratchFolders {
    std::vector<std::filesystem::path> made;
    ~ScratchFolders() {
        std::error_code ec;
        for (auto const& folder : made) std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

std::string ScratchFolder(char const* target) {
    static ScratchFolders folders;
    // Memory-backed where the machine has it: a run writes files thousands of times.
    std::filesystem::path root = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                     : std::filesystem::temp_directory_path();
    std::filesystem::path folder = root / ("zk_fuzz_" + std::string(target) + "_" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (std::filesystem::create_directories(folder)) folders.made.push_back(folder);
    return folder.string();
}

}  // namespace orx::fuzz
