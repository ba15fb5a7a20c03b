// Flushes of files that do not depend on one another. A commit makes every
// volume it wrote durable before the journal's empty header says so; the
// order among the volumes does not matter, so their syncs wait on the disk
// together, not one after the other.
#pragma once

#include <vector>

namespace orx {

class I_File;

// Flushes every file, as I_File::Flush does. Those with something to make
// durable are flushed at once, each but the last on a thread of its own;
// the call returns when all are done, and then throws the first failure.
// Each file's PrepareFlush runs first, here; what its Flush does then must
// reach no state another file's shares (only the file system's).
void FlushFilesTogether(std::vector<I_File*> const& files);

}  // namespace orx
