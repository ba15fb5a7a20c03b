// The page files a commit flushes: those whose header changed in memory or
// whose page was locked since their last flush. A commit's caches write
// every page back after the storages' flush, so these are all a table's
// fields hold for it to write or let go; the commit flushes them instead of
// walking every field of every table, which made each commit cost time in
// the number of tables the database had read.
#pragma once

#include <functional>

namespace orx {

class PageFile;

// Listed once: a listed file is not listed again.
void ListPageFileToFlush(PageFile* file);
void UnlistPageFileToFlush(PageFile* file) noexcept;
// Flushes each listed page file, in the order listed, that is open and
// `take` accepts (a commit takes its own storage's); a flush that throws
// leaves the rest listed.
void FlushListedPageFiles(std::function<bool(PageFile&)> const& take);

}  // namespace orx
