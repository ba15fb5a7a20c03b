// Starting and stopping the kernel: cache sizes, the refusal of a second
// start, and that a stop undoes a start so the next start works again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "expressions/functions/func_factory.h"
#include "features/exporter_factory.h"
#include "functions/log10.h"
#include "kernel/process/components_folder.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "kernel/objects/sql_variables.h"
#include "kernel/process/startup.h"
#include "sql/aggr_func_info.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_sql_grammar.h"
#include "sql/sql_database.h"
#include "database/i_database.h"
#include "zshared/streams/disk_location.h"
#include "storage/volume/caches.h"
#include "support/error_of.h"
#include "support/temp_folder.h"
#include "tasks/task_manager.h"
#include "tasks/task_mt.h"
#include "zshared/errors/exception.h"
#include "zshared/threads/kernel_thread.h"
#include "zshared/system/sql_database_hooks.h"

namespace orx {
namespace {

// The page count is widened to 64 bits before the multiplication, so a large cache cannot wrap the
// result. A null cache counts as 0 bytes, and 257 pages give 1052672.
std::uint64_t Bytes(Cache const* c) { return c ? std::uint64_t(c->get_PageCount()) * 4096 : 0; }

// The kernel's state is global to the process, so each test stops the kernel before and after its
// body. This relies on a stop being harmless when nothing was started.
class KernelStartup : public ::testing::Test {
protected:
    void SetUp() override { ZephrineShutDown(); }
    void TearDown() override { ZephrineShutDown(); }
};

TEST_F(KernelStartup, SizeZeroStartsNothing) {
    EXPECT_EQ(ZephrineInit(0), 0u);
    EXPECT_FALSE(IsKernelStarted());
    EXPECT_EQ(gCache, nullptr);
    EXPECT_EQ(gCacheTmpVolume, nullptr);
    EXPECT_FALSE(gTaskManager);
    EXPECT_FALSE(gUserVariables);
    EXPECT_TRUE(zsql::gAggrFuncInfo.empty());
}

// A size of 0 is answered with 0 even while the kernel runs. It does not raise the error that a
// second start with a real size raises.
TEST_F(KernelStartup, SizeZeroWhileStartedAnswersZeroAndChangesNothing) {
    // The request of 1 byte is raised to the minimum of 1048576, and 1048576 / 4096 + 1 = 257
    // pages make 1052672 bytes.
    ASSERT_EQ(ZephrineInit(1), 1052672u);
    Cache* cache = gCache;
    EXPECT_EQ(ZephrineInit(0), 0u);
    EXPECT_EQ(gCache, cache);
    EXPECT_TRUE(IsKernelStarted());
}

// The main cache gets size / 4096 + 1 pages: 10000000 gives 2441 + 1 = 2442 pages, or 10002432
// bytes. The temporary volume's cache is sized the same way from a quarter of the request, so
// 2500000 gives 611 pages. The other two caches keep 17 and 5505 pages whatever is requested.
TEST_F(KernelStartup, CacheSizesFollowTheRequestedSize) {
    struct Case {
        std::uint32_t requested;
        std::uint32_t mainBytes;
        std::uint32_t tmpPages;
    } cases[] = {
        {1, 1052672, 262144 / 4096 + 1},
        {1048576, 1052672, 65},
        {10000000, 10002432, 2500000 / 4096 + 1},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(ZephrineInit(c.requested), c.mainBytes) << c.requested;
        EXPECT_EQ(Bytes(gCache), c.mainBytes);
        EXPECT_EQ(gCacheTmpVolume->get_PageCount(), c.tmpPages);
        EXPECT_EQ(gCache2->get_PageCount(), 17u);
        EXPECT_EQ(gCache3->get_PageCount(), 5505u);
        EXPECT_EQ(gCache->get_Kind(), Cache::kMain);
        EXPECT_EQ(gCacheTmpVolume->get_Kind(), Cache::kTmpVolume);
        // Each case needs its own stop, because the next ZephrineInit would otherwise be refused
        // as a second start.
        ZephrineShutDown();
        EXPECT_EQ(gCache, nullptr);
    }
}

TEST_F(KernelStartup, ZephrineInitLIsTheSameEntry) {
    EXPECT_EQ(ZephrineInitL(1), 1052672u);
    ZephrineShutDownL();
    EXPECT_FALSE(IsKernelStarted());
}

TEST_F(KernelStartup, SecondStartIsRefusedAndLeavesTheFirstIntact) {
    // 2000000 / 4096 + 1 = 489 pages, which is 2002944 bytes. The refused request asks for a
    // different size, so a cache rebuilt by mistake would show in the byte count below.
    ASSERT_EQ(ZephrineInit(2000000), 2002944u);
    Cache* first = gCache;
    // These raw pointers are kept only to compare identity afterwards. Equal addresses show that
    // the refused start did not replace the objects.
    I_TaskManager* manager = gTaskManager.get();
    auto* users = gUserVariables.get();
    try {
        ZephrineInit(5000000);
        FAIL() << "a second start must fail";
    } catch (xZephrineError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x93504u);
        EXPECT_EQ(e.get_ArgCount(), 0);
        // The English texts were loaded by the first start.
        EXPECT_EQ(e.get_ErrorString().toUtf8(), "The kernel is already started.");
    }
    EXPECT_EQ(gCache, first);
    EXPECT_EQ(Bytes(gCache), 2002944u);
    EXPECT_EQ(gTaskManager.get(), manager);
    EXPECT_EQ(gUserVariables.get(), users);
    // A refused start that had registered the functions again or cleared them would change this
    // count.
    EXPECT_EQ(zsql::gAggrFuncInfo.size(), 16u);
}

TEST_F(KernelStartup, StartMakesTheRegistriesListsAndHooks) {
    ASSERT_NE(ZephrineInit(1), 0u);
    ASSERT_TRUE(gUserVariables);
    ASSERT_TRUE(gSysVariables);
    EXPECT_NE(gUserVariables.get(), gSysVariables.get());
    EXPECT_EQ(gUserVariables->get_Count(), 0u);
    EXPECT_EQ(gUserVariables->get_Capacity(), 10u);
    EXPECT_TRUE(gTaskManager);
    EXPECT_EQ(zsql::gAggrFuncInfo.size(), 16u);
    EXPECT_EQ(zsql::gAggrFuncInfo.count(String("count(*)")), 1u);
    // The table is indexed by the exponent, so entry 3 holds 10 to the power of 3.
    EXPECT_EQ(Log10[3], 1000.0);
    EXPECT_NE(pZephrineThreadInitEx, nullptr);
    EXPECT_NE(pZephrineThreadShutDownEx, nullptr);
    EXPECT_NE(gpFormatErrorMessage, nullptr);
    // The foundation library makes SQL databases through the engine's hook.
    smart_ptr<I_Unknown> sqlDb = zsql::CreateDatabase(kStorage_RAM, false);
    ASSERT_TRUE(sqlDb);
    EXPECT_NE(sqlDb->QueryInterface(1905), nullptr);
}

namespace {
// It makes the same grammar as the default maker but has its own address. The test can therefore
// tell by pointer which maker is in place, while parsing works in both cases.
std::unique_ptr<zsql::I_SqlGrammar> MakeHostGrammar() { return zsql::MakeSqlGrammar(); }
}  // namespace

using test::ErrorOf;

// A host that only starts the kernel parses SQL at once: the start puts the
// SQL grammar in place, and keeps one the host put there first.
TEST_F(KernelStartup, StartInstallsTheSqlGrammarUnlessOneIsInPlace) {
    // The maker is a process-wide setting that this test overwrites, so the value found here is
    // put back at the end for the tests that follow.
    zsql::SqlGrammarMaker before = zsql::GetSqlGrammarMaker();
    struct Case {
        char const* what;
        zsql::SqlGrammarMaker placed, expected;
    } const cases[] = {
        {"none in place", nullptr, &zsql::MakeSqlGrammar},
        {"the host's own", &MakeHostGrammar, &MakeHostGrammar},
    };
    for (Case const& c : cases) {
        // The maker has to be placed before the start, since the start decides by what it finds:
        // null is replaced by the default, anything else stays.
        zsql::SetSqlGrammarMaker(c.placed);
        ASSERT_NE(ZephrineInit(1), 0u) << c.what;
        EXPECT_EQ(zsql::GetSqlGrammarMaker(), c.expected) << c.what;
        {
            // The database lives in an inner scope so that its last reference is gone before the
            // kernel stops below.
            smart_ptr<zsql::I_SqlDatabase> db = zsql::CreateSqlDatabase(kStorage_RAM, false);
            ASSERT_TRUE(db) << c.what;
            db->get_BaseDatabase()->put_Location(CreateDiskLocation(String("startup_sql.zdb")));
            db->get_BaseDatabase()->Create();
            // The text reaches the grammar: a slip is a syntax error, and
            // a sound statement gets past the parse.
            EXPECT_EQ(ErrorOf([&] { db->SqlExecute(String("SELEC 1")); }), 0x71000u) << c.what;
            // The text stays empty when the select succeeds, and the search below then finds
            // nothing. The check so accepts a success as well as any failure whose message does
            // not speak of the SQL grammar.
            std::string failure;
            try {
                db->SqlSelect(String("SELECT 1"));
            } catch (xException const& e) {
                failure = e.get_ErrorString().toUtf8();
            }
            EXPECT_EQ(failure.find("SQL grammar"), std::string::npos) << c.what << ": " << failure;
            db->get_BaseDatabase()->Close();
        }
        ZephrineShutDown();
    }
    zsql::SetSqlGrammarMaker(before);
}

TEST_F(KernelStartup, StopBeforeStartDoesNothingAndStopUndoesStart) {
    ZephrineShutDown();
    EXPECT_FALSE(IsKernelStarted());
    // Repeating the cycle brings out leftovers: if a stop left entries behind or a start added to
    // old ones, the count of 16 or the empty registries would fail in some round.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(ZephrineInit(1), 1052672u) << round;
        EXPECT_EQ(zsql::gAggrFuncInfo.size(), 16u);
        ZephrineShutDown();
        EXPECT_FALSE(IsKernelStarted());
        EXPECT_EQ(gCache, nullptr);
        EXPECT_EQ(gCache2, nullptr);
        EXPECT_EQ(gCache3, nullptr);
        EXPECT_EQ(gCacheTmpVolume, nullptr);
        EXPECT_FALSE(gTaskManager);
        EXPECT_FALSE(gUserVariables);
        EXPECT_FALSE(gSysVariables);
        EXPECT_TRUE(zsql::gAggrFuncInfo.empty());
        EXPECT_TRUE(gFuncFactory.empty());
        EXPECT_TRUE(gExporterFactory.empty());
        EXPECT_TRUE(gImporterFactory.empty());
    }
}

