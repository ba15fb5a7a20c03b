// A fresh temporary folder for one test, removed with everything in it
// when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace orx::test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zk_test_XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) mPath = made;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::filesystem::path const& path() const { return mPath; }
    std::string str() const { return mPath.string(); }

    // Writes `content` to `relative` (folders made as needed); returns the path.
    std::filesystem::path Write(std::string const& relative, std::string const& content) const {
        std::filesystem::path file = mPath / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    std::filesystem::path MakeFolder(std::string const& relative) const {
        std::filesystem::create_directories(mPath / relative);
        return mPath / relative;
    }

private:
    std::filesystem::path mPath;
};

}  // namespace orx::test
