// The flush mark: one byte of the description volume's header page that
// tells an open a flush was under way, even when the journal that guards
// the flush lost its header (cut short, damaged, deleted).
//
// Where it lives: byte 2048 of the description volume's file. The volume's
// header page holds the volume's own record (bytes 0 to 19) and the
// database header (bytes 1024 to 1103); the rest of the page is left to
// the custom header's owner, and every volume is made with the page zero,
// so a file written before the mark existed reads "clear" and opens as it
// did. The byte has a 512-byte sector to itself: its write never tears,
// nor tears anything else.
//
// Values: 0 clear: no flush is under way, the journal, when there is one,
// tells all; 1 a flush may be in flight: set and synced before the first
// page of the session's first commit interval reaches a journalled volume
// or the index volume changes, and left set through the later commits
// (beside a journal with a valid header it means what the header says, so
// a commit need not sync it twice more); cleared and synced before the
// journal is deleted at close, and cleared in a backup's copy, so that
// neither holds one; 2 a damaged journal was found, so the files may hold
// part of a flush: set and synced before the damaged journal is replaced,
// cleared by the commit that ends the recovery. Any other value reads as
// clear. An open that finds 1 beside a journal with a valid header clears
// it; beside a journal without one (a crash, then the journal lost) it
// takes the files for holding part of a flush, which they may.
//
// The byte is written straight to the file, past the journal: a saved copy
// of the header page carries the mark as it stood when it was saved, and
// the recovery's commit clears it.
#pragma once

#include <cstdint>

#include "zshared/streams/i_file.h"

namespace orx {

enum class EFlushMark : std::uint8_t { kClear = 0, kInFlight = 1, kDamageFound = 2 };

inline constexpr std::uint64_t kFlushMarkOffset = 2048;

// The mark the file holds; clear for a file too short to hold one.
EFlushMark ReadFlushMark(I_File& description);
// Writes the mark, synced when asked.
void WriteFlushMark(I_File& description, EFlushMark mark, bool sync);

}  // namespace orx
