// The powers of ten 10^0 … 10^31 that the numeric functions scale by.
// Filled once per start-up, before any statement runs.
#pragma once

namespace orx {

inline constexpr int kLog10Count = 32;
extern double Log10[kLog10Count];

void init_log10();

}  // namespace orx
