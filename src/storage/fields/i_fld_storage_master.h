// I_FldStorageMaster (interface id 655): moves one field's value between an
// I_Value and the field's storage: the record's fixed-width cell and, for a
// nullable field, its null bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zshared/containers/bit_set.h"
#include "zshared/system/i_unknown.h"
#include "zshared/values/i_value.h"
#include "zshared/values/types.h"

namespace orx {

class I_FldStorageMaster : public I_Unknown {
public:
    static constexpr unsigned int kIID = 655;

    // Both answer the cell width used (the calculated master's read answers
    // the value's length).
    virtual std::uint32_t ReadValue(RecID id, I_Value* value) = 0;
    virtual std::uint32_t WriteValue(RecID id, I_Value const* value) = 0;
    // The records whose value is NULL, or empty when no null bits are kept.
    virtual smart_ptr<BitSet> FindNulls() const = 0;
    // nulls[k] tells whether record ids[k] is NULL.
    virtual void ReadNulls(RecID const* ids, std::uint8_t* nulls, std::size_t count) const {
        smart_ptr<BitSet> const n = FindNulls();
        for (std::size_t k = 0; k < count; ++k) nulls[k] = n && n->Contains(ids[k]) ? 1 : 0;
    }
    // The cells are plain value bytes at width × (id - 1) of the value file,
    // so a scan may read them in blocks (and FindNulls tells the NULL ones).
    virtual bool get_HasPlainCells() const { return false; }
    // A hint that record id's cell of `width` bytes is read soon (I_LogicalFile::Prefetch); a master whose cells are not
    // plain does nothing.
    virtual void PrefetchCell(RecID /*id*/, std::uint32_t /*width*/) const noexcept {}
    // Writes the cells of the records ids[k] (ascending, k < count) from
    // cells + k * width and, where NULLs are kept, their null bits from
    // nulls[k]: what WriteValue does for each, a page of cells at a time.
    // False, with nothing written, where the cells are not plain bytes in
    // the machine's order.
    virtual bool WriteCellBytes(RecID const* /*ids*/, char const* /*cells*/, std::uint8_t const* /*nulls*/,
                                std::size_t /*count*/, std::uint32_t /*width*/) {
        return false;
    }
};

}  // namespace orx
