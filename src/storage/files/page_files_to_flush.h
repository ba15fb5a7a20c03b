// The page files a commit flushes: those whose header changed in memory or
// whose page was locked since their last flush. A commit's caches write
// every page back after the storages' flush, so these are all a table's
// fields hold for it to write or let go; the commit flushes them instead of
// walking every field of every table, which made each commit cost time in
// the number of tables the database had read.
#pragma once

#include <functional>

namespace orx {

class I_File;
class PageFile;

// Listed once: a listed file is not listed again. The list is the process's:
// a file is listed with the storage it lies in, so that a commit choosing its
// own files reads nothing of another database's, whose file may be going away
// on another thread while the commit holds the list.
void ListPageFileToFlush(PageFile* file, I_File const* storage);
void UnlistPageFileToFlush(PageFile* file) noexcept;
// Flushes each listed page file, in the order listed, that is open and whose
// storage `take` accepts (a commit takes its own storage's); a flush that
// throws leaves the rest listed.
void FlushListedPageFiles(std::function<bool(I_File const*)> const& take);

}  // namespace orx
