// I_SM: the sort map of a field. For every record of the field's table it
// answers a 32-bit position in the field's sort order: smaller values give
// smaller positions, equal values equal ones, and a record the field's
// index does not hold (a NULL) gives 0. Record sorters read positions
// instead of field values.
#pragma once

#include <cstdint>

#include "zshared/containers/array_set.h"
#include "zshared/streams/i_storage.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/types.h"

namespace orx {

class I_SM : public I_Storage {
public:
    // The RecIDs covered: 1 to ItemCount.
    virtual std::uint32_t get_ItemCount() const = 0;
    virtual bool get_IsOrphan() const = 0;
    // Bytes per position: 1, 2 or 4.
    virtual std::uint32_t get_ItemSize() const = 0;
    // False only for the kind that reads the field's own cells.
    virtual bool get_HaveOwnStorage() const = 0;
    virtual std::uint32_t Get(RecID id) = 0;
    virtual void Set(RecID id, std::uint32_t position) = 0;
    // Entry p holds a RecID whose position is p.
    virtual smart_ptr<ArraySet> GetReverse() = 0;
    // The index gained the pair of `id`; answers whether the map is still
    // valid. A map that answers false is thrown out by the index.
    virtual bool OnRecordAdd(RecID id, bool newValue, RecID sameValueRecID) = 0;
};

}  // namespace orx
