// The record sorter of a table: orders a record set by a SortOrder without
// reading field values. Each key's field gives a sort map (RecID to
// position); the records are sorted as (position, RecID) pairs by the first
// key, then each run of equal positions by the next key, numbering the runs
// densely after each key, so that a run is a group of records equal in all
// keys so far. Sorting stops early once no run holds two records.
#pragma once

#include <cstdint>
#include <vector>

#include "indexes/i_table_sorter.h"
#include "indexes/map_set.h"
#include "values/sort_order.h"

namespace orx {

class I_TableEx;
class I_FieldEx;

// Holds the table, the set and the order (counted). Not thread-safe; large
// sorts run on the task manager's workers while the caller waits.
class Sorter_OnTable : public I_TableSorter {
    ORX_IMPLEMENT_REFCOUNT
public:
    Sorter_OnTable(smart_ptr<I_TableEx> table, smart_ptr<Set> set, smart_ptr<SortOrder> order, bool needGroups);
    void* QueryInterface(unsigned int) const override { return nullptr; }

    void Sort() override;
    smart_ptr<BitSet> MakeGroupMap() override;
    smart_ptr<ArraySet> MakeResult() override;
    std::vector<smart_ptr<BitSet>> const& GetAllGroups() const override { return mGroups; }

    // False when Sort found no sort map for the first key: the records
    // could not be ordered, and MakeResult and MakeGroupMap answer null.
    bool get_IsSorted() const { return mSorted; }

protected:
    virtual void SortRest();
    virtual bool SortNextField(SortItem const& item);

    smart_ptr<I_TableEx> mTable;
    smart_ptr<Set> mSet;
    smart_ptr<SortOrder> mOrder;
    bool mNeedGroups;
    std::uint16_t mItemCount = 0;
    smart_ptr<MapSet> mMapSet;
    bool mSorted = false;
    bool mHasRepetitions = false;
    std::vector<smart_ptr<BitSet>> mGroups;
};

smart_ptr<I_TableSorter> CreateSorter_OnTable(smart_ptr<I_TableEx> table, smart_ptr<Set> set,
                                              smart_ptr<SortOrder> order, bool needGroups);

}  // namespace orx
