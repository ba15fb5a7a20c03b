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
#include "indexes/building/map_set.h"
#include "values/sort_order.h"

namespace orx {

class I_TableEx;
class I_FieldEx;
class I_SM;
class I_TableStorage_Join;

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
    // The first key's sort over pairs already holding its positions.
    void SortByFirstKey(SortItem const& first);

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

// The pairs of a join sort: the second number is a join row; the positions
// of a key of the column-th table are read at that table's record.
class MapSet_OnJoin : public MapSet {
public:
    MapSet_OnJoin(std::uint32_t count, I_TableEx* joinTable);
    void CopyToMap(std::uint32_t first, std::uint32_t end, I_SM& map, std::uint32_t column = 0,
                   bool nullsHigh = false) override;

private:
    smart_ptr<I_TableStorage_Join> mJoin;
    std::vector<RecID> mRow;
};

// Sorts all rows of a join table. A key field that shares a base table's
// storage is ordered by that field's map at the record of its column; a
// field of the join's own is ordered by row, after its index is rebuilt.
class Sorter_OnJoin : public Sorter_OnTable {
public:
    Sorter_OnJoin(smart_ptr<I_TableEx> joinTable, smart_ptr<SortOrder> order, bool needGroups);
    void Sort() override;

protected:
    bool SortNextField(SortItem const& item) override;
    void Prepare();

private:
    // The map of the field's brother and the column to read it at.
    smart_ptr<I_SM> MapAndColumn(SortItem const& item, std::uint32_t& column) const;
};

smart_ptr<I_TableSorter> CreateSorter_OnJoin(smart_ptr<I_TableEx> joinTable, smart_ptr<SortOrder> order,
                                             bool needGroups);

smart_ptr<I_TableSorter> CreateSorter_OnTable(smart_ptr<I_TableEx> table, smart_ptr<Set> set,
                                              smart_ptr<SortOrder> order, bool needGroups);

}  // namespace orx
