// The result cursor handing its rows out a run at a time: one call and one
// taking of the serialisation for the run, where a caller reading cell by
// cell makes a call, and takes it, for every cell and every step.
#include <algorithm>

#include "fields/i_field_ex.h"
#include "kernel/objects/database_serial.h"
#include "sql/cursor.h"
#include "tables/derived/table_indirect.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

// A column whose current value is its cell's bytes: a BLOB's or a
// picture's value names its data elsewhere, a variant's holds another.
bool RunsOf(I_FieldEx& field, I_Value const& value) {
    std::uint32_t const type = field.get_Type();
    return type != kTypeBLOB && type != kTypePicture && type != kTypeVariant && IsKeptAsBytes(value);
}

}  // namespace

std::uint32_t Cursor::ReadRun(std::uint32_t most, std::vector<ColumnRun>& runs) {
    StDatabaseSerial serial;
    mGone.Check();
    if (!mTable || most == 0 || mTable->get_RecID() == 0) return 0;
    std::uint16_t const n = mTable->get_FieldCount();
    std::vector<I_FieldEx*> fields(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        fields[i] = mTable->get_FieldEx(static_cast<std::uint16_t>(i + 1));
        smart_ptr<I_Value> const value = fields[i] ? fields[i]->get_Value() : nullptr;
        if (!value || !RunsOf(*fields[i], *value)) return 0;
    }
    // A walk over column copies hands their cells out as they lie.
    if (mIndirect)
        if (std::uint32_t const copied = mIndirect->ReadCopiedRun(most, runs)) return copied;
    runs.resize(n);
    // Room for the rows the result holds, not for every row asked for.
    std::uint32_t const room = static_cast<std::uint32_t>(std::min<std::uint64_t>(most, mTable->get_RecordCount()));
    for (ColumnRun& run : runs) {
        run.Clear();
        run.ends.reserve(room);
        run.kept = true;
    }
    std::uint32_t count = 0;
    for (;;) {
        // The field's value is asked for at each row: a read may put
        // another in its place.
        for (std::uint16_t i = 0; i < n; ++i) runs[i].Append(*fields[i]->get_Value(), count + 1 < room ? room - count - 1 : 0);
        // At the last row the walk stays on it, as NextRecord leaves it.
        if (++count == most || !mTable->NextRecord()) break;
    }
    return count;
}

}  // namespace orx::zsql
