// The three log modes: bit sets kept process-wide with a copy per kernel
// thread. Bit 0 (value 1) writes the log's messages to its file; bit 1
// (value 2) is set while a per-query array of that log is installed.
#pragma once

#include <cstdint>

#include "kernel/process/gtls_var.h"

namespace orx {

inline constexpr std::uint16_t kLogModeToFile = 0x1;
inline constexpr std::uint16_t kLogModeArrayInstalled = 0x2;

extern GTLS_Var<unsigned short> gWarningsMode;
extern GTLS_Var<unsigned short> gTunesMode;
extern GTLS_Var<unsigned short> gReportsMode;

}  // namespace orx
