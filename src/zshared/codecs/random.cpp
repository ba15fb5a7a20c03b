// The generator is xoroshiro128+ over a state filled by splitmix64; the seed
// source is a splitmix64 sequence with an atomic counter.
#include "zshared/codecs/random.h"

#include <atomic>
#include <chrono>
#include <random>

namespace orx {
namespace {

// Moves x on by one step and returns a mix of the new value, so calls through the same reference
// give successive outputs.
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t InitialSourceSeed() {
    std::random_device device;
    std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    return seed ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// A function-local static is seeded on first use, once, even when several threads arrive together.
std::atomic<std::uint64_t>& Source() {
    static std::atomic<std::uint64_t> source{InitialSourceSeed()};
    return source;
}

// k must be 1 to 63, since a shift by 64 is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void SeedRandomSource(std::uint64_t seed) { Source().store(seed); }

void Random::Init() {
    // The atomic step gives concurrent callers different values of x.
    std::uint64_t x = Source().fetch_add(0x9E3779B97F4A7C15ULL);
    mState[0] = SplitMix(x);
    mState[1] = SplitMix(x);
    // NextBits maps an all-zero state to itself and would return 0 forever.
    if ((mState[0] | mState[1]) == 0) mState[1] = 1;
}

void Random::Init(std::uint32_t seed1, std::uint32_t seed2) {
    std::uint64_t x = (static_cast<std::uint64_t>(seed1) << 32) | seed2;
    mState[0] = SplitMix(x);
    mState[1] = SplitMix(x);
    if ((mState[0] | mState[1]) == 0) mState[1] = 1;
}

std::uint64_t Random::NextBits() {
    std::uint64_t s0 = mState[0];
    std::uint64_t s1 = mState[1];
    std::uint64_t result = s0 + s1;
    s1 ^= s0;
    mState[0] = Rotl(s0, 24) ^ s1 ^ (s1 << 16);
    mState[1] = Rotl(s1, 37);
    return result;
}

// For example, NextBits() of 2^63 shifts down to 2^52, which scales to 0.5.
double Random::Value() {
    // The top 53 bits: every value a multiple of 2^-53, never 1.
    return static_cast<double>(NextBits() >> 11) * 0x1.0p-53;
}

}  // namespace orx
