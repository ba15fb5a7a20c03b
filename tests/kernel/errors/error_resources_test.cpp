// Reading error resource files and formatting messages by language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "kernel/process/fake_client_handler.h"
#include "kernel/process/client_context.h"
#include "kernel/process/components_folder.h"
#include "kernel/errors/error_resources.h"
#include "kernel/errors/exceptions.h"
#include "support/temp_folder.h"

namespace orx {
namespace {

// The body goes in as it is. Tests for broken files either append to this result or write their
// own text.
std::string Xml(std::string const& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ERRORS><GROUP>" + body + "</GROUP></ERRORS>\n";
}

// Nothing is escaped, so entities and child elements in a message reach the parser as markup.
std::string Entry(std::string const& code, std::string const& message) {
    return "<SQLSTATE code=\"" + code + "\"><MESSAGE>" + message + "</MESSAGE></SQLSTATE>";
}

std::u16string TextOf(std::uint32_t code, std::uint32_t languageId, bool sql = false) {
    ErrorEntry* e = sql ? zsql::FindErrorEntry(code) : FindErrorEntry(code);
    if (!e || !e->mTexts) return u"<none>";
    char16_t const* t = e->mTexts->get_Text(languageId);
    return t ? std::u16string(t) : u"<none>";
}

std::u16string Message(xException const& e) {
    String s = e.get_ErrorString();
    return std::u16string(s.c_str(), static_cast<std::size_t>(s.length()));
}

// A components folder of the test's own; every test starts without texts.
class ErrorResources : public ::testing::Test {
protected:
    void SetUp() override {
        // The texts hang on process-wide tables, so what an earlier test loaded would still be
        // found here.
        FreeErrorResource();
        SetComponentsPath(mDir.str());
    }
    void TearDown() override {
        FreeErrorResource();
        ClearComponentsPath();
        // A test may have put a pointer to a client on its own stack into this thread's context.
        // That client is gone by now, so the context must not live on into the next test.
        ClearCurrentClientContext();
        FreeCurrentClientContext();
    }
    // Writes both files because a load reads both, and a missing one is an error for languages
    // after the first.
    void WriteLanguage(std::string const& lang, std::string const& kernelBody, std::string const& sqlBody) {
        mDir.Write("zresources/" + lang + "/kernel_errors.xml", Xml(kernelBody));
        mDir.Write("zresources/" + lang + "/sql_errors.xml", Xml(sqlBody));
    }
    void LoadFolder(std::string const& lang, std::uint32_t id) {
        // The folder is relative to the components folder and needs both slashes: the path is put
        // in front and the file name is added directly behind.
        String folder = String::fromUtf8("/zresources/" + lang + "/");
        LoadErrorResource(folder.c_str(), id);
    }