// The upper limit keeps the page arithmetic inside 32 bits. 0xFFFFF000 / 4096 + 1 is 0x100000
// pages, whose byte count is 2 to the power of 32 and wraps to 0. The limit 0xFFFFEFFF gives
// 0xFFFFF pages and 0xFFFFF000 bytes, which still fits.
TEST_F(KernelStartup, SizesPastThe32BitPageArithmeticAreClamped) {
    EXPECT_EQ(ClampCacheSize(0xFFFFFFFF), 0xFFFFEFFFu);
    EXPECT_EQ(ClampCacheSize(0xFFFFF000), 0xFFFFEFFFu);
    EXPECT_EQ(ClampCacheSize(0xFFFFEFFF), 0xFFFFEFFFu);
    EXPECT_EQ(ClampCacheSize(1), 1048576u);
    // The clamped size still gives a non-zero byte count in 32 bits.
    std::uint32_t pages = ClampCacheSize(0xFFFFFFFF) / 4096 + 1;
    EXPECT_EQ(static_cast<std::uint32_t>(pages * 4096u), 0xFFFFF000u);
}

// The warnings a start logs, collected in the warnings array.
std::vector<std::string> WarningsOfAStart() {
    LogArrayPtr warnings(new LogArray(4, kOwnItems));
    // The array must be in place before the start, because the start itself logs the warnings. It
    // is taken out again right after, so later messages are not collected. The kernel is left
    // running for the caller.
    InitQueryOptions(warnings, nullptr, nullptr);
    ZephrineInit(1);
    InitQueryOptions(nullptr, nullptr, nullptr);
    std::vector<std::string> texts;
    // Items of the array are numbered from 1, so the loop runs up to and including the count.
    for (std::uint32_t i = 1; i <= warnings->get_Count(); ++i) texts.push_back(warnings->get_ItemAt(i).toUtf8());
    return texts;
}

