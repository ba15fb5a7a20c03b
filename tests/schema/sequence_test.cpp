// Sequences in memory: the values handed out with their steps, cycles and
// range ends, the current value of each client, the refused settings, and
// the serialisation that gives concurrent clients distinct values.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "kernel/process/client_context.h"
#include "schema/client_key_scope.h"
#include "schema/expect_error.h"
#include "schema/schema_doubles.h"
#include "schema/sequence.h"

namespace orx::test {
namespace {

// Drives Sequence objects directly, without a database. A table of cases checks whole runs of
// values together with the next value left behind, and single tests cover the current value,
// SetValue, new bounds and renaming. Two numbers are kept apart throughout: get_CurrentValue
// belongs to the client whose key is in force, so tests that read it open a ClientKeyScope first,
// while get_CurrentValue_Simple gives the shared next value. These two limits serve the cases
// where one more step would leave the 64-bit range.
constexpr long long kMax = std::numeric_limits<long long>::max();
constexpr long long kMin = std::numeric_limits<long long>::min();

// Each sequence is named "s", which is why the refusals below expect "s" as their first argument.
smart_ptr<Sequence> NewSequence(long long min, long long max, long long increment, long long start,
                                bool cycled = false) {
    return smart_ptr<Sequence>(new Sequence(nullptr, false, String("s"), -1, true, min, max, increment, cycled, start));
}

// The values of `calls` calls, -1 for a call that failed with 0x52504.
std::vector<long long> Series(Sequence& s, int calls) {
    std::vector<long long> out;
    for (int i = 0; i < calls; ++i) {
        RaisedError r;
        long long v = 0;
        r = Raised([&] { v = s.get_NextValue(); });
        // Any other error leaves v at 0, so it shows up as a 0 in the series. A -1 can also be a
        // real value: in the Descending case the third entry is one, and only the last entry is a
        // failure.
        if (r.code == 0x52504)
            out.push_back(-1);
        else
            out.push_back(v);
    }
    return out;
}

struct SeriesCase {
    char const* name;
    long long min, max, increment, start;
    bool cycled;
    std::vector<long long> values;
    // The shared next value once all calls are made. In the UsedUp case it stays at 4 through both
    // failed calls, so a failure does not move it.
    long long simpleAfter;
};

class SequenceSeries : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(SequenceSeries, HandsOutItsRangeThenCyclesOrFails) {
    SeriesCase const& c = GetParam();
    ClientKeyScope client(7);
    smart_ptr<Sequence> s = NewSequence(c.min, c.max, c.increment, c.start, c.cycled);
    // The number of calls is the length of the expected list, failures included.
    EXPECT_EQ(Series(*s, static_cast<int>(c.values.size())), c.values);
    EXPECT_EQ(s->get_CurrentValue_Simple(), c.simpleAfter);
}

// A cycle goes back to the start, not to the minimum: TopOfTheRangeCycled has minimum 0 but hands
// out kMax - 5 twice. Where the next step would overflow, the next value is parked just outside
// the opposite bound: minimum 0 gives -1 when ascending, maximum 0 gives 1 when descending.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceSeries,
    ::testing::Values(SeriesCase{"Stepping", 1, 100, 5, 10, false, {10, 15, 20}, 25},
                      SeriesCase{"UsedUp", 1, 3, 1, 1, false, {1, 2, 3, -1, -1}, 4},
                      SeriesCase{"Cycled", 1, 3, 1, 1, true, {1, 2, 3, 1, 2}, 3},
                      SeriesCase{"StartAtMaximum", 1, 3, 1, 3, false, {3, -1}, 4},
                      SeriesCase{"Descending", -5, 5, -2, 3, false, {3, 1, -1, -3, -5, -1}, -7},
                      SeriesCase{"DescendingCycled", 1, 5, -2, 5, true, {5, 3, 1, 5}, 3},
                      // The step past the 64-bit range must not wrap round.
                      SeriesCase{"TopOfTheRange", 0, kMax, 10, kMax - 15, false, {kMax - 15, kMax - 5, -1, -1}, -1},
                      SeriesCase{"TopOfTheRangeCycled", 0, kMax, 10, kMax - 5, true, {kMax - 5, kMax - 5}, kMax - 5},
                      SeriesCase{"BottomOfTheRange", kMin, 0, -10, kMin + 5, false, {kMin + 5, -1}, 1}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(Sequence, CurrentValueIsWhatTheClientReceivedLast) {
    ClientKeyScope client(7);
    smart_ptr<Sequence> s = NewSequence(1, 100, 5, 10);
    EXPECT_EQ(s->get_CurrentValue(), -5);  // before the first call: minus the increment
    s->get_NextValue();
    s->get_NextValue();
    EXPECT_EQ(s->get_NextValue(), 20);
    EXPECT_EQ(s->get_CurrentValue(), 20);
    EXPECT_EQ(s->get_CurrentValue_Simple(), 25);
}

TEST(Sequence, AfterAWrapTheCurrentValueIsStartMinusIncrement) {
    ClientKeyScope client(7);
    smart_ptr<Sequence> s = NewSequence(1, 3, 1, 1, true);
    Series(*s, 3);
    // The third call handed out 3 and moved the next value back to 1, so the current value reads 1
    // - 1 = 0 rather than 3.
    EXPECT_EQ(s->get_CurrentValue(), 0);
    smart_ptr<Sequence> used = NewSequence(1, 3, 1, 1);
    Series(*used, 4);
    // The fourth call fails and leaves the client with the last value it did receive.
    EXPECT_EQ(used->get_CurrentValue(), 3);
}

TEST(Sequence, TheCurrentValueAtTheTopOfTheRangeIsExact) {
    ClientKeyScope client(7);
    smart_ptr<Sequence> s = NewSequence(0, kMax, 10, kMax - 5);
    EXPECT_EQ(s->get_NextValue(), kMax - 5);
    // The step after kMax - 5 would overflow, so the next value no longer lies one increment
    // ahead. Taking 10 from it would give a wrong current value.
    EXPECT_EQ(s->get_CurrentValue(), kMax - 5);
}

TEST(Sequence, ClientsKeepTheirOwnCurrentValues) {
    smart_ptr<Sequence> s = NewSequence(1, 100, 1, 1);
    std::vector<long long> a, b;
    for (int i = 0; i < 3; ++i) {
        {
            ClientKeyScope client(1);
            a.push_back(s->get_NextValue());
        }
        ClientKeyScope client(2);
        b.push_back(s->get_NextValue());
    }
    // The clients take turns on one shared counter, so each sees every second value.
    EXPECT_EQ(a, (std::vector<long long>{1, 3, 5}));
    EXPECT_EQ(b, (std::vector<long long>{2, 4, 6}));
    {
        ClientKeyScope client(1);
        EXPECT_EQ(s->get_CurrentValue(), 5);
    }
    ClientKeyScope client(2);
    EXPECT_EQ(s->get_CurrentValue(), 6);
    // Only client 2 is forgotten and reads minus the increment again; client 1 still has its 5.
    s->OnClientDestroy(2);
    EXPECT_EQ(s->get_CurrentValue(), -1);
    ClientKeyScope other(1);
    EXPECT_EQ(s->get_CurrentValue(), 5);
}

TEST(Sequence, SetValueChoosesTheNextValueWithinItsRange) {
    ClientKeyScope client(7);
    smart_ptr<Sequence> s = NewSequence(1, 10, 1, 5);
    s->put_CurrentValue(7);
    EXPECT_EQ(s->get_NextValue(), 7);
    // 4 is inside the bounds of 1 to 10 but lies before the start of 5, and is refused.
    EXPECT_RAISES(s->put_CurrentValue(4), 0x52508, "s", "4");
    EXPECT_RAISES(s->put_CurrentValue(11), 0x52508, "s", "11");
    s->put_CurrentValue(10);
    EXPECT_EQ(s->get_NextValue(), 10);
    smart_ptr<Sequence> down = NewSequence(1, 10, -1, 5);
    down->put_CurrentValue(4);
    EXPECT_EQ(down->get_NextValue(), 4);
    // When descending the sides are swapped: 7 is within the bounds but above the start of 5.
    EXPECT_RAISES(down->put_CurrentValue(7), 0x52508, "s", "7");
    smart_ptr<Sequence> full = NewSequence(kMin, kMax, 1, 0);
    // kMax is refused although it is this sequence's maximum, while s above accepts its own
    // maximum of 10. The ends of the 64-bit range cannot be set.
    EXPECT_RAISES(full->put_CurrentValue(kMax), 0x52508, "s", std::to_string(kMax));
    EXPECT_RAISES(full->put_CurrentValue(kMin), 0x52508, "s", std::to_string(kMin));
    // The client's current value does not move.
    EXPECT_EQ(s->get_CurrentValue(), 10);
}

TEST(Sequence, NewBoundsAreCheckedBeforeAnyIsTaken) {
    ClientKeyScope client(7);
    smart_ptr<Sequence> s = NewSequence(1, 100, 1, 1);
    s->get_NextValue();
    EXPECT_RAISES(s->put_BoundaryParams(1, 100, 0, 1), 0x52507, "s", "0");
    EXPECT_RAISES(s->put_BoundaryParams(1, 100, 1, 200), 0x52506, "s", "200");
    EXPECT_RAISES(s->put_BoundaryParams(9, 1, 1, 5), 0x52505, "s");
    // After three refusals the old maximum and the next value of 2 are still there, so no part of
    // a refused set was taken.
    EXPECT_EQ(s->get_MaxValue(), 100);
    EXPECT_EQ(s->get_CurrentValue_Simple(), 2);
    s->put_BoundaryParams(10, 20, 2, 12);
    // Accepted bounds also restart the sequence, at the new start of 12.
    EXPECT_EQ(s->get_NextValue(), 12);
    EXPECT_EQ(s->get_MinValue(), 10);
    EXPECT_EQ(s->get_IncrementValue(), 2);
    s->put_IsCycled(true);
    EXPECT_TRUE(s->get_IsCycled());
}

TEST(Sequence, ACheckThatCallsTheSequenceRefusesItsRenameBeforeAnyChange) {
    smart_ptr<Sequence> s = NewSequence(1, 10, 1, 1);
    smart_ptr<ConsumerDouble> view(new ConsumerDouble(kObjectKind_View, "v"));
    smart_ptr<ConsumerDouble> check(new ConsumerDouble(kObjectKind_Check, "check 'c'"));
    // The view is registered ahead of the check on purpose of order: if consumers were reset one
    // by one as they were met, the view would be reset before the check refused. The zero in
    // mResets below rules that out.
    view->AddGoods(s.get());
    check->AddGoods(s.get());
    EXPECT_RAISES(s->put_Name(String("t")), 0x52509, "s", "check 'c'");
    EXPECT_EQ(s->get_Name(), String("s"));
    EXPECT_EQ(view->mResets, 0);
    EXPECT_EQ(s->get_ConsumerCount(), 2u);
    check->UnregisterFromAllGoods();
    check = nullptr;
    s->put_Name(String("t"));
    EXPECT_EQ(s->get_Name(), String("t"));
    EXPECT_EQ(view->mResets, 1);
    // Letter case alone changes nothing.
    s->put_Name(String("T"));
    EXPECT_EQ(s->get_Name(), String("t"));
}

TEST(SequenceThreads, ConcurrentClientsReceiveDistinctValues) {
#ifdef ZK_SANITIZED
    // The checks at the end are computed from kCalls, so they hold for either count.
    constexpr int kCalls = 2000;
#else
    constexpr int kCalls = 20000;
#endif
    constexpr int kThreads = 4;
    smart_ptr<Sequence> s = NewSequence(1, kMax, 1, 1);
    // Both vectors get their full size before a thread starts, and each thread writes only to its
    // own slot, so the test needs no lock of its own.
    std::vector<std::vector<long long>> got(kThreads);
    std::vector<long long> current(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            {
                // Keys 100 to 103 make each thread a client of its own.
                ClientKeyScope client(static_cast<std::uintptr_t>(100 + t));
                for (int i = 0; i < kCalls; ++i) got[t].push_back(s->get_NextValue());
                current[t] = s->get_CurrentValue();
            }
            FreeCurrentClientContext();
        });
    // The results are read only after all threads have ended.
    for (auto& th : threads) th.join();
    std::set<long long> all;
    for (int t = 0; t < kThreads; ++t) {
        all.insert(got[t].begin(), got[t].end());
        // One client's values must rise from call to call, even with other clients taking values
        // in between.
        EXPECT_TRUE(std::is_sorted(got[t].begin(), got[t].end()));
        EXPECT_EQ(current[t], got[t].back());
    }
    // The set drops duplicates, so a full count means that no value was given twice. With 4
    // threads of 20000 calls that is 80000 values, and a highest value of 80000 then means that
    // none was skipped.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kCalls));
    EXPECT_EQ(*all.rbegin(), kThreads * kCalls);
}

}  // namespace
}  // namespace orx::test