    test::TempFolder mDir;
};

TEST_F(ErrorResources, HexCodeWithOrWithoutPrefixReachesTheSameEntry) {
    WriteLanguage("en", Entry("0x93504", "first") + Entry("93503", "second") + Entry("  0x93501", "third"), "");
    // A null folder stands for the English one, zresources/en.
    LoadErrorResource(nullptr, 1);
    EXPECT_EQ(TextOf(0x93504, 1), u"first");
    EXPECT_EQ(TextOf(0x93503, 1), u"second");
    EXPECT_EQ(TextOf(0x93501, 1), u"third");
}

TEST_F(ErrorResources, ReaderRulesForMessages) {
    // Covers, in order, a message with no code to belong to, a child element inside a message, a
    // code no table knows, two messages for one code, and escapes with outer spaces.
    std::string body = "<MESSAGE>before any code</MESSAGE>" +
                       Entry("0x70503", "kept <b>child</b> after") +
                       Entry("0x12345", "unknown code is skipped") +
                       "<SQLSTATE code=\"0x70502\"><MESSAGE>old</MESSAGE><MESSAGE>new</MESSAGE></SQLSTATE>" +
                       Entry("0x70504", "  spaced &amp; &lt;escaped&gt; &#x41; ") + Entry("0x70506", "\xC3\xA9t\xC3\xA9");
    WriteLanguage("en", body, "");
    LoadErrorResource(nullptr, 1);
    // The text ends where the child element starts: neither "child" nor " after" is kept, but the
    // space before the tag is.
    EXPECT_EQ(TextOf(0x70503, 1), u"kept ");
    // The later message of one code replaces the earlier.
    EXPECT_EQ(TextOf(0x70502, 1), u"new");
    EXPECT_EQ(TextOf(0x70504, 1), u"  spaced & <escaped> A ");
    EXPECT_EQ(TextOf(0x70506, 1), u"\u00E9t\u00E9");
    EXPECT_EQ(TextOf(0x70508, 1), u"<none>");
}

TEST_F(ErrorResources, OverlongCodeAttributeIsCutAt71Characters) {
    // The cut leaves "0x93504" followed by z's. Reading the number stops at the first z, so the
    // code is still found.
    std::string padded = "0x93504" + std::string(200, 'z');
    // The 71 spaces use up all that is kept, so no digit is left to read and the entry reaches no
    // code.
    std::string beyond = std::string(71, ' ') + "93503";  // the digits lie past the cut
    WriteLanguage("en", Entry(padded, "padded") + Entry(beyond, "beyond") + Entry("0x93501", "after"), "");
    LoadErrorResource(nullptr, 1);
    EXPECT_EQ(TextOf(0x93504, 1), u"padded");
    EXPECT_EQ(TextOf(0x93503, 1), u"<none>");
    EXPECT_EQ(TextOf(0x93501, 1), u"after");
}

TEST_F(ErrorResources, SqlFileFillsTheSqlTable) {
    // The last entry is a kernel code placed in the SQL file. It must be skipped there and not
    // find its way into the kernel table.
    WriteLanguage("en", Entry("0x70503", "kernel"), Entry("0x42510", "sql") + Entry("0x70502", "not sql"));
    LoadErrorResource(nullptr, 1);
    EXPECT_EQ(TextOf(0x42510, 1, true), u"sql");
    EXPECT_EQ(TextOf(0x70503, 1), u"kernel");
    EXPECT_EQ(TextOf(0x70502, 1), u"<none>");
}

TEST_F(ErrorResources, FileLongerThanOneReadChunkLoadsCompletely) {
    std::string body;
    std::string padding(300, 'x');
    for (std::size_t i = 0; i < gErrorMapSize; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%05X", gErrorMap[i].mCode);
        body += Entry(code, std::string(code) + padding);
    }
    // Guards the test itself: with a short body the file would fit into a few reads. An entry with
    // a five-digit code takes 362 bytes, so 68 of them are enough to pass 24576.
    ASSERT_GT(body.size(), 3u * 8192u);
    WriteLanguage("en", body, "");
    LoadErrorResource(nullptr, 1);
    for (std::size_t i = 0; i < gErrorMapSize; ++i) {
        std::u16string t = TextOf(gErrorMap[i].mCode, 1);
        // The 7 is the length of the code as printed, "0x" and five digits. A text cut or doubled
        // where two chunks meet would have another length.
        ASSERT_EQ(t.size(), 7u + padding.size()) << i;
    }
}

TEST_F(ErrorResources, EmptyFileLoadsNothingWithoutError) {
    mDir.Write("zresources/de/kernel_errors.xml", "");
    mDir.Write("zresources/de/sql_errors.xml", "");
    // Uses language 2 because load errors are dropped for language 1, where the call would pass in
    // either case.
    EXPECT_NO_THROW(LoadFolder("de", 2));
    EXPECT_EQ(TextOf(0x70503, 2), u"<none>");
}

TEST_F(ErrorResources, MalformedKernelFileIsSilentForEnglishAndStopsBothFiles) {
    // The broken tag follows the closed root element, so the entry has already been read when the
    // parser fails.
    mDir.Write("zresources/en/kernel_errors.xml", Xml(Entry("0x70503", "read first")) + "<broken");
    mDir.Write("zresources/en/sql_errors.xml", Xml(Entry("0x42510", "sql")));
    EXPECT_NO_THROW(LoadErrorResource(nullptr, 1));
    EXPECT_EQ(TextOf(0x70503, 1), u"read first");  // texts read before the error stay
    // The SQL file is well formed, yet its text is absent: the failure in the kernel file ends the
    // load before the second file.
    EXPECT_EQ(TextOf(0x42510, 1, true), u"<none>");
}

TEST_F(ErrorResources, MalformedFileForLaterLanguageThrowsParserError) {
    mDir.Write("zresources/de/kernel_errors.xml", "<?xml version=\"1.0\"?>\n<ERRORS>\n  <GROUP></ERRORS>\n");
    // A valid second file, so the exception can only come from the kernel file.
    mDir.Write("zresources/de/sql_errors.xml", Xml(""));
    try {
        LoadFolder("de", 2);
        FAIL() << "no exception";
    } catch (xExternalError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 7u);  // Expat's "mismatched tag"
        ASSERT_NE(e.get_Arg(0), nullptr);
        std::u16string arg = e.get_Arg(0);
        EXPECT_NE(arg.find(u"mismatched tag"), std::u16string::npos);
        EXPECT_NE(arg.find(u", line: 3, position "), std::u16string::npos);
    }
}

TEST_F(ErrorResources, MissingFileForLaterLanguageNamesTheFullPath) {
    // Only the first of the two files exists, so the load gets past it and fails on the second,
    // whose path the exception must name.
    mDir.Write("zresources/fr/kernel_errors.xml", Xml(""));
    try {
        LoadFolder("fr", 2);
        FAIL() << "no exception";
    } catch (xOSFileError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x59502u);
        String expected = String::fromUtf8(mDir.str() + "/zresources/fr/sql_errors.xml");
        EXPECT_EQ(String(e.get_Arg(0)), expected);
        EXPECT_EQ(e.get_Arg(1), nullptr);
    }
    // The id decides, not the folder name: this folder does not exist, but with id 1 the error
    // goes no further.
    EXPECT_NO_THROW(LoadFolder("none", 1));  // English: dropped
}

