// The parallel sort: split sorts give the order of a plain sort for every
// pair order and level, sorts nested on workers and concurrent sorts on few
// workers finish, and a failing comparator does not hang the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tasks/qsort_comparators.h"
#include "tasks/task_fixtures.h"
#include "tasks/task_qsort_mt.h"

namespace orx {
namespace {

using test::MakeTask;
using test::ManagerScope;

// The sequence depends on nothing but n and seed, so a failing case can be repeated. The second
// fields count down from n to 1 and are distinct, while the first fields repeat: for n = 1000 the
// keys lie in 0..251, about four pairs to a key.
std::vector<RecordPair> RandomPairs(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    // A small key range gives many ties, which the merge must keep in order.
    std::uniform_int_distribution<std::uint32_t> key(0, static_cast<std::uint32_t>(n / 4 + 1));
    std::vector<RecordPair> pairs(n);
    for (std::size_t i = 0; i < n; ++i)
        pairs[i] = {key(rng), static_cast<std::uint32_t>(n - i)};
    // Extremes of the unsigned range compare as unsigned numbers.
    if (n > 2) {
        // Read as a signed number this key would be -1 and sort below 0, so a signed comparison
        // would put the pair at the wrong end. The guard n > 2 also keeps both indexes inside the
        // short inputs of 0 and 1 pairs.
        pairs[0].first = 0xFFFFFFFFu;
        pairs[1].second = 0xFFFFFFFFu;
    }
    return pairs;
}

// Compares keys position by position and not whole pairs, because std::sort may leave equal keys
// in another order than the sort under test. Both vectors are taken by value, so a caller can use
// its unsorted input again for the next comparator. A failed ASSERT leaves this helper only; the
// calling test goes on.
template <class C, class Key>
void ExpectSameKeys(std::vector<RecordPair> sorted, std::vector<RecordPair> input, C comp,
                    Key key) {
    std::sort(input.begin(), input.end(), comp);
    ASSERT_EQ(sorted.size(), input.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(key(sorted[i]), key(input[i])) << i;
}

// Runs one level-1 sort task over the range as the callers do, waiting on a
// fresh monitor.
template <class C>
void SortByTask(std::vector<RecordPair>& pairs, C comp) {
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    RecordPair* begin = pairs.data();
    // The task is handed over as a temporary, so no reference stays in this function. The monitor
    // counts a task from construction to destruction: the count is up before the wait starts, and
    // a local pointer kept here would hold it above zero.
    gTaskManager->AddTask(smart_ptr<I_Task_MT>(
        new task_qsort_mt<RecordPair, C>(monitor, 1, begin, begin + pairs.size(), comp)));
    monitor->Wait();
}

TEST(TaskQSort, SplitSortMatchesThePlainSort) {
    ManagerScope manager(4);
    auto byFirst = [](RecordPair const& p) { return p.first; };
    auto bySecond = [](RecordPair const& p) { return p.second; };
    // SortByTask starts its task at level 1, so limits 0 and 1 lie below and at the starting
    // level, while 2 to 4 leave room for further levels.
    for (std::uint32_t levels : {0u, 1u, 2u, 3u, 4u}) {
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{1000},
                              std::size_t{50000}}) {
            SCOPED_TRACE(testing::Message() << "levels " << levels << " n " << n);
            gQSort_MaxRecursionLevels = levels;
            std::vector<RecordPair> input = RandomPairs(n, static_cast<std::uint32_t>(n + levels));
            std::vector<RecordPair> pairs = input;
            SortByTask(pairs, PairLessByFirst{});
            ExpectSameKeys(pairs, input, PairLessByFirst{}, byFirst);
            pairs = input;
            SortByTask(pairs, PairGreaterByFirst{});
            ExpectSameKeys(pairs, input, PairGreaterByFirst{}, byFirst);
            pairs = input;
            SortByTask(pairs, PairLessBySecond{});
            ExpectSameKeys(pairs, input, PairLessBySecond{}, bySecond);
        }
    }
}

TEST(TaskQSort, CallerSortsSmallRangesAndSplitsLargeOnes) {
    ManagerScope manager(4);
    // The sizes below are chosen around this threshold: 2047 is one short of it, 2048 meets it and
    // 30000 is far above. With another value the loop could still pass without touching the
    // border, so the value is asserted first.
    ASSERT_EQ(gQSort_ItemsToUseThreads.load(), 2048u);
    gQSort_MaxRecursionLevels = 3;
    for (std::size_t n : {std::size_t{0}, std::size_t{2047}, std::size_t{2048}, std::size_t{30000}}) {
        SCOPED_TRACE(n);
        std::vector<RecordPair> input = RandomPairs(n, 7);
        std::vector<RecordPair> pairs = input;
        // No monitor is passed here, so the range has to be in order by the time the call returns.
        qsort_threaded_mt(pairs.data(), pairs.data() + pairs.size(), PairGreaterByFirst{});
        ExpectSameKeys(pairs, input, PairGreaterByFirst{},
                       [](RecordPair const& p) { return p.first; });
    }
}

TEST(TaskQSort, WithoutAManagerTheCallerSorts) {
    gTaskManager = nullptr;
    // With a threshold of 1 and three levels allowed, 5000 pairs qualify for splitting by size and
    // by level. That leaves the null manager as the reason for the sort to stay on this thread.
    gQSort_ItemsToUseThreads = 1;
    gQSort_MaxRecursionLevels = 3;
    std::vector<RecordPair> input = RandomPairs(5000, 3);
    std::vector<RecordPair> pairs = input;
    qsort_threaded_mt(pairs.data(), pairs.data() + pairs.size(), PairLessBySecond{});
    ExpectSameKeys(pairs, input, PairLessBySecond{}, [](RecordPair const& p) { return p.second; });
    // A split task with no manager runs its halves itself.
    pairs = input;
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    {
        // The inner scope drops the test's reference to the task before the wait below. As no
        // other thread is at work here, a reference still held at that point would leave the wait
        // with nobody to end it.
        smart_ptr<I_Task_MT> task(new task_qsort_mt<RecordPair, PairLessBySecond>(
            monitor, 1, pairs.data(), pairs.data() + pairs.size(), PairLessBySecond{}));
        task->Run();
    }
    monitor->Wait();
    ExpectSameKeys(pairs, input, PairLessBySecond{}, [](RecordPair const& p) { return p.second; });
    // These globals outlive the test and no ManagerScope is in use here, so they are set by hand
    // for the tests that follow. A mismatch found by ExpectSameKeys does not skip these lines,
    // since its ASSERT returns from the helper alone.
    gQSort_ItemsToUseThreads = 65536;
    gQSort_MaxRecursionLevels = 4;
}

// The outer task occupies a worker for as long as its lambda runs. With one thread that is the
// only worker, so the queued sort can finish only if the waiting worker runs tasks itself.
TEST(TaskQSort, SortStartedOnAWorkerFinishesWithOneOrTwoThreads) {
    for (std::uint32_t threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        ManagerScope manager(threads);
        // Force splitting even though the thread count would not ask for it.
        gQSort_MaxRecursionLevels = 3;
        std::vector<RecordPair> input = RandomPairs(20000, threads);
        std::vector<RecordPair> viaCaller = input;
        std::vector<RecordPair> viaTask = input;
        smart_ptr<ResourceMonitor> owner(new ResourceMonitor);
        manager->AddTask(MakeTask(owner, [&] {
            // The caller's way: the setting (0 for one thread) or the worker
            // check keeps the sort on this thread.
            qsort_threaded_mt(viaCaller.data(), viaCaller.data() + viaCaller.size(),
                              PairLessByFirst{});
            // A split sort task waited for from this worker.
            smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
            std::vector<smart_ptr<I_Task_MT>> tasks{
                smart_ptr<I_Task_MT>(new task_qsort_mt<RecordPair, PairLessByFirst>(
                    monitor, 1, viaTask.data(), viaTask.data() + viaTask.size(),
                    PairLessByFirst{}))};
            gTaskManager->AddTask(tasks.front());
            // The list is moved in so that this frame need not keep a reference to the sort task,
            // which would keep the monitor's count up.
            WaitForTasks(*monitor, std::move(tasks), gTaskManager.get());
        }));
        // The lambda works on this frame's vectors by reference, so they may be neither read nor
        // destroyed before this wait ends.
        owner->Wait();
        auto key = [](RecordPair const& p) { return p.first; };
        ExpectSameKeys(viaCaller, input, PairLessByFirst{}, key);
        ExpectSameKeys(viaTask, input, PairLessByFirst{}, key);
    }
}

TEST(TaskQSort, ConcurrentSortsOnFewWorkersFinish) {
    ManagerScope manager(2);
    gQSort_ItemsToUseThreads = 64;
    gQSort_MaxRecursionLevels = 4;
    constexpr int kSorters = 4;
    std::vector<std::vector<RecordPair>> inputs, outputs;
    for (int i = 0; i < kSorters; ++i) inputs.push_back(RandomPairs(20000, 100 + i));
    outputs = inputs;
    std::vector<std::thread> sorters;
    // The index is captured by value because the loop changes it while threads start. Each thread
    // sorts its own element, and outputs is not resized while they run, so the element references
    // stay valid.
    for (int i = 0; i < kSorters; ++i)
        sorters.emplace_back([&, i] { SortByTask(outputs[i], PairLessBySecond{}); });
    for (std::thread& t : sorters) t.join();
    for (int i = 0; i < kSorters; ++i)
        ExpectSameKeys(outputs[i], inputs[i], PairLessBySecond{},
                       [](RecordPair const& p) { return p.second; });
}

TEST(TaskQSort, FailingComparatorDoesNotHangTheCaller) {
    ManagerScope manager(4);
    gQSort_MaxRecursionLevels = 3;
    std::atomic<int> calls{0};
    auto failing = [&calls](RecordPair const& a, RecordPair const& b) {
        // The counter is atomic because the halves may be compared on several threads, and the
        // comparator's copies share it by reference. The increment yields the value 5000 once, so
        // there is one throw, matching the single error expected below. Sorting 40000 pairs needs
        // at least 39999 comparisons, so the throw is sure to be reached.
        if (++calls == 5000) throw xException(0x23503);
        return a.first < b.first;
    };
    std::vector<RecordPair> pairs = RandomPairs(40000, 11);
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    gTaskManager->AddTask(smart_ptr<I_Task_MT>(new task_qsort_mt<RecordPair, decltype(failing)>(
        monitor, 1, pairs.data(), pairs.data() + pairs.size(), failing)));
    monitor->Wait();
    EXPECT_EQ(monitor->get_ErrorCount(), 1u);
    EXPECT_EQ(manager->get_IncompleteTaskCount(), 0);
}

}  // namespace
}  // namespace orx