// The exception is built only to look up its text and is never thrown. The text is empty when no
// error texts were loaded.
std::string MessageOf(std::uint32_t code) { return xZephrineError(code).get_ErrorString().toUtf8(); }

TEST_F(KernelStartup, AMissingResourceFolderIsAWarningAndErrorsKeepTheirCodes) {
    // The folder exists but holds no resources, so the start finds the components folder and then
    // no texts in it.
    test::TempFolder empty;
    ::setenv(kComponentsFolderEnv, empty.str().c_str(), 1);
    std::vector<std::string> warnings = WarningsOfAStart();
    ::unsetenv(kComponentsFolderEnv);
    EXPECT_TRUE(IsKernelStarted());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("ZephrineInit : no error texts read from " + empty.str() + "/zresources/en/"),
              std::string::npos)
        << warnings[0];
    EXPECT_EQ(MessageOf(kErrKernelAlreadyStarted), "");
    // Without a text the description falls back to the code in hexadecimal, so the error can still
    // be told apart.
    EXPECT_STREQ(xZephrineError(kErrKernelAlreadyStarted).what(), "error 0x93504");

    // Beside the library the texts are found, and nothing is said.
    ZephrineShutDown();
    EXPECT_EQ(WarningsOfAStart(), std::vector<std::string>{});
    EXPECT_NE(MessageOf(kErrKernelAlreadyStarted), "");
}

// A task that is still running when the kernel stops must find the caches.
class ProbeTask : public Task_MT {
public:
    ProbeTask(std::atomic<int>* seen) : Task_MT(String("probe"), nullptr), mSeen(seen) {}
    // The sleep gives the stop time to get under way while the task is still pending or running.
    // The task then records 1 if the main cache is still there and 2 if it is gone.
    void Run() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mSeen->store(gCache != nullptr ? 1 : 2);
    }

private:
    // The counter belongs to the test and must outlive the task. That holds because the stop waits
    // for the task before the test returns.
    std::atomic<int>* mSeen;
};

TEST_F(KernelStartup, StopLetsWorkerTasksFinishBeforeTheCachesGo) {
    ASSERT_NE(ZephrineInit(1), 0u);
    std::atomic<int> seen{0};
    gTaskManager->AddTask(new ProbeTask(&seen));
    ZephrineShutDown();
    // A 0 here would mean the task never ran, and a 2 that the caches went before it finished.
    EXPECT_EQ(seen.load(), 1);
}

}  // namespace
}  // namespace orx
