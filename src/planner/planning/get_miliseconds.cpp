#include <chrono>

#include "planner/plan/i_node_explain.h"

namespace orx {

std::uint32_t GetMiliseconds() {
    using namespace std::chrono;
    // Sixty ticks a second, as every EXPLAIN time is counted; the cast keeps
    // the low 32 bits, so the count wraps and differences stay right.
    auto const ticks = duration_cast<duration<std::int64_t, std::ratio<1, 60>>>(steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ticks.count());
}

}  // namespace orx
