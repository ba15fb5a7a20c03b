// Bulk reads of a field's stored cells where they lie in memory, for the
// sorts that read many records at once. A field that keeps its cells in
// another form answers false and the caller reads value by value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orx {

class BitSet;

// visit(part, first word, words, cells): the cells of the records
// 64 * first word + 1 on, 64 a word.
using CellWordsVisit =
    std::function<void(std::size_t part, std::size_t firstWord, std::size_t words, std::uint64_t const* cells)>;

class I_CellReader {
public:
    virtual ~I_CellReader() = default;
    // For the records ids[i * stride] (ascending, i < count),
    // out[i * stride] := their 4-byte cell plus `bias` (NULL records get
    // `nullImage`). False, with nothing written, unless the field keeps
    // plain 4-byte integer cells in the machine's byte order.
    virtual bool ReadCellImages32(std::uint32_t const* ids, std::uint32_t* out, std::size_t stride,
                                  std::size_t count, std::uint32_t bias, std::uint32_t nullImage) const = 0;
    // The cells of the records ids[i] (ascending, i < count) into out[i]
    // as 64-bit numbers, NULL or not: the value's integer widened (signed
    // types, dates and date-times sign-extended, unsigned ones and times
    // zero-extended), a Double's bits, a Float's as a Double's. False, with
    // nothing written, unless the field keeps plain cells of one of those
    // types (not Medium, Boolean or Money) in the machine's byte order.
    virtual bool ReadCells64(std::uint32_t const* ids, std::uint64_t* out, std::size_t count) const = 0;
    // The cells of the records ids[i] (ascending, i < count) as the bytes
    // their values keep (ToBinaryRepresentation), the value's storage size
    // each, into out from i times that size, and whether each is NULL into
    // nulls[i] (a NULL cell's bytes are whatever the file holds). False,
    // with nothing written, unless the field keeps plain cells of an
    // integer (not Medium, Boolean or Money), a Float or a Double in the
    // machine's byte order.
    virtual bool ReadCellBytes(std::uint32_t const* ids, char* out, std::uint8_t* nulls, std::size_t count) const = 0;
    // The cells of every record of the words of `records` that hold one
    // (selected or not, NULL or not), as ReadCells64 reads them, handed to
    // `visit` a few words at a time: the file cut into at most `parts`
    // parts on the workers, each visiting ascending words of its own
    // (numbered below `parts`). False, with nothing visited, where
    // ReadCells64 would answer false.
    virtual bool VisitCells64(BitSet const& records, std::size_t parts, CellWordsVisit const& visit) const = 0;
};

}  // namespace orx
