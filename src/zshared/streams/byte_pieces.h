// Bytes that lie apart in memory but go to one range of a file, one piece
// after another: what a gathered write takes, so that pages cached apart
// reach the disk without a copy into one buffer first.
#pragma once

#include <cstdint>
#include <vector>

namespace orx {

struct BytePiece {
    char const* data = nullptr;
    std::uint32_t size = 0;
};

// The bytes of all the pieces.
std::uint64_t PiecesSize(BytePiece const* pieces, std::uint32_t count);
// The pieces' bytes laid end to end.
std::vector<char> JoinPieces(BytePiece const* pieces, std::uint32_t count);
// The pieces (parts of them at the ends) that hold the `n` bytes from
// `from` of the pieces laid end to end, into `out` (emptied first).
void SlicePieces(BytePiece const* pieces, std::uint32_t count, std::uint64_t from, std::uint64_t n,
                 std::vector<BytePiece>& out);

}  // namespace orx
