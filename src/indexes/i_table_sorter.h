// I_TableSorter: orders the records of a table (or the rows of a join) by
// a SortOrder and tells where the groups of equal keys begin. Call Sort
// once, then any of MakeResult, MakeGroupMap and GetAllGroups.
#pragma once

#include <vector>

#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_TableSorter : public I_Unknown {
public:
    virtual void Sort() = 0;
    // Bit p (from 1) is set where a group starts in the sorted result; null
    // when Sort made no pairs.
    virtual smart_ptr<BitSet> MakeGroupMap() = 0;
    // The RecIDs (join rows) in sorted order, ties by ascending RecID; null
    // when Sort made no pairs.
    virtual smart_ptr<ArraySet> MakeResult() = 0;
    // The group maps by the first key, the first two keys, and so on, up to
    // one level short of all keys; empty unless groups were asked for.
    virtual std::vector<smart_ptr<BitSet>> const& GetAllGroups() const = 0;
};

}  // namespace orx
