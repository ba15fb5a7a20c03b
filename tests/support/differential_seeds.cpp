/*
 * Reads the seed settings from the environment, using the fallback for text that is not wholly a
 * positive decimal number, and caps large values to fit the return types.
 */
#include "support/differential_seeds.h"

#include <algorithm>
#include <cstdlib>

namespace orx::test {

namespace {

long long EnvironmentNumber(char const* name, long long fallback) {
    char const* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    long long const n = std::strtoll(text, &end, 10);
    // "12x" stops at the x and gives the fallback, not 12.
    return end && *end == '\0' && n > 0 ? n : fallback;
}

}  // namespace

int DifferentialSeeds(int fallback) {
    return static_cast<int>(std::min<long long>(EnvironmentNumber("ZK_DIFFERENTIAL_SEEDS", fallback), 1000000));
}

unsigned DifferentialFirstSeed() {
    return static_cast<unsigned>(std::min<long long>(EnvironmentNumber("ZK_DIFFERENTIAL_FIRST_SEED", 1), 0x7FFFFFFF));
}

}  // namespace orx::test
