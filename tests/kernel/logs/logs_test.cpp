/*
 * Checks how warnings, tune notes, reports and output messages travel from the Log calls to a
 * stamped file in the logs folder, to arrays installed with InitQueryOptions, or to both. A mode
 * word per log steers this: one bit turns the file on, another mirrors an installed array. Modes,
 * arrays, folder and open files are shared by the whole process, so the fixture resets them around
 * its tests. The tests then read the files back, look into the arrays and compare the kernel's
 * warning counter before and after. The last test stands apart and checks that change stamps are
 * unique across threads.
 */
#include "kernel/logs/logs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/logs/log_time_stamp.h"
#include "kernel/logs/logs_folder.h"
#include "kernel/logs/statistics.h"
#include "kernel/process/thread_hooks.h"
#include "kernel/objects/time_stamp.h"
#include "support/temp_folder.h"
#include "zshared/streams/app_location.h"
#include "zshared/system/kernel_mode.h"

namespace orx {
namespace {

namespace fs = std::filesystem;

// The rule of 65 asterisks that opens and closes a log banner.
std::string const kStars(65, '*');

// Binary mode keeps the UTF-8 bytes and line ends as written. A file that cannot be opened gives
// an empty string, which the line-count checks then report.
std::string ReadFile(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A final newline adds no empty last entry, so the size equals the number of lines written; empty
// text gives an empty vector.
std::vector<std::string> Lines(std::string const& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// With the error code, a folder that does not exist gives an empty list instead of an exception.
// The walk is recursive, so a file in a subfolder is found too.
std::vector<fs::path> FilesIn(fs::path const& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto const& e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    return files;
}

LogArrayPtr NewArray() { return LogArrayPtr(new LogArray(0, kNotOwnItems)); }

// Positions in a LogArray start at 1, unlike those in the vectors of lines.
std::string Item(LogArrayPtr const& a, std::uint32_t i) { return a->get_ItemAt(i).toUtf8(); }

// Every test starts with the modes at 0, no arrays and a fresh logs folder,
// and closes its log files on the way out.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLogs();
        SetLogsCatalogLocation(String(mFolder.str().c_str()));
    }
    void TearDown() override { ResetLogs(); }

    // InitQueryOptions changes the installed bit in the mode words, so the arrays are removed
    // first and the modes zeroed after. The reports log needs a closing call of its own.
    static void ResetLogs() {
        InitQueryOptions(nullptr, nullptr, nullptr);
        gWarningsMode.set_global_value(0);
        gTunesMode.set_global_value(0);
        gReportsMode.set_global_value(0);
        GlobalsEx_Cleanup();
        CloseReportsLog();
    }

    // Rebuilds the name the log uses, such as Warnings_20240305_134530.log. This works because the
    // name stamp stays the same from call to call; a fresh stamp would miss the file once the
    // second changes.
    fs::path LogFile(char const* name) const {
        return mFolder.path() / (std::string(name) + "_" + GetLogTimeStamp(true) + ".log");
    }

    // TearDown runs before the members are destroyed, so the log files are closed while this
    // folder object is still alive.
    test::TempFolder mFolder;
};

TEST_F(LogTest, NothingIsWrittenWithModesZero) {
    LogWarning("W", "text", true);
    LogWarning("W", u"text", true);
    LogTuneMessage("T", u"text", true);
    LogReportMessage("R", u"text", true);
    LogOutputMessage("O", "text", true);
    // With the modes at 0 a file must not even be created, so an empty one would fail here too.
    EXPECT_TRUE(FilesIn(mFolder.path()).empty());
}

TEST_F(LogTest, EachLogFileStartsWithItsBanner) {
    struct Row {
        GTLS_Var<unsigned short>* mode;
        void (*log)();
        char const* name;
        char const* contents;
        char const* property;
    };
    // The lambdas capture nothing and so convert to plain function pointers. The last two columns
    // are the banner texts that differ between the logs; the other banner lines are the same for
    // all three.
    Row const rows[] = {
        {&gWarningsMode, [] { LogWarning("P", "t", true); }, "Warnings",
         "This log contains warnings from Zephrine engine.", "WarningMode"},
        {&gTunesMode, [] { LogTuneMessage("P", u"t", true); }, "Tunes",
         "This log contains tune info from Zephrine engine.", "TuneMode"},
        {&gReportsMode, [] { LogReportMessage("P", u"t", true); }, "Reports",
         "This log contains warnings from Zephrine reports.", "ReportLogMode"},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        r.mode->set_global_value(kLogModeToFile);
        r.log();
        fs::path file = LogFile(r.name);
        ASSERT_TRUE(fs::exists(file));
        std::vector<std::string> lines = Lines(ReadFile(file));
        // Six banner lines, indexes 0 to 5, and then the one message at index 6.
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[0], kStars);
        EXPECT_EQ(lines[1], r.contents);
        EXPECT_EQ(lines[2], "This log is useful during development and debugging.");
        EXPECT_EQ(lines[3], "To disable it for RELEASE, just after Zephrine.Init() do");
        EXPECT_EQ(lines[4], std::string("Zephrine.SqlQuery(  \"SET PROPERTY ") + r.property + " TO FALSE\" );");
        EXPECT_EQ(lines[5], kStars);
        EXPECT_TRUE(std::regex_match(lines[6], std::regex(R"(\d{8}_\d{6} : P : t)"))) << lines[6];
        // Only one mode is on at a time, so the final count of three files shows that each message
        // opened its own log and no other.
        r.mode->set_global_value(0);
    }
    EXPECT_EQ(FilesIn(mFolder.path()).size(), 3u);
}

TEST_F(LogTest, MessageLinesCarryStampPrefixAndText) {
    gWarningsMode.set_global_value(kLogModeToFile);
    LogWarning("Narrow", "plain text");
    LogWarning("Wide", u"gr\u00FC\u00DFe");
    LogWarning("NoText");
    LogWarning("NoWideText", static_cast<char16_t const*>(nullptr));
    LogOutputMessage("Out", "printed", true);
    // The file is read while the log is still open, so all five lines must have reached it by the
    // time the last call, the one passing true, returns.
    std::vector<std::string> lines = Lines(ReadFile(LogFile("Warnings")));
    ASSERT_EQ(lines.size(), 11u);
    std::string const stamp = R"(\d{8}_\d{6} : )";
    // A null text also drops the " : " before it, in both the narrow and the wide form. The
    // literal is split after \x9F because a hex escape takes in every hex digit that follows, and
    // the letter e is one.
    char const* expected[] = {"Narrow : plain text", "Wide : gr\xC3\xBC\xC3\x9F" "e", "NoText",
                              "NoWideText", "Out : printed"};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(std::regex_match(lines[6 + i], std::regex(stamp + expected[i]))) << lines[6 + i];
}

TEST_F(LogTest, FileNameTakesTheWholeLogName) {
    char const* saved = gWarningLogName;
    gWarningLogName = "WarningsOfAnApplicationWithAVeryLongName";
    gWarningsMode.set_global_value(kLogModeToFile);
    LogWarning("P", "t", true);
    EXPECT_TRUE(fs::exists(LogFile("WarningsOfAnApplicationWithAVeryLongName")));
    // Closes the file opened under the long name before the old name returns, so that later
    // warnings do not go on into it.
    GlobalsEx_Singletones_Cleanup();
    gWarningLogName = saved;
}

TEST_F(LogTest, StampsHaveTheirShapeAndTheNameStampIsShared) {
    std::string line = GetLogTimeStamp(false);
    // The line stamp is year, month, day, underscore and time, then " : ". The month group accepts
    // 01 to 12 only, which catches a month counted from zero.
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}(0[1-9]|1[0-2])\d{2}_\d{6} : )"))) << line;
    std::string name = GetLogTimeStamp(true);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}_\d{6})"))) << name;
    EXPECT_EQ(name, GetLogTimeStamp(true));
    gWarningsMode.set_global_value(kLogModeToFile);
    gTunesMode.set_global_value(kLogModeToFile);
    LogWarning("P", "t");
    LogTuneMessage("P", u"t");
    // Both names carry the stamp read before either file existed, so logs opened at different
    // moments still share it.
    EXPECT_TRUE(fs::exists(mFolder.path() / ("Warnings_" + name + ".log")));
    EXPECT_TRUE(fs::exists(mFolder.path() / ("Tunes_" + name + ".log")));
}

