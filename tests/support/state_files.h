// The files a crash test's child leaves its parent: a whole text read, and
// a text written whole under a temporary name and renamed into place, so
// the parent never reads half of one.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orx::test {

inline std::string ReadAll(std::string const& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteAll(std::string const& path, std::string const& text) {
    std::string tmp = path + ".tmp";
    std::ofstream(tmp) << text;
    std::filesystem::rename(tmp, path);
}

}  // namespace orx::test
