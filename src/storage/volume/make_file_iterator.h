// The one place that picks an iterator for a file: cached when the file has
// a page-cache aspect, memory for RAM files, direct otherwise.
#pragma once

#include "storage/volume/i_file_iterator.h"
#include "zshared/strings/string.h"

namespace orx {

smart_ptr<I_FileIterator> MakeNewFileIterator(smart_ptr<I_File> file, std::uint32_t kind);

// Writes the byte-order mark of the named encoding at the iterator's
// position and flushes; answers the mark's length (0 for encodings without one).
unsigned int WriteUnicodeSignature(String const& encoding, smart_ptr<I_FileIterator> iterator);

}  // namespace orx