TEST_F(ErrorResources, ClientLanguageWithFallbackToEnglishPerEntry) {
    WriteLanguage("en", Entry("0x70503", "Table '%1' not found.") + Entry("0x70502", "Bad name '%1'."),
                  Entry("0x42510", "No aggregates here."));
    // German has one text only, so the other kernel code and the SQL code have to fall back to
    // English entry by entry.
    WriteLanguage("de", Entry("0x70503", "Tabelle '%1' fehlt."), "");
    LoadErrorResource(nullptr, 1);
    LoadFolder("de", 2);

    test::FakeClientHandler client;
    client.mLanguageID = 2;
    // The context belongs to the calling thread and holds a plain pointer to the local client, so
    // changing mLanguageID below takes effect without setting it again.
    GetClientContext()->mClientHandler = &client;
    EXPECT_EQ(Message(xTableError(0x70503, "T")), u"Tabelle 'T' fehlt.");
    EXPECT_EQ(Message(xTableError(0x70502, "x/y")), u"Bad name 'x/y'.");
    EXPECT_EQ(Message(zsql::xSyntaxOrAccessSQLError(0x42510)), u"No aggregates here.");

    client.mLanguageID = 0;  // counts as the first position
    EXPECT_EQ(Message(xTableError(0x70503, "T")), u"Table 'T' not found.");
    client.mLanguageID = 9;  // a language without texts
    EXPECT_EQ(Message(xTableError(0x70503, "T")), u"Table 'T' not found.");

    GetClientContext()->mClientHandler = nullptr;  // the process-wide language: en
    EXPECT_EQ(Message(xTableError(0x70503, "T")), u"Table 'T' not found.");
}

TEST_F(ErrorResources, FormatPassesArgumentsUpToTheLastGiven) {
    WriteLanguage("en", Entry("0x70504", "[%1][%2][%3][%4]") + Entry("0x70506", "plain %1 text"), "");
    LoadErrorResource(nullptr, 1);
    ErrorEntry* e = FindErrorEntry(0x70504);
    // The last argument given is the second, so two are passed on. The null before it fills its
    // place with nothing, as do %3 and %4, which gives "[][x][][]".
    char16_t const* args[4] = {nullptr, u"x", nullptr, nullptr};
    ASSERT_NE(FormatErrorMessageU(e, args), nullptr);
    EXPECT_EQ(std::u16string(FormatErrorMessageU(e, args)), u"[][x][][]");

    char16_t const* none[4] = {nullptr, nullptr, nullptr, nullptr};
    // Without arguments the text comes back unformatted, so "%1" stays visible.
    EXPECT_EQ(std::u16string(FormatErrorMessageU(FindErrorEntry(0x70506), none)), u"plain %1 text");
    EXPECT_EQ(FormatErrorMessageU(FindErrorEntry(0x70508), none), nullptr);  // no text
    EXPECT_EQ(FormatErrorMessageU(nullptr, none), nullptr);
    // The exception turns the missing text into an empty string, where the formatter returns null.
    EXPECT_TRUE(xTableError(0x70508, "t").get_ErrorString().isEmpty());
}

