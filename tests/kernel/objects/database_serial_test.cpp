// The process's serialisation between threads: what one thread writes under
// it the next holder reads whole, a thread that waits (spinning or asleep)
// is let in once the holder lets go, and a nested take is the holder's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kernel/objects/database_serial.h"

namespace orx::test {
namespace {

struct Contention {
    int threads;
    int takings;
    // Held this long each time, so the others go past their spins to sleep.
    std::chrono::microseconds hold;
};

TEST(SerialThreads, WritesUnderTheSerialisationAreSeenWholeByTheNextHolder) {
    Contention const cases[] = {
        {2, 200000, std::chrono::microseconds(0)},
        {8, 40000, std::chrono::microseconds(0)},
        {8, 60, std::chrono::microseconds(300)},
        {16, 30, std::chrono::microseconds(1000)},
    };
    for (Contention const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, hold " << c.hold.count() << " us");
        // Plain words, so a taking that let two threads in at once loses
        // counts (and the race tree names it).
        long long counted = 0;
        long long pairs = 0;
        std::vector<std::thread> workers;
        for (int t = 0; t < c.threads; ++t)
            workers.emplace_back([&] {
                for (int i = 0; i < c.takings; ++i) {
                    StDatabaseSerial serial;
                    long long seen = counted;
                    {
                        StDatabaseSerial nested;
                        EXPECT_TRUE(DatabaseSerial::HeldByThisThread());
                        ++pairs;
                    }
                    if (c.hold.count() != 0) std::this_thread::sleep_for(c.hold);
                    counted = seen + 1;
                }
            });
        for (std::thread& w : workers) w.join();
        EXPECT_EQ(counted, static_cast<long long>(c.threads) * c.takings);
        EXPECT_EQ(pairs, counted);
        EXPECT_FALSE(DatabaseSerial::HeldByThisThread());
    }
}

TEST(SerialThreads, ATryWhileAnotherHoldsFailsAndSucceedsOnceLetGo) {
    DatabaseSerial& serial = DatabaseSerial::Any();
    std::atomic<int> step{0};
    std::thread holder([&] {
        serial.lock();
        step = 1;
        while (step.load() != 2) std::this_thread::yield();
        serial.unlock();
        step = 3;
    });
    while (step.load() != 1) std::this_thread::yield();
    EXPECT_FALSE(DatabaseSerial::HeldByThisThread());
    EXPECT_FALSE(serial.try_lock());
    step = 2;
    while (step.load() != 3) std::this_thread::yield();
    ASSERT_TRUE(serial.try_lock());
    EXPECT_TRUE(DatabaseSerial::HeldOnceByThisThread());
    serial.unlock();
    holder.join();
}

// Sleepers that all went to sleep on one long hold come in one after another.
TEST(SerialThreads, EverySleeperComesInAfterALongHold) {
    DatabaseSerial& serial = DatabaseSerial::Any();
    std::atomic<int> waiting{0};
    int inside = 0;
    std::vector<std::thread> sleepers;
    serial.lock();
    for (int t = 0; t < 12; ++t)
        sleepers.emplace_back([&] {
            ++waiting;
            StDatabaseSerial taken;
            ++inside;
        });
    while (waiting.load() != 12) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(inside, 0);
    serial.unlock();
    for (std::thread& s : sleepers) s.join();
    EXPECT_EQ(inside, 12);
}

}  // namespace
}  // namespace orx::test
