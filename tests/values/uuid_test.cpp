// Time-based identifiers: their layout, the node kept for the process, and
// a time value that rises even when the clock stands still or goes back.
#include "values/uuid.h"

#include <gtest/gtest.h>
#include <uuid/uuid.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "zshared/values/time_stamp_2.h"

namespace orx {
namespace {

std::string Text(String const& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i) out += static_cast<char>(s.c_str()[i]);
    return out;
}

std::string NewId() {
    UUID id;
    return Text(id.get_String());
}

// The time value written in the first three groups.
std::uint64_t TimeOf(std::string const& id) {
    std::uint64_t const low = std::stoull(id.substr(0, 8), nullptr, 16);
    std::uint64_t const mid = std::stoull(id.substr(9, 4), nullptr, 16);
    std::uint64_t const high = std::stoull(id.substr(14, 4), nullptr, 16) & 0x0FFF;
    return (high << 48) | (mid << 32) | low;
}

std::string ClockSequenceOf(std::string const& id) { return id.substr(19, 4); }
std::string NodeOf(std::string const& id) { return id.substr(24); }

TEST(UUID, TextIsAVersionOneIdentifier) {
    EXPECT_EQ(UUID::get_Length(), 36u);
    for (int i = 0; i < 200; ++i) {
        std::string const id = NewId();
        ASSERT_EQ(id.size(), 36u);
        for (std::size_t p = 0; p < id.size(); ++p) {
            if (p == 8 || p == 13 || p == 18 || p == 23) ASSERT_EQ(id[p], '-') << id;
            else ASSERT_NE(std::string("0123456789abcdef").find(id[p]), std::string::npos) << id;
        }
        EXPECT_EQ(id[14], '1') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        // The system's own reader agrees on version and variant.
        uuid_t parsed;
        ASSERT_EQ(uuid_parse(id.c_str(), parsed), 0) << id;
        EXPECT_EQ(uuid_type(parsed), UUID_TYPE_DCE_TIME) << id;
        EXPECT_EQ(uuid_variant(parsed), UUID_VARIANT_DCE) << id;
    }
}

TEST(UUID, EveryCallMakesANewOneWithTheSameNode) {
    UUID id;
    std::string const first = Text(id.get_String());
    std::string const second = Text(id.get_String());
    EXPECT_NE(first, second);
    EXPECT_EQ(NodeOf(first), NodeOf(second));
    EXPECT_EQ(NodeOf(first), NodeOf(NewId()));
}

TEST(UUID, TimeValuesRiseAndFollowTheClock) {
    std::uint64_t const before = GetTimeStamp_2() + 122192928000000ull;
    std::uint64_t last = 0;
    // Far more identifiers than clock ticks: none may repeat a time value.
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t const t = TimeOf(NewId());
        ASSERT_GT(t, last);
        last = t;
    }
    EXPECT_GE(last, before);
}

std::uint64_t gFakeNow = 0;
std::uint64_t FakeClock() { return gFakeNow; }

TEST(UUID, AClockThatStandsOrGoesBackKeepsTheSequence) {
    gFakeNow = GetTimeStamp_2() + 10'000'000;  // ahead of anything made so far
    UUID::Clock const old = UUID::put_Clock(&FakeClock);
    std::uint64_t const base = gFakeNow + 122192928000000ull;

    std::string const a = NewId();
    EXPECT_EQ(TimeOf(a), base);
    std::string const same = NewId();  // the clock has not moved
    EXPECT_EQ(TimeOf(same), base + 1);
    EXPECT_EQ(ClockSequenceOf(same), ClockSequenceOf(a));
    gFakeNow -= 5000;  // the clock went back
    std::string const back = NewId();
    EXPECT_EQ(TimeOf(back), base + 2);
    EXPECT_EQ(ClockSequenceOf(back), ClockSequenceOf(a));
    gFakeNow += 10000;  // and on past the last value
    std::string const on = NewId();
    EXPECT_EQ(TimeOf(on), base + 5000);
    EXPECT_EQ(NodeOf(on), NodeOf(a));

    EXPECT_EQ(UUID::put_Clock(old), &FakeClock);
}

TEST(UUID, ThreadsNeverShareAnIdentifier) {
    constexpr int kThreads = 8;
    constexpr int kEach = 2000;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            UUID id;
            for (int i = 0; i < kEach; ++i) made[t].push_back(Text(id.get_String()));
        });
    for (auto& t : threads) t.join();
    std::set<std::string> all;
    for (auto const& list : made) all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace orx
