#include "values/uuid.h"

#include <uuid/uuid.h>

#include <cstring>
#include <mutex>

#include "zshared/values/time_stamp_2.h"

namespace orx {

namespace {

// 1582-10-15 to 1970-01-01 in units of 1/10000 second.
constexpr std::uint64_t kGregorianOffset = 122192928000000ull;
constexpr std::uint32_t kModulus = 0x3FFFFFFF;
constexpr double kModulusReal = 1073741823.0;
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Everything identifiers share in one process, changed under one lock.
struct State {
    std::mutex lock;
    UUID::Clock clock = nullptr;
    std::uint64_t lastTime = 0;
    // How far the last time value runs ahead of the clock.
    std::uint64_t sequence = 0;
    std::uint32_t a = 0, b = 0;
    // "-" clock sequence "-" node.
    char tail[19] = "-0000-000000000000";
};

State& Shared() {
    static State state;
    return state;
}

void Step(State& s) {
    s.a = (3 * s.a + s.b) % kModulus;
    s.b = (s.b + s.a + 33) % kModulus;
}

void PutHex(char* at, std::uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value >>= 4) at[i] = kDigits[value & 0xF];
}

void NewClockSequence(State& s) {
    Step(s);
    auto c = static_cast<std::uint32_t>(s.a / kModulusReal * 16383.0);
    c = (c & 0x7FFF) | 0x8000;  // variant bits 10
    PutHex(s.tail + 1, c, 4);
    s.sequence = 0;
}

// The generator is seeded from the system's random source, so that two
// processes started alike still draw different nodes.
void FirstUse(State& s) {
    uuid_t random;
    uuid_generate_random(random);
    std::uint32_t seeds[4];
    std::memcpy(seeds, random, sizeof seeds);
    s.a = seeds[0] % kModulus;
    s.b = seeds[1] % kModulus;
    NewClockSequence(s);
    s.a = seeds[2] % kModulus;
    s.b = seeds[3] % kModulus;
    for (int i = 0; i < 6; ++i) {
        Step(s);
        auto const byte = static_cast<std::uint32_t>(s.a / kModulusReal * 255.0);
        PutHex(s.tail + 6 + 2 * i, byte, 2);
    }
}

// Every identifier gets a time value above the last one: one made in the
// same tick as the last, or after the clock went back, takes the last value
// plus one and keeps the clock sequence.
std::uint64_t NextTime(State& s) {
    std::uint64_t const stamp = (s.clock ? s.clock() : GetTimeStamp_2()) + kGregorianOffset;
    if (stamp > s.lastTime) {
        NewClockSequence(s);
        s.lastTime = stamp;
    } else {
        ++s.lastTime;
        s.sequence = s.lastTime - stamp;
    }
    return s.lastTime;
}

}  // namespace

UUID::Clock UUID::put_Clock(Clock clock) {
    State& s = Shared();
    std::lock_guard guard(s.lock);
    Clock const old = s.clock;
    s.clock = clock;
    return old;
}

void UUID::Generate() {
    State& s = Shared();
    char text[37];
    {
        std::lock_guard guard(s.lock);
        if (s.lastTime == 0) FirstUse(s);
        std::uint64_t const t = NextTime(s);
        PutHex(text, t & 0xFFFFFFFF, 8);
        text[8] = '-';
        PutHex(text + 9, (t >> 32) & 0xFFFF, 4);
        text[13] = '-';
        PutHex(text + 14, ((t >> 48) | 0x1000) & 0xFFFF, 4);
        std::memcpy(text + 18, s.tail, 18);
    }
    text[36] = 0;
    mText = String(text, 36);
}

String const& UUID::get_String() {
    Generate();
    return mText;
}

}  // namespace orx
