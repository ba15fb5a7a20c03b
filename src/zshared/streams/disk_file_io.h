// Whole disk files read into memory and written from it, for values that
// are imported from and exported to files (BLOB data). A file that cannot
// be opened, read or written, or that is too long for one value, raises a
// coded error of the file kind and leaves the caller's data as it was.
#pragma once

#include <vector>

#include "zshared/streams/i_location.h"

namespace orx {

// The bytes of the file at the location; at most 4 GiB - 1.
std::vector<char> ReadWholeDiskFile(I_Location const& location);
// Makes (or empties) the file at the location and writes the bytes.
void WriteWholeDiskFile(I_Location const& location, std::vector<char> const& bytes);

}  // namespace orx
