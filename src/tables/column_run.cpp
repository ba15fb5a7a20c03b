/*
 * Cells lie end to end in one buffer and are found again by their end offsets alone: Append and
 * Extend add at the tail, Put hands a cell back through PutKeptBytes.
 */
#include "tables/column_run.h"

#include "zshared/values/i_value.h"
#include "zshared/values/value_category.h"

namespace orx {

void ColumnRun::Clear() {
    bytes.clear();
    ends.clear();
    nulls.clear();
    kept = false;
}

void ColumnRun::Append(I_Value const& value, std::size_t more) { AppendCell(*this, value, more); }

void ColumnRun::Extend(ColumnRun const& other) {
    // Ends are offsets into this run's own buffer, so the size is taken before the insert: after
    // 10 bytes, ends 3 and 5 become 13 and 15.
    auto const base = static_cast<std::uint32_t>(bytes.size());
    bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
    for (std::uint32_t end : other.ends) ends.push_back(base + end);
    nulls.insert(nulls.end(), other.nulls.begin(), other.nulls.end());
}

void ColumnRun::Put(std::size_t k, I_Value& value) const {
    if (nulls[k]) {
        value.put_IsNull(true);
        return;
    }
    PutKeptBytes(value, Cell(k), Length(k));
}

bool IsKeptAsBytes(I_Value const& value) {
    std::uint32_t const category = value.get_Category();
    return IsFixedCategory(category) || category == vcStringType || category == vcBinaryType;
}

void PutKeptBytes(I_Value& value, char const* bytes, std::uint32_t n) {
    // A number's bytes leave its NULL mark as it was, hence the mark first.
    value.put_IsNull(false);
    // FromBinaryRepresentation gets only a pointer, so the length must be set before it.
    value.put_ByteLength(n);
    value.FromBinaryRepresentation(bytes);
}

}  // namespace orx
