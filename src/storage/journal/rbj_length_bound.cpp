/*
 * Turns each commit's reach into a length that grows at once but shrinks only after a run of small
 * commits.
 */
#include "storage/journal/rbj_length_bound.h"

#include <algorithm>

namespace orx {

std::uint64_t RBJLengthBound::AfterCommit(std::uint64_t reached) {
    // Whole pages: a cut never splits one.
    reached = (reached + gRBJPageSize - 1) / gRBJPageSize * gRBJPageSize;
    // At the 256-page minimum, 64 pages still count as small; 65 end the run yet leave the length
    // at 256.
    if (reached > mLength / 4) {
        mLength = std::max(mLength, std::min(reached, gRBJLengthKeptMost));
        mSmallCommits = 0;
        mMostOfSmall = 0;
        return mLength;
    }
    mMostOfSmall = std::max(mMostOfSmall, reached);
    if (++mSmallCommits >= gRBJSmallCommitsBeforeCut) {
        mLength = std::max(mMostOfSmall, gRBJLengthKept);
        mSmallCommits = 0;
        mMostOfSmall = 0;
    }
    return mLength;
}

}  // namespace orx
