// A fuzz target is written once and runs two ways: under libFuzzer in the
// fuzz tree (clang, -DZK_FUZZ=ON, one executable a target), and in every
// other tree as a GoogleTest replay of its corpus (tests/fuzz/corpus/<name>/)
// and of seeded mutations of it, so a saved crash stays a test where clang
// is absent.
//
// A target catches the coded errors (xException) that bad input must give
// and lets anything else escape: an escaped exception, a crash, a hang or a
// sanitizer report is a fault in the kernel, never in the input.
//
//   ZK_FUZZ_TARGET(lexer_fuzz) {
//       orx::fuzz::StartKernel();
//       try { ... data, size ... } catch (orx::xException const&) {}
//       return 0;
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orx::fuzz {

using OneInput = int (*)(std::uint8_t const* data, std::size_t size);

struct Target {
    std::string name;  // the file's name without ".cpp"; its corpus folder's name
    OneInput run;
};

// The targets linked into this binary (the replay build links them all).
std::vector<Target>& Targets();
bool RegisterTarget(char const* name, OneInput run);

// Starts the kernel the first time it is called; it stops at exit (the
// replay stops it when its tests end).
void StartKernel();

// A fresh folder of this process for a target's files, emptied on each call.
std::string ScratchFolder(char const* target);

}  // namespace orx::fuzz

#ifdef ZK_FUZZ_ENGINE
#define ZK_FUZZ_TARGET(name)                                                            \
    static int ZkFuzzOneInput(std::uint8_t const* data, std::size_t size);             \
    extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) { \
        return ZkFuzzOneInput(data, size);                                              \
    }                                                                                   \
    static int ZkFuzzOneInput(std::uint8_t const* data, std::size_t size)
#else
#define ZK_FUZZ_TARGET(name)                                                             \
    static int ZkFuzzOneInput(std::uint8_t const* data, std::size_t size);              \
    [[maybe_unused]] static bool const kZkFuzzRegistered_##name =                        \
        ::orx::fuzz::RegisterTarget(#name, ZkFuzzOneInput);                              \
    static int ZkFuzzOneInput(std::uint8_t const* data, std::size_t size)
#endif
