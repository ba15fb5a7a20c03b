// Random: a generator of numbers from 0 to 1 for the random functions. A
// generator is seeded either by two 32-bit words (the same words give the
// same numbers on every machine and in every run) or from the process-wide
// seed source, which hands every generator a different seed, so generators
// made in the same instant never repeat each other.
//
// Threading: a generator belongs to one thread; the seed source is safe to
// use from any number of threads.
#pragma once

#include <cstdint>

namespace orx {

class Random {
public:
    // Seeded from the process-wide source.
    Random() { Init(); }

    // A new seed from the process-wide source.
    void Init();
    // A fixed seed.
    void Init(std::uint32_t seed1, std::uint32_t seed2);

    // The next number, at least 0 and below 1.
    double Value();
    // The next 64 random bits.
    std::uint64_t NextBits();

private:
    std::uint64_t mState[2] = {0, 0};
};

// Restarts the process-wide seed source from `seed`, so that the seeds it
// hands out from now on repeat from run to run (for tests).
void SeedRandomSource(std::uint64_t seed);

}  // namespace orx
