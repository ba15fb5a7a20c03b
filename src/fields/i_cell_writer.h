// Bulk writes of a field's stored cells, a page of them at a time, for the
// changes of one column over many records. A field that keeps its cells in
// another form answers false and the caller writes value by value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orx {

class I_CellWriter {
public:
    virtual ~I_CellWriter() = default;
    // Whether WriteCellBytes writes here and now.
    virtual bool get_WritesCellBytes() const = 0;
    // Writes the records ids[i] (ascending, i < count) from the bytes their
    // values keep, the value's storage size each, at cells + i times that
    // size, NULL where nulls[i] is not 0: what WriteValue does for each, for
    // a caller that keeps the field's indexes and marks itself as the
    // table's own record operation. False, with nothing written, where
    // ReadCellBytes would answer false or the caller is no such operation.
    virtual bool WriteCellBytes(std::uint32_t const* ids, char const* cells, std::uint8_t const* nulls,
                                std::size_t count) = 0;
};

}  // namespace orx
