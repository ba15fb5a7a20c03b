// Database operations on a thread of their own: failures come back to the
// caller as the base exception class with their code and arguments, and
// the host's yield function runs only while such a thread works.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "kernel/errors/exceptions.h"
#include "tasks/threaded_db_operation.h"
#include "zshared/system/kernel_mode.h"

namespace orx {
namespace {

// Atomic because the caller's thread counts here while an operation on another thread may be
// reading.
std::atomic<int> gYields{0};
void CountingYield() { ++gYields; }

// Resets the count and installs the yield function for one test. The destructor puts back null,
// also when an assertion or exception leaves the test early, so no later test inherits the
// function.
struct YieldScope {
    explicit YieldScope(YieldFunction f) {
        gYields = 0;
        pYieldFunction = f;
    }
    ~YieldScope() { pYieldFunction = nullptr; }
};

// A missing argument is turned into empty text, since building a std::u16string from a null
// pointer is undefined.
std::u16string Arg(xException const& e, int i) {
    char16_t const* a = e.get_Arg(i);
    return a ? std::u16string(a) : std::u16string();
}

TEST(TaskThreadedDb, KernelFailureIsRethrownAsTheBaseClassWithItsArguments) {
    YieldScope yield(CountingYield);
    try {
        RunDbOperationWithYield([] { throw xDBError(0x58030, "base.db", "locked"); });
        FAIL() << "no exception";
    } catch (xDBError const&) {
        // The handler for the derived class has to stand first, because the one for xException
        // would accept an xDBError too and hide the difference.
        FAIL() << "the derived class must not reach the caller";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x58030u);
        EXPECT_EQ(Arg(e, 0), u"base.db");
        EXPECT_EQ(Arg(e, 1), u"locked");
    }
}

// Kind 0 throws a standard exception and kind 1 a plain int, which has no common base with it, so
// both must be caught on the operation's thread.
TEST(TaskThreadedDb, ForeignFailureBecomesUnknownError) {
    YieldScope yield(CountingYield);
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        try {
            RunDbOperationWithYield([kind] {
                if (kind == 0) throw std::runtime_error("foreign");
                throw 7;
            });
            FAIL() << "no exception";
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), kUnknownThreadFailure);
            EXPECT_EQ(Arg(e, 0), u"Unknown error");
        }
    }
}

TEST(TaskThreadedDb, FailureWithCodeZeroIsStillAFailure) {
    // Code 0 cannot serve as the sign for "no failure": the runner has to remember separately that
    // something was thrown.
    ThreadedDbOperation runner([] { throw xException(0); });
    while (!runner.get_isFinished()) std::this_thread::yield();
    EXPECT_THROW(runner.CheckErrors(), xException);
}

TEST(TaskThreadedDb, WithoutAYieldFunctionTheCallerRunsTheOperation) {
    YieldScope yield(nullptr);
    std::thread::id ranOn;
    RunDbOperationWithYield([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(gYields.load(), 0);
}

TEST(TaskThreadedDb, YieldRunsOnTheCallerWhileTheOperationWorks) {
    YieldScope yield(CountingYield);
    std::thread::id ranOn;
    // The operation ends only after the caller has yielded once.
    RunDbOperationWithYield([&] {
        // Written on the operation's thread and read here only after the call has returned, so a
        // plain variable is enough.
        ranOn = std::this_thread::get_id();
        while (gYields.load() == 0) std::this_thread::yield();
    });
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_GE(gYields.load(), 1);
}

TEST(TaskThreadedDb, SuccessLeavesNothingToRethrow) {
    bool result = false;
    {
        // The inner scope ends the runner before result is read.
        ThreadedDbOperation runner([&] { result = true; });
        while (!runner.get_isFinished()) std::this_thread::yield();
        EXPECT_NO_THROW(runner.CheckErrors());
    }
    EXPECT_TRUE(result);
}

}  // namespace
}  // namespace orx