TEST_F(ErrorResources, LongArgumentsAreCutToTheMessageBuffer) {
    WriteLanguage("en", Entry("0x70503", "%1%1%1"), "");
    LoadErrorResource(nullptr, 1);
    // Three times 2000 characters would make 6000. The message is cut to the buffer size less one,
    // the place of the terminator.
    std::u16string big(2000, u'a');
    String msg = xTableError(0x70503, big.c_str()).get_ErrorString();
    EXPECT_EQ(static_cast<std::size_t>(msg.length()), kErrorMessageBufferSize - 1);
}

TEST_F(ErrorResources, AvailableLanguagesSkipXslAndPlainFiles) {
    mDir.MakeFolder("zresources/en");
    mDir.MakeFolder("zresources/de");
    mDir.MakeFolder("zresources/XSL");
    mDir.Write("zresources/readme.txt", "x");
    smart_ptr<ArrayOfClasses<String>> names = GetAvailableLanguages(String(u"/zresources"));
    std::vector<std::string> got;
    // The collection counts from 1, so the last valid index equals the count.
    for (std::uint32_t i = 1; i <= names->get_Count(); ++i) got.push_back(names->get_ItemAt(i).toUtf8());
    // Folders are listed in no fixed order, so the names are sorted before the comparison.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"de", "en"}));

    try {
        GetAvailableLanguages(String(u"/nowhere"));
        FAIL() << "no exception";
    } catch (xOSFileError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x59502u);
        EXPECT_EQ(String(e.get_Arg(0)), String::fromUtf8(mDir.str() + "/nowhere"));
    }
}

TEST_F(ErrorResources, FreeEmptiesTextsAndReloadReplacesThem) {
    WriteLanguage("en", Entry("0x70503", "one"), "");
    LoadErrorResource(nullptr, 1);
    EXPECT_EQ(TextOf(0x70503, 1), u"one");
    // Takes away the texts but leaves the tables usable: the load below fills the same code again.
    FreeErrorResource();
    EXPECT_EQ(TextOf(0x70503, 1), u"<none>");
    WriteLanguage("en", Entry("0x70503", "two"), "");
    LoadErrorResource(nullptr, 1);
    EXPECT_EQ(TextOf(0x70503, 1), u"two");
}

