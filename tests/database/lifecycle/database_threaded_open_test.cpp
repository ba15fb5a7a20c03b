// The open on a thread of its own: while it runs the caller calls the
// host's yield function about every 50 ms, and a failure of the open comes
// back with its own code. The open is held up by the serialisation, which
// another thread holds until the yield function was called a few times.
#include <atomic>
#include <chrono>
#include <thread>

#include "database/database_fixture.h"
#include "zshared/system/kernel_mode.h"

namespace orx::test {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<Clock::time_point> gYieldTimes;
std::atomic<std::size_t> gYields{0};

void RecordingYield() {
    gYieldTimes.push_back(Clock::now());
    ++gYields;
}

class DatabaseThreadedOpen : public DatabaseTest {
protected:
    void TearDown() override {
        pYieldFunction = nullptr;
        DatabaseTest::TearDown();
    }
};

TEST_F(DatabaseThreadedOpen, YieldRunsAboutEvery50msWhileTheOpenWaits) {
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        AddField(db->CreateTable(String("T")).get(), "v", kTypeLong);
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    gYieldTimes.clear();
    gYields = 0;
    std::atomic<bool> held{false};
    std::thread holder([&] {
        std::lock_guard hold(*Imp(db).get_Mutex());
        held = true;
        while (gYields.load() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!held.load()) std::this_thread::yield();
    pYieldFunction = &RecordingYield;
    db->Open();
    pYieldFunction = nullptr;
    holder.join();
    EXPECT_TRUE(db->get_IsOpen());
    EXPECT_TRUE(db->get_Table(String("T")));
    ASSERT_GE(gYieldTimes.size(), 4u);
    auto span = std::chrono::duration_cast<std::chrono::milliseconds>(gYieldTimes[3] - gYieldTimes[0]).count();
    EXPECT_GE(span, 3 * 45);
    EXPECT_LE(span, 3 * 400);  // a loaded machine is slow, but not this slow
}

TEST_F(DatabaseThreadedOpen, AFailedOpenKeepsItsCode) {
    std::uint32_t plain = 0, threaded = 0;
    try {
        NewDatabase("missing")->Open();
    } catch (xException const& e) {
        plain = e.get_ErrorCode();
    }
    pYieldFunction = [] {};
    try {
        NewDatabase("missing")->Open();
    } catch (xException const& e) {
        threaded = e.get_ErrorCode();
    }
    EXPECT_NE(plain, 0u);
    EXPECT_EQ(threaded, plain);
    // No location at all: the storage's own code.
    try {
        CreateDatabase()->Open();
        FAIL() << "opened";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51501u);
    }
}

}  // namespace
}  // namespace orx::test
