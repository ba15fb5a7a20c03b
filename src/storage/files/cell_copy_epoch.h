// Telling copies of stored cells that the stored bytes may have changed.
//
// A reader that keeps a copy of many records' cells between calls (the run
// reader of expressions, held by a cursor while its host walks it) must not
// answer from that copy once a record it covers is written, whoever writes
// it: the cursor itself, the host through the table, another statement, or
// a rollback bringing old pages back. Every write through a logical file
// (a VarChar file's text written into its page too), every change of its
// length and every rollback adds one to the epoch while
// at least one copy is held; a copy notes the epoch when it is made and
// makes itself again when the epoch moved. Writes and reads of one database
// run under its serialisation, which orders the counter with them.
#pragma once

#include <cstdint>

#include "zshared/threads/held_epoch.h"

namespace orx::cell_copies {

using CellCopyEpoch = HeldEpoch<struct CellCopiesTag>;

// Called by whatever changes stored bytes.
inline void NoteWrite() noexcept { CellCopyEpoch::Note(); }
inline std::uint64_t Epoch() noexcept { return CellCopyEpoch::Now(); }
// For the life of a copy.
using StHeld = CellCopyEpoch::StHeld;

}  // namespace orx::cell_copies