TEST_F(LogTest, ArraysCollectWhileInstalledAndModeBitFollows) {
    gWarningsMode.set_global_value(0x4);  // an unrelated bit stays as it is
    LogArrayPtr w = NewArray(), t = NewArray(), o = NewArray();
    InitQueryOptions(w, t, o);
    EXPECT_EQ(gWarningsMode.get_value(), 0x4 | kLogModeArrayInstalled);
    EXPECT_EQ(gTunesMode.get_value(), kLogModeArrayInstalled);
    EXPECT_EQ(gReportsMode.get_value(), 0);

    // The counter is process-wide and earlier tests have raised it, so only differences are
    // compared.
    std::int64_t before = gKernelStatistics.Get(kKS_Warnings);
    LogWarning("Index", "not used");
    LogWarning("Wide", u"text");
    LogWarning("Bare");
    LogTuneMessage("Tune", u"note");
    LogOutputMessage("Out", "only this");
    LogOutputMessage("Out", u"and this");
    LogReportMessage("Report", u"nowhere");
    // Warnings and tunes count; output messages only when written to file.
    EXPECT_EQ(gKernelStatistics.Get(kKS_Warnings) - before, 4);

    ASSERT_EQ(w->get_Count(), 3u);
    EXPECT_EQ(Item(w, 1), "Index : not used");
    EXPECT_EQ(Item(w, 2), "Wide : text");
    // In the array a missing text keeps the separator, while the same call leaves it out of the
    // file line.
    EXPECT_EQ(Item(w, 3), "Bare : ");
    ASSERT_EQ(t->get_Count(), 1u);
    EXPECT_EQ(Item(t, 1), "Tune : note");
    ASSERT_EQ(o->get_Count(), 2u);
    // Output messages are stored without their prefix, unlike warnings and tune notes.
    EXPECT_EQ(Item(o, 1), "only this");
    EXPECT_EQ(Item(o, 2), "and this");
    EXPECT_TRUE(FilesIn(mFolder.path()).empty());

    // The bit is added with OR, because a plain assignment would wipe the installed bit and the
    // unrelated 0x4.
    gWarningsMode.set_global_value(gWarningsMode.get_value() | kLogModeToFile);
    before = gKernelStatistics.Get(kKS_Warnings);
    LogOutputMessage("Out", "counted", true);
    EXPECT_EQ(gKernelStatistics.Get(kKS_Warnings) - before, 1);
    EXPECT_EQ(o->get_Count(), 3u);

    // Each call sets all three slots, so a null removes that array. Only the installed bit
    // follows: the warnings mode keeps 0x4 and the file bit, while the tunes mode falls back to 0.
    InitQueryOptions(w, nullptr, nullptr);
    EXPECT_EQ(gWarningsMode.get_value(), 0x4 | kLogModeToFile | kLogModeArrayInstalled);
    EXPECT_EQ(gTunesMode.get_value(), 0);
    LogWarning("Still", "installed");
    LogOutputMessage("Out", "outputs removed");
    EXPECT_EQ(w->get_Count(), 4u);
    EXPECT_EQ(o->get_Count(), 3u);
    InitQueryOptions(nullptr, nullptr, nullptr);
    EXPECT_EQ(gWarningsMode.get_value(), 0x4 | kLogModeToFile);
    LogWarning("After", "removal");
    LogOutputMessage("Out", "after");
    EXPECT_EQ(w->get_Count(), 4u);
    EXPECT_EQ(o->get_Count(), 3u);
}

