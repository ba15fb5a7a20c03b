// The texts of file failures say what the operating system said: a create
// in a missing folder, an open of a missing database, of a file without
// read access and of a folder, each a coded error naming the path and the
// reason; a failure without a reason leaves the parentheses out.
#include <sys/stat.h>
#include <unistd.h>

#include "database/database_fixture.h"
#include "zshared/errors/error_message_format.h"

namespace orx::test {
namespace {

struct FileFailure {
    char const* what;
    std::function<void(std::filesystem::path const&)> prepare;  // in the test's folder
    std::string file;  // the database, relative to the folder
    bool create;
    std::uint32_t code;
    char const* reason;
};

class FileErrorTexts : public DatabaseTest, public ::testing::WithParamInterface<FileFailure> {};

TEST_P(FileErrorTexts, NameThePathAndTheReason) {
    FileFailure const& c = GetParam();
    if (c.prepare) c.prepare(folder.path());
    if (std::string(c.what) == "no read access" && ::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default);
    db->put_Location(CreateDiskLocation(String::fromUtf8((folder.path() / c.file).string())));
    try {
        c.create ? db->Create() : db->Open();
        FAIL() << c.what << ": no failure";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), c.code) << c.what;
        std::string text = e.get_ErrorString().toUtf8();
        EXPECT_NE(text.find(c.file), std::string::npos) << c.what << ": " << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileErrorTexts,
    ::testing::Values(
        FileFailure{"create in a missing folder", nullptr, "missing/db", true, 0x59504,
                    "(create: No such file or directory)"},
        FileFailure{"open of a missing database", nullptr, "absent", false, 0x59504,
                    "(open: No such file or directory)"},
        FileFailure{"no read access",
                    [](std::filesystem::path const& dir) {
                        smart_ptr<I_Database> db = CreateDatabase(kStorage_Default);
                        db->put_Location(CreateDiskLocation(String::fromUtf8((dir / "locked").string())));
                        db->Create();
                        db->Close();
                        ::chmod((dir / "locked").c_str(), 0);
                    },
                    "locked", false, 0x59504, "(open: Permission denied)"},
        FileFailure{"a folder in the database's place",
                    [](std::filesystem::path const& dir) { std::filesystem::create_directory(dir / "dir"); }, "dir",
                    false, 0x59504, "(open: "}),
    [](auto const& info) {
        std::string s = info.param.what;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

TEST(FileErrorText, ADetailWithoutItsArgumentIsLeftOut) {
    char16_t out[128];
    FormatErrorMessage_printf(out, 128, u"The file cannot be opened: %1 (%2)", u"/a/b", nullptr, nullptr, nullptr);
    EXPECT_EQ(std::u16string(out), u"The file cannot be opened: /a/b");
    FormatErrorMessage_printf(out, 128, u"The file cannot be opened: %1 (%2)", u"/a/b", u"", nullptr, nullptr);
    EXPECT_EQ(std::u16string(out), u"The file cannot be opened: /a/b");
    FormatErrorMessage_printf(out, 128, u"The file cannot be opened: %1 (%2)", u"/a/b", u"open: gone", nullptr,
                              nullptr);
    EXPECT_EQ(std::u16string(out), u"The file cannot be opened: /a/b (open: gone)");
}

}  // namespace
}  // namespace orx::test
