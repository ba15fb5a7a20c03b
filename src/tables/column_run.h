// ColumnRun: one field's cells of many records in a row, kept as their
// bytes in one buffer, not as a value object a cell: a cursor hands its
// rows out so, a run of them a column at a time (a set of records that
// goes keeps its images in runs of the same bytes, of its own).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zshared/values/i_value.h"

namespace orx {

struct ColumnRun {
    // The cells' bytes one after another, as ToBinaryRepresentation gives
    // them (a number's bytes, a text's UTF-16 units); a NULL keeps none.
    std::vector<char> bytes;
    std::vector<std::uint32_t> ends;    // where each cell's bytes end
    std::vector<bool> nulls;
    // The run holds its cells (false: the field's values are not kept so).
    bool kept = false;

    std::size_t size() const { return ends.size(); }
    std::uint32_t Begin(std::size_t k) const { return k == 0 ? 0 : ends[k - 1]; }
    char const* Cell(std::size_t k) const { return bytes.data() + Begin(k); }
    std::uint32_t Length(std::size_t k) const { return ends[k] - Begin(k); }

    // Empty, keeping its room.
    void Clear();
    // The value's cell after the others; `more` cells are still to come,
    // room for which a fixed width takes once.
    void Append(I_Value const& value, std::size_t more = 0);
    // The cells of `other` after these.
    void Extend(ColumnRun const& other);
    // Cell k into `value`, of the type the cells were taken from.
    void Put(std::size_t k, I_Value& value) const;
};

// The value's cell after the others of a run of bytes, ends and NULL
// marks; `more` cells are still to come, room for which a fixed width
// takes once.
template <class Run>
void AppendCell(Run& run, I_Value const& value, std::size_t more) {
    bool const null = value.get_IsNull();
    run.nulls.push_back(null);
    if (!null) {
        std::uint32_t const n = value.get_BinaryRepresentationByteLength();
        std::size_t const at = run.bytes.size();
        // Room for as many cells again as this one takes.
        if (run.bytes.capacity() < at + n) run.bytes.reserve(std::max(2 * run.bytes.capacity(), at + n * (more + 1)));
        run.bytes.resize(at + n);
        if (n != 0) value.ToBinaryRepresentation(run.bytes.data() + at);
    }
    run.ends.push_back(static_cast<std::uint32_t>(run.bytes.size()));
}

// Values of these kinds are their bytes: a fixed-width number, a text, raw
// bytes (a BLOB's are kept as such).
bool IsKeptAsBytes(I_Value const& value);
// Sets the value to n bytes kept by its ToBinaryRepresentation.
void PutKeptBytes(I_Value& value, char const* bytes, std::uint32_t n);

}  // namespace orx
