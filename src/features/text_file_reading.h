// Reading a text file a host hands in (a dump, delimited text): opening it,
// its Unicode signature, chunks that end inside a UTF-8 sequence, closing.
#pragma once

#include <cstddef>

#include "storage/volume/i_file_iterator.h"
#include "zshared/streams/i_location.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

// The file at the location, opened and read from its first byte.
smart_ptr<I_FileIterator> OpenTextFile(smart_ptr<I_Location> location);

// Closes the iterator's file and lets go of the iterator. A file only read
// has nothing to lose when its close fails, so a failure is not raised.
void CloseTextFile(smart_ptr<I_FileIterator>& iterator) noexcept;

// The encoding the file's Unicode signature names (nullptr for none); the
// iterator is left just past the signature.
char const* SkipUnicodeSignature(I_FileIterator& iterator);

// How many bytes at the end of [p, p + n) begin a UTF-8 sequence that the
// bytes do not complete.
std::size_t IncompleteUtf8Tail(char const* p, std::size_t n) noexcept;

}  // namespace orx