TEST_F(LogTest, WideWarningsStopAtTheCapNarrowOnesDoNot) {
    LogArrayPtr w = NewArray();
    InitQueryOptions(w, nullptr, nullptr);
    // Fills the array exactly to its cap through the wide overload, the one that checks it.
    for (std::uint32_t i = 0; i < kMaxQueryWarnings; ++i) LogWarning("P", u"x");
    ASSERT_EQ(w->get_Count(), kMaxQueryWarnings);
    std::int64_t before = gKernelStatistics.Get(kKS_Warnings);
    LogWarning("P", u"past the cap");
    EXPECT_EQ(w->get_Count(), kMaxQueryWarnings);
    // Still counted, and still written when the file is on.
    EXPECT_EQ(gKernelStatistics.Get(kKS_Warnings) - before, 1);
    LogWarning("P", "narrow");
    EXPECT_EQ(w->get_Count(), kMaxQueryWarnings + 1);
    EXPECT_EQ(Item(w, kMaxQueryWarnings + 1), "P : narrow");

    gWarningsMode.set_global_value(kLogModeToFile);
    LogWarning("P", u"to the file", true);
    std::vector<std::string> lines = Lines(ReadFile(LogFile("Warnings")));
    ASSERT_FALSE(lines.empty());
    // The array is already full here, yet the wide message becomes the last line of the file: the
    // cap limits the array, not the file.
    EXPECT_NE(lines.back().find("P : to the file"), std::string::npos);
}

