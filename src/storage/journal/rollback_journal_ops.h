// The engine's rollback journal operations: making a database's journal,
// restoring from a journal an interrupted flush left behind, saving pages
// and lengths before volume bytes change, the commit and closing.
//
// Commit order: the caller writes every dirty page of the journalled
// volumes, then Commit_RB_Journal syncs those volume files and the index
// volume's, and only then marks the journal invalid (one write, synced),
// which also clears the index mark. A restore is synced to the volumes
// before the journal is reset; a restore that fails throws and keeps the
// journal for the next try. A journal that fails its checks inside what its
// header covers is damaged: nothing of it is restored (a part of a flush
// put back over the rest would mix two states), and the open says so.
#pragma once

#include <cstdint>

#include "storage/journal/rollback_journal.h"

namespace orx {

// What an open found in the journal an earlier session left behind.
struct RBJ_Recovery {
    // A journal object was made and what it found read (false for a
    // database in memory or read-only).
    bool examined = false;
    // Saved pages and lengths were written back and synced.
    bool restored = false;
    // The journal held pages to restore but failed its checks: nothing was
    // restored, and the volumes may hold part of an unfinished flush.
    bool damaged = false;
    // The index mark was set: the index volume changed after the last commit.
    bool indexesInChange = false;
    // The journal's file and the flush mark as the recovery left them.
    RollbackJournal::FoundAtOpen atOpen;
    // Whether the indexes may disagree with the data and must be rebuilt.
    bool NeedsIndexRebuild() const { return restored || damaged || indexesInChange; }
};

// A journal for a writable disk database, attached to its volumes; null for
// a database in memory or read-only, or when the journal cannot be made
// (the warning "Unable to create rollback journal " is logged).
smart_ptr<RollbackJournal> Create_RB_Journal(I_RBJournalDatabase& database);
// As Create_RB_Journal, after restoring a valid journal left behind
// (restored := whether pages were written back; unchanged without a
// journal). A read-only database with a journal pending refuses with
// xDBError 0x51503; a journal that cannot be restored throws and is kept.
smart_ptr<RollbackJournal> Open_RB_Journal(I_RBJournalDatabase& database, bool& restored);
// The same, telling all it found. The fresh journal keeps the index mark set
// when the indexes must be rebuilt (what it found, or markIndexes), until a
// commit clears it. A read-only database with an index rebuild pending
// refuses like one with a rollback pending.
smart_ptr<RollbackJournal> Open_RB_Journal(I_RBJournalDatabase& database, RBJ_Recovery& found,
                                           bool markIndexes = false);
void Create_RB_Journal_Helper(RollbackJournal& journal, I_RBJournalDatabase& database,
                              bool keepIndexMark = false, RollbackJournal::FoundAtOpen const* found = nullptr);
// Writes the saved lengths and pages back and syncs the volumes; true when
// anything was written. Throws when the restore fails part-way.
bool Restore_From_RB_Journal(RollbackJournal& journal, I_RBJournalDatabase& database);
// The same, telling also whether the journal was damaged and whether it
// held the index mark. A damaged journal logs "Rollback journal is damaged
// (restore is unavailable). " whatever the warnings mode; so does a flush
// mark set beside a journal without a header to read (flush_mark.h).
RBJ_Recovery Recover_From_RB_Journal(RollbackJournal& journal, I_RBJournalDatabase& database);
// Detaches the journal and deletes its file; with keepFile (an open that
// failed) the file stays as it is for the next open.
void Close_RB_Journal(RollbackJournal* journal, I_RBJournalDatabase& database, bool keepFile = false);
// Whether a closed database has a journal waiting to be restored.
bool CheckRollback(I_RBJournalDatabase& database);
// Whether a closed database left the index mark set: its next writable open
// rebuilds the indexes.
bool CheckIndexRebuild(I_RBJournalDatabase& database);
// Whether the flush mark tells of a flush whose journal has no header to
// read, or of a damaged journal not yet told: the next writable open
// reports the damage.
bool CheckFlushMarkPending(I_RBJournalDatabase& database);
// The commit, after the caller wrote all dirty pages: syncs the journalled
// volume files, then marks the journal invalid.
void Commit_RB_Journal(RollbackJournal* journal, I_RBJournalDatabase& database);

// Saves the old bytes of whole pages of a direct volume write (a partial
// last page is not saved); always flushes the journal, since a copy the
// cache saved earlier may still wait for its flush.
void Add_DataType_Pages_To_RBJournal(I_RollbackJournal* journal, std::uint16_t volume,
                                     char const* data, std::uint64_t volumeOffset,
                                     std::uint32_t length, bool onlyUnique);
// Saves the length of a volume before it first grows; flushes at once.
void Add_SizeType_Page_To_RBJournal(I_RollbackJournal* journal, std::uint16_t volume,
                                    std::uint64_t length);
// Makes every journal in use durable (before the cache writes pages back).
void FlushAllRBJournals_alg_impl();

}  // namespace orx
