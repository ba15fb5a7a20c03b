/*
 * Gives steady-clock milliseconds cut to 32 bits, so values wrap about every 49.7 days.
 */
#include <chrono>

#include "planner/i_node_explain.h"

namespace orx {

std::uint32_t GetMiliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace orx
