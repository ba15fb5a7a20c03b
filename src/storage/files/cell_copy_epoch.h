// Telling copies of stored cells that the stored bytes may have changed.
//
// A reader that keeps a copy of many records' cells between calls (the run
// reader of expressions, held by a cursor while its host walks it) must not
// answer from that copy once a record it covers is written, whoever writes
// it: the cursor itself, the host through the table, another statement, or
// a rollback bringing old pages back. Every write through a logical file,
// every change of its length and every rollback adds one to the epoch while
// at least one copy is held; a copy notes the epoch when it is made and
// makes itself again when the epoch moved. Writes and reads of one database
// run under its serialisation, which orders the counter with them.
#pragma once

#include <atomic>
#include <cstdint>

namespace orx::cell_copies {

inline std::atomic<std::uint32_t> gHeld{0};
inline std::atomic<std::uint64_t> gEpoch{0};

// Called by whatever changes stored bytes. Costs a load while no copy is held.
inline void NoteWrite() noexcept {
    if (gHeld.load(std::memory_order_relaxed) != 0) gEpoch.fetch_add(1, std::memory_order_relaxed);
}

inline std::uint64_t Epoch() noexcept { return gEpoch.load(std::memory_order_relaxed); }

// For the life of a copy.
class StHeld {
public:
    StHeld() noexcept { gHeld.fetch_add(1, std::memory_order_relaxed); }
    ~StHeld() { gHeld.fetch_sub(1, std::memory_order_relaxed); }
    StHeld(StHeld const&) = delete;
    StHeld& operator=(StHeld const&) = delete;
};

}  // namespace orx::cell_copies
