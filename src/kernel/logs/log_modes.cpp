#include "kernel/logs/log_modes.h"

namespace orx {

// Defined together and in this order so they are set up (and torn down) as
// a group within this unit.
GTLS_Var<unsigned short> gWarningsMode(0);
GTLS_Var<unsigned short> gTunesMode(0);
GTLS_Var<unsigned short> gReportsMode(0);

}  // namespace orx
