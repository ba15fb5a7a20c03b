// How a field scan splits across worker tasks: each task takes at least
// this many cells (below that a split costs more than it gains). A setting,
// so that tests can make small tables split.
#pragma once

#include <atomic>
#include <cstddef>

namespace orx {

extern std::atomic<std::size_t> gFieldScan_CellsPerTask;

}  // namespace orx
