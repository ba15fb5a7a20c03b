// Telling what was read of a run's values that they may have changed.
//
// A node that keeps what it read of values fixed for one run of a
// statement (the placeholders and variables of an IN list, kept as a
// lookup set) must read them again when the statement runs again with
// other bindings, or a variable it reads is assigned: each statement's run
// and every assignment of a variable or parameter add one to the epoch
// while at least one such copy is held; a copy notes the epoch when it is
// made and makes itself again when the epoch moved. An assignment in the
// middle of a run (a function called for each row binds its arguments)
// moves it too: the copy is then made again, never left stale.
#pragma once

#include "zshared/threads/held_epoch.h"

namespace orx {

using RunValuesEpoch = HeldEpoch<struct RunValuesTag>;

}  // namespace orx
