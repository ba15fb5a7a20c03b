/*
 * Defines the process-wide switches, initially non-server and without a yield function.
 */
#include "zshared/system/kernel_mode.h"

namespace orx {

std::atomic<bool> gKernelInServerMode{false};
YieldFunction pYieldFunction = nullptr;

}  // namespace orx