TEST_F(LogTest, AFileThatCannotBeMadeTurnsTheFileOffAndNeverThrows) {
    // A folder path that runs through a plain file can never be made.
    fs::path blocker = mFolder.Write("blocker", "x");
    SetLogsCatalogLocation(String((blocker / "sub").string().c_str()));
    LogArrayPtr w = NewArray();
    InitQueryOptions(w, nullptr, nullptr);
    gWarningsMode.set_global_value(kLogModeToFile);
    EXPECT_NO_THROW(LogWarning("P", "t", true));
    // The failed opening clears the file bit itself, and the caller sees no exception.
    EXPECT_EQ(gWarningsMode.get_value() & kLogModeToFile, 0);
    // The assignment above also overwrote the installed bit, yet the message still arrives:
    // delivery depends on the installed array, not on that bit.
    EXPECT_EQ(w->get_Count(), 1u);
    EXPECT_EQ(GetWarningsLog(), nullptr);

    // Set again with a usable folder: the next message makes the file.
    SetLogsCatalogLocation(String(mFolder.str().c_str()));
    // The failure cleared the bit, so it has to be set again along with the good folder.
    gWarningsMode.set_global_value(gWarningsMode.get_value() | kLogModeToFile);
    LogWarning("P", "again", true);
    EXPECT_TRUE(fs::exists(LogFile("Warnings")));
}

TEST_F(LogTest, OnAKernelThreadAFailureTurnsOffOnlyThatThreadsCopy) {
    fs::path blocker = mFolder.Write("blocker", "x");
    SetLogsCatalogLocation(String((blocker / "sub").string().c_str()));
    gWarningsMode.set_global_value(kLogModeToFile);
    // The start value has the file bit set, so the check below also fails if the worker never
    // stores a reading.
    unsigned short seenOnThread = 0xFFFF;
    std::thread worker([&] {
        ZephrineThreadInitInternal();
        LogWarning("P", "t");
        // The mode is read before the thread shuts down, while its own copy still exists. The
        // global value checked after the join must keep the bit.
        seenOnThread = gWarningsMode.get_value();
        ZephrineThreadShutDownInternal();
    });
    worker.join();
    EXPECT_EQ(seenOnThread & kLogModeToFile, 0);
    EXPECT_EQ(gWarningsMode.get_global_value(), kLogModeToFile);
}

TEST_F(LogTest, RelativeFolderIsTakenUnderTheApplicationFolder) {
    SetAppLocationPath(mFolder.str());
    SetLogsCatalogLocation(String("zlogs"));
    gWarningsMode.set_global_value(kLogModeToFile);
    LogWarning("P", "t", true);
    // The application folder is process-wide, so it is put back before the checks. The logs folder
    // still reads as the full path afterwards, so it was resolved before this point.
    SetAppLocationPath("");
    EXPECT_TRUE(fs::exists(mFolder.path() / "zlogs" / ("Warnings_" + std::string(GetLogTimeStamp(true)) + ".log")));
    EXPECT_EQ(GetLogsCatalogLocation(), (mFolder.path() / "zlogs").string());
}

TEST_F(LogTest, FileSettingTurnsOnlyBitZero) {
    // The installed bit is set by hand, with no array behind it, to show that switching the file
    // on and off leaves it alone.
    gTunesMode.set_global_value(kLogModeArrayInstalled);
    SetLogToFile(gTunesMode, true);
    EXPECT_TRUE(GetLogToFile(gTunesMode));
    EXPECT_EQ(gTunesMode.get_value(), kLogModeToFile | kLogModeArrayInstalled);
    SetLogToFile(gTunesMode, false);
    EXPECT_FALSE(GetLogToFile(gTunesMode));
    EXPECT_EQ(gTunesMode.get_value(), kLogModeArrayInstalled);
}

