// The engine's rollback journal operations: making a database's journal,
// restoring from a journal an interrupted flush left behind, saving pages
// and lengths before volume bytes change, the commit and closing.
//
// Commit order: the caller writes every dirty page of the journalled
// volumes, then Commit_RB_Journal syncs those volume files and only then
// marks the journal invalid (one write, synced). A restore is synced to the
// volumes before the journal is reset; a restore that fails throws and keeps
// the journal for the next try.
#pragma once

#include <cstdint>

#include "storage/journal/rollback_journal.h"

namespace orx {

// A journal for a writable disk database, attached to its volumes; null for
// a database in memory or read-only, or when the journal cannot be made
// (the warning "Unable to create rollback journal " is logged).
smart_ptr<RollbackJournal> Create_RB_Journal(I_RBJournalDatabase& database);
// As Create_RB_Journal, after restoring a valid journal left behind
// (restored := whether pages were written back; unchanged without a
// journal). A read-only database with a journal pending refuses with
// xDBError 0x51503; a journal that cannot be restored throws and is kept.
smart_ptr<RollbackJournal> Open_RB_Journal(I_RBJournalDatabase& database, bool& restored);
void Create_RB_Journal_Helper(RollbackJournal& journal, I_RBJournalDatabase& database);
// Writes the saved lengths and pages back and syncs the volumes; true when
// anything was written. Throws when the restore fails part-way.
bool Restore_From_RB_Journal(RollbackJournal& journal, I_RBJournalDatabase& database);
// Detaches the journal and deletes its file.
void Close_RB_Journal(RollbackJournal* journal, I_RBJournalDatabase& database);
// Whether a closed database has a journal waiting to be restored.
bool CheckRollback(I_RBJournalDatabase& database);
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
