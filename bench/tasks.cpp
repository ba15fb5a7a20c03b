// Round trip of the task manager: AddTask plus the wait for many trivial
// tasks (the goal is a few microseconds a task) beside a plain std:: pool
// with the same bound of pending tasks, and the parallel sort of record
// pairs beside std::sort on the calling thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tasks/qsort_comparators.h"
#include "tasks/task_manager.h"
#include "tasks/task_mt.h"
#include "tasks/task_qsort_mt.h"
#include "zshared/threads/resource_monitor.h"
#include "zshared/threads/thread_count.h"

namespace {

using namespace orx;

// Measures what it costs to hand 10,000 near-empty tasks to worker threads, and to sort large
// arrays of pairs, each beside a standard-library peer. On the manager side a task is built around
// a monitor that the benchmark then waits on; on the peer side a latch takes that place, raised by
// a task's constructor and lowered by its destructor. ManagerScope installs the global manager for
// a single benchmark run and takes it away again. Both sort benchmarks draw the same seeded input
// and sort a fresh copy in each iteration.
class TrivialTask : public Task_MT {
public:
    explicit TrivialTask(smart_ptr<ResourceMonitor> const& monitor)
        : Task_MT(u"Trivial", monitor) {}
    // ClobberMemory is only a compiler barrier, so nearly all the time measured is the handling of
    // the task, not its work.
    void Run() override { benchmark::ClobberMemory(); }
};

// A manager with `threads` workers in gTaskManager while it lives.
struct ManagerScope {
    explicit ManagerScope(std::uint32_t threads) {
        // The override must come first: the count is not passed to the constructor, so this is the
        // only way the argument reaches the manager.
        SetOptimalThreadCountOverride(threads);
        gTaskManager = new Task_Manager;
    }
    ~ManagerScope() {
        gTaskManager = nullptr;
        SetOptimalThreadCountOverride(0);
    }
};

void BM_AddTaskAndWait(benchmark::State& state) {
    ManagerScope scope(static_cast<std::uint32_t>(state.range(0)));
    constexpr int kTasks = 10000;
    for (auto _ : state) {
        // A new monitor for each iteration ties the wait below to this batch of tasks alone.
        smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
        for (int i = 0; i < kTasks; ++i)
            gTaskManager->AddTask(smart_ptr<I_Task_MT>(new TrivialTask(monitor)));
        monitor->Wait();
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
    // Seconds per task (shown inverted from the rate).
    state.counters["per_task"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kTasks,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The work happens on other threads, so wall time is what counts; the calling thread's CPU time
// would leave it out.
BENCHMARK(BM_AddTaskAndWait)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: std::thread workers over one mutex, two condition variables and
// a deque, admitting no more pending tasks than there are workers; each task
// is its own allocation and counts itself out of a latch when destroyed.
class PeerLatch {
public:
    void Add() { mCount.fetch_add(1); }
    // The waiter returns only once the last task has let go of the lock.
    void Done() {
        // fetch_sub returns the value before the subtraction, so 1 marks the call that brought the
        // count to zero; other calls leave without taking the lock.
        if (mCount.fetch_sub(1) != 1) return;
        std::lock_guard<std::mutex> lock(mLock);
        mZero = true;
        mChanged.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [this] { return mZero; });
    }

private:
    std::atomic<int> mCount{0};
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mZero = false;
};

class PeerTask {
public:
    explicit PeerTask(PeerLatch& latch) : mLatch(latch) { mLatch.Add(); }
    virtual ~PeerTask() { mLatch.Done(); }
    virtual void Run() { benchmark::ClobberMemory(); }

private:
    PeerLatch& mLatch;
    std::u16string mName = u"Trivial";
};

class PeerPool {
public:
    explicit PeerPool(std::size_t workers) : mBound(workers) {
        for (std::size_t i = 0; i < workers; ++i) mThreads.emplace_back([this] { Work(); });
    }
    // Stops the workers and joins them. The flag is set under the lock so that a worker between
    // testing its condition and going to sleep cannot miss the wake-up.
    ~PeerPool() {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mStop = true;
        }
        mReady.notify_all();
        for (std::thread& t : mThreads) t.join();
    }
    void Add(std::unique_ptr<PeerTask> task) {
        std::unique_lock<std::mutex> lock(mLock);
        // The bound covers queued tasks, not running ones: with 4 workers, 4 tasks may wait here
        // while 4 more run, and the next Add blocks until a worker takes one. A pool of 0 workers
        // would block on the first Add.
        mRoom.wait(lock, [this] { return mPending.size() < mBound; });
        mPending.push_back(std::move(task));
        lock.unlock();
        mReady.notify_one();
    }

private:
    void Work() {
        for (;;) {
            std::unique_lock<std::mutex> lock(mLock);
            mReady.wait(lock, [this] { return mStop || !mPending.empty(); });
            // An empty queue after the wait means mStop is set; tasks still queued at the stop are
            // run before the workers leave.
            if (mPending.empty()) return;
            std::unique_ptr<PeerTask> task = std::move(mPending.front());
            mPending.pop_front();
            // Released before Run, so workers run their tasks in parallel; the task is destroyed
            // at the end of the loop body, also without the lock, and that is when it reports to
            // its latch.
            lock.unlock();
            mRoom.notify_one();
            task->Run();
        }
    }

    std::size_t const mBound;
    std::mutex mLock;
    std::condition_variable mReady;
    std::condition_variable mRoom;
    std::deque<std::unique_ptr<PeerTask>> mPending;
    bool mStop = false;
    std::vector<std::thread> mThreads;
};

void BM_AddTaskAndWait_StdPool(benchmark::State& state) {
    // Made outside the timed loop, so starting and joining threads is not measured.
    PeerPool pool(static_cast<std::size_t>(state.range(0)));
    constexpr int kTasks = 10000;
    for (auto _ : state) {
        PeerLatch latch;
        for (int i = 0; i < kTasks; ++i) pool.Add(std::make_unique<PeerTask>(latch));
        latch.Wait();
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
    // A rate turned upside down: 10,000 tasks in 20 ms are 500,000 a second, shown as 2 us.
    state.counters["per_task"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kTasks,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddTaskAndWait_StdPool)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fixed seed gives equal input for equal n; the second member numbers the pairs from 1 to n.
std::vector<RecordPair> Pairs(std::size_t n) {
    std::mt19937 rng(42);
    std::vector<RecordPair> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = {static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(i + 1)};
    return v;
}

void BM_SortPairs_StdSort(benchmark::State& state) {
    std::vector<RecordPair> input = Pairs(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs an unsorted copy, since the sort works in place; the copying is
        // kept off the clock.
        std::vector<RecordPair> v = input;
        state.ResumeTiming();
        std::sort(v.begin(), v.end(), PairLessByFirst{});
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortPairs_StdSort)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortPairs_Threaded(benchmark::State& state) {
    ManagerScope scope(static_cast<std::uint32_t>(state.range(1)));
    std::vector<RecordPair> input = Pairs(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<RecordPair> v = input;
        state.ResumeTiming();
        qsort_threaded_mt(v.data(), v.data() + v.size(), PairLessByFirst{});
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Arguments are the number of pairs, then the workers: {10 << 20, 8} sorts 10,485,760 pairs with 8
// workers.
BENCHMARK(BM_SortPairs_Threaded)
    ->Args({1 << 20, 1})
    ->Args({1 << 20, 4})
    ->Args({1 << 20, 8})
    ->Args({10 << 20, 4})
    ->Args({10 << 20, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