TEST_F(ErrorResources, DeclaredEncodingsOtherThanUtf8AreRead) {
    // ISO-8859-1: the byte E9 is an e with acute accent.
    mDir.Write("zresources/en/kernel_errors.xml",
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><E><SQLSTATE code=\"0x70503\">"
               "<MESSAGE>caf\xE9</MESSAGE></SQLSTATE></E>");
    // UTF-16 little-endian with a byte-order mark.
    std::u16string doc = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><E><SQLSTATE code=\"42510\">"
                         u"<MESSAGE>\u00FCber</MESSAGE></SQLSTATE></E>";
    std::string bytes;
    for (char16_t u : doc) {
        // Low byte first, whatever the byte order of the machine. The mark U+FEFF becomes FF FE,
        // from which the parser knows the order.
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    mDir.Write("zresources/en/sql_errors.xml", bytes);
    LoadErrorResource(nullptr, 1);
    EXPECT_EQ(TextOf(0x70503, 1), u"caf\u00E9");
    EXPECT_EQ(TextOf(0x42510, 1, true), u"\u00FCber");
}

// Each thread formats into a buffer of its own, in its client's language.
TEST_F(ErrorResources, ClientContextMessagesFromManyThreads) {
    WriteLanguage("en", Entry("0x70503", "Table '%1' not found."), "");
    WriteLanguage("de", Entry("0x70503", "Tabelle '%1' fehlt."), "");
    LoadErrorResource(nullptr, 1);
    LoadFolder("de", 2);
    constexpr int kThreads = 4;
    // One counter for each thread, written by that thread alone and read after the joins.
    int bad[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &bad] {
            test::FakeClientHandler client;
            // Odd threads read German and even ones English, so a buffer or language shared
            // between threads would show up as a wrong message.
            client.mLanguageID = t % 2 ? 2 : 1;
            GetClientContext()->mClientHandler = &client;
            std::u16string name = u"t" + std::u16string(1, static_cast<char16_t>(u'0' + t));
            std::u16string expected = t % 2 ? u"Tabelle '" + name + u"' fehlt." : u"Table '" + name + u"' not found.";
            ErrorEntry* entry = FindErrorEntry(0x70503);
            char16_t const* args[4] = {name.c_str(), nullptr, nullptr, nullptr};
            for (int i = 0; i < 500; ++i)
                if (FormatErrorMessageU(entry, args) != expected) ++bad[t];
            // Frees the context of this very thread, which TearDown on the main thread cannot
            // reach, and does so while the client it points to still exists.
            FreeCurrentClientContext();
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << t;
}

// The resources that ship beside the library.
class ShippedErrorResources : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv(kComponentsFolderEnv);
        // The path is kept once found, so removing the variable is not enough; the next lookup has
        // to start afresh to arrive at the library's own folder.
        ClearComponentsPath();
        // Load errors are dropped for English, so missing resource files show up as missing texts
        // in the tests and not as an exception here.
        LoadErrorResource(nullptr, 1);
    }
    void TearDown() override {
        FreeErrorResource();
        ClearComponentsPath();
    }
};

TEST_F(ShippedErrorResources, EveryCodeHasAnEnglishText) {
    for (std::size_t i = 0; i < gErrorMapSize; ++i)
        EXPECT_NE(TextOf(gErrorMap[i].mCode, 1), u"<none>") << std::hex << gErrorMap[i].mCode;
    for (std::size_t i = 0; i < zsql::gErrorMapSize; ++i)
        EXPECT_NE(TextOf(zsql::gErrorMap[i].mCode, 1, true), u"<none>") << std::hex << zsql::gErrorMap[i].mCode;
}

TEST_F(ShippedErrorResources, MessagesInEnglishWithArguments) {
    // These are the exact shipped texts, so rewording one in the English resource files means
    // changing it here too.
    EXPECT_EQ(Message(xOSFileError(0x59502, "/x/y")), u"File or folder not found: /x/y");
    EXPECT_EQ(Message(xZephrineError(0x93504)), u"The kernel is already started.");
    EXPECT_EQ(Message(xSequenceError(0x52506, "s", "7")),
              u"Sequence 's': the start value 7 is outside the minimum and the maximum.");
    EXPECT_EQ(Message(zsql::xCursorError(0x56501, "c1")), u"Cursor 'c1' is already open.");
    EXPECT_EQ(Message(xException(0x8250D, "Unknown error")), u"Error: Unknown error");
    // what() puts the code in hexadecimal before the message.
    EXPECT_EQ(std::string(xOSFileError(0x59502, "/x").what()), "error 0x59502: File or folder not found: /x");
}

TEST(ComponentsFolder, EnvironmentOverridesTheLibraryFolder) {
    ClearComponentsPath();
    ::setenv(kComponentsFolderEnv, "/some/where/", 1);
    // The closing slash is cut off, so a relative path that starts with one joins without doubling
    // it.
    EXPECT_EQ(GetComponentsPath(), "/some/where");
    ::unsetenv(kComponentsFolderEnv);
    EXPECT_EQ(GetComponentsPath(), "/some/where");  // looked up only while unknown
    ClearComponentsPath();
    std::string lib = GetComponentsPath();
    EXPECT_NE(lib, "/some/where");
    EXPECT_EQ(ComponentsRelativePath("/zresources"), lib + "/zresources");
    // Forgets the path again, so that a later test looks it up for itself.
    ClearComponentsPath();
}

}  // namespace
}  // namespace orx
