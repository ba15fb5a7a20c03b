// A fresh temporary folder for one test, removed with everything in it
// when the object goes. While the first of them lives, the process's
// temporary folder (TMPDIR, where databases keep their temporary volumes)
// is a second fresh folder beside it, removed with it: a test leaves
// nothing in the machine's temporary folder, and one test's databases never
// meet another's temporary files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace orx::test {

class TempFolder {
public:
    TempFolder() {
        mPath = MakeFolder_("zk_test_XXXXXX");
        if (sDepth++ != 0) return;
        mOwnTmp = MakeFolder_("zk_tmp_XXXXXX");
        if (mOwnTmp.empty()) return;
        if (char const* old = std::getenv("TMPDIR")) mOldTmp = std::string(old);
        ::setenv("TMPDIR", mOwnTmp.c_str(), 1);
    }
    ~TempFolder() {
        std::error_code ec;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
        --sDepth;
        if (mOwnTmp.empty()) return;
        if (mOldTmp)
            ::setenv("TMPDIR", mOldTmp->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::filesystem::remove_all(mOwnTmp, ec);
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

    // The temporary folder this object set for the process, or empty.
    std::filesystem::path const& tmp() const { return mOwnTmp; }

private:
    static std::filesystem::path MakeFolder_(char const* name) {
        std::string pattern = (std::filesystem::temp_directory_path() / name).string();
        char* made = ::mkdtemp(pattern.data());
        return made ? std::filesystem::path(made) : std::filesystem::path();
    }

    static inline int sDepth = 0;
    std::filesystem::path mPath;
    std::filesystem::path mOwnTmp;
    std::optional<std::string> mOldTmp;
};

}  // namespace orx::test
