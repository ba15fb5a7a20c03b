// RBJLengthBound: how long a commit leaves the journal file. Keeping the
// length the recent commit intervals reached spares the next ones the file
// system's block allocation and a size change in every sync; a run of
// commits that need far less gives the room back.
//
// Only the file's length follows it: what lies past the empty header is
// never read (a header covers only what was written and synced after it was
// emptied), so the bound changes no step of the journal's protocol and no
// byte of its format. One thread at a time, as its journal.
#pragma once

#include <cstdint>

#include "storage/journal/rbj_constants.h"

namespace orx {

class RBJLengthBound {
public:
    // The length to keep after a commit whose interval used the file up to
    // `reached` bytes (header and service pages included): the most a recent
    // commit reached, between gRBJLengthKept and gRBJLengthKeptMost.
    std::uint64_t AfterCommit(std::uint64_t reached);
    std::uint64_t get_Length() const { return mLength; }

private:
    std::uint64_t mLength = gRBJLengthKept;
    // The commits in a row that reached at most a quarter of mLength, and
    // the most any of them reached.
    std::uint32_t mSmallCommits = 0;
    std::uint64_t mMostOfSmall = 0;
};

}  // namespace orx
