// The task queue's semaphore: every count released reaches an acquirer,
// whether the acquirers are looking or asleep, and no count is made or lost.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "tasks/task_semaphore.h"

namespace orx {
namespace {

using namespace std::chrono_literals;

struct Traffic {
    bool keepALooker;
    int takers;
    int givers;
    int perTaker;
    bool pauses;  // givers pause now and then, so takers fall asleep
};

class TaskSemaphoreTraffic : public ::testing::TestWithParam<Traffic> {};

TEST_P(TaskSemaphoreTraffic, EveryReleaseReachesATaker) {
    Traffic const t = GetParam();
#ifdef ZK_SANITIZED
    int const perTaker = t.perTaker / 10;
#else
    int const perTaker = t.perTaker;
#endif
    int const total = t.takers * perTaker;
    TaskSemaphore sem(0, t.keepALooker);
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < t.takers; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < perTaker; ++k) {
                sem.acquire();
                ++taken;
            }
        });
    for (int g = 0; g < t.givers; ++g)
        threads.emplace_back([&, g] {
            for (int k = g; k < total; k += t.givers) {
                sem.release();
                if (t.pauses && k % 97 == 0) std::this_thread::sleep_for(100us);
            }
        });
    // A lost wake-up leaves a taker asleep with a count waiting: give the
    // threads time, then free any stuck taker so the test ends either way.
    auto joined = std::async(std::launch::async, [&] {
        for (std::thread& th : threads) th.join();
    });
    bool finished = joined.wait_for(60s) == std::future_status::ready;
    if (!finished) {
        sem.release(total);
        joined.wait();
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(taken.load(), total);
    EXPECT_FALSE(sem.try_acquire());
}

INSTANTIATE_TEST_SUITE_P(TaskSemaphore, TaskSemaphoreTraffic,
                         ::testing::Values(Traffic{false, 1, 1, 20000, false},
                                           Traffic{true, 8, 1, 5000, false},
                                           Traffic{true, 8, 1, 2000, true},
                                           Traffic{false, 4, 4, 5000, true},
                                           Traffic{true, 3, 5, 5000, false}),
    [](auto const& i) {
        Traffic const& c = i.param;
        return std::to_string(c.takers) + "Takers" + std::to_string(c.givers) + "Givers" +
               (c.keepALooker ? "ALooker" : "") + (c.pauses ? "Pauses" : "");
    });

TEST(TaskSemaphore, StartsWithItsInitialCount) {
    TaskSemaphore sem(3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sem.try_acquire());
    EXPECT_FALSE(sem.try_acquire());
    sem.release(2);
    sem.acquire();
    EXPECT_TRUE(sem.try_acquire());
    EXPECT_FALSE(sem.try_acquire());
}

TEST(TaskSemaphore, OneReleaseOfManyWakesEverySleeper) {
    TaskSemaphore sem(0);
    std::atomic<int> done{0};
    std::vector<std::thread> sleepers;
    for (int i = 0; i < 6; ++i)
        sleepers.emplace_back([&] {
            sem.acquire();
            ++done;
        });
    std::this_thread::sleep_for(50ms);  // past the looking time: all asleep
    EXPECT_EQ(done.load(), 0);
    sem.release(6);
    for (std::thread& th : sleepers) th.join();
    EXPECT_EQ(done.load(), 6);
    EXPECT_FALSE(sem.try_acquire());
}

// Takers that each want one count, most of them asleep, and single
// releases back to back: a release that finds a looker wakes nobody, so the
// takers must pass on what they leave, or counts wait with takers asleep.
TEST(TaskSemaphore, BurstOfSingleReleasesReachesEveryOneShotTaker) {
    for (bool keepALooker : {false, true}) {
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(round);
            TaskSemaphore sem(0, keepALooker);
            int const takers = 8;
            std::atomic<int> done{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < takers; ++i)
                threads.emplace_back([&] {
                    sem.acquire();
                    ++done;
                });
            // Past the looking time now and then, so that some sleep first.
            if (round % 2) std::this_thread::sleep_for(1ms);
            for (int i = 0; i < takers; ++i) sem.release();
            auto until = std::chrono::steady_clock::now() + 20s;
            while (done.load() < takers && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(100us);
            bool finished = done.load() == takers;
            if (!finished) sem.release(takers);
            for (std::thread& th : threads) th.join();
            ASSERT_TRUE(finished) << "keepALooker " << keepALooker;
            EXPECT_FALSE(sem.try_acquire());
        }
    }
}

}  // namespace
}  // namespace orx
