/*
 * Measures, joins and cuts lists of separate byte runs that count as one continuous sequence.
 * Slices point into the original memory, which must outlive them.
 */
#include "zshared/streams/byte_pieces.h"

#include <algorithm>
#include <cstring>

namespace orx {

std::uint64_t PiecesSize(BytePiece const* pieces, std::uint32_t count) {
    std::uint64_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i) n += pieces[i].size;
    return n;
}

std::vector<char> JoinPieces(BytePiece const* pieces, std::uint32_t count) {
    std::vector<char> joined(PiecesSize(pieces, count));
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // An empty piece may carry a null pointer, which memcpy must not be given.
        if (pieces[i].size) std::memcpy(joined.data() + at, pieces[i].data, pieces[i].size);
        at += pieces[i].size;
    }
    return joined;
}

void SlicePieces(BytePiece const* pieces, std::uint32_t count, std::uint64_t from, std::uint64_t n,
                 std::vector<BytePiece>& out) {
    out.clear();
    std::uint64_t start = 0;
    for (std::uint32_t i = 0; i < count && n != 0; ++i) {
        std::uint64_t const end = start + pieces[i].size;
        if (end > from) {
            // With pieces of 4 and 6 bytes, from 3 and n 5 take the last byte of the first piece
            // and then 4 bytes from the start of the second.
            std::uint64_t const within = from - start;
            auto const take = static_cast<std::uint32_t>(std::min<std::uint64_t>(pieces[i].size - within, n));
            out.push_back({pieces[i].data + within, take});
            from += take;
            n -= take;
        }
        start = end;
    }
}

}  // namespace orx
