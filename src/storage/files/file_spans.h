// The bytes of a logical file where they already lie in memory, for loops
// that test many cells without copying them: a memory file's own bytes, or
// the page cache's pages, pinned while a batch of them is visited. Any other
// file is read into a buffer of the visit's own. Bytes past the file's end
// are never visited: callers read them as zeros, as new cells are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orx {

class I_LogicalFile;

struct FileSpan {
    char const* data;
    std::uint64_t offset;  // in the file
    std::uint32_t length;
};

// Calls `visit` for consecutive batches of spans that together cover
// [offset, offset + length) as far as the file goes, in file order. The
// spans of a batch stay valid, and their bytes unchanged, until `visit`
// returns; a batch may be handed to other threads that only read it. Page
// spans start and end on 4096-byte boundaries except at the ends of the
// range.
void VisitFileBytes(I_LogicalFile& file, std::uint64_t offset, std::uint64_t length,
                    std::function<void(FileSpan const* spans, std::size_t count)> const& visit);

// The same range cut at 4096-byte boundaries into `parts` ranges of about
// the same length, each visited on a worker task of its own, so that no
// page lies in two parts: visit(part, spans, count) is called for the
// batches of each part in file order. Only memory files and files of a
// page cache are split (the cache is entered under one lock, the pinned
// pages are read without it); any other file is visited as one part, on
// the calling thread. Answers the number of parts visited.
std::size_t VisitFileBytesInParts(
    I_LogicalFile& file, std::uint64_t offset, std::uint64_t length, std::size_t parts,
    std::function<void(std::size_t part, FileSpan const* spans, std::size_t count)> const& visit);

}  // namespace orx
