/*
 * Checks the text streams made by CreateTextStream by reading the resulting files back as raw
 * bytes, and checks how folders are resolved and created under the application folder. Each test
 * works inside its own TempFolder. A stream has to be flushed, closed or released before its file
 * is read, because written text may be held back until then. The application folder is one setting
 * for the whole process, so the test that changes it also changes it again before it ends.
 */
#include "zshared/streams/text_file_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_folder.h"
#include "zshared/streams/app_location.h"
#include "zshared/errors/exception.h"
#include "zshared/streams/memory_stream.h"
#include "zshared/streams/string_stream.h"

namespace orx {
namespace {

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string ReadAll(std::filesystem::path const& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(TextFileStream, WritesTextAndNumbersAndAppendsOnReopen) {
    test::TempFolder dir;
    std::string path = (dir.path() / "a.log").string();
    {
        smart_ptr<I_OStream> s = CreateTextStream(path);
        s->put("abc", -1);
        s->put(u"\u00E9\u20AC", -1);
        s->put(' ');
        s->put(-42);
        s->put(7u);
        s->put(true);
        s->put("xyz", 2);
        s->Flush();
        // Nothing is put between values, so -42, 7, true and the first two letters of "xyz" run
        // together as "-4271xy".
        EXPECT_EQ(ReadAll(path), "abc\xC3\xA9\xE2\x82\xAC -4271xy");
        s->put('\n');
    }  // the last release writes what is left
    {
        // Opening an existing file keeps its content and continues at the end, so "more" follows
        // the newline written by the first stream.
        smart_ptr<I_OStream> s = CreateTextStream(path);
        s->put("more", -1);
        s->Close();
    }
    EXPECT_EQ(ReadAll(path), "abc\xC3\xA9\xE2\x82\xAC -4271xy\nmore");
    EXPECT_NE(smart_ptr<I_OStream>(CreateTextStream(path))->QueryInterface(IID_I_OStream), nullptr);
}

// A source may hand over fewer bytes than asked before its end (a text
// stream gives whole characters only); the copy must still take it all.
TEST(TextFileStream, CopiesAWholeSourceThroughShortReads) {
    test::TempFolder dir;
    std::string path = (dir.path() / "copy.log").string();
    String text;
    // Each of these characters takes three bytes in UTF-8, 9000 in all, so a buffer whose size is
    // no multiple of three cannot be filled completely.
    for (int i = 0; i < 3000; ++i) text << u'\u20AC';
    // Five bytes more than 64 KiB, so a buffer of that size needs a second, nearly empty round.
    std::string bytes(64 * 1024 + 5, 'b');
    {
        smart_ptr<I_OStream> s = CreateTextStream(path);
        // Both sources are plain locals declared after s and so destroyed before it; the stream
        // must be finished with them when put returns.
        String_Stream source(text);
        s->put(source);
        Memory_Stream raw(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size());
        s->put(raw);
        s->Close();
    }
    std::string euro;
    for (int i = 0; i < 3000; ++i) euro += "\xE2\x82\xAC";
    std::string got = ReadAll(path);
    ASSERT_EQ(got.size(), euro.size() + bytes.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both texts of 74541 bytes.
    EXPECT_TRUE(got == euro + bytes);
}

TEST(TextFileStream, MissingFolderGivesACodedError) {
    test::TempFolder dir;
    try {
        // The folders "no" and "such" do not exist, and opening a stream does not create them.
        CreateTextStream((dir.path() / "no" / "such" / "a.log").string());
        FAIL() << "expected an exception";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), kErrTextFileOpen);
    }
}

TEST(AppLocation, RelativeFoldersAreMadeUnderTheApplicationFolder) {
    test::TempFolder dir;
    // The slash at the end is dropped when the path is stored, which keeps the joined paths below
    // from getting two.
    SetAppLocationPath(dir.str() + "/");
    EXPECT_EQ(GetAppLocationPath(), dir.str());
    // Missing folders are created at every level, here both "a" and "a/b". An absolute path, as
    // below, comes back unchanged and is not placed under the application folder.
    EXPECT_EQ(PrepareAppRelativeFolderPath("a/b"), dir.str() + "/a/b");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b"));
    std::string absolute = (dir.path() / "abs").string();
    EXPECT_EQ(PrepareAppRelativeFolderPath(absolute), absolute);
    // A plain file already has this name, so no folder can be made there and the call throws.
    dir.Write("file", "x");
    EXPECT_THROW(PrepareAppRelativeFolderPath("file"), xException);
    // Without this, later tests in the same process would still get this test's folder as the
    // application folder.
    SetAppLocationPath("");
    EXPECT_NE(GetAppLocationPath(), dir.str());
    // Exactly one slash joins the parts, whether or not the first part already ends in one.
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
}

}  // namespace
}  // namespace orx
