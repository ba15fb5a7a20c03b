// A file's location for the kernel, and its bytes read and written whole,
// for tests that look at or make the files the kernel reads and writes.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "zshared/containers/smart_ptr.h"
#include "zshared/streams/disk_location.h"
#include "zshared/strings/string.h"

namespace orx::test {

inline smart_ptr<I_Location> At(std::filesystem::path const& p) {
    return smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(p.string())).get());
}

inline std::string ReadFile(std::filesystem::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(std::filesystem::path const& p, std::string const& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace orx::test
