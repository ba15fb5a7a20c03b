// How many seeds a random test runs: ZK_DIFFERENTIAL_SEEDS when it is set
// (`make differential` runs thousands), else `fallback`, which keeps the
// suite fast; and the first seed, ZK_DIFFERENTIAL_FIRST_SEED or 1.
#pragma once

namespace orx::test {

int DifferentialSeeds(int fallback);
unsigned DifferentialFirstSeed();

}  // namespace orx::test