TEST_F(LogTest, FolderSetInServerModeIsIgnored) {
    std::string before = GetLogsCatalogLocation();
    gKernelInServerMode = true;
    SetLogsCatalogLocation(String("/elsewhere"));
    // The flag is process-wide as well; left on, it would make later tests ignore the folder they
    // set.
    gKernelInServerMode = false;
    EXPECT_EQ(GetLogsCatalogLocation(), before);
}

TEST_F(LogTest, ConcurrentWritersKeepLinesWholeAndCountEveryMessage) {
    gWarningsMode.set_global_value(kLogModeToFile);
    gTunesMode.set_global_value(kLogModeToFile);
    LogArrayPtr w = NewArray(), t = NewArray();
    InitQueryOptions(w, t, nullptr);
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    std::int64_t before = gKernelStatistics.Get(kKS_Warnings);
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n)
        threads.emplace_back([n] {
            // Half the writers are kernel threads with copies of the modes.
            if (n % 2) ZephrineThreadInitInternal();
            std::string prefix = "thread" + std::to_string(n);
            for (int i = 0; i < kEach; ++i) {
                // Of 200 messages per thread, 50 are tune notes (i divisible by 4), 100 are
                // warnings with text (odd i) and 50 are warnings without. Both branches of the
                // conditional are narrow pointers, so the uncapped overload is used and the array
                // totals stay exact.
                if (i % 4 == 0)
                    LogTuneMessage(prefix.c_str(), u"tune");
                else
                    LogWarning(prefix.c_str(), i % 2 ? "narrow" : nullptr, i % 16 == 1);
            }
            if (n % 2) ZephrineThreadShutDownInternal();
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(gKernelStatistics.Get(kKS_Warnings) - before, kThreads * kEach);
    EXPECT_EQ(w->get_Count() + t->get_Count(), static_cast<std::uint32_t>(kThreads * kEach));
    GlobalsEx_Singletones_Cleanup();  // closes, so everything reaches the files

    // A regex_match must cover the whole line, so two messages run together or cut apart fail it.
    // The optional part allows for warnings without text, and one digit is enough for 8 threads.
    std::regex line(R"(\d{8}_\d{6} : thread\d( : narrow)?)");
    std::size_t warnings = 0;
    for (fs::path const& f : FilesIn(mFolder.path())) {
        std::vector<std::string> lines = Lines(ReadFile(f));
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[0], kStars);
        // Skips the six banner lines. A second banner in the middle of a file, from opening it
        // twice, would fail the match.
        for (std::size_t i = 6; i < lines.size(); ++i) {
            bool tune = f.filename().string().rfind("Tunes_", 0) == 0;
            if (tune) {
                EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"(\d{8}_\d{6} : thread\d : tune)"))) << lines[i];
            } else {
                EXPECT_TRUE(std::regex_match(lines[i], line)) << lines[i];
                ++warnings;
            }
        }
    }
    // 8 * 200 = 1600 messages, of which three quarters, 1200, are warnings; the multiplication
    // comes first, so nothing is lost to integer division.
    EXPECT_EQ(warnings, static_cast<std::size_t>(kThreads * kEach * 3 / 4));
}

TEST(LogTimeStamps, ChangeStampsFromManyThreadsAreDistinct) {
    constexpr int kThreads = 8;
    constexpr int kEach = 2000;
    std::vector<std::vector<std::uint32_t>> got(kThreads);
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n)
        threads.emplace_back([&got, n] {
            // Each thread fills its own vector, and the outer one is sized before the threads
            // start, so no lock is needed around the results.
            for (int i = 0; i < kEach; ++i) got[n].push_back(GetTimeStamp());
        });
    for (auto& th : threads) th.join();
    std::set<std::uint32_t> all;
    for (auto const& v : got) all.insert(v.begin(), v.end());
    // The set drops duplicates, so a single stamp given out twice brings the size below 16000.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
    std::uint32_t a = GetTimeStamp();
    // With the workers joined nobody else draws stamps, so two calls in a row must differ by
    // exactly 1.
    EXPECT_EQ(GetTimeStamp(), a + 1);
}

}  // namespace
}  // namespace orx
